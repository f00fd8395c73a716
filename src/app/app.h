// The program's routines and the one program-wide value they share. Every
// routine runs on the window thread, one event at a time, though a routine
// that processes pending events (CollectAudio) lets others run inside it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audio/wave_image.h"
#include "platform/platform.h"

namespace vw {

struct App {
    explicit App(Platform& platform) : platform(platform) {}
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    Platform& platform;
    // The identifier of the latest session begun; empty when none.
    std::string sessionIdentifier;
    // Bumped by every request that passes its checks, so that a collection
    // interrupted by a newer request can tell it has been superseded.
    std::uint64_t requestGeneration = 0;
};

// Lifecycle (app/program.cpp).
int ProgramStart(Platform& platform);
void ProgramExit(App& app);
void Dispatch(App& app, Routine routine);

// Settings lists (app/settings_lists.cpp).
void RefillVoiceList(App& app);
void RefillLevelList(App& app);
void FillSettingsLists(App& app);
void SelectDefaults(App& app);

// Synthesis request (app/synthesis_request.cpp).
void StartSynthesis(App& app);
bool SettingsComplete(App& app);
std::int32_t EndCurrentSession(App& app);

// Window creation and login (synthesis/login.cpp).
void OnMainWindowCreated(App& app);

// Session begin (synthesis/session_parameters.cpp).
void BeginSession(App& app);

// Audio collection and saving (synthesis/audio_collection.cpp).
void CollectAudio(App& app);

// WAVE image and playback (audio/wave_image.cpp). `block` holds
// kWaveHeaderSize bytes kept free for the header, then `audioLength` bytes of
// audio (null when there is none); the header is written into it, so the
// block becomes the image without a copy. The image is handed to the player
// and returned.
WaveImage BuildWaveImage(App& app, MallocBlock block, std::size_t audioLength);
// The same for audio held elsewhere, copied behind a header.
WaveImage BuildWaveImage(App& app, std::span<const std::uint8_t> audio);

}  // namespace vw
