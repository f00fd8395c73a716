// Starts the program on Qt: readies the run time (current directory, the
// speech library table, QApplication), runs ProgramStart and returns the
// process's exit code. Main thread only.
#pragma once

namespace vw {

int RunQtProgram(int argc, char** argv);

}  // namespace vw
