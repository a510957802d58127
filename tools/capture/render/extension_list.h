// Whole-word lookup in the space-separated extension lists that EGL and GL
// return. Used by the EGL context.
#pragma once

[[nodiscard]] bool listsExtension(const char *list, const char *name);
