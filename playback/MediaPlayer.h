#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "playback/EventSchedule.h"
#include "playback/PeakLimiter.h"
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
    // Called from the engine's start-up thread when the device clock finds no sound device
    // and the silent clock plays instead; the program decides whether to tell the user.
    std::function<void()> OnNoSoundDevice = nullptr;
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

    // SoundFont choice: loads Path in the background into a synthesizer of its own, as the
    // first SoundFont is loaded, then calls Loaded on the loading thread with an empty text,
    // or with the message when the file does not load (the current SoundFont then stays). A
    // later choice abandons a load still under way.
    void ChangeSoundFont(const std::string& Path,
                         std::function<void(const std::string& Error)> Loaded);
    // Changes to a SoundFont that has finished loading, unless a song plays; Play changes to it
    // otherwise. Does nothing when none is waiting.
    void UseLoadedSoundFont();

    bool IsPlaying() const;
    // A channel message played at once, beside the song: live MIDI input. Any thread; does
    // nothing until the SoundFont is loaded.
    void PlayLive(uint8_t Status, uint8_t Data1, uint8_t Data2);
    // Voices the synthesizer is playing now, 0 before the SoundFont is loaded.
    int32_t SoundingVoices() const;
    // False until Open has started the synthesizer, and when a clock other than the sound
    // device drives it.
    bool HasSoundDevice() const;
    int32_t SampleRate() const { return FSampleRate; }
    // The volume in dB around the playback gain (0 = as FluidSynth plays at our gain); the
    // limiter after it keeps any volume from distorting.
    void SetVolume(double Db);
    double Volume() const { return FVolumeDb; }
    // Offline clock only: renders without the limiter (the volume still applies), to measure
    // the synthesizer's own level.
    void SetLimiterBypass(bool Bypass);
    // Frames by which what is heard lags what the synthesizer rendered; Position accounts for it.
    int32_t Latency() const { return FLimiter.Latency(); }

    // Offline clock only, with a file open: renders Frames stereo frames through the scheduler,
    // advancing a playing song exactly as the audio callback does.
    void Render(int32_t Frames, float* Left, float* Right);
    // Offline clock only, with a file open: renders the song from its start to Length plus
    // TailMs of release into a 16-bit stereo WAV file, and leaves the song stopped at its end.
    // Throws EWavWriteError when the file cannot be written.
    void RenderOffline(const std::string& WavPath, int32_t TailMs = 2000);
    // The sound card driver's entry into the player; tests call it as a driver would.
    static int AudioCallback(void* Data, int Len, int NFx, float* Fx[], int NOut, float* Out[]);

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
    // Every preset Events can select, sorted.
    using TPreset = std::pair<int, int>;  // bank, program
    static std::vector<TPreset> WantedPresets(const std::vector<TScheduledEvent>& Events);
    // Loads the samples of the Wanted presets and keeps them loaded, so that no program change
    // while rendering has to load one; returns the previous song's pins that are no longer
    // wanted, to be released by UnpinPresets.
    std::vector<TPreset> PinPresets(const std::vector<TPreset>& Wanted);
    // Pins Wanted in Synth's SoundFont; returns those it has.
    static std::vector<TPreset> PinInto(_fluid_synth_t* Synth, const std::vector<TPreset>& Wanted);
    void UnpinPresets(const std::vector<TPreset>& Presets);
    // Waits until the open song's presets are loaded (see OpenLoaded).
    void FinishPinning();
    void PublishPositionLocked();
    // The sample at which a time of the music is played; computed as needed rather than kept,
    // since a huge song has millions of events.
    int64_t SampleOf(long double Ms) const;
    int32_t MsOfSample(int64_t Sample) const;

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
    std::atomic<bool> FLiveReady{false};  // the synthesizer has its SoundFont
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
    // Held by live input while it sends to the synthesizer, and by a SoundFont change while it
    // swaps the synthesizer.
    mutable std::mutex FLiveLock;
    std::mutex FLock;
    TEventSchedule FSchedule;
    int64_t FEndSample = 0;
    int32_t FLength = 0;
    std::vector<TPreset> FPinned;  // sorted; touched by the pinning thread while it runs
    std::thread FPinner;           // loads the open song's presets; joined by FinishPinning
    size_t FNext = 0;              // next event to send
    int64_t FSample = 0;           // song position in samples
    bool FPlaying = false;
    TPeakLimiter FLimiter{FSampleRate};
    int64_t FHeldBack = 0;  // song frames rendered since Play or a seek, still in the limiter
    std::atomic<double> FVolumeDb{0};
    std::atomic<bool> FOpen{false};
    std::atomic<bool> FPlayingFlag{false};  // FPlaying, readable without the lock
    std::atomic<int32_t> FPositionMs{0};    // Position, readable without the lock

    // SoundFont choice: the loading thread, the synthesizer it loaded (waiting for
    // UseLoadedSoundFont), and the settings of the chosen synthesizer in use (the first
    // synthesizer's stay in FSettings, which the sound device keeps).
    void AbandonSoundFontLoad();
    std::thread FFontLoader;
    std::atomic<bool> FFontLoadCancel{false};
    std::mutex FFontLock;
    _fluid_synth_t* FLoadedSynth = nullptr;
    _fluid_hashtable_t* FLoadedSettings = nullptr;
    _fluid_hashtable_t* FChosenSettings = nullptr;
};
