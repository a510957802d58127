// write(2) until every byte is out, through interruptions and short writes.
// Async-signal-safe, so the progress line's signal handler may use it too.
// Used by the atomic files, the commit journal and the progress line.
#pragma once

#include <cstddef>

// False with errno set (EIO for a descriptor that takes nothing) when it fails.
[[nodiscard]] bool writeAll(int descriptor, const void *data, std::size_t size);
