// The X and sound servers the tests use, of the test program's own: an Xvfb
// (so that no other program's windows cover ours or take our clicks) and a
// PulseAudio daemon whose default sink is a 16 kHz mono null sink (so that no
// other program's sound mixes with ours). Each is started at the first call
// and ended with the test program, however it ends; the tests that need one
// skip with `unavailable` when it cannot be had. Test thread only.
#pragma once

#include <string>

namespace vw::test {

struct Server {
    std::string address;      // what DISPLAY or PULSE_SERVER should hold; "" when none
    std::string unavailable;  // why there is none
};

// Xvfb with a 1279 x 1023 screen; the one in DISPLAY when Xvfb is not
// installed.
const Server& OwnXServer();

// Started by scripts/start-pulse-null-sink.
const Server& OwnSoundServer();

}  // namespace vw::test
