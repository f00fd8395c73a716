// The one place that knows both the program's routines and the Qt run time.
#include "app/app.h"
#include "platform/qt/qt_program.h"

int main(int argc, char** argv) { return vw::RunQtProgram(argc, argv, vw::ProgramStart); }
