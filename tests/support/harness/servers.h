// The X and sound servers the tests use, of the test program's own: an Xvfb
// (so that no other program's windows cover ours or take our clicks) and a
// PulseAudio daemon whose default sink is a 16 kHz mono null sink (so that no
// other program's sound mixes with ours). Each is started at the first call
// and ended with the test program, however it ends; the tests that need one
// skip with `unavailable` when it cannot be had. A test that needs a server
// started otherwise starts a PrivateXServer of its own. Test thread only.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vw::test {

struct Server {
    std::string address;      // what DISPLAY or PULSE_SERVER should hold; "" when none
    std::string unavailable;  // why there is none
};

// An Xvfb with a 1279 x 1023 screen and `options` added to its command line
// (-terminate, -auth FILE...), ended with the object; unavailable without Xvfb.
class PrivateXServer {
public:
    explicit PrivateXServer(const std::vector<std::string>& options = {});
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    Server server;

    bool Running() const;
    // Whether a client is connected now, seen from outside: asking the server
    // would make the asker a client.
    bool HasClient() const;

private:
    void Start(int number, const std::vector<std::string>& options);

    pid_t pid_ = -1;
};

// A PrivateXServer shared by the test program; the one in DISPLAY when Xvfb
// is not installed.
const Server& OwnXServer();

// Started by scripts/start-pulse-null-sink.
const Server& OwnSoundServer();

}  // namespace vw::test
