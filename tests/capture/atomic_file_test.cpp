// Atomic files under injected failures, without the tool: a set whose
// rename fails part way keeps every earlier file and leaves nothing of its
// own, with hard links or without; a discarded file leaves no temporary; a
// write that the file system refuses says why, one it interrupts or cuts
// short goes on where it stopped; a target that cannot be replaced is refused
// before the run. rename_fault, linked in, makes the renames and hard links
// fail as the file tests' preload does; write_fault chops the writes.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "output/atomic_file.h"
#include "scratch_directory.h"

namespace {

const std::string &directory() {
    static ScratchDirectory made("atomic-file");
    return made.path;
}

std::string pathOf(const std::string &name) { return directory() + "/" + name; }

std::string contents(const std::string &name) {
    std::ifstream in(pathOf(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const std::string &name, const std::string &text) {
    std::ofstream(pathOf(name), std::ios::binary) << text;
}

std::set<std::string> entries() {
    std::set<std::string> names;
    DIR *listing = opendir(directory().c_str());
    while (dirent *entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.insert(name);
        }
    }
    closedir(listing);
    return names;
}

void clearDirectory() {
    for (const std::string &name : entries()) {
        std::remove(pathOf(name).c_str());
    }
}

// The set a.txt, b.txt, c.txt written anew; a.txt and b.txt had files.
bool writeSet(std::string &error) {
    std::vector<AtomicFile> files(3);
    const char *names[] = {"a.txt", "b.txt", "c.txt"};
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string text = std::string("new ") + names[i];
        if (!openAtomicFile(pathOf(names[i]), files[i], error) ||
            !writeAtomicFile(files[i], text.data(), text.size(), error)) {
            return false;
        }
    }
    return commitAtomicFiles(files, error);
}

TEST(AtomicFiles, ASetIsPutInPlaceWholeOrNotAtAll) {
    struct Case {
        const char *refused;  // the target whose rename fails, or empty
        bool hardLinks;
    };
    const Case cases[] = {
        {"", true},      {"", false},      {"a.txt", true},  {"b.txt", true},
        {"c.txt", true}, {"a.txt", false}, {"c.txt", false},
    };
    for (const Case &test : cases) {
        clearDirectory();
        put("a.txt", "old a.txt");
        put("b.txt", "old b.txt");
        chmod(pathOf("b.txt").c_str(), 0600);
        // Each case names another file than the one before, so its rename
        // is refused once.
        setenv("LOGO_REFUSED_RENAME", test.refused, 1);
        if (test.hardLinks) {
            unsetenv("LOGO_NO_HARD_LINKS");
        } else {
            setenv("LOGO_NO_HARD_LINKS", "1", 1);
        }
        std::string error;
        bool written = writeSet(error);
        std::string what = std::string("refused '") + test.refused + "', hard links " +
                           (test.hardLinks ? "on" : "off");
        if (std::string(test.refused).empty()) {
            ASSERT_TRUE(written) << what << ": " << error;
            EXPECT_EQ(contents("a.txt"), "new a.txt") << what;
            EXPECT_EQ(contents("c.txt"), "new c.txt") << what;
            struct stat info = {};
            ASSERT_EQ(stat(pathOf("b.txt").c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u) << what << ": the old file's mode is kept";
            EXPECT_EQ(entries(), (std::set<std::string>{"a.txt", "b.txt", "c.txt"})) << what;
        } else {
            EXPECT_FALSE(written) << what;
            EXPECT_EQ(error, "cannot write '" + pathOf(test.refused) + "': Input/output error");
            EXPECT_EQ(contents("a.txt"), "old a.txt") << what;
            EXPECT_EQ(contents("b.txt"), "old b.txt") << what;
            EXPECT_EQ(entries(), (std::set<std::string>{"a.txt", "b.txt"})) << what;
        }
    }
    unsetenv("LOGO_REFUSED_RENAME");
    unsetenv("LOGO_NO_HARD_LINKS");
}

TEST(AtomicFiles, WritesInterruptedAndCutShortGoOnWhereTheyStopped) {
    clearDirectory();
    put("a.txt", "old a.txt");
    setenv("LOGO_CHOPPED_WRITES", "1", 1);
    std::string error;
    bool written = writeSet(error);  // the files and the set's journal alike
    unsetenv("LOGO_CHOPPED_WRITES");
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(contents("a.txt"), "new a.txt");
    EXPECT_EQ(contents("b.txt"), "new b.txt");
    EXPECT_EQ(contents("c.txt"), "new c.txt");
    EXPECT_EQ(entries(), (std::set<std::string>{"a.txt", "b.txt", "c.txt"}));
}

// Sets or clears an inode flag of the file at name; false where the file
// system or the user's privileges allow no such flag.
bool setInodeFlag(const std::string &name, int flag, bool on) {
    int descriptor = open(pathOf(name).c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool done = descriptor >= 0 && ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | flag : flags & ~flag;
    done = done && ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    if (descriptor >= 0) {
        close(descriptor);
    }
    return done;
}

TEST(AtomicFiles, AFileThatCannotBeReplacedIsRefusedBeforeTheRun) {
    // Renaming over such a file fails only once every frame is written.
    const struct {
        const char *what;
        int flag;
    } cases[] = {{"immutable", FS_IMMUTABLE_FL}, {"append-only", FS_APPEND_FL}};
    for (const auto &test : cases) {
        clearDirectory();
        put("kept.txt", "old");
        if (!setInodeFlag("kept.txt", test.flag, true)) {
            GTEST_SKIP() << "no " << test.what << " flag here: " << std::strerror(errno);
        }
        std::string error;
        bool accepted = checkTargets({pathOf("kept.txt")}, error);
        setInodeFlag("kept.txt", test.flag, false);
        EXPECT_FALSE(accepted) << test.what;
        EXPECT_EQ(error, "cannot write '" + pathOf("kept.txt") + "': Operation not permitted")
            << test.what;
        EXPECT_EQ(entries(), std::set<std::string>{"kept.txt"}) << test.what;
    }
}

TEST(AtomicFiles, ADiscardedFileLeavesTheTargetAndNoTemporary) {
    clearDirectory();
    put("kept.txt", "old");
    AtomicFile file;
    std::string error;
    ASSERT_TRUE(openAtomicFile(pathOf("kept.txt"), file, error)) << error;
    ASSERT_TRUE(writeAtomicFile(file, "new", 3, error)) << error;
    discardAtomicFile(file);
    EXPECT_EQ(contents("kept.txt"), "old");
    EXPECT_EQ(entries(), std::set<std::string>{"kept.txt"});
}

TEST(AtomicFiles, AWriteBeyondTheFileSizeLimitSaysSo) {
    clearDirectory();
    // What the tool's handlers do: a write past the limit fails with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous = {};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &small);
    AtomicFile file;
    std::string error;
    bool opened = openAtomicFile(pathOf("large.txt"), file, error);
    bool written = opened && writeAtomicFile(file, "too long", 8, error);
    setrlimit(RLIMIT_FSIZE, &previous);
    ASSERT_TRUE(opened) << error;
    EXPECT_FALSE(written);
    EXPECT_EQ(error, "cannot write '" + pathOf("large.txt") + "': File too large");
    discardAtomicFile(file);
    EXPECT_TRUE(entries().empty());
}

}  // namespace
