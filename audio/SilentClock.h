#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "audio/SoundOutput.h"

// Rendering into nothing, in real time: a thread of its own calls Tick every few milliseconds,
// and Tick renders as far as real time has come. Where there is no sound device, or the user
// asks for silence, the song advances as if heard.
class TSilentClock : public TSoundOutput {
public:
    explicit TSilentClock(std::function<void()> Tick);
    ~TSilentClock() override;
    TSilentClock(const TSilentClock&) = delete;
    TSilentClock& operator=(const TSilentClock&) = delete;

    const char* Name() const override { return ""; }
    int32_t Latency() const override { return 0; }

private:
    void Run();

    const std::function<void()> FTick;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FStop = false;  // under FLock
    std::thread FThread;
};
