// The window the two reference programs of the frame benchmark open: the
// program's exact request (display mode, position, size, title), with Esc to quit
// and a redraw on every idle call, as in the program. Used by logo_floor and logo_limit.
#pragma once

// glutInit, then the program's display mode, position, size and title.
void openBenchWindow(int *argc, char **argv);
// Esc ends the process with status 0; every other key does nothing.
void benchKeyboard(unsigned char key, int x, int y);
// Asks for the next frame, so frames are drawn continuously.
void benchIdle();
