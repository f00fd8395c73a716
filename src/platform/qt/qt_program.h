// Starts a program on Qt: readies the run time (the program's folder as
// current directory, QApplication, the speech library table), runs the
// program given (main.cpp gives ProgramStart) and, after it returns, stops
// every sound and releases the library. Returns the process's exit code:
// 255, after one line on standard error, when there is no display to show
// the window on. Qt is given the program's name alone, never the rest of the
// command line. Main thread only.
#pragma once

#include <functional>
#include <string>

namespace vw {

class Platform;
class QtPlatform;
class SpeechClient;

// The program itself: runs it to its end on the run time and the speech
// client library given, and returns its exit code.
using ProgramBody = std::function<int(Platform& platform, SpeechClient& speech)>;

// For benchmarks and tests that run the program inside their own process.
struct QtProgramOptions {
    // Where the program believes it lives; empty: its executable's folder.
    std::string programFolder;
    // Called whenever the main window has been shown.
    std::function<void(QtPlatform&)> shown;
};

int RunQtProgram(int argc, char** argv, const ProgramBody& program, const QtProgramOptions& options = {});

}  // namespace vw
