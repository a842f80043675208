#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "schedule/EventScheduler.h"
#include "synth/MediaPlayerOptions.h"
#include "audio/PeakLimiter.h"
#include "control/Sequencer.h"
#include "synth/ChosenSoundFont.h"
#include "synth/SynthEngine.h"

// MediaPlayer1: plays a Standard MIDI File through FluidSynth's synthesizer. The events our
// own reader loads are sent to the synthesizer at their sample time from the rendering
// callback, so the position is exactly the music rendered so far. The SoundFont loads in the
// background from construction on; Open waits for it, and the destructor abandons it.
// Public methods are called from one thread (the GUI thread); rendering runs on the audio
// thread and shares the scheduler state under a mutex. Its parts: EventScheduler (which event
// goes out at which sample), SynthEngine (the synthesizer holder, live input and the clock
// that renders into the output), SoundFontLoader and ChosenSoundFont (loading fonts),
// PresetPins (no load while rendering).
// SoundThreads.h says which thread owns what and the order of the locks.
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
    void SetSpeed(int32_t Percent) override;
    int32_t Speed() const override;
    void SetLoop(std::optional<TLoopSpan> Loop) override;
    std::optional<TLoopSpan> Loop() const override;
    uint32_t LoopJumps() const override;
    void SetLaneFilter(std::shared_ptr<const TLaneFilter> Filter) override;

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
    // Frames by which what is heard lags what the synthesizer rendered: the limiter's delay and
    // the sound server's latency as it reports it. Position accounts for it.
    int32_t Latency() const { return FLimiter.Latency() + FEngine.OutputLatency(); }
    // The part of Latency that is the sound device's: as its server reports it, with the
    // block being rendered; 0 for outputs that do not tell.
    int32_t OutputLatency() const { return FEngine.OutputLatency(); }
    // The position of the last sample rendered, ahead of Position by what the output still holds.
    int32_t RenderedMs() const { return FRenderedMs; }
    // The sound device in use ("PulseAudio", "JACK", "ALSA"), empty without one.
    const char* OutputName() const { return FEngine.OutputName(); }
    // Audio blocks left silent because a command held the song when the device wanted them.
    uint64_t BusyBlocks() const { return FBusyBlocks; }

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
    // The silent clock's step: renders until the song has got where real time brought it.
    void SilentTick();
    // Silent clock: output frames by real time since Play, a seek or a change of speed or
    // loop, and the song's sample they bring it to (on the GUI thread, or with FLock held);
    // with FLock held, rendering until the song has got there.
    int64_t ClockFrames() const;
    int64_t ClockSample() const;
    void AnchorClockLocked();
    void CatchUpLocked();
    void CloseFile();
    void RequireOpen() const;
    void RequireOffline(const char* What) const;
    // With FLock held: renders Frames frames into the given buffers (effects mixed in),
    // sending every event whose sample time comes up, then limits them.
    void RenderLocked(int Frames, int NOut, float** Out);
    // Waits until the open song's presets are loaded (see OpenLoaded).
    void FinishPinning();
    void PublishPositionLocked();

    const TMediaPlayerOptions FOptions;
    const int32_t FSampleRate = 44100;
    // Declared before the song's parts, so freed after them: the destructor has stopped all
    // rendering by then, and the synthesizer goes last.
    TSynthEngine FEngine{FOptions, FSampleRate};
    TChosenSoundFont FChoice{FSampleRate};

    // Where the silent clock last started the song, and when: written by the GUI thread under
    // FLock.
    std::chrono::steady_clock::time_point FPlayedAt;
    int64_t FPlayedFrom = 0;   // the scheduler's SubPosition then
    int64_t FSilentFrames = 0;  // frames the silent clock rendered since; under FLock
    std::vector<float> FSilentOut;  // two blocks: left, right; under FLock

    // The song: written by the GUI thread under FLock, read by the renderer under FLock.
    std::mutex FLock;
    TEventScheduler FScheduler{FSampleRate};
    // Loads the open song's presets, after joining the previous pinner; joined by FinishPinning.
    std::thread FPinner;
    TPeakLimiter FLimiter{FSampleRate};
    std::atomic<double> FVolumeDb{0};
    std::atomic<bool> FOpen{false};
    std::atomic<bool> FPlayingFlag{false};  // the scheduler's Playing, readable without the lock
    std::atomic<int32_t> FPositionMs{0};    // Position, readable without the lock
    std::atomic<uint32_t> FLoopJumps{0};
    std::atomic<int32_t> FRenderedMs{0};
    std::atomic<uint64_t> FBusyBlocks{0};
};
