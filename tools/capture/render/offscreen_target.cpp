// Framebuffer objects for the offscreen picture. Their entry points are GL 3.0
// and are looked up through eglGetProcAddress, which works whichever library
// provides GL; the 1.x calls (queries, read-back) are linked directly.
// A window's framebuffer is stored top row first, a framebuffer object bottom
// row first, and the 4 sample positions are mirrored between the two, so edges
// come out a sample apart. Where Mesa offers GL_MESA_framebuffer_flip_y the
// objects are stored like the window's and the picture matches it exactly;
// elsewhere the picture is drawn upside down (by the clip origin, or by the
// projection itself) and its rows are read back the other way round.
#include "render/offscreen_target.h"

#include <EGL/egl.h>
#define GL_GLEXT_LEGACY
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>

#include "encode/image_view.h"
#include "render/gl_errors.h"

namespace {

// The framebuffer calls of GL 3.0 (glGetStringi for the extension list too),
// looked up once a context is current.
struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC renderbufferStorageMultisample = nullptr;
    PFNGLGETRENDERBUFFERPARAMETERIVPROC getRenderbufferParameteriv = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLGETSTRINGIPROC getStringi = nullptr;
};

// The target as openOffscreenTarget makes it: how it faces the window, its
// framebuffers and renderbuffers, its size and samples. The reads use it as
// it is; leaveOffscreenTarget unbinds it and turns the projection back.
struct TargetState {
    // GL 4.3's entry point for Mesa's flip, which takes the flip parameter on
    // desktop GL; null where the flip is not to be had.
    PFNGLFRAMEBUFFERPARAMETERIPROC framebufferParameteri = nullptr;
    // GL 4.5's or GL_ARB_clip_control's, the other way to face the window.
    PFNGLCLIPCONTROLPROC clipControl = nullptr;
    // Neither: the projection turns the picture upside down
    // (upside_down_projection.cpp).
    bool projectionTurned = false;
    GLuint drawFramebuffer = 0;
    GLuint resolveFramebuffer = 0;
    // The resolve's colour, then the draw framebuffer's colour and depth.
    GLuint renderbuffers[3] = {0, 0, 0};
    int width = 0;
    int height = 0;
    int samples = 0;
};

FramebufferCalls calls;
TargetState target;

template <typename Function>
bool lookUp(Function &function, const char *name) {
    function = reinterpret_cast<Function>(eglGetProcAddress(name));
    return function != nullptr;
}

bool lookUpAll() {
    return lookUp(calls.genFramebuffers, "glGenFramebuffers") &&
           lookUp(calls.bindFramebuffer, "glBindFramebuffer") &&
           lookUp(calls.genRenderbuffers, "glGenRenderbuffers") &&
           lookUp(calls.bindRenderbuffer, "glBindRenderbuffer") &&
           lookUp(calls.renderbufferStorageMultisample, "glRenderbufferStorageMultisample") &&
           lookUp(calls.getRenderbufferParameteriv, "glGetRenderbufferParameteriv") &&
           lookUp(calls.framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
           lookUp(calls.checkFramebufferStatus, "glCheckFramebufferStatus") &&
           lookUp(calls.blitFramebuffer, "glBlitFramebuffer") &&
           lookUp(calls.deleteRenderbuffers, "glDeleteRenderbuffers") &&
           lookUp(calls.deleteFramebuffers, "glDeleteFramebuffers");
}

std::string hexText(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

// Whether the context lists extension name; glGetStringi works in every
// profile, where a core context refuses glGetString(GL_EXTENSIONS).
bool hasGlExtension(const char *name) {
    if (calls.getStringi == nullptr) {
        return false;
    }
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const GLubyte *extension = calls.getStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (extension != nullptr &&
            std::strcmp(reinterpret_cast<const char *>(extension), name) == 0) {
            return true;
        }
    }
    return false;
}

// Where the stack can, the target samples edges as the window does. Mesa's
// flip stores the objects top row first, as a window is stored; without it an
// upper-left clip origin draws the picture upside down into the plain object,
// which turns the sample pattern the same way, and the rows come back top
// first. Neither: the projection's frustum is turned upside down, which does
// the same to every vertex the program draws.
void chooseOrientation() {
    target.framebufferParameteri = nullptr;
    target.clipControl = nullptr;
    target.projectionTurned = false;
    if (hasGlExtension("GL_MESA_framebuffer_flip_y")) {
        lookUp(target.framebufferParameteri, "glFramebufferParameteri");
    } else if (hasGlExtension("GL_ARB_clip_control")) {
        lookUp(target.clipControl, "glClipControl");
    }
}

// Sets the upside-down drawing up when the flip is not in the objects. A turned
// projection mirrors every triangle on screen, so the faces that point out of
// the solid are clockwise there; the clip origin keeps their winding itself.
void setClipOrigin() {
    if (target.framebufferParameteri != nullptr) {
        return;
    }
    if (target.clipControl != nullptr) {
        clearGlErrors();
        target.clipControl(GL_UPPER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
        if (takeGlError() == nullptr) {
            return;
        }
        target.clipControl = nullptr;
    }
    target.projectionTurned = true;
    glFrontFace(GL_CW);
}

std::string sizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// What a failed allocation looks like: an error, or (Mesa's answer) a buffer
// granted fewer samples than asked for. More is a stack's right: it may round
// a count up to one it supports.
bool storeRenderbuffer(GLuint renderbuffer, GLsizei samples, GLenum format, int width, int height) {
    calls.bindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    clearGlErrors();
    calls.renderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    if (takeGlError() != nullptr) {
        return false;
    }
    GLint granted = -1;
    calls.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &granted);
    return granted >= samples;
}

// One framebuffer of the target's size with a colour and, when depth is set,
// a depth renderbuffer of the given sample count. sizeRefused (without a
// reason yet) when the stack cannot hold that size.
TargetOpening makeFramebuffer(GLuint &framebuffer, GLuint *buffers, GLsizei samples, bool depth,
                              std::string &error) {
    calls.genFramebuffers(1, &framebuffer);
    calls.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (target.framebufferParameteri != nullptr) {
        clearGlErrors();
        target.framebufferParameteri(GL_FRAMEBUFFER, GL_FRAMEBUFFER_FLIP_Y_MESA, GL_TRUE);
        // Refused: both objects stay in the plain orientation, so a resolve
        // never turns the picture over.
        if (takeGlError() != nullptr) {
            target.framebufferParameteri = nullptr;
        }
    }
    calls.genRenderbuffers(depth ? 2 : 1, buffers);
    if (!storeRenderbuffer(buffers[0], samples, GL_RGBA8, target.width, target.height) ||
        (depth && !storeRenderbuffer(buffers[1], samples, GL_DEPTH_COMPONENT24, target.width,
                                     target.height))) {
        return TargetOpening::sizeRefused;
    }
    clearGlErrors();
    calls.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  buffers[0]);
    if (depth) {
        calls.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      buffers[1]);
    }
    const char *failure = takeGlError();
    GLenum status = calls.checkFramebufferStatus(GL_FRAMEBUFFER);
    // Mesa grants the samples of a buffer it could not allocate when the
    // process runs out of address space; the attachment then is incomplete.
    if (failure == nullptr && status == GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT) {
        return TargetOpening::sizeRefused;
    }
    if (failure != nullptr || status != GL_FRAMEBUFFER_COMPLETE) {
        error = "cannot set up a " + sizeText(target.width, target.height) + " framebuffer (" +
                (failure != nullptr ? std::string(failure)
                                    : "status 0x" + hexText(static_cast<unsigned>(status))) +
                ")";
        return TargetOpening::failed;
    }
    return TargetOpening::opened;
}

// The resolve and the draw framebuffers of width by height.
TargetOpening buildTarget(int width, int height, std::string &error) {
    target.width = width;
    target.height = height;
    // The large multisampled buffers first: a size that fails, fails at once.
    TargetOpening opening = makeFramebuffer(target.drawFramebuffer, &target.renderbuffers[1],
                                            target.samples, true, error);
    if (opening != TargetOpening::opened) {
        return opening;
    }
    GLint granted = target.samples;
    calls.bindRenderbuffer(GL_RENDERBUFFER, target.renderbuffers[1]);
    calls.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &granted);
    target.samples = granted;
    return makeFramebuffer(target.resolveFramebuffer, &target.renderbuffers[0], 0, false, error);
}

// Frees what buildTarget made, whole or in part.
void releaseTarget() {
    calls.bindFramebuffer(GL_FRAMEBUFFER, 0);
    GLuint framebuffers[2] = {target.resolveFramebuffer, target.drawFramebuffer};
    calls.deleteFramebuffers(2, framebuffers);
    calls.deleteRenderbuffers(3, target.renderbuffers);
    target.resolveFramebuffer = target.drawFramebuffer = 0;
    target.renderbuffers[0] = target.renderbuffers[1] = target.renderbuffers[2] = 0;
    clearGlErrors();
}

// Whether the whole target of width by height fits on this stack: made and
// removed again.
bool fits(int width, int height) {
    std::string error;
    bool held = buildTarget(width, height, error) == TargetOpening::opened;
    releaseTarget();
    return held;
}

// The refusal of a size the stack cannot hold, naming a size of the same
// shape that it does hold. Sizes are tried from the limits down in steps of
// under 1%: a refusal costs next to nothing, a target that fits is made and
// filled, so only one of those is made.
std::string sizeRefusal(int width, int height, GLint maxWidth, GLint maxHeight) {
    double scale = 1.0;
    scale = width > maxWidth ? static_cast<double>(maxWidth) / width : scale;
    scale = height * scale > maxHeight ? static_cast<double>(maxHeight) / height : scale;
    std::string message = "size " + sizeText(width, height) +
                          " is more than this OpenGL stack can hold (at most " +
                          sizeText(maxWidth, maxHeight) + " a side)";
    for (; width * scale >= 1.0 || height * scale >= 1.0; scale *= 127.0 / 128.0) {
        int w = static_cast<int>(width * scale);
        int h = static_cast<int>(height * scale);
        w = w < 1 ? 1 : w;
        h = h < 1 ? 1 : h;
        if ((w < width || h < height) && fits(w, h)) {
            return message + "; the largest of that shape that works here is " + sizeText(w, h) +
                   ", to within 1%";
        }
    }
    return message;
}

}  // namespace

TargetOpening openOffscreenTarget(int width, int height, std::string &error) {
    if (!lookUpAll()) {
        error = "the OpenGL context has no framebuffer objects";
        return TargetOpening::failed;
    }
    lookUp(calls.getStringi, "glGetStringi");
    GLint maxRenderbuffer = 0;
    GLint maxViewport[2] = {0, 0};
    GLint maxSamples = 0;
    clearGlErrors();
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (const char *failure = takeGlError()) {
        error = std::string("cannot query the OpenGL context's limits (") + failure + ")";
        return TargetOpening::failed;
    }
    GLint maxWidth = maxRenderbuffer < maxViewport[0] ? maxRenderbuffer : maxViewport[0];
    GLint maxHeight = maxRenderbuffer < maxViewport[1] ? maxRenderbuffer : maxViewport[1];
    // The window's visual asks for 4 samples; a stack that grants fewer gives
    // the window fewer too, and a single sample means no multisampling.
    target.samples = maxSamples < windowSamples ? maxSamples : windowSamples;
    target.samples = target.samples < 2 ? 0 : target.samples;
    chooseOrientation();
    TargetOpening opening = width <= maxWidth && height <= maxHeight
                                ? buildTarget(width, height, error)
                                : TargetOpening::sizeRefused;
    if (opening == TargetOpening::opened) {
        calls.bindFramebuffer(GL_FRAMEBUFFER, target.drawFramebuffer);
        setClipOrigin();
        return TargetOpening::opened;
    }
    releaseTarget();
    if (opening == TargetOpening::sizeRefused) {
        error = sizeRefusal(width, height, maxWidth, maxHeight);
        return TargetOpening::sizeRefused;
    }
    return TargetOpening::failed;
}

int offscreenSamples() { return target.samples; }

bool offscreenProjectionTurned() { return target.projectionTurned; }

void leaveOffscreenTarget() {
    calls.bindFramebuffer(GL_FRAMEBUFFER, 0);
    target.projectionTurned = false;
}

std::size_t offscreenPictureBytes() {
    return static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height) * 4;
}

bool offscreenRowsFromTop() { return target.clipControl != nullptr || target.projectionTurned; }

bool readOffscreenFrame(unsigned char *rgba, std::string &error) {
    // Errors pending now were raised by the frame's drawing.
    if (const char *failure = takeGlError()) {
        error =
            std::string("the OpenGL context refused a call that draws the scene (") + failure + ")";
        return false;
    }
    calls.bindFramebuffer(GL_READ_FRAMEBUFFER, target.drawFramebuffer);
    calls.bindFramebuffer(GL_DRAW_FRAMEBUFFER, target.resolveFramebuffer);
    calls.blitFramebuffer(0, 0, target.width, target.height, 0, 0, target.width, target.height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    calls.bindFramebuffer(GL_READ_FRAMEBUFFER, target.resolveFramebuffer);
    // RGBA bytes are the colour buffer's own layout: the driver copies rows
    // instead of converting every pixel. A software stack draws and reads on
    // the same cores, so a pixel buffer object would overlap nothing and cost
    // a second copy of the picture and its memory.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, target.width, target.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    calls.bindFramebuffer(GL_FRAMEBUFFER, target.drawFramebuffer);
    if (const char *failure = takeGlError()) {
        error = std::string("reading the picture back failed (") + failure + ")";
        return false;
    }
    return true;
}

bool readOffscreenPicture(std::vector<unsigned char> &pixels, int channels, std::string &error) {
    std::vector<unsigned char> read(offscreenPictureBytes());
    if (!readOffscreenFrame(read.data(), error)) {
        return false;
    }
    // GL's rows start at the bottom and image files at the top, but a picture
    // drawn upside down (clip origin or projection) has its top row first.
    pixels = packedPixels(
        readBackView(read.data(), target.width, target.height, 4, offscreenRowsFromTop()),
        channels);
    return true;
}
