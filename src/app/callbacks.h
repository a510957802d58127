// The frame cycle and the window callbacks that are not part of the animation.
#pragma once

// GLUT display callback: clear, then draw one frame.
void display();
// GLUT reshape callback: the viewport follows the window, the frustum does not.
void reshape(int width, int height);
// GLUT special-key callback: every special key does nothing.
void special(int key, int x, int y);
