// Framebuffer objects for the offscreen picture. Their entry points are GL 3.0
// and are looked up through eglGetProcAddress, which works whichever library
// provides GL; the 1.x calls (queries, read-back) are linked directly.
// A window's framebuffer is stored top row first, a framebuffer object bottom
// row first, and the 4 sample positions are mirrored between the two, so edges
// come out a sample apart. Where Mesa offers GL_MESA_framebuffer_flip_y the
// objects are stored like the window's and the picture matches it exactly.
#include "offscreen_target.h"

#include <EGL/egl.h>
#define GL_GLEXT_LEGACY
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "extension_list.h"

namespace {

PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC renderbufferStorageMultisample = nullptr;
PFNGLGETRENDERBUFFERPARAMETERIVPROC getRenderbufferParameteriv = nullptr;
PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
// Optional: GL 4.3's entry point, which takes the flip parameter on desktop GL.
PFNGLFRAMEBUFFERPARAMETERIPROC framebufferParameteri = nullptr;

GLuint drawFramebuffer = 0;
GLuint resolveFramebuffer = 0;
int targetWidth = 0;
int targetHeight = 0;

template <typename Function>
bool lookUp(Function &function, const char *name) {
    function = reinterpret_cast<Function>(eglGetProcAddress(name));
    return function != nullptr;
}

bool lookUpAll() {
    return lookUp(genFramebuffers, "glGenFramebuffers") &&
           lookUp(bindFramebuffer, "glBindFramebuffer") &&
           lookUp(genRenderbuffers, "glGenRenderbuffers") &&
           lookUp(bindRenderbuffer, "glBindRenderbuffer") &&
           lookUp(renderbufferStorageMultisample, "glRenderbufferStorageMultisample") &&
           lookUp(getRenderbufferParameteriv, "glGetRenderbufferParameteriv") &&
           lookUp(framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
           lookUp(checkFramebufferStatus, "glCheckFramebufferStatus") &&
           lookUp(blitFramebuffer, "glBlitFramebuffer");
}

// One framebuffer with a colour and, when depth is set, a depth renderbuffer
// of the given sample count.
bool makeFramebuffer(GLuint &framebuffer, GLsizei samples, bool depth, std::string &error) {
    genFramebuffers(1, &framebuffer);
    bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (framebufferParameteri != nullptr) {
        framebufferParameteri(GL_FRAMEBUFFER, GL_FRAMEBUFFER_FLIP_Y_MESA, GL_TRUE);
        // Refused: both objects stay in the plain orientation, so a resolve
        // never turns the picture over.
        if (glGetError() != GL_NO_ERROR) {
            framebufferParameteri = nullptr;
        }
    }
    GLuint colour = 0;
    genRenderbuffers(1, &colour);
    bindRenderbuffer(GL_RENDERBUFFER, colour);
    renderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, targetWidth, targetHeight);
    if (glGetError() != GL_NO_ERROR) {
        error = "not enough memory for a " + std::to_string(targetWidth) + "x" +
                std::to_string(targetHeight) + " framebuffer";
        return false;
    }
    GLint granted = -1;
    getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &granted);
    if (granted != samples) {
        // Mesa also answers a failed allocation this way.
        error = "cannot get a " + std::to_string(samples) + "-sample " +
                std::to_string(targetWidth) + "x" + std::to_string(targetHeight) +
                " colour buffer (got " + std::to_string(granted) + " samples)";
        return false;
    }
    framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    if (depth) {
        GLuint depthBuffer = 0;
        genRenderbuffers(1, &depthBuffer);
        bindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        renderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, targetWidth,
                                       targetHeight);
        framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    }
    if (glGetError() != GL_NO_ERROR ||
        checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "cannot set up a " + std::to_string(targetWidth) + "x" +
                std::to_string(targetHeight) + " framebuffer";
        return false;
    }
    return true;
}

}  // namespace

bool openOffscreenTarget(int width, int height, bool &sizeRefused, std::string &error) {
    sizeRefused = false;
    if (!lookUpAll()) {
        error = "the OpenGL context has no framebuffer objects";
        return false;
    }
    GLint maxRenderbuffer = 0;
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    GLint maxWidth = maxRenderbuffer < maxViewport[0] ? maxRenderbuffer : maxViewport[0];
    GLint maxHeight = maxRenderbuffer < maxViewport[1] ? maxRenderbuffer : maxViewport[1];
    if (width > maxWidth || height > maxHeight) {
        sizeRefused = true;
        error = "size " + std::to_string(width) + "x" + std::to_string(height) +
                " is beyond what the OpenGL context allows (" + std::to_string(maxWidth) + "x" +
                std::to_string(maxHeight) + ")";
        return false;
    }
    targetWidth = width;
    targetHeight = height;
    if (hasExtension(reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS)),
                     "GL_MESA_framebuffer_flip_y")) {
        lookUp(framebufferParameteri, "glFramebufferParameteri");
    }
    // The window's visual is 4-sample; the picture is resolved like its front buffer.
    if (!makeFramebuffer(resolveFramebuffer, 0, false, error) ||
        !makeFramebuffer(drawFramebuffer, 4, true, error)) {
        return false;
    }
    bindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
    return true;
}

bool readOffscreenPicture(std::vector<unsigned char> &pixels, int channels, std::string &error) {
    bindFramebuffer(GL_READ_FRAMEBUFFER, drawFramebuffer);
    bindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer);
    blitFramebuffer(0, 0, targetWidth, targetHeight, 0, 0, targetWidth, targetHeight,
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
    bindFramebuffer(GL_READ_FRAMEBUFFER, resolveFramebuffer);
    std::size_t row = static_cast<std::size_t>(targetWidth) * static_cast<std::size_t>(channels);
    std::size_t rows = static_cast<std::size_t>(targetHeight);
    std::vector<unsigned char> bottomUp(row * rows);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, targetWidth, targetHeight, channels == 4 ? GL_RGBA : GL_RGB,
                 GL_UNSIGNED_BYTE, bottomUp.data());
    bindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
    if (glGetError() != GL_NO_ERROR) {
        error = "reading the picture back failed";
        return false;
    }
    // GL's rows start at the bottom; image files start at the top.
    pixels.resize(row * rows);
    for (std::size_t y = 0; y < rows; ++y) {
        std::memcpy(&pixels[y * row], &bottomUp[(rows - 1 - y) * row], row);
    }
    return true;
}
