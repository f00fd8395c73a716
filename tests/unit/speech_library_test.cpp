// SpeechLibrary is driven in a child process (tests/fixtures/speech_library_probe)
// so that each case has its own search path, current directory and fatal end.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "subprocess.h"

namespace vw {
namespace {

// Every folder a case names is joined onto this fixtures folder, and so is the probe's own path.
const std::string kFixtures = VW_FIXTURES_DIR;

// Runs the probe with LD_LIBRARY_PATH set to `searchPath` (unset when empty)
// and `rootStandIn`, when given, answering for the root folder.
test::Finished RunProbe(const std::string& programFolder, const std::string& searchPath,
                        const std::string& workingFolder, const std::vector<std::string>& calls,
                        const std::string& rootStandIn = "") {
    // The probe's argv is its own path, then the program folder, then each call name in order. It
    // runs with workingFolder as its current directory, so the case about the current directory
    // can point it at a folder that holds a library.
    test::Command probe{{kFixtures + "/speech_library_probe", programFolder}, {}, workingFolder};
    probe.argv.insert(probe.argv.end(), calls.begin(), calls.end());
    // Mapping an empty searchPath to nullopt means "" never reaches the probe as a search path.
    // The "no library anywhere" rows depend on this.
    probe.env["LD_LIBRARY_PATH"] = searchPath.empty() ? std::nullopt : std::optional(searchPath);
    // Only the root-folder test passes rootStandIn. Every other run leaves VW_PROBE_ROOT out of
    // probe.env.
    if (!rootStandIn.empty()) probe.env["VW_PROBE_ROOT"] = rootStandIn;
    return test::Run(probe);
}

// This is the fatal line the probe prints when `function` cannot be resolved from libmsc.so. It
// ends in a newline because the probe's counter line always follows it.
std::string Missing(const char* function) {
    return std::string("fatal 无法找到指定DLL库文件“libmsc.so”中的输出命令“") + function + "”\n";
}

// One row of the load-order table gives where the probe runs and what it calls. It also gives the
// exact exit code and full output expected.
struct Case {
    std::string name;
    std::string programFolder;  // under the fixtures folder
    std::string searchPath;     // under the fixtures folder; "" for none
    std::string workingFolder;  // under the fixtures folder
    std::vector<std::string> calls;
    int exitCode;
    std::string output;
};

TEST(SpeechLibrary, LoadsFromTheProgramFolderThenTheSearchPath) {
    // allTwice runs the five functions twice. Any reopening or second lookup in the second round
    // would then show in the final counters.
    const std::vector<std::string> all = {"MSPLogin", "QTTSSessionBegin", "QTTSTextPut", "QTTSAudioGet",
                                          "QTTSSessionEnd"};
    std::vector<std::string> allTwice = all;
    allTwice.insert(allTwice.end(), all.begin(), all.end());
    // The number after MSPLogin tells which library answered: 101 or 102 for "folder", 201 for
    // "path", 301 for "no_end". The second round prints 102 with "opens 1 lookups 5", so one
    // loaded library served both rounds. Fatal rows exit with 255 and still print the counters,
    // with closes 1 when a library had been opened.
    const std::vector<Case> cases = {
        {"program folder before the search path", "folder", "path", "empty", {"MSPLogin"}, 0,
         "MSPLogin 101\nopens 1 lookups 1 closes 1\n"},
        {"search path when the folder has none", "empty", "path", "empty", {"MSPLogin"}, 0,
         "MSPLogin 201\nopens 1 lookups 1 closes 1\n"},
        {"a file that does not load is passed over", "broken", "path", "empty", {"MSPLogin"}, 0,
         "MSPLogin 201\nopens 1 lookups 1 closes 1\n"},
        {"no library anywhere", "empty", "", "empty", {"MSPLogin", "QTTSSessionEnd"}, 255,
         Missing("MSPLogin") + "opens 0 lookups 0 closes 0\n"},
        {"the current directory is not searched", "empty", "", "folder", {"MSPLogin"}, 255,
         Missing("MSPLogin") + "opens 0 lookups 0 closes 0\n"},
        {"each function looked up once, one library throughout", "folder", "", "empty", allTwice, 0,
         "MSPLogin 101\nQTTSSessionBegin session-1\nQTTSTextPut 1\nQTTSAudioGet 1\nQTTSSessionEnd 1\n"
         "MSPLogin 102\nQTTSSessionBegin session-1\nQTTSTextPut 1\nQTTSAudioGet 1\nQTTSSessionEnd 1\n"
         "opens 1 lookups 5 closes 1\n"},
        {"a missing function fails at its own first call, released, nowhere else tried", "no_end", "path",
         "empty", all, 255,
         "MSPLogin 301\nQTTSSessionBegin session-3\nQTTSTextPut 3\nQTTSAudioGet 3\n" +
             Missing("QTTSSessionEnd") + "opens 1 lookups 5 closes 1\n"},
    };
    // Each case is a fresh process. An empty searchPath stays "" instead of becoming kFixtures +
    // "/", which would put the fixtures folder itself on the search path.
    for (const Case& c : cases) {
        const test::Finished outcome =
            RunProbe(kFixtures + "/" + c.programFolder, c.searchPath.empty() ? "" : kFixtures + "/" + c.searchPath,
                     kFixtures + "/" + c.workingFolder, c.calls);
        // The case name travels with each check, so a failing row can be told apart inside this
        // single test.
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(outcome.output, c.output) << c.name;
    }
}

// A program at the root has "" as its folder, and "/libmsc.so" is tried first.
TEST(SpeechLibrary, TheRootIsTheProgramFolderToo) {
    // With "" as program folder the probe tries "/libmsc.so", and VW_PROBE_ROOT points that root
    // at "folder". Getting 101 rather than 201 shows the root copy is tried before the search
    // path.
    test::Finished outcome = RunProbe("", kFixtures + "/path", kFixtures + "/empty", {"MSPLogin"}, kFixtures + "/folder");
    EXPECT_EQ(outcome.output, "MSPLogin 101\nopens 1 lookups 1 closes 1\n") << "library at the root";
    // Here the root stands in for "empty", so nothing is found there and the search path's library
    // answers with 201.
    outcome = RunProbe("", kFixtures + "/path", kFixtures + "/empty", {"MSPLogin"}, kFixtures + "/empty");
    EXPECT_EQ(outcome.output, "MSPLogin 201\nopens 1 lookups 1 closes 1\n") << "none at the root";
}

}  // namespace
}  // namespace vw
