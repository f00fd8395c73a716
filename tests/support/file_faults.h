// Faults beneath the program's file code. unit_tests is linked with
// --wrap=fsync, --wrap=close, --wrap=linkat, --wrap=open and --wrap=access, so
// every such call made by code linked into it passes through file_faults.cpp.
// A flush fault is armed with a counter: the Nth call from then on fails with
// EIO (close still releases the descriptor, as Linux does). A link hook runs
// once, just before the next linkat, to act as another process would between
// a check and the link. Refusing unnamed files makes open with O_TMPFILE fail
// with the given error: EOPNOTSUPP from a file system without them, EISDIR
// from a kernel older than the flag. Hiding /proc makes every path under it
// missing to these calls, as where /proc is not mounted. Any thread.
#pragma once

#include <functional>
#include <string>

namespace vw::test {

void FailFsyncCall(int nth);
void FailCloseCall(int nth);
void BeforeNextLink(std::function<void(const std::string& target)> action);
// 0 accepts unnamed files again.
void RefuseUnnamedFiles(int error);
void HideProc(bool hide);
void ClearFileFaults();

}  // namespace vw::test
