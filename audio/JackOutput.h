#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "audio/DeviceRender.h"
#include "audio/SoundOutput.h"

struct _jack_client;
struct _jack_port;

// Sound through a JACK server: a client of our own with two output ports, connected to the
// server's playback ports, rendered in JACK's process callback (JACK's own real-time thread).
class TJackOutput : public TSoundOutput {
public:
    using TRenderFunc = TDeviceRender;

    // Connects to a running server (never starts one); null, at once, when none answers or it
    // runs at another rate than SampleRate. Latency receives, every period, the frames by which
    // what is heard lags the end of the period rendered: the output port's playback latency as
    // the server reports it, and the period itself.
    static std::unique_ptr<TJackOutput> Open(int32_t SampleRate, TRenderFunc Render, void* Data,
                                             std::atomic<int32_t>& Latency);
    // Leaves the server's graph (the callback has returned for good) and closes the client.
    ~TJackOutput() override;
    TJackOutput(const TJackOutput&) = delete;
    TJackOutput& operator=(const TJackOutput&) = delete;

    const char* Name() const override { return "JACK"; }
    int32_t Latency() const override { return FLatency; }

private:
    TJackOutput(_jack_client* Client, TRenderFunc Render, void* Data, std::atomic<int32_t>& Latency);
    static int Process(uint32_t Frames, void* Self);
    static void LatencyChanged(int Mode, void* Self);
    void ReadPortLatency();

    _jack_client* const FClient;
    _jack_port* FPorts[2] = {nullptr, nullptr};
    const TRenderFunc FRender;
    void* const FData;
    std::atomic<int32_t>& FLatency;
    std::atomic<int32_t> FPortLatency{0};  // frames, from the server's latency computation
};
