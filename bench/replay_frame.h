// The assembled frame replayed from literals; its definition is generated at
// build time by frame_stream_generator from the recorded call stream.
#pragma once

void replayFrame();
