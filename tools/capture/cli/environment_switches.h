// The two environment variables logo-capture reads, which are not options of
// the tool: the tests and the benchmark set them. Read here only.
#pragma once

// LOGO_CAPTURE_RENDER_ONLY=1, the benchmark's floor: every frame rendered and
// read back, none encoded or written.
bool renderOnly();

// The processes that draw a run's frames of width by height: the machine's
// share, or the count in LOGO_CAPTURE_PROCESSES (1 to 8), which the tests and
// the benchmark set to compare one process with several on any machine.
int drawingProcesses(int width, int height);
