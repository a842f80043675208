#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "audio/DeviceRender.h"
#include "audio/SoundOutput.h"

struct pa_simple;

// Sound through the desktop's sound server (PulseAudio, or PipeWire's PulseAudio service): a
// playback stream of our own, fed by a thread of its own that renders one period at a time.
// Chosen over ALSA's PulseAudio plugin, whose recovery from an underrun on a busy desktop
// kept the sound off for about two seconds each time (see bench/dropout).
//
// When the server goes away (restarted, or the user's session switched it), the song goes on
// at the clock's pace, unheard, and the thread connects again every half second.
class TPulseOutput : public TSoundOutput {
public:
    using TRenderFunc = TDeviceRender;

    // Connects to the server; null, at once, when none answers. Latency receives, after every
    // period, the frames by which what is heard lags the end of the next period rendered: the
    // period itself and what the server reports queued before it (its buffer and the sink's).
    static std::unique_ptr<TPulseOutput> Open(int32_t SampleRate, TRenderFunc Render, void* Data,
                                              std::atomic<int32_t>& Latency);
    // Stops the thread (within a period) and closes the stream.
    ~TPulseOutput() override;
    TPulseOutput(const TPulseOutput&) = delete;
    TPulseOutput& operator=(const TPulseOutput&) = delete;

    const char* Name() const override { return "PulseAudio"; }
    int32_t Latency() const override { return FLatency; }
    // Times the stream connected again after the server went away.
    int Reconnects() const { return FReconnects; }

private:
    TPulseOutput(pa_simple* Stream, int32_t SampleRate, int Period, TRenderFunc Render, void* Data,
                 std::atomic<int32_t>& Latency);
    void Run();
    void RenderPeriod();
    // Opens the stream again; false while no server answers.
    bool Reconnect();

    pa_simple* FStream;  // the thread's; null while the server is away
    const int32_t FSampleRate;
    const int FPeriod;  // frames per write
    const TRenderFunc FRender;
    void* const FData;
    std::vector<float> FLeft, FRight, FInterleaved;  // allocated once, used by the thread only
    std::atomic<int32_t>& FLatency;
    std::atomic<int> FReconnects{0};
    std::atomic<bool> FStop{false};
    std::thread FThread;
};
