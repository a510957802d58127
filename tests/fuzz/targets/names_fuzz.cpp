// The small readers of foreign text: names found in an output directory, the
// lines of /proc/locks and the environment's counts and seconds. The input's
// first bytes choose numbers, the rest is the text. None crashes, and each
// keeps its promise: a name of the tool's own is bare and short, a temporary
// the tool names is recognised with its owner, a count is within its bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "environment_values.h"
#include "output/directory_lock.h"
#include "output/run_file_names.h"

namespace {

void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

unsigned long numberAt(const uint8_t *data, std::size_t size, std::size_t at) {
    unsigned long value = 0;
    for (std::size_t i = at; i < at + 4 && i < size; ++i) {
        value = value << 8 | data[i];
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    const char *name = text.c_str();
    long owner = runFileOwner(name);
    if (owner != 0) {
        require(owner > 0 && std::strchr(name, '/') == nullptr &&
                std::strlen(name) < temporaryNameSize);
    }
    if (isSequenceName(text)) {
        require(text.size() <= sequenceNameSize && text.find('/') == std::string::npos);
    }
    require(!(isTemporaryName(text) && isBackupName(text)));

    long process = static_cast<long>(numberAt(data, size, 0) % 2147483647UL) + 1;
    unsigned counter = static_cast<unsigned>(numberAt(data, size, 4));
    char made[temporaryNameSize];
    nameTemporary(made, process, counter);
    require(isTemporaryName(made) && runFileOwner(made) == process);
    nameBackup(made, process, counter);
    require(isBackupName(made) && runFileOwner(made) == process);

    long holder = lockHolder(text, 8, 1, numberAt(data, size, 8));
    require(holder >= 0);

    long most = static_cast<long>(numberAt(data, size, 0) % 100000);
    long value = -1;
    if (parseEnvironmentCount(name, most, value)) {
        require(value >= 0 && value <= most);
    }
    isProgressDelay(name);
    return 0;
}
