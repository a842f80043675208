#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "playback/EventSchedule.h"
#include "playback/Sequencer.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;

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
};

// MediaPlayer1: plays a Standard MIDI File through FluidSynth's synthesizer. The events our
// own reader loads are sent to the synthesizer at their sample time from the rendering
// callback, so the position is exactly the music rendered so far. The SoundFont loads in the
// background from construction on; Open waits for it, and the destructor abandons it.
// Public methods are called from one thread (the GUI thread); rendering runs on the audio
// thread and shares the scheduler state under a mutex.
class TMediaPlayer : public TSequencer {
public:
    explicit TMediaPlayer(TMediaPlayerOptions Options = {});
    ~TMediaPlayer() override;
    TMediaPlayer(const TMediaPlayer&) = delete;
    TMediaPlayer& operator=(const TMediaPlayer&) = delete;

    // Throws EMCIDeviceError when the file cannot be read or the synthesizer cannot start.
    void Open(const std::string& FileName) override;
    // The same for a file the caller has already loaded; the player keeps no reference to it.
    void OpenLoaded(const std::string& FileName, const TMidiFile& Loaded) override;
    void SetTimeFormatMilliseconds() override {}
    void Play() override;
    void Stop() override;
    int32_t Position() override;
    void SetPosition(int32_t Ms) override;
    void Rewind() override;
    int32_t Length() override;
    bool IsOpen() const override;

    bool IsPlaying() const;
    // False until Open has started the synthesizer, and when a clock other than the sound
    // device drives it.
    bool HasSoundDevice() const;
    int32_t SampleRate() const { return FSampleRate; }

    // Offline clock only, with a file open: renders Frames stereo frames through the scheduler,
    // advancing a playing song exactly as the audio callback does.
    void Render(int32_t Frames, float* Left, float* Right);
    // Offline clock only, with a file open: renders the song from its start to Length plus
    // TailMs of release into a 16-bit stereo WAV file, and leaves the song stopped at its end.
    void RenderOffline(const std::string& WavPath, int32_t TailMs = 2000);

private:
    void StartEngine();
    void WaitForEngine();
    void StartClock();
    void SilentClockLoop();
    // Silent clock: the song's sample by real time since Play (on the GUI thread, or with
    // FLock held); with FLock held, rendering until the song has got there.
    int64_t ClockSample() const;
    void CatchUpLocked();
    void CloseFile();
    void RequireOpen() const;
    void RequireOffline(const char* What) const;
    // With FLock held: renders Frames frames into the given buffers (effects mixed in),
    // sending every event whose sample time comes up.
    void RenderLocked(int Frames, int NOut, float** Out);
    void SendLocked(const TScheduledEvent& E);
    // System reset, then Messages (see RestoreMessages).
    void RestoreLocked(const std::vector<TScheduledEvent>& Messages);
    // Loads the samples of every preset Events can select and keeps them loaded, so that no
    // program change while rendering has to load one; returns the previous song's pins that
    // are no longer wanted, to be released by UnpinPresets.
    using TPreset = std::pair<int, int>;  // bank, program
    std::vector<TPreset> PinPresets(const std::vector<TScheduledEvent>& Events);
    void UnpinPresets(const std::vector<TPreset>& Presets);
    void PublishPositionLocked();
    // The sample at which a time of the music is played; computed as needed rather than kept,
    // since a huge song has millions of events.
    int64_t SampleOf(long double Ms) const;
    int32_t MsOfSample(int64_t Sample) const;
    static int AudioCallback(void* Data, int Len, int NFx, float* Fx[], int NOut, float* Out[]);

    const TMediaPlayerOptions FOptions;
    const int32_t FSampleRate = 44100;

    // Engine: created by the start-up thread, freed by the destructor after it joined.
    std::thread FStarter;
    std::mutex FEngineLock;
    std::condition_variable FEngineReady;
    bool FEngineDone = false;
    std::string FEngineError;  // empty when the engine runs
    _fluid_hashtable_t* FSettings = nullptr;
    _fluid_synth_t* FSynth = nullptr;
    _fluid_audio_driver_t* FDriver = nullptr;
    std::atomic<bool> FShuttingDown{false};
    std::atomic<bool> FDeviceClock{false};
    std::atomic<bool> FSilentClock{false};

    std::thread FSilentThread;
    std::mutex FSilentLock;
    std::condition_variable FSilentWake;
    bool FSilentStop = false;
    // Where the silent clock last started the song, and when: written by the GUI thread under
    // FLock.
    std::chrono::steady_clock::time_point FPlayedAt;
    int64_t FPlayedFrom = 0;
    std::vector<float> FSilentOut;  // two blocks: left, right; under FLock

    // The song: written by the GUI thread under FLock, read by the renderer under FLock.
    std::mutex FLock;
    TEventSchedule FSchedule;
    int64_t FEndSample = 0;
    int32_t FLength = 0;
    std::vector<TPreset> FPinned;  // sorted; touched by the GUI thread only
    size_t FNext = 0;              // next event to send
    int64_t FSample = 0;           // song position in samples
    bool FPlaying = false;
    std::atomic<bool> FOpen{false};
    std::atomic<bool> FPlayingFlag{false};  // FPlaying, readable without the lock
    std::atomic<int32_t> FPositionMs{0};    // Position, readable without the lock
};
