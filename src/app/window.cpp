// A double-buffered RGBA window with a depth buffer and multisampling, 300 by
// 225 pixels at (200, 0), titled "Logo OpenGL". Its own unit, so a program
// that links only the window request pulls in nothing else of the library.
#include "app/window.h"

#include "opengl.h"

void openWindow() {
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH | GLUT_MULTISAMPLE);
    glutInitWindowPosition(200, 0);
    glutInitWindowSize(300, 225);
    glutCreateWindow("Logo OpenGL");
}
