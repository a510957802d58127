// Reading a recorded call stream as geometry: the glBegin/glEnd blocks with each
// vertex's position and the normal current when it was given, and the calls that
// lie outside any block. Used by the unit tests of the drawers, the frame and the winding.
#pragma once

#include <string>
#include <vector>

#include "gl_recorder.h"

struct EmittedVertex {
    double position[3];
    double normal[3];  // the normal current at the vertex (0, 0, 1 before any glNormal3f)
};

struct Primitive {
    unsigned int mode = 0;  // the glBegin argument, e.g. GL_QUAD_STRIP
    std::vector<EmittedVertex> vertices;
    std::string pattern;  // one letter per call inside the block: N glNormal3f, V glVertex3f
};

// Every glBegin/glEnd block of calls, in order.
std::vector<Primitive> primitives(const std::vector<GlCall> &calls);

// The calls outside every glBegin/glEnd block, with each block replaced by one
// call named "block" whose only argument is the block's mode.
std::vector<GlCall> outsideBlocks(const std::vector<GlCall> &calls);

// A call as readable text, e.g. "glTranslatef(-2.8, 0, 0)", for failure messages.
std::string describe(const GlCall &call);
