#pragma once

#include <cstdint>

// Where the rendered song goes, and the clock that asks for it: a sound server's stream, a
// sound card, or our silent thread. Rendering runs from opening until destruction.
class TSoundOutput {
public:
    // Stops rendering: the render callback has returned for good.
    virtual ~TSoundOutput() = default;
    // The output's name ("PulseAudio", "JACK", "ALSA"); empty for the silent clock.
    virtual const char* Name() const = 0;
    // Frames by which what is heard lags the end of the block being rendered, as the sound
    // server reports it; 0 where the output does not tell. Any thread.
    virtual int32_t Latency() const = 0;
};
