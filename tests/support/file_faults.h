// Failures of a file's final flush, injected beneath the program's file code.
// unit_tests is linked with --wrap=fsync and --wrap=close, so every fsync and
// close made by code linked into it passes through file_faults.cpp. A fault
// is armed with a counter: the Nth call from then on fails with EIO (close
// still releases the descriptor, as Linux does). Any thread.
#pragma once

namespace vw::test {

void FailFsyncCall(int nth);
void FailCloseCall(int nth);
void ClearFileFaults();

}  // namespace vw::test
