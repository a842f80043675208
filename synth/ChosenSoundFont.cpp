/*
 * Loads a SoundFont into a separate synthesizer on a background thread and keeps it in FLoaded
 * until Take hands it over or Abandon frees it. FLock guards that slot, and FCancel tells the
 * loader to give up.
 */
#include "synth/ChosenSoundFont.h"

#include <fluidsynth.h>

#include <utility>

#include "synth/SoundFontLoader.h"

void TChosenSoundFont::Load(const std::string& Path,
                            std::function<void(const std::string& Error)> Loaded) {
    // Joins the old thread before FCancel is cleared, or that thread could miss its cancellation.
    Abandon();
    FCancel = false;
    FLoader = std::thread([this, Path, Loaded = std::move(Loaded)] {
        // Set up as the first synthesizer is.
        fluid_settings_t* Settings = NewSynthSettings(FSampleRate);
        fluid_synth_t* Synth = Settings ? new_fluid_synth(Settings) : nullptr;
        const bool Ok = Synth && LoadSoundFont(Synth, Settings, Path, FCancel);
        if (!Ok || FCancel) {
            if (Synth) delete_fluid_synth(Synth);
            if (Settings) delete_fluid_settings(Settings);
            if (!FCancel)
                Loaded("The SoundFont \"" + Path +
                       "\" cannot be loaded: it is missing, unreadable or not a SoundFont "
                       "(.sf2 or .sf3). The previous SoundFont stays in use.");
            return;
        }
        {
            std::lock_guard<std::mutex> Lock(FLock);
            FLoaded = {Synth, Settings};
        }
        // Called with FLock released, so the callback may call Take; Abandon or Load would make
        // this thread join itself.
        Loaded({});
    });
}

void TChosenSoundFont::Abandon() {
    FCancel = true;
    // Joined before FLock is taken, since the loader needs the lock to store its result.
    if (FLoader.joinable()) FLoader.join();
    std::lock_guard<std::mutex> Lock(FLock);
    if (FLoaded.Synth) delete_fluid_synth(FLoaded.Synth);
    if (FLoaded.Settings) delete_fluid_settings(FLoaded.Settings);
    FLoaded = {};
}

bool TChosenSoundFont::Ready() {
    std::lock_guard<std::mutex> Lock(FLock);
    return FLoaded.Synth != nullptr;
}

TChosenSoundFont::TLoaded TChosenSoundFont::Take() {
    std::lock_guard<std::mutex> Lock(FLock);
    return std::exchange(FLoaded, {});
}
