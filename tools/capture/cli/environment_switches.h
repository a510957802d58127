// The two environment variables logo-capture reads, which are not options of
// the tool: the tests and the benchmark set them. Read here only.
#pragma once

#include <string>

// LOGO_CAPTURE_RENDER_ONLY=1, the benchmark's floor: every frame rendered and
// read back, none encoded or written.
bool renderOnly();

// The processes that draw a run's frames of width by height: the machine's
// share, at most `most`, or the count in LOGO_CAPTURE_PROCESSES (1 to 8),
// which the tests and the benchmark set to compare one process with several
// on any machine.
int drawingProcesses(int width, int height, int most);

// False, with the value, when LOGO_CAPTURE_PROCESSES is set to anything but a
// count from 1 to 8 (unset or empty is the machine's share): the tool refuses
// such a value rather than ignore it.
bool drawingProcessesValid(std::string &value);
