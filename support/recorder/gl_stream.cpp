// Splitting a recorded call stream into primitives; see gl_stream.h.
#include "gl_stream.h"

#include <cstdio>

// Both splitters walk the log once, with a flag that glBegin sets and glEnd clears: primitives
// keeps the geometry within blocks, outsideBlocks the calls around them, and describe prints a
// single call. Matching is by recorded name, so the names must stay as the recorder spells them.
std::vector<Primitive> primitives(const std::vector<GlCall> &calls) {
    std::vector<Primitive> blocks;
    // Carried across blocks like GL's current normal: one given before glBegin applies to the
    // vertices inside but adds no N to the pattern.
    double normal[3] = {0.0, 0.0, 1.0};
    bool inside = false;
    for (const GlCall &call : calls) {
        if (call.name == "glNormal3f") {
            for (int axis = 0; axis < 3; ++axis) {
                normal[axis] = call.args[static_cast<std::size_t>(axis)];
            }
            if (inside) {
                blocks.back().pattern += 'N';
            }
        } else if (call.name == "glBegin") {
            blocks.emplace_back();
            blocks.back().mode = static_cast<unsigned int>(call.args[0]);
            inside = true;
        } else if (call.name == "glEnd") {
            inside = false;
        } else if (call.name == "glVertex3f" && inside) {
            EmittedVertex vertex{};
            for (int axis = 0; axis < 3; ++axis) {
                vertex.position[axis] = call.args[static_cast<std::size_t>(axis)];
                vertex.normal[axis] = normal[axis];
            }
            blocks.back().vertices.push_back(vertex);
            blocks.back().pattern += 'V';
        }
    }
    return blocks;
}

std::vector<GlCall> outsideBlocks(const std::vector<GlCall> &calls) {
    std::vector<GlCall> outside;
    bool inside = false;
    for (const GlCall &call : calls) {
        if (call.name == "glBegin") {
            // Added at glBegin, so the block keeps its place among the surrounding calls.
            outside.push_back(GlCall{"block", call.args, std::string()});
            inside = true;
        } else if (call.name == "glEnd") {
            inside = false;
        } else if (!inside) {
            outside.push_back(call);
        }
    }
    return outside;
}

std::string describe(const GlCall &call) {
    std::string text = call.name + "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        char number[32];
        // Nine significant digits tell any two floats apart, so -2.8f prints as -2.79999995.
        std::snprintf(number, sizeof number, "%.9g", call.args[i]);
        text += (i == 0 ? "" : ", ") + std::string(number);
    }
    if (!call.text.empty()) {
        text += "\"" + call.text + "\"";
    }
    return text + ")";
}
