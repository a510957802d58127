// flock(2) has no time-out, so the wait is a blocking flock that a timer of
// this thread's own interrupts (SIGALRM, a handler that does nothing, no
// restart): the run stays a waiter the system can show in /proc/locks, and
// wakes to say it waits or to give up.
#include "output/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

// glibc before 2.36 has the field but not its name.
#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace {

using Clock = std::chrono::steady_clock;

void wakeUp(int) {}

// A one-shot timer that sends SIGALRM to the calling thread alone.
class ThreadTimer {
public:
    ThreadTimer() {
        struct sigaction action = {};
        action.sa_handler = wakeUp;
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, nullptr);
        struct sigevent event = {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGALRM;
        event.sigev_notify_thread_id = gettid();
        made = timer_create(CLOCK_MONOTONIC, &event, &timer) == 0;
    }
    ~ThreadTimer() {
        if (made) {
            // Deleting the timer stops it; a wake still on its way finds the
            // handler that does nothing.
            timer_delete(timer);
        }
    }
    ThreadTimer(const ThreadTimer &) = delete;
    ThreadTimer &operator=(const ThreadTimer &) = delete;

    // Every period from now on, so a wake that came just before the wait
    // began is followed by another.
    bool arm(long milliseconds) {
        struct itimerspec when = {};
        when.it_value.tv_nsec = milliseconds * 1000000;
        when.it_interval = when.it_value;
        return made && timer_settime(timer, 0, &when, nullptr) == 0;
    }

private:
    timer_t timer = {};
    bool made = false;
};

// Who holds the lock, in words: "process 123 of this user", or less where the
// system does not say.
std::string holderOf(int directory) {
    struct stat info = {};
    std::ifstream in("/proc/locks");
    std::string locks((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    long holder = fstat(directory, &info) != 0
                      ? 0
                      : lockHolder(locks, major(info.st_dev), minor(info.st_dev), info.st_ino);
    if (holder <= 0) {
        return "another process (the system does not say which)";
    }
    std::string process = "process " + std::to_string(holder);
    struct stat owner = {};
    if (stat(("/proc/" + std::to_string(holder)).c_str(), &owner) != 0) {
        return process;
    }
    return process + (owner.st_uid == geteuid()
                          ? " of this user"
                          : " of another user (" + std::to_string(owner.st_uid) + ")");
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", seconds);
    return text;
}

}  // namespace

long lockHolder(const std::string &locks, unsigned major, unsigned minor, unsigned long inode) {
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", major, minor, inode);
    std::istringstream lines(locks);
    std::string line;
    while (std::getline(lines, line)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; waiters have "->"
        // after the number.
        std::istringstream fields(line);
        std::string number, kind, mode, access, process, file;
        if (!(fields >> number >> kind >> mode >> access >> process >> file) || kind != "FLOCK" ||
            file != wanted) {
            continue;
        }
        char *end = nullptr;
        long holder = std::strtol(process.c_str(), &end, 10);
        if (*end == '\0' && holder > 0) {
            return holder;
        }
    }
    return 0;
}

int lockDirectory(int directory, const std::string &path, const LockWait &wait,
                  std::string &error) {
    // A descriptor of its own, opened after the drawing helpers were forked,
    // so the lock ends with this process alone.
    int descriptor = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        error = "cannot lock the output directory '" + path + "': " + std::strerror(errno);
        return -1;
    }
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        return descriptor;
    }
    int code = errno;
    Clock::time_point started = Clock::now();
    Clock::time_point noticeAt = started + std::chrono::seconds(1);
    bool bounded = wait.seconds >= 0;
    Clock::time_point giveUpAt =
        started + std::chrono::duration_cast<Clock::duration>(
                      std::chrono::duration<double>(bounded ? wait.seconds : 0.0));
    bool noticed = false;
    ThreadTimer timer;
    // Without a timer, the lock is tried again at the same pace instead.
    bool woken = timer.arm(100);
    while (code == EWOULDBLOCK || code == EINTR) {
        Clock::time_point now = Clock::now();
        if (!noticed && now >= noticeAt) {
            noticed = true;
            if (wait.notice != nullptr) {
                wait.notice("waiting for the lock on '" + path + "', held by " +
                            holderOf(descriptor) +
                            (bounded ? ", for at most " + secondsText(wait.seconds) + " s" : ""));
            }
        }
        if (bounded && now >= giveUpAt) {
            error = "gave up waiting for the lock on '" + path + "' after " +
                    secondsText(wait.seconds) + " s; it is held by " + holderOf(descriptor);
            close(descriptor);
            return -1;
        }
        if (woken) {
            code = flock(descriptor, LOCK_EX) == 0 ? 0 : errno;
        } else if ((code = flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? 0 : errno) != 0) {
            struct timespec pause = {0, 100000000};
            nanosleep(&pause, nullptr);
        }
    }
    if (code != 0) {
        error = "cannot lock the output directory '" + path + "': " + std::strerror(code);
        close(descriptor);
        return -1;
    }
    return descriptor;
}

void unlockDirectory(int lockDescriptor) {
    if (lockDescriptor >= 0) {
        close(lockDescriptor);
    }
}
