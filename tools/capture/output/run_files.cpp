// A fixed table of names, filled before each file is created and cleared once
// it is renamed or removed. The signal handler walks it with unlinkat on the
// run directory, both async-signal-safe; a slot's state is an atomic integer,
// so a handler sees either an empty slot or a whole name.
#include "output/run_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// Each frame of the longest sequence, and room for the probes that test the
// targets before rendering.
const int slotCount = static_cast<int>(maxRunFiles) + 16;

enum SlotState : int { emptySlot = 0, filledSlot = 1 };

char slotNames[slotCount][temporaryNameSize];
std::atomic<int> slotStates[slotCount];
std::atomic<int> slotsUsed{0};
std::atomic<int> directoryDescriptor{-1};
std::atomic<unsigned> nameCounter{0};
// Set once before the handlers are installed, so a handler reads it whole.
void (*interruptCallback)() = nullptr;

const int interruptingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// While files are renamed into place, a signal is only noted; the renaming
// thread acts on it once the names are all old or all new.
std::atomic<bool> renaming{false};
volatile std::sig_atomic_t heldSignal = 0;

// Only unlinkat and atomic loads: safe in a signal handler.
void unlinkListed() {
    int directory = directoryDescriptor.load();
    int used = slotsUsed.load();
    for (int i = 0; directory >= 0 && i < used && i < slotCount; ++i) {
        if (slotStates[i].exchange(emptySlot) == filledSlot) {
            unlinkat(directory, slotNames[i], 0);
        }
    }
}

void removeRunFiles(int signalNumber) {
    if (renaming.load()) {
        heldSignal = signalNumber;
        return;
    }
    unlinkListed();
    if (interruptCallback != nullptr) {
        interruptCallback();
    }
    // The default action ends the process by this signal, so the caller sees
    // an interrupted run and not a failed one.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

}  // namespace

void installCleanupHandlers(void (*onInterrupt)()) {
    interruptCallback = onInterrupt;
    struct sigaction action = {};
    action.sa_handler = removeRunFiles;
    sigemptyset(&action.sa_mask);
    for (int number : interruptingSignals) {
        sigaddset(&action.sa_mask, number);
    }
    for (int number : interruptingSignals) {
        sigaction(number, &action, nullptr);
    }
    signal(SIGXFSZ, SIG_IGN);
}

bool openRunDirectory(const char *directory) {
    int current = directoryDescriptor.load();
    if (current >= 0) {
        struct stat open = {};
        struct stat asked = {};
        if (fstat(current, &open) == 0 && stat(directory, &asked) == 0 &&
            open.st_dev == asked.st_dev && open.st_ino == asked.st_ino) {
            return true;
        }
        errno = ESTALE;
        return false;
    }
    int descriptor = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    // Two threads opening at once: the first stays, and the second checks
    // its directory against it.
    int none = -1;
    if (!directoryDescriptor.compare_exchange_strong(none, descriptor)) {
        close(descriptor);
        return openRunDirectory(directory);
    }
    return true;
}

int runDirectory() { return directoryDescriptor.load(); }

int createTemporary(char (&name)[temporaryNameSize], int &descriptor) {
    int directory = directoryDescriptor.load();
    if (directory < 0) {
        errno = EBADF;
        return -1;
    }
    int slot = slotsUsed.fetch_add(1);
    if (slot >= slotCount) {
        errno = EMFILE;
        return -1;
    }
    // The name is listed before the file exists, so a signal between the two
    // removes it too. O_EXCL never opens what is there already: at worst the
    // handler removes the leftover of an earlier run of the same process number.
    for (int attempt = 0; attempt < 100; ++attempt) {
        nameTemporary(slotNames[slot], static_cast<long>(getpid()), nameCounter.fetch_add(1));
        slotStates[slot].store(filledSlot);
        descriptor =
            openat(directory, slotNames[slot], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            std::memcpy(name, slotNames[slot], temporaryNameSize);
            return slot;
        }
        slotStates[slot].store(emptySlot);
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

void removeTemporaries() { unlinkListed(); }

void forgetTemporary(int slot) {
    if (slot >= 0 && slot < slotCount) {
        slotStates[slot].store(emptySlot);
    }
}

void holdInterruptions() { renaming.store(true); }

int heldInterruption() { return heldSignal; }

void releaseInterruptions() {
    renaming.store(false);
    int held = heldSignal;
    if (held != 0) {
        removeRunFiles(held);
    }
}
