// The two GLUT entry points the program's libraries call, for logo-capture,
// which links no GLUT: idle() asks for a redraw and display() swaps.
// Offscreen there is no window to redraw and no buffer to swap (the tool calls
// display() itself and reads the framebuffer back), so both do nothing.
#include "opengl.h"

void glutPostRedisplay() {}

void glutSwapBuffers() {}
