#include "platform/qt/qt_program.h"
namespace vw {
int RunQtProgram(int, char**) { return 0; }
}  // namespace vw
