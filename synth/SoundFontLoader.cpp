#include "synth/SoundFontLoader.h"

#include <fluidsynth.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

constexpr double kGain = 0.5;  // FluidSynth's 0.2 is too quiet for a whole GM band

// SoundFont loading that can be abandoned: the destructor must not wait a second for a font
// nobody will hear. Our loader reads the file through these callbacks, in slices, and fails
// the read once the player shuts down, so that fluid_synth_sfload returns early.
constexpr fluid_long_long_t kReadSlice = 1 << 20;  // a few milliseconds of reading

// The synthesizer falls back to its built-in loaders when ours fails, and they would load the
// whole font after all. They open the name they are given with fopen, so ours is given the path
// below /dev/null, which no fopen can open; the callbacks strip that again. The path stays in
// the name because FluidSynth shares loaded sample data between synthesizers by that name.
constexpr std::string_view kOwnLoaderPrefix = "/dev/null/";

// Set by the loading thread around fluid_synth_sfload: the callbacks get no user data, and
// the loader calls them on the thread that loads.
thread_local const std::atomic<bool>* tLoadCancel = nullptr;
thread_local uint64_t tOpens = 0;
std::atomic<uint64_t> gOpens{0};

struct TSoundFontFile {
    std::FILE* File;
    const std::atomic<bool>* Cancel;
};

void* OpenSoundFont(const char* Name) {
    std::string_view Path(Name);
    if (Path.substr(0, kOwnLoaderPrefix.size()) == kOwnLoaderPrefix)
        Path.remove_prefix(kOwnLoaderPrefix.size());
    if (tLoadCancel && *tLoadCancel) return nullptr;
    ++tOpens;
    ++gOpens;
    std::FILE* File = std::fopen(std::string(Path).c_str(), "rb");
    if (!File) return nullptr;
    return new TSoundFontFile{File, tLoadCancel};
}

int ReadSoundFont(void* Buffer, fluid_long_long_t Count, void* Handle) {
    auto* F = static_cast<TSoundFontFile*>(Handle);
    auto* At = static_cast<char*>(Buffer);
    while (Count > 0) {
        if (F->Cancel && *F->Cancel) return FLUID_FAILED;
        const size_t N = size_t(std::min(Count, kReadSlice));
        if (std::fread(At, 1, N, F->File) != N) return FLUID_FAILED;
        At += N;
        Count -= fluid_long_long_t(N);
    }
    return FLUID_OK;
}

int SeekSoundFont(void* Handle, fluid_long_long_t Offset, int Origin) {
    auto* F = static_cast<TSoundFontFile*>(Handle);
    return fseeko(F->File, off_t(Offset), Origin) == 0 ? FLUID_OK : FLUID_FAILED;
}

fluid_long_long_t TellSoundFont(void* Handle) {
    const off_t At = ftello(static_cast<TSoundFontFile*>(Handle)->File);
    return At < 0 ? FLUID_FAILED : fluid_long_long_t(At);
}

int CloseSoundFont(void* Handle) {
    auto* F = static_cast<TSoundFontFile*>(Handle);
    const int Result = std::fclose(F->File) == 0 ? FLUID_OK : FLUID_FAILED;
    delete F;
    return Result;
}

}  // namespace

// Loads the SoundFont through our loader; false when it failed or was abandoned.
bool LoadSoundFont(fluid_synth_t* Synth, fluid_settings_t* Settings, const std::string& Path,
                   const std::atomic<bool>& Cancel) {
    std::string Name = Path;
    if (fluid_sfloader_t* Loader = new_fluid_defsfloader(Settings)) {
        fluid_sfloader_set_callbacks(Loader, OpenSoundFont, ReadSoundFont, SeekSoundFont,
                                     TellSoundFont, CloseSoundFont);
        fluid_synth_add_sfloader(Synth, Loader);  // the synthesizer frees it
        Name = std::string(kOwnLoaderPrefix) + Path;
    }
    tLoadCancel = &Cancel;
    const int Id = fluid_synth_sfload(Synth, Name.c_str(), 1);
    tLoadCancel = nullptr;
    return Id != FLUID_FAILED;
}

fluid_settings_t* NewSynthSettings(int SampleRate) {
    fluid_settings_t* Settings = new_fluid_settings();
    if (!Settings) return nullptr;
    fluid_settings_setnum(Settings, "synth.sample-rate", SampleRate);
    fluid_settings_setnum(Settings, "synth.gain", kGain);
    // Locking 150 MB of samples in RAM fails for ordinary users and buys nothing here.
    fluid_settings_setint(Settings, "synth.lock-memory", 0);
    // Only the samples of the presets a song can use are loaded, mostly a fraction of a GM
    // font. Which ones is decided at open (PresetPins.h), never while rendering.
    fluid_settings_setint(Settings, "synth.dynamic-sample-loading", 1);
    return Settings;
}

uint64_t SoundFontOpens() {
    return gOpens;
}

uint64_t SoundFontOpensOnThisThread() {
    return tOpens;
}

TLoadCancelScope::TLoadCancelScope(const std::atomic<bool>& Cancel) {
    tLoadCancel = &Cancel;
}

TLoadCancelScope::~TLoadCancelScope() {
    tLoadCancel = nullptr;
}
