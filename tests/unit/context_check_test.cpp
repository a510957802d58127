// The program's check of its context after the one-time set-up: silent when the
// context raised no error; otherwise one line naming the error, the version and
// the renderer, and exit status 1, before anything is drawn or swapped.
#include <gtest/gtest.h>

#include "app/context_check.h"
#include "gl_recorder.h"
#include "opengl.h"

namespace {

TEST(ContextCheckTest, AContextThatAcceptedTheSetUpIsOnlyAskedForItsError) {
    glErrorAnswer = GL_NO_ERROR;
    clearGlCalls();
    requireFixedFunction();
    ASSERT_EQ(glCalls().size(), 1u);
    EXPECT_EQ(glCalls()[0].name, "glGetError");
}

struct Refusal {
    unsigned int error;
    const char *version;
    const char *renderer;
    const char *message;  // a regular expression for the whole of standard error
};

const Refusal refusals[] = {
    {GL_INVALID_OPERATION, "3.1 Mesa 22.3.6", "llvmpipe (LLVM 15.0.6, 256 bits)",
     "^Logo OpenGL: this OpenGL context cannot run fixed-function GL: its set-up failed with "
     "GL_INVALID_OPERATION \\(OpenGL 3\\.1 Mesa 22\\.3\\.6, llvmpipe \\(LLVM 15\\.0\\.6, 256 "
     "bits\\)\\); the logo needs a compatibility or legacy context\n$"},
    {GL_OUT_OF_MEMORY, "4.5 (Compatibility Profile)", "softpipe",
     "^Logo OpenGL: .* failed with GL_OUT_OF_MEMORY \\(OpenGL 4\\.5 \\(Compatibility "
     "Profile\\), softpipe\\);[^\n]*\n$"},
    {0x9999, nullptr, nullptr,
     "^Logo OpenGL: .* failed with an unknown OpenGL error \\(OpenGL unknown, "
     "unknown\\);[^\n]*\n$"},
};

TEST(ContextCheckTest, AContextThatRefusedTheSetUpIsNamedInOneLineAndEndsTheProgram) {
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.error);
        glErrorAnswer = refusal.error;
        glVersionAnswer = refusal.version;
        glRendererAnswer = refusal.renderer;
        EXPECT_EXIT(requireFixedFunction(), testing::ExitedWithCode(1), refusal.message);
    }
}

}  // namespace
