#pragma once

#include <memory>

#include "audio/DeviceRender.h"
#include "audio/SoundOutput.h"

struct _fluid_audio_driver_t;
struct _fluid_hashtable_t;

// Sound through ALSA's default device, by FluidSynth's own ALSA driver and its thread: the
// output where neither a sound server nor a JACK server answers.
class TAlsaOutput : public TSoundOutput {
public:
    // Opens the device with the synthesizer's Settings, which must outlive the output; null
    // when no device answers.
    static std::unique_ptr<TAlsaOutput> Open(_fluid_hashtable_t* Settings, TDeviceRender Render,
                                             void* Data);
    ~TAlsaOutput() override;
    TAlsaOutput(const TAlsaOutput&) = delete;
    TAlsaOutput& operator=(const TAlsaOutput&) = delete;

    const char* Name() const override { return "ALSA"; }
    // FluidSynth's driver does not tell its device's latency.
    int32_t Latency() const override { return 0; }

private:
    explicit TAlsaOutput(_fluid_audio_driver_t* Driver) : FDriver(Driver) {}

    _fluid_audio_driver_t* const FDriver;
};
