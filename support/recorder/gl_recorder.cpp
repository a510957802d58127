// Definitions of the stand-in entry points; each records its call and does nothing else.
#include "gl_recorder.h"

#include <initializer_list>
#include <utility>

#include "opengl.h"

namespace {

// Each entry point turns its arguments into a GlCall and passes it, through record or directly to
// append, into one log shared by the whole process. The GLUT setters also store their callback,
// and glutInit its two pointers, before the call is logged, so a glCallHook already sees the new
// state. The two query functions log first and then answer from variables a test can set. The log
// is created on first use, and nothing here takes a lock, so calls must come from one thread.
std::vector<GlCall> &log() {
    static std::vector<GlCall> calls;
    return calls;
}

GlutCallbacks &callbacks() {
    static GlutCallbacks registered;
    return registered;
}

// Declared ahead for record; the later unnamed namespace block that defines it is the same
// namespace within this source file.
void append(GlCall call);

// Float, 32-bit integer and enum arguments all fit a double exactly, so the log loses nothing;
// 0.1f is kept as the float's own value, not as 0.1.
void record(const char *name, std::initializer_list<double> args) {
    append(GlCall{name, std::vector<double>(args), std::string()});
}

// Reads four floats whatever second says, so values must point to at least four. They are copied
// during the call, and the caller may reuse its array afterwards.
void recordVector(const char *name, GLenum first, GLenum second, const GLfloat *values) {
    record(name, {double(first), double(second), double{values[0]}, double{values[1]},
                  double{values[2]}, double{values[3]}});
}

// Borrowed from the caller of glutInit, not copied, so they are usable only while the caller's own
// variables live.
int *savedArgc = nullptr;
char **savedArgv = nullptr;

}  // namespace

void (*mainLoopHook)() = nullptr;
// The answers and hooks keep their values until assigned again; clearGlCalls does not reset them.
unsigned int glErrorAnswer = GL_NO_ERROR;
const char *glVersionAnswer = "";
const char *glRendererAnswer = "";
void (*glCallHook)(const GlCall &call) = nullptr;

namespace {

void append(GlCall call) {
    log().push_back(std::move(call));
    if (glCallHook != nullptr) {
        // The hook gets the stored entry, since call has been moved from. The reference points
        // into the vector, so a hook that makes recorded calls or clears the log must not use it
        // afterwards.
        glCallHook(log().back());
    }
}

}  // namespace

int *glutInitArgc() { return savedArgc; }
char **glutInitArgv() { return savedArgv; }

// A live view: later calls show up in it and clearGlCalls empties it, so copy the vector to keep a
// stream.
const std::vector<GlCall> &glCalls() { return log(); }
// Drops the calls only; registered callbacks and the saved glutInit pointers stay.
void clearGlCalls() { log().clear(); }
const GlutCallbacks &glutCallbacks() { return callbacks(); }

// OpenGL
void glBegin(GLenum mode) { record("glBegin", {double(mode)}); }
void glEnd() { record("glEnd", {}); }
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    // Braces accept the widening from float; integers and enums elsewhere need parentheses,
    // because braces reject that conversion as narrowing.
    record("glNormal3f", {double{x}, double{y}, double{z}});
}
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    record("glVertex3f", {double{x}, double{y}, double{z}});
}
void glMatrixMode(GLenum mode) { record("glMatrixMode", {double(mode)}); }
void glLoadIdentity() { record("glLoadIdentity", {}); }
void glFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear,
               GLdouble zFar) {
    record("glFrustum", {left, right, bottom, top, zNear, zFar});
}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    record("glTranslatef", {double{x}, double{y}, double{z}});
}
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    record("glRotatef", {double{angle}, double{x}, double{y}, double{z}});
}
void glPushMatrix() { record("glPushMatrix", {}); }
void glPopMatrix() { record("glPopMatrix", {}); }
void glEnable(GLenum cap) { record("glEnable", {double(cap)}); }
void glShadeModel(GLenum mode) { record("glShadeModel", {double(mode)}); }
void glLightfv(GLenum light, GLenum pname, const GLfloat *params) {
    recordVector("glLightfv", light, pname, params);
}
void glColor3f(GLfloat r, GLfloat g, GLfloat b) {
    record("glColor3f", {double{r}, double{g}, double{b}});
}
void glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    record("glClearColor", {double{r}, double{g}, double{b}, double{a}});
}
void glPolygonMode(GLenum face, GLenum mode) {
    record("glPolygonMode", {double(face), double(mode)});
}
void glCullFace(GLenum mode) { record("glCullFace", {double(mode)}); }
void glMaterialfv(GLenum face, GLenum pname, const GLfloat *params) {
    recordVector("glMaterialfv", face, pname, params);
}
void glMaterialf(GLenum face, GLenum pname, GLfloat param) {
    record("glMaterialf", {double(face), double(pname), double{param}});
}
void glClear(GLbitfield mask) { record("glClear", {double(mask)}); }
void glFlush() { record("glFlush", {}); }
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    record("glViewport", {double(x), double(y), double(width), double(height)});
}
GLenum glGetError() {
    record("glGetError", {});
    // Read after the call is logged, so a glCallHook can still choose this answer. Reading does
    // not reset it, so a loop that waits for GL_NO_ERROR would not end while an error is set.
    return glErrorAnswer;
}
const GLubyte *glGetString(GLenum name) {
    record("glGetString", {double(name)});
    // Names other than these two get an empty string, not null.
    const char *answer = name == GL_VERSION    ? glVersionAnswer
                         : name == GL_RENDERER ? glRendererAnswer
                                               : "";
    return reinterpret_cast<const GLubyte *>(answer);
}

// GLU
void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
               GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ) {
    record("gluLookAt", {eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ});
}

// GLUT
void glutInit(int *argc, char **argv) {
    savedArgc = argc;
    savedArgv = argv;
    // Only the count at this moment is logged, and argc must not be null.
    record("glutInit", {double(*argc)});
}
void glutInitDisplayMode(unsigned int mode) { record("glutInitDisplayMode", {double(mode)}); }
void glutInitWindowPosition(int x, int y) {
    record("glutInitWindowPosition", {double(x), double(y)});
}
void glutInitWindowSize(int width, int height) {
    record("glutInitWindowSize", {double(width), double(height)});
}
int glutCreateWindow(const char *title) {
    // Bypasses record, which leaves text empty. The title is copied into a std::string and so must
    // not be null.
    append(GlCall{"glutCreateWindow", {}, title});
    return 1;
}
void glutDisplayFunc(void (*callback)()) {
    callbacks().display = callback;
    record("glutDisplayFunc", {});
}
void glutKeyboardFunc(void (*callback)(unsigned char, int, int)) {
    callbacks().keyboard = callback;
    record("glutKeyboardFunc", {});
}
void glutSpecialFunc(void (*callback)(int, int, int)) {
    callbacks().special = callback;
    record("glutSpecialFunc", {});
}
void glutReshapeFunc(void (*callback)(int, int)) {
    callbacks().reshape = callback;
    record("glutReshapeFunc", {});
}
void glutIdleFunc(void (*callback)()) {
    callbacks().idle = callback;
    record("glutIdleFunc", {});
}
void glutSwapBuffers() { record("glutSwapBuffers", {}); }
void glutPostRedisplay() { record("glutPostRedisplay", {}); }
void glutMainLoop() {
    // Logged before the hook runs, so the hook finds this call already in the stream.
    record("glutMainLoop", {});
    if (mainLoopHook != nullptr) {
        mainLoopHook();
    }
}
