// Build-time generator of the limit program's frame: runs the program's start-up
// and the flight's idle steps against the recording stand-in, records one display() of the
// assembled logo and writes it as C++ source, one literal GL call per line.
// Every value is printed in the shortest form that reads back bit-exact.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/animation.h"
#include "app/callbacks.h"
#include "app/scatter.h"
#include "app/startup.h"
#include "gl_recorder.h"

namespace {

// The shortest decimal form that reads back as the same value, so every literal
// is bit-exact; a decimal point or exponent is kept so that it parses as floating.
std::string shortestLiteral(double value, bool single) {
    char text[40];
    for (int digits = single ? 6 : 15; digits <= (single ? 9 : 17); ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        const bool same = single ? std::strtof(text, nullptr) == static_cast<float>(value)
                                 : std::strtod(text, nullptr) == value;
        if (same) {
            break;
        }
    }
    std::string literal = text;
    if (literal.find_first_of(".en") == std::string::npos) {
        literal += ".0";
    }
    return single ? literal + "f" : literal;
}

std::string floatLiteral(double value) { return shortestLiteral(value, true); }

std::string doubleLiteral(double value) { return shortestLiteral(value, false); }

// Enum arguments by name where the frame uses them, else as a hex literal.
std::string enumLiteral(double value) {
    struct Name {
        unsigned value;
        const char *name;
    };
    static const Name names[] = {
        {0x0006u, "GL_TRIANGLE_FAN"},
        {0x0008u, "GL_QUAD_STRIP"},
        {0x0404u, "GL_FRONT"},
        {0x0b44u, "GL_CULL_FACE"},
        {0x1200u, "GL_AMBIENT"},
        {0x1201u, "GL_DIFFUSE"},
        {0x1202u, "GL_SPECULAR"},
        {0x1601u, "GL_SHININESS"},
        {0x1700u, "GL_MODELVIEW"},
        {0x1701u, "GL_PROJECTION"},
        {0x4100u, "GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT"},
    };
    const auto number = static_cast<unsigned>(value);
    for (const Name &name : names) {
        if (name.value == number) {
            return name.name;
        }
    }
    char text[16];
    std::snprintf(text, sizeof text, "0x%04xu", number);
    return text;
}

std::string floats(const GlCall &call, std::size_t from, std::size_t count) {
    std::string list;
    for (std::size_t i = from; i < from + count; ++i) {
        list += (i == from ? "" : ", ") + floatLiteral(call.args.at(i));
    }
    return list;
}

std::string doubles(const GlCall &call, std::size_t count) {
    std::string list;
    for (std::size_t i = 0; i < count; ++i) {
        list += (i == 0 ? "" : ", ") + doubleLiteral(call.args.at(i));
    }
    return list;
}

// One call as one line of source; empty when the call is not known here, so
// that a new entry point in the frame fails the build instead of going missing.
std::string callLine(const GlCall &call) {
    const std::string &name = call.name;
    if (name == "glEnd" || name == "glLoadIdentity" || name == "glPushMatrix" ||
        name == "glPopMatrix" || name == "glFlush" || name == "glutSwapBuffers") {
        return name + "();";
    }
    if (name == "glBegin" || name == "glMatrixMode" || name == "glClear" || name == "glEnable") {
        return name + "(" + enumLiteral(call.args.at(0)) + ");";
    }
    if (name == "glNormal3f" || name == "glVertex3f" || name == "glTranslatef" ||
        name == "glColor3f") {
        return name + "(" + floats(call, 0, 3) + ");";
    }
    if (name == "glRotatef") {
        return name + "(" + floats(call, 0, 4) + ");";
    }
    if (name == "glFrustum") {
        return name + "(" + doubles(call, 6) + ");";
    }
    if (name == "gluLookAt") {
        return name + "(" + doubles(call, 9) + ");";
    }
    if (name == "glMaterialf") {
        return name + "(" + enumLiteral(call.args.at(0)) + ", " + enumLiteral(call.args.at(1)) +
               ", " + floatLiteral(call.args.at(2)) + ");";
    }
    if (name == "glMaterialfv" || name == "glLightfv") {
        return "{ static const GLfloat values[4] = {" + floats(call, 2, 4) + "}; " + name + "(" +
               enumLiteral(call.args.at(0)) + ", " + enumLiteral(call.args.at(1)) + ", values); }";
    }
    return std::string();
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: frame_stream_generator OUTPUT.cpp\n");
        return 2;
    }
    scatterPieces();
    initGraphics();
    for (int step = 0; step < flightSteps; ++step) {
        idle();
    }
    if (explosion != 0.0f) {
        std::fprintf(stderr, "frame_stream_generator: not assembled after %d steps\n", flightSteps);
        return 1;
    }
    clearGlCalls();
    display();

    std::FILE *out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Generated by frame_stream_generator: the assembled frame's GL calls as\n"
                      "// recorded, one per line. Do not edit; the build remakes it.\n"
                      "#include \"opengl.h\"\n#include \"replay_frame.h\"\n\n"
                      "void replayFrame() {\n");
    for (const GlCall &call : glCalls()) {
        const std::string line = callLine(call);
        if (line.empty()) {
            std::fprintf(stderr, "frame_stream_generator: no literal form for %s\n",
                         call.name.c_str());
            std::fclose(out);
            std::remove(argv[1]);
            return 1;
        }
        std::fprintf(out, "    %s\n", line.c_str());
    }
    std::fprintf(out, "}\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
