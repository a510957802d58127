// The command line on any words: the input split at NUL bytes into at most 64
// arguments. Parsing never crashes, a refusal is one line once printed, and a
// run it accepts is one the tool can make: a size of at least 1x1, a range in
// order, no more files than a run may write, a place to write to.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/options.h"
#include "messages.h"

namespace {

void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<std::string> words{"logo-capture"};
    std::string word;
    for (std::size_t i = 0; i < size && words.size() < 64; ++i) {
        if (data[i] == '\0') {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (!word.empty() && words.size() < 64) {
        words.push_back(word);
    }
    std::vector<char *> argv;
    for (std::string &each : words) {
        argv.push_back(each.data());
    }
    argv.push_back(nullptr);
    CaptureOptions options;
    std::string error;
    ParseResult result = parseOptions(static_cast<int>(words.size()), argv.data(), options, error);
    if (result == ParseResult::usageError) {
        // The refusal quotes the word as given; printed, it is escaped to one line.
        require(!error.empty() && escapeControls(error).find('\n') == std::string::npos);
        return 0;
    }
    if (result != ParseResult::run) {
        return 0;
    }
    require(options.width >= 1 && options.height >= 1);
    require(options.mode == CaptureMode::check || !options.out.empty());
    if (options.mode == CaptureMode::sequence) {
        require(options.firstStep <= options.lastStep && options.stepStride >= 1);
        require((options.lastStep - options.firstStep) / options.stepStride + 1 <=
                maxSequenceFiles);
    }
    require(options.waitSeconds >= -1);
    return 0;
}
