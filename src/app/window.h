// The window request: the display mode, position, size and title of the one
// window the logo is drawn in. Called by main after glutInit; the benchmarks'
// reference programs and logo-capture's window check ask for the same window
// through it.
#pragma once

void openWindow();
