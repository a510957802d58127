// Frames of a sequence or an animation drawn by several processes side by
// side. One scene draws one frame at a time; helpers forked before any GL
// context exists each open their own context and scene and draw every n-th
// frame, which reaches the tool through shared memory, two buffers a helper,
// with a socket carrying the turns. A small picture keeps llvmpipe's threads
// idle between frames, and a helper's frame fills that time. Used by the
// drawing (flight_drawing).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// A helper's end: where its frames go.
class HelperLink {
public:
    // The buffer for the helper's next frame, once the tool has taken the
    // frame that was in it before; null when the tool has gone.
    unsigned char *nextBuffer();
    // The frame is in the buffer nextBuffer gave; false when the tool has gone.
    [[nodiscard]] bool frameReady();
    // The helper cannot go on: the tool reports message as the run's failure.
    void sendFailure(const std::string &message) const;

private:
    friend class RenderHelpers;
    int socket = -1;
    unsigned char *buffers[2] = {};
    long frames = 0;
};

class RenderHelpers {
public:
    RenderHelpers() = default;
    ~RenderHelpers();
    RenderHelpers(const RenderHelpers &) = delete;
    RenderHelpers &operator=(const RenderHelpers &) = delete;

    // Forks count - 1 helpers, each running body(index, link) from index 1 and
    // ending with _exit: 0 when body returns true. Call it before any GL
    // context or thread exists. False with the system's reason.
    [[nodiscard]] bool start(int count, std::size_t pictureBytes,
                             const std::function<bool(int index, HelperLink &link)> &body,
                             std::string &error);

    // Waits for helper index's next frame and copies its pictureBytes into
    // rgba; false with the helper's own reason, or how it ended.
    [[nodiscard]] bool take(int index, unsigned char *rgba, std::string &error);

    // Ends every helper still running and reaps it.
    void stop();

private:
    struct Helper {
        pid_t process = -1;
        int socket = -1;
        unsigned char *buffers[2] = {};
        long taken = 0;
    };

    static std::string howItEnded(Helper &helper);

    void *shared = nullptr;
    std::size_t sharedBytes = 0;
    std::size_t bytesPerPicture = 0;
    std::vector<Helper> helpers;  // helper i at index i - 1
};
