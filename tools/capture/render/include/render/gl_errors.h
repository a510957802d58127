// OpenGL's error flags, checked so that a failure names its own cause: the
// errors earlier calls left are dropped before a check, and what is left is
// named. Used by every unit that checks GL calls.
#pragma once

// Drops the errors that earlier calls left pending.
void clearGlErrors();

// The name of the first error raised since clearGlErrors ("GL_OUT_OF_MEMORY"),
// or nullptr when there is none; the rest are dropped.
const char *takeGlError();
