// The one look the program takes at its OpenGL context: whether it accepted the
// fixed-function state that initGraphics set. Called by main before the first swap.
#pragma once

// Returns when the context raised no error; otherwise says in one line on
// standard error why the logo cannot be drawn, and ends the process with status 1.
void requireFixedFunction();
