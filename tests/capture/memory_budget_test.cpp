// The memory budget: sizes as --memory and LOGO_CAPTURE_MEMORY take them,
// and the system's figure read from made-up /proc and /sys trees: the
// cgroup v2 and v1 limits with their ancestors, a cgroup namespace's mount,
// MemAvailable, and the margin.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/memory_budget.h"
#include "scratch_directory.h"

namespace {

// The LL suffix carries 64-bit arithmetic into the products built from these two constants. The
// largest one below, 1024 * 1024 * gibibyte, is 2^50 and would overflow a 32-bit int.
const long long mebibyte = 1024LL * 1024;
const long long gibibyte = 1024 * mebibyte;

TEST(MemorySize, Spellings) {
    // Suffixes are powers of 1024, upper and lower case alike, and a number without one counts
    // bytes. "1.5G" must give exactly 3 * 2^30 / 2 = 1610612736. "1048576" and "1024T" are the
    // smallest and largest sizes accepted: one byte or one tebibyte beyond them is in the refused
    // list below.
    const std::pair<const char *, long long> good[] = {
        {"1.5G", 3 * gibibyte / 2},        {"800M", 800 * mebibyte}, {"800m", 800 * mebibyte},
        {"2048K", 2 * mebibyte},           {"1T", 1024 * gibibyte},  {"1048576", mebibyte},
        {"1024T", 1024 * 1024 * gibibyte}, {"0.5G", gibibyte / 2}};
    for (const auto &[text, bytes] : good) {
        long long parsed = 0;
        EXPECT_TRUE(parseMemorySize(text, parsed)) << text;
        EXPECT_EQ(parsed, bytes) << text;
    }
    // Several of these sit just outside an accepted form. "0.9M" is about 943718 bytes, below the
    // 1 MiB minimum; "1.5" has a fraction but no unit; "1.G" and ".5G" lack digits on one side of
    // the point. The last one would be about 10^26 bytes, far past what a long long holds, so it
    // must be refused rather than wrap into a plausible size.
    for (const char *text : {"", "G", "1.5", "1048575", "0.9M", "1025T", "1.G", ".5G", "1GB", "1 G",
                             " 1G", "-1G", "1e9", "1,5G", "1P", "99999999999999999G"}) {
        long long parsed = 0;
        EXPECT_FALSE(parseMemorySize(text, parsed)) << "'" << text << "'";
    }
}

// A made-up root with the files the budget reads, written from a table of
// paths and contents.
class FakeSystem {
public:
    // The scratch directory is static, so all instances share it, and the counter gives each its
    // own root-N below it; one test can therefore keep several systems alive at once. Paths in the
    // table start with a slash and are joined as strings, because the path operator / would drop
    // the root before an absolute path. Each ofstream is a temporary that closes at the end of its
    // statement, so the contents are on disk before the budget is read.
    explicit FakeSystem(const std::vector<std::pair<std::string, std::string>> &files) {
        static ScratchDirectory scratch("memory-budget");
        root = scratch.path + "/root-" + std::to_string(++made);
        for (const auto &[path, text] : files) {
            std::filesystem::create_directories(std::filesystem::path(root + path).parent_path());
            std::ofstream(root + path) << text;
        }
    }
    ~FakeSystem() { std::filesystem::remove_all(root); }
    // A copy would share the root, and whichever was destroyed first would delete the tree under
    // the other.
    FakeSystem(const FakeSystem &) = delete;
    FakeSystem &operator=(const FakeSystem &) = delete;

    std::string root;

private:
    static inline int made = 0;
};

// MemAvailable is 4194304 * 1024 bytes, exactly 4 GiB. The other two lines hold different amounts,
// so reading the wrong one changes the result.
const std::string meminfo4G = "MemTotal: 8000000 kB\nMemFree: 1000 kB\nMemAvailable: 4194304 kB\n";
const std::string v2Mount =
    "30 1 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
// The tmpfs and cpu mounts come before the memory one, so the reader has to pick the mount by its
// controller and not take the first cgroup line.
const std::string v1Mounts =
    "36 27 0:32 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"
    "40 36 0:35 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"
    "41 36 0:36 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n";

TEST(MemoryBudget, FromEachSource) {
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> files;
        BudgetSource source;
        // The figure before the margin is taken off.
        long long systemBytes;
    };
    // A file left out of a case's table does not exist under its root. In the v1 cases
    // 9223372036854771712 is 2^63 - 4096, which the kernel reports for no limit; it still fits a
    // long long. The doubled backslash in the mount point with a space puts the four characters
    // \040 into mountinfo, its octal escape for a space, while the limit file lies under a
    // directory with a real space.
    const Case cases[] = {
        {"v2 limit below the memory available",
         {{"/proc/meminfo", meminfo4G},
          {"/proc/self/mountinfo", v2Mount},
          {"/proc/self/cgroup", "0::/user.slice/run\n"},
          {"/sys/fs/cgroup/user.slice/run/memory.max", "1073741824\n"},
          {"/sys/fs/cgroup/user.slice/memory.max", "max\n"}},
         BudgetSource::cgroupV2,
         gibibyte},
        {"v2 parent's limit is the smallest",
         {{"/proc/meminfo", meminfo4G},
          {"/proc/self/mountinfo", v2Mount},
          {"/proc/self/cgroup", "0::/a/b\n"},
          {"/sys/fs/cgroup/a/b/memory.max", "max\n"},
          {"/sys/fs/cgroup/a/memory.max", "536870912\n"}},
         BudgetSource::cgroupV2,
         gibibyte / 2},
        {"v2 without a limit",
         {{"/proc/meminfo", meminfo4G},
          {"/proc/self/mountinfo", v2Mount},
          {"/proc/self/cgroup", "0::/a\n"},
          {"/sys/fs/cgroup/a/memory.max", "max\n"}},
         BudgetSource::available,
         4 * gibibyte},
        {"v2 limit above the memory available",
         {{"/proc/meminfo", meminfo4G},
          {"/proc/self/mountinfo", v2Mount},
          {"/proc/self/cgroup", "0::/a\n"},
          {"/sys/fs/cgroup/a/memory.max", "8589934592\n"}},
         BudgetSource::available,
         4 * gibibyte},
        {"v1 memory controller",
         {{"/proc/meminfo", meminfo4G},
          {"/proc/self/mountinfo", v1Mounts},
          {"/proc/self/cgroup", "5:cpu,cpuacct:/x\n4:memory:/docker/abc\n0::/\n"},
          {"/sys/fs/cgroup/memory/docker/abc/memory.limit_in_bytes", "2147483648\n"},
          {"/sys/fs/cgroup/memory/docker/memory.limit_in_bytes", "9223372036854771712\n"}},
         BudgetSource::cgroupV1,
         2 * gibibyte},
        {"v1 without a limit",
         {{"/proc/meminfo", meminfo4G},
          {"/proc/self/mountinfo", v1Mounts},
          {"/proc/self/cgroup", "4:memory:/session\n"},
          {"/sys/fs/cgroup/memory/session/memory.limit_in_bytes", "9223372036854771712\n"}},
         BudgetSource::available,
         4 * gibibyte},
        {"a container's mount shows its own cgroup as the root",
         {{"/proc/meminfo", meminfo4G},
          {"/proc/self/mountinfo",
           "30 1 0:26 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"},
          {"/proc/self/cgroup", "0::/docker/abc\n"},
          {"/sys/fs/cgroup/memory.max", "805306368\n"}},
         BudgetSource::cgroupV2,
         768 * mebibyte},
        {"a mount point with a space in it",
         {{"/proc/meminfo", meminfo4G},
          {"/proc/self/mountinfo", "30 1 0:26 / /cg\\040two rw - cgroup2 cgroup2 rw\n"},
          {"/proc/self/cgroup", "0::/a\n"},
          {"/cg two/a/memory.max", "1073741824\n"}},
         BudgetSource::cgroupV2,
         gibibyte},
        {"no cgroup files at all",
         {{"/proc/meminfo", meminfo4G}, {"/proc/self/cgroup", ""}},
         BudgetSource::available,
         4 * gibibyte},
        {"a limit file that is not a number",
         {{"/proc/meminfo", meminfo4G},
          {"/proc/self/mountinfo", v2Mount},
          {"/proc/self/cgroup", "0::/a\n"},
          {"/sys/fs/cgroup/a/memory.max", "-5\n"}},
         BudgetSource::available,
         4 * gibibyte},
    };
    // The smallest figure in the table is 512 MiB, whose eighth is exactly 64 MiB, so the minimum
    // margin tested further down never alters the plain eighth expected here. For 1 GiB the budget
    // is 1073741824 - 134217728 = 939524096 bytes.
    for (const Case &c : cases) {
        FakeSystem system(c.files);
        MemoryBudget budget;
        std::string error;
        ASSERT_TRUE(systemMemoryBudget(system.root, budget, error)) << c.what << ": " << error;
        EXPECT_EQ(budget.source, c.source) << c.what;
        EXPECT_EQ(budget.systemBytes, c.systemBytes) << c.what;
        // An eighth is left to the rest of the machine.
        EXPECT_EQ(budget.bytes, c.systemBytes - c.systemBytes / 8) << c.what;
    }
}

TEST(MemoryBudget, MarginAndFailure) {
    // 262144 kB is 256 MiB. An eighth would be only 32 MiB, so the 64 MiB minimum applies and 192
    // MiB remain.
    FakeSystem small({{"/proc/meminfo", "MemAvailable: 262144 kB\n"}, {"/proc/self/cgroup", ""}});
    MemoryBudget budget;
    std::string error;
    ASSERT_TRUE(systemMemoryBudget(small.root, budget, error));
    EXPECT_EQ(budget.bytes, 192 * mebibyte) << "at least 64 MiB of margin";

    // With neither MemAvailable nor a limit the call must fail: MemTotal is present but is no
    // substitute. The message has to name the option with which the user can set the size.
    FakeSystem none({{"/proc/meminfo", "MemTotal: 100 kB\n"}, {"/proc/self/cgroup", ""}});
    EXPECT_FALSE(systemMemoryBudget(none.root, budget, error));
    EXPECT_NE(error.find("--memory"), std::string::npos) << error;

    // A limit alone serves where MemAvailable is missing (an old kernel).
    FakeSystem limitOnly({{"/proc/self/mountinfo", v2Mount},
                          {"/proc/self/cgroup", "0::/a\n"},
                          {"/sys/fs/cgroup/a/memory.max", "1073741824\n"}});
    ASSERT_TRUE(systemMemoryBudget(limitOnly.root, budget, error)) << error;
    EXPECT_EQ(budget.source, BudgetSource::cgroupV2);
}

}  // namespace
