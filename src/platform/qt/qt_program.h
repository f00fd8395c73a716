// Starts the program on Qt: readies the run time (the program's folder as
// current directory, QApplication, the speech library table), runs
// ProgramStart and, after the exit routine, stops every sound and releases
// the library. Returns the process's exit code: 255, after one line on
// standard error, when there is no display to show the window on. Qt is
// given the program's name alone, never the rest of the command line.
// Main thread only.
#pragma once

#include <functional>
#include <string>

namespace vw {

class QtPlatform;

// For benchmarks and tests that run the program inside their own process.
struct QtProgramOptions {
    // Where the program believes it lives; empty: its executable's folder.
    std::string programFolder;
    // Called whenever the main window has been shown.
    std::function<void(QtPlatform&)> shown;
};

int RunQtProgram(int argc, char** argv);
int RunQtProgram(int argc, char** argv, const QtProgramOptions& options);

}  // namespace vw
