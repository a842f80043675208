#include "synth/AlsaOutput.h"

#include <fluidsynth.h>

#ifdef RUVO_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace {

#ifdef RUVO_HAVE_ALSA
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

}  // namespace

std::unique_ptr<TAlsaOutput> TAlsaOutput::Open(fluid_settings_t* Settings, TDeviceRender Render,
                                               void* Data) {
    fluid_settings_setstr(Settings, "audio.driver", "alsa");
    // The driver probe on a machine without a sound card makes ALSA print its own complaints.
#ifdef RUVO_HAVE_ALSA
    snd_lib_error_set_handler(QuietAlsa);
#endif
    fluid_audio_driver_t* Driver = new_fluid_audio_driver2(Settings, Render, Data);
#ifdef RUVO_HAVE_ALSA
    snd_lib_error_set_handler(nullptr);
#endif
    if (!Driver) return nullptr;
    return std::unique_ptr<TAlsaOutput>(new TAlsaOutput(Driver));
}

TAlsaOutput::~TAlsaOutput() {
    delete_fluid_audio_driver(FDriver);
}
