// The speech engine (espeak-ng) behind one worker thread. espeak-ng keeps
// global state and is not re-entrant, so the worker owns it: it loads the
// engine once per process and synthesises queued jobs one after another,
// feeding each job's audio stream as the audio is made. Any thread may call
// these functions. The worker is detached and never stopped, so it does not
// hold up the end of the process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio_stream.h"
#include "session_params.h"

namespace msc {

struct SynthesisJob {
    std::shared_ptr<AudioStream> stream;
    std::string text;  // UTF-8
    SessionSettings settings;
};

// Starts the worker, which loads the engine in the background. Idempotent.
void StartSpeechEngine();

// Waits until the engine has loaded. Returns MSC_SUCCESS or
// MSC_ERROR_ENGINE_UNAVAILABLE; *sampleRate receives the engine's rate.
int32_t WaitForSpeechEngine(int* sampleRate);

// Queues a job; the stream is finished when its synthesis ends or fails.
void SubmitSynthesis(SynthesisJob job);

}  // namespace msc
