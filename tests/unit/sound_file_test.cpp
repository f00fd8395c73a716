/*
 * Tests naming and writing saved sound files. SoundFileName turns a local time, and optionally a
 * counter, into a file name. WriteNewFileAtomically creates a file only under a name not yet
 * taken, whichever way of making it the fault hooks leave open. SaveSoundFile moves on to the next
 * name when one is taken, and a CollectAudio save into a folder that cannot take the file must
 * leave nothing behind. Faults are armed before the code runs and cleared with ClearFileFaults
 * after it.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/sound_file_name.h"
#include "file_faults.h"
#include "platform/files.h"
#include "private_mount.h"
#include "synthesis_fixture.h"

namespace vw {
namespace {

using namespace control;
using test::CanMount;
using test::Mount;
using test::Started;
using test::TempFolder;
using Names = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// Trailing zero parts of the time are dropped from the right. A zero second drops 秒, zero minute
// and second drop 分 as well, and an all-zero time leaves the date alone. A zero before a non-zero
// part stays.
TEST(SoundFileName, DateAndTheTimeRowThatFits) {
    struct Case {
        LocalTime time;
        const char* expected;
    } cases[] = {
        {{2024, 3, 5, 14, 7, 9}, "语音2024年3月5日14时7分9秒.wav"},
        {{2024, 3, 5, 14, 7, 0}, "语音2024年3月5日14时7分.wav"},
        {{2024, 3, 5, 14, 0, 0}, "语音2024年3月5日14时.wav"},
        {{2024, 3, 5, 0, 0, 0}, "语音2024年3月5日.wav"},
        {{2024, 3, 5, 0, 0, 9}, "语音2024年3月5日0时0分9秒.wav"},
        {{2024, 3, 5, 0, 7, 0}, "语音2024年3月5日0时7分.wav"},
        {{2025, 12, 31, 23, 59, 59}, "语音2025年12月31日23时59分59秒.wav"},
        {{2024, 3, 5, 14, 0, 30}, "语音2024年3月5日14时0分30秒.wav"},
    };
    for (const auto& c : cases) EXPECT_EQ(SoundFileName(c.time), c.expected) << c.expected;
    // With a counter, the counter in parentheses takes the place of the time.
    EXPECT_EQ(SoundFileName({2024, 3, 5, 0, 0, 0}, 12), "语音2024年3月5日(12).wav");
}

// Both ways to a new file: an unnamed one linked in, and a hidden temporary
// name where the system has no unnamed files or cannot link one, having no
// /proc to name it by.
struct TemporaryKind {
    const char* name;
    int unnamedRefusal;  // the error of open with O_TMPFILE; 0 for none
    bool withoutProc;
};
// EOPNOTSUPP and EISDIR are the two refusals of O_TMPFILE that the hidden-name way must handle.
constexpr TemporaryKind kTemporaryKinds[] = {
    {"unnamed", 0, false},
    {"hidden name, file system without unnamed files", EOPNOTSUPP, false},
    {"hidden name, kernel without unnamed files", EISDIR, false},
    {"hidden name, no /proc", 0, true},
};

// Both hooks are set on each call, so a kind with 0 and false disarms whatever the kind before it
// left armed.
void ArmFileFaults(const TemporaryKind& kind) {
    test::RefuseUnnamedFiles(kind.unnamedRefusal);
    test::HideProc(kind.withoutProc);
}

TEST(WriteNewFileAtomically, NeverReplacesAndLeavesNothingOnFailure) {
    for (const auto& kind : kTemporaryKinds) {
        ArmFileFaults(kind);
        TempFolder folder;
        const std::string taken = (folder.path / "taken.wav").string();
        // taken.wav is written first so the name-taken case meets an existing file.
        ASSERT_EQ(WriteNewFileAtomically(taken, Bytes{1, 2}), WriteOutcome::Written) << kind.name;
        struct Case {
            const char* name;
            std::string path;
            WriteOutcome expected;
        } cases[] = {
            {"new name", (folder.path / "new.wav").string(), WriteOutcome::Written},
            {"name taken", taken, WriteOutcome::NameTaken},
            {"missing folder", (folder.path / "missing" / "x.wav").string(), WriteOutcome::Failed},
            {"empty path", "", WriteOutcome::Failed},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(WriteNewFileAtomically(c.path, Bytes{9, 9, 9}), c.expected) << kind.name << ": " << c.name;
        }
        // Only the two written names may remain, with no temporary or partial file, and taken.wav
        // keeps its first bytes.
        EXPECT_EQ(folder.Names(), (Names{"new.wav", "taken.wav"})) << kind.name;
        EXPECT_EQ(folder.Read("taken.wav"), (Bytes{1, 2})) << kind.name;
        EXPECT_EQ(folder.Read("new.wav"), (Bytes{9, 9, 9})) << kind.name;
        struct stat made {};
        ASSERT_EQ(::stat((folder.path / "new.wav").c_str(), &made), 0) << kind.name;
        // umask can only be read by setting it, so it is set to 0 and put straight back. With a
        // mask of 022, the new file must have mode 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        EXPECT_EQ(made.st_mode & 0777, 0666 & ~mask) << kind.name << ": not the mode of any new file";
    }
    test::ClearFileFaults();
}

// Another program may create the file between the check for the name and the
// link: its file stays and the save moves on to the next name.
TEST(SaveSoundFile, FileThatAppearsJustBeforeTheLinkIsKept) {
    for (const auto& kind : kTemporaryKinds) {
        TempFolder folder;
        Started s;
        s.platform.programFolder = folder.path.string();
        ArmFileFaults(kind);
        // The hook writes "other" into the target name just before the link, as another program
        // might.
        test::BeforeNextLink([](const std::string& target) { std::ofstream(target, std::ios::binary) << "other"; });
        const Bytes image(44, 0x33);
        EXPECT_TRUE(SaveSoundFile(s.platform, image)) << kind.name;
        test::ClearFileFaults();

        // The first name, with no counter, belongs to the other program; the save lands on the
        // name with counter 2.
        const std::string first = SoundFileName(s.platform.localTime);
        const std::string second = SoundFileName(s.platform.localTime, 2);
        EXPECT_EQ(folder.Names(), (Names{second, first})) << kind.name;  // sorted: "(" before "."
        EXPECT_EQ(folder.Read(first), (Bytes{'o', 't', 'h', 'e', 'r'})) << kind.name;
        EXPECT_EQ(folder.Read(second), image) << kind.name;
    }
}

TEST(ExecutableFolder, HoldsTheRunningProgram) {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(ExecutableFolder(), self.parent_path().string());
}

// Lowers the soft RLIMIT_FSIZE for its lifetime, keeping the hard limit. SIGXFSZ is ignored
// meanwhile, so a write past the limit fails with an error rather than ending the process. The
// destructor restores the limit before the signal's action.
struct FileSizeLimit {
    rlimit saved{};
    struct sigaction savedAction {};
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &savedAction);
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::sigaction(SIGXFSZ, &savedAction, nullptr);
    }
};

// A save that fails leaves the status "语音已合成", no partial or temporary
// file, and the file saved earlier in the same second as it was.
TEST(SaveSoundFile, FailedSaveLeavesNothingBehind) {
    enum class Folder { ReadOnly, Full, FileSizeLimited };
    struct Case {
        const char* name;
        Folder folder;
    } cases[] = {
        {"read-only folder", Folder::ReadOnly},
        {"full disk", Folder::Full},
        {"file size limit", Folder::FileSizeLimited},
    };
    const std::string earlierName = "语音2024年3月5日14时7分9秒.wav";
    const Bytes earlier(4000, 0x11);
    Names skipped;
    for (const auto& kind : kTemporaryKinds) {
        for (const auto& c : cases) {
            const std::string name = std::string(kind.name) + ", " + c.name;
            // The read-only and full cases need a mount. Where none can be made, they are listed
            // and reported as skipped once every other case has run.
            if (c.folder != Folder::FileSizeLimited && !CanMount()) {
                skipped.push_back(name);
                continue;
            }
            TempFolder folder;
            std::optional<Mount> mount;
            if (c.folder != Folder::FileSizeLimited) {
                // A 64k mount cannot hold the 256 KiB audio. The 1m mount holds the 4,000-byte
                // earlier file before it is made read-only.
                mount.emplace(folder.path, c.folder == Folder::Full ? "size=64k" : "size=1m");
                ASSERT_TRUE(mount->ok) << name << ": " << std::strerror(errno);
            }
            // The earlier file, written with the test's own writer before any fault is armed, must
            // survive untouched.
            ASSERT_EQ(WriteNewFileAtomically((folder.path / earlierName).string(), earlier),
                      WriteOutcome::Written)
                << name;
            if (c.folder == Folder::ReadOnly) {
                ASSERT_EQ(::mount(nullptr, mount->at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
                    << name << ": " << std::strerror(errno);
            }

            Started s;
            s.platform.programFolder = folder.path.string();
            ArmFileFaults(kind);
            s.platform.SetChecked(选择框1, true);
            s.app.sessionIdentifier = "sid";
            // A single 256 KiB piece, above both 64 KiB limits.
            s.platform.library.pieces.push_back({.bytes = Bytes(256 * 1024, 0x22), .status = 2});
            {
                std::optional<FileSizeLimit> limit;
                // The size limit covers only CollectAudio, so the test's own writes and reads are
                // not cut off.
                if (c.folder == Folder::FileSizeLimited) limit.emplace(64 * 1024);
                CollectAudio(s.app);
            }
            test::ClearFileFaults();

            EXPECT_EQ(s.platform.StatusText(), "语音已合成") << name;
            EXPECT_EQ(folder.Names(), Names{earlierName}) << name;
            EXPECT_EQ(folder.Read(earlierName), earlier) << name;
        }
    }
    if (!skipped.empty()) GTEST_SKIP() << "no mount namespace here; not run: " << skipped.size() << " cases";
}

}  // namespace
}  // namespace vw
