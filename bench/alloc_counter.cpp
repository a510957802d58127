// LD_PRELOAD library for the benchmarks: counts heap allocations made during a
// range of swaps and attributes each to its caller's object (the first stack
// frame outside the C and C++ runtimes), so that allocations by the program's own
// code are told apart from the GL driver's. Writes its counts to LOGO_ALLOC_LOG.
//
// Environment: LOGO_ALLOC_LOG (result file; without it nothing is counted) and
// LOGO_ALLOC_FRAMES ("first,count": count from swap first to swap first+count).
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *pointer, std::size_t size);
void *__libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

using SwapFunction = void (*)(void *, unsigned long);

struct LoadedObject {
    std::uintptr_t begin;
    std::uintptr_t end;
    char name[160];
    bool runtime;  // libc, libstdc++, libgcc_s or this library: allocator plumbing
    std::uint64_t allocations;
};

LoadedObject objects[256];
int objectCount = 0;
std::uint64_t unattributed = 0;
std::uint64_t swaps = 0;
std::uint64_t firstSwap = 0;
std::uint64_t swapCount = 0;
const char *logPath = nullptr;
volatile bool counting = false;
__thread bool insideCounter __attribute__((tls_model("initial-exec"))) = false;

bool isRuntime(const char *name) {
    return std::strstr(name, "/libc.so") != nullptr || std::strstr(name, "libstdc++") != nullptr ||
           std::strstr(name, "libgcc_s") != nullptr ||
           std::strstr(name, "alloc_counter") != nullptr;
}

// One entry per loaded object, spanning its loaded segments; the main program
// (empty name) is the first.
int addObject(dl_phdr_info *info, std::size_t, void *) {
    if (objectCount == static_cast<int>(sizeof objects / sizeof objects[0])) {
        return 1;
    }
    LoadedObject &object = objects[objectCount];
    object.begin = UINTPTR_MAX;
    object.end = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) {
            continue;
        }
        const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        const std::uintptr_t end = begin + segment.p_memsz;
        object.begin = begin < object.begin ? begin : object.begin;
        object.end = end > object.end ? end : object.end;
    }
    const char *name = info->dlpi_name[0] != '\0' ? info->dlpi_name
                       : objectCount == 0         ? "(program)"
                                                  : "(unnamed)";
    std::snprintf(object.name, sizeof object.name, "%s", name);
    object.runtime = isRuntime(object.name);
    object.allocations = 0;
    ++objectCount;
    return 0;
}

LoadedObject *objectOf(void *address) {
    const auto value = reinterpret_cast<std::uintptr_t>(address);
    for (int i = 0; i < objectCount; ++i) {
        if (value >= objects[i].begin && value < objects[i].end) {
            return &objects[i];
        }
    }
    return nullptr;
}

void countAllocation() {
    if (!counting || insideCounter) {
        return;
    }
    insideCounter = true;
    void *frames[24];
    const int depth = backtrace(frames, 24);
    LoadedObject *caller = nullptr;
    for (int i = 0; i < depth && caller == nullptr; ++i) {
        LoadedObject *object = objectOf(frames[i]);
        if (object == nullptr || !object->runtime) {
            caller = object;
            break;
        }
    }
    if (caller != nullptr) {
        ++caller->allocations;
    } else {
        ++unattributed;
    }
    insideCounter = false;
}

void writeCounts() {
    std::FILE *out = std::fopen(logPath, "w");
    if (out == nullptr) {
        return;
    }
    std::fprintf(out, "frames %llu\n", static_cast<unsigned long long>(swapCount));
    std::fprintf(out, "unattributed %llu\n", static_cast<unsigned long long>(unattributed));
    for (int i = 0; i < objectCount; ++i) {
        if (objects[i].allocations != 0 || i == 0) {
            std::fprintf(out, "object %llu %s\n",
                         static_cast<unsigned long long>(objects[i].allocations), objects[i].name);
        }
    }
    std::fclose(out);
}

__attribute__((constructor)) void startAllocCounter() {
    logPath = std::getenv("LOGO_ALLOC_LOG");
    const char *range = std::getenv("LOGO_ALLOC_FRAMES");
    if (logPath == nullptr || range == nullptr) {
        logPath = nullptr;
        return;
    }
    char *rest = nullptr;
    firstSwap = std::strtoull(range, &rest, 10);
    swapCount = *rest == ',' ? std::strtoull(rest + 1, nullptr, 10) : 0;
    // The unwinder loads itself on first use; do that now, outside any count.
    void *frames[4];
    backtrace(frames, 4);
}

}  // namespace

extern "C" {

void *malloc(std::size_t size) {
    countAllocation();
    return __libc_malloc(size);
}

void *calloc(std::size_t count, std::size_t size) {
    countAllocation();
    return __libc_calloc(count, size);
}

void *realloc(void *pointer, std::size_t size) {
    countAllocation();
    return __libc_realloc(pointer, size);
}

void *memalign(std::size_t alignment, std::size_t size) {
    countAllocation();
    return __libc_memalign(alignment, size);
}

void *aligned_alloc(std::size_t alignment, std::size_t size) {
    countAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void **result, std::size_t alignment, std::size_t size) {
    countAllocation();
    void *memory = __libc_memalign(alignment, size);
    if (memory == nullptr) {
        return ENOMEM;
    }
    *result = memory;
    return 0;
}

void glXSwapBuffers(void *display, unsigned long drawable) {
    static const auto real = reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    real(display, drawable);
    if (logPath == nullptr) {
        return;
    }
    ++swaps;
    if (swaps == firstSwap) {
        // Every library is loaded by now; the table is taken before counting starts.
        insideCounter = true;
        objectCount = 0;
        dl_iterate_phdr(addObject, nullptr);
        insideCounter = false;
        counting = true;
    } else if (swaps == firstSwap + swapCount) {
        counting = false;
        insideCounter = true;
        writeCounts();
        insideCounter = false;
    }
}

}  // extern "C"
