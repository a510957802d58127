// The assembly state and the two callbacks that move it: the idle step, which
// lowers explosion from 1 to 0 with a damped, clamped rate, and the keyboard.
#pragma once

// 1 while every piece carries its full scatter, 0 when the logo is assembled.
extern float explosion;
// The amount the last idle step took off explosion.
extern float explosionRate;

// Idle steps from explosion 1 to 0: what the damped, clamped rate gives, not an
// input to it. Those that step through or picture the flight count with it.
constexpr int flightSteps = 237;

void idle();
void keyboard(unsigned char key, int x, int y);
