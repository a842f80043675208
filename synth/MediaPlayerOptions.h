#pragma once

#include <chrono>
#include <functional>
#include <string>

// What drives the rendering of the synthesizer, and so the song's position.
enum class TAudioClock {
    // The machine's sound device; without one, the silent clock. The environment variable
    // RUVO_SILENT_AUDIO=1 chooses the silent clock.
    Device,
    // Our own thread renders in real time into nothing: the song advances as if heard.
    Silent,
    // Nothing renders by itself; Render and RenderOffline advance the song (tests, tools).
    Offline,
};

struct TMediaPlayerOptions {
    std::string SoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
    TAudioClock Clock = TAudioClock::Device;
    // Called from the engine's start-up thread when the device clock finds no sound device
    // and the silent clock plays instead; the program decides whether to tell the user.
    std::function<void()> OnNoSoundDevice = nullptr;
    // The silent clock's time; tests step one of their own. Called from the GUI thread and
    // the silent clock's thread.
    std::function<std::chrono::steady_clock::time_point()> Now = std::chrono::steady_clock::now;
};
