#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct _fluid_hashtable_t;
struct _fluid_synth_t;

// A SoundFont the user chose, loaded in the background into a synthesizer of its own, so that
// the one playing is never held up while the file is read, and stays as it is when the file
// does not load. The player takes the loaded synthesizer when it can change over.
class TChosenSoundFont {
public:
    explicit TChosenSoundFont(int SampleRate) : FSampleRate(SampleRate) {}
    ~TChosenSoundFont() { Abandon(); }
    TChosenSoundFont(const TChosenSoundFont&) = delete;
    TChosenSoundFont& operator=(const TChosenSoundFont&) = delete;

    // Abandons a load under way or a synthesizer not yet taken, then loads Path; calls Loaded
    // on the loading thread with an empty text, or with the message when the file does not load.
    void Load(const std::string& Path, std::function<void(const std::string& Error)> Loaded);
    // Stops a load under way (the loading thread is joined) and frees what was loaded.
    void Abandon();
    bool Ready();
    // The loaded synthesizer and its settings, now the caller's; null when none is waiting.
    struct TLoaded {
        _fluid_synth_t* Synth = nullptr;
        _fluid_hashtable_t* Settings = nullptr;
    };
    TLoaded Take();

private:
    const int FSampleRate;
    std::thread FLoader;
    std::atomic<bool> FCancel{false};
    std::mutex FLock;
    TLoaded FLoaded;  // under FLock
};
