// The program's routines and the one program-wide value they share. Every
// routine runs on the window thread, one event at a time, though a routine
// that processes pending events (CollectAudio) lets others run inside it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/wave_image.h"
#include "platform/platform.h"
#include "platform/speech_client.h"

namespace vw {

struct App {
    App(Platform& platform, SpeechClient& speech) : platform(platform), speech(speech) {}
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    Platform& platform;
    SpeechClient& speech;
    // The identifier of the latest session begun; empty when none.
    std::string sessionIdentifier;
    // Bumped by every request that passes its checks, so that a collection
    // interrupted by a newer request can tell it has been superseded.
    std::uint64_t requestGeneration = 0;
};

// Lifecycle (app/program.cpp).
int ProgramStart(Platform& platform, SpeechClient& speech);
void ProgramExit(App& app);
void Dispatch(App& app, Routine routine);

// The text of a list's selected item; "" when nothing is selected.
inline std::string SelectedItemText(Platform& platform, ControlNumber list) {
    return platform.ComboItemText(list, platform.ComboSelection(list));
}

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
// The collected audio as a WAVE image at the rate the audio format list
// names, handed to the player and returned. `block` and `audioLength` are as
// FinishWaveImage (base/wave_image.h) takes them.
WaveImage BuildWaveImage(App& app, MallocBlock block, std::size_t audioLength);
// Writes `image` into the program's folder under the first free sound-file
// name for the current local time; true once it is written whole.
bool SaveSoundFile(Platform& platform, std::span<const std::uint8_t> image);

}  // namespace vw
