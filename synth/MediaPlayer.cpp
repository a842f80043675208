#include "synth/MediaPlayer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "midi/MidiFile.h"
#include "control/MciError.h"
#include "synth/PresetPins.h"
#include "control/SongFile.h"
#include "synth/SoundFontLoader.h"
#include "synth/SynthOutput.h"
#include "audio/WavWriter.h"

namespace {

constexpr int kSilentBlock = 256;  // frames per render step of the silent clock

}  // namespace

TMediaPlayer::TMediaPlayer(TMediaPlayerOptions Options) : FOptions(std::move(Options)) {
    // Loading a GM SoundFont takes most of a second: keep it off the start-up path.
    FEngine.Start(&TMediaPlayer::AudioCallback, this, [this] { SilentTick(); });
}

TMediaPlayer::~TMediaPlayer() {
    // Stop the song, stop rendering, then free (the engine, last): deleting the synthesizer
    // while anything still renders it crashes.
    FEngine.BeginShutdown();
    FinishPinning();
    FChoice.Abandon();
    {
        std::lock_guard<std::mutex> Lock(FLock);
        FScheduler.Stop();
        FPlayingFlag = false;
        FEngine.AllSoundsOff();
    }
    FEngine.StopRendering();
}

void TMediaPlayer::SilentTick() {
    std::lock_guard<std::mutex> Lock(FLock);
    CatchUpLocked();
}

int64_t TMediaPlayer::ClockFrames() const {
    const auto Elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        FOptions.Now() - FPlayedAt);
    return Elapsed.count() * FSampleRate / 1000000;
}

int64_t TMediaPlayer::ClockSample() const {
    return FScheduler.SampleAfter(FPlayedFrom, ClockFrames());
}

void TMediaPlayer::AnchorClockLocked() {
    FPlayedAt = FOptions.Now();
    FPlayedFrom = FScheduler.SubPosition();
    FSilentFrames = 0;
}

void TMediaPlayer::CatchUpLocked() {
    if (!FScheduler.Playing()) return;
    const int64_t Due = ClockFrames();
    // Nobody hears the silent clock: where rendering falls behind real time (a huge song on a
    // busy machine), it skips ahead rather than hold the lock or the song back. The events
    // passed over still go out, at the next render.
    if (const int64_t Behind = Due - FSampleRate / 10 - FSilentFrames; Behind > 0) {
        FScheduler.SkipFrames(Behind);
        FSilentFrames += Behind;
    }
    FSilentOut.resize(2 * kSilentBlock);
    while (FScheduler.Playing()) {
        // At the end, one more render lets the scheduler see it and stop the song.
        const bool AtEnd = FScheduler.Sample() >= FScheduler.EndSample();
        if (!AtEnd && FSilentFrames >= Due) break;
        const int N =
            AtEnd ? kSilentBlock : int(std::min<int64_t>(kSilentBlock, Due - FSilentFrames));
        std::fill_n(FSilentOut.begin(), 2 * kSilentBlock, 0.0f);
        float* Out[2] = {FSilentOut.data(), FSilentOut.data() + kSilentBlock};
        RenderLocked(N, 2, Out);
        FSilentFrames += N;
    }
}

int TMediaPlayer::AudioCallback(void* Data, int Len, int NFx, float* Fx[], int NOut, float* Out[]) {
    // Only JACK's multi-channel set-up hands separate effect buffers; the effects are mixed
    // into the dry ones either way.
    (void)NFx;
    (void)Fx;
    auto* Self = static_cast<TMediaPlayer*>(Data);
    // The sound device never waits for the GUI thread: while a command holds the song, this
    // block stays silent (the driver hands it zeroed) and the song does not advance.
    std::unique_lock<std::mutex> Lock(Self->FLock, std::try_to_lock);
    if (!Lock) {
        Self->FBusyBlocks.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    Self->RenderLocked(Len, NOut, Out);
    return 0;  // FLUID_OK
}

void TMediaPlayer::RenderLocked(int Frames, int NOut, float** Out) {
    TSynthOutput Synth(FEngine.Synth(), NOut, Out);
    FScheduler.Render(Frames, Latency(), Synth);
    // Every output, the sound card's, the silent clock's and the offline one, is limited.
    if (NOut >= 2) FLimiter.Process(Out[0], Out[1], Frames);
    // The position first: a reader that sees the song stopped then reads the position of its
    // end, never the one published before (the silent clock's position stands in until then).
    PublishPositionLocked();
    FPlayingFlag = FScheduler.Playing();
}

void TMediaPlayer::PublishPositionLocked() {
    // While it plays, the position is that of what leaves the limiter, not of what entered it.
    FPositionMs = FOpen ? FScheduler.PositionMs() : 0;
    FLoopJumps = FScheduler.LoopJumps();
    FRenderedMs = FOpen ? FScheduler.MsOfSample(FScheduler.Sample()) : 0;
}

void TMediaPlayer::CloseFile() {
    // A huge song's schedule takes a while to free: that happens after the lock is released.
    TEventSchedule Old;
    std::lock_guard<std::mutex> Lock(FLock);
    // A stopped song left nothing sounding. An open file means the engine has started; before
    // that the synthesizer is not ours to touch.
    if (FOpen && FScheduler.Playing()) FEngine.AllSoundsOff();
    FScheduler.Stop();
    FPlayingFlag = false;
    FOpen = false;
    FScheduler.Load(Old);
    PublishPositionLocked();
}

void TMediaPlayer::Open(const std::string& FileName) {
    CloseFile();
    TMidiFile File;
    LoadSong(File, FileName);
    OpenLoaded(FileName, File);
}

void TMediaPlayer::OpenLoaded(const std::string& FileName, const TMidiFile& File) {
    CloseFile();
    RequireTimeDivision(FileName, File);
    TEventSchedule Schedule = BuildEventSchedule(File, FSampleRate);
    FEngine.Wait();
    std::vector<TPreset> Wanted = WantedPresets(Schedule.Events);

    {
        std::lock_guard<std::mutex> Lock(FLock);
        FScheduler.Load(Schedule);  // frees nothing under the lock
        FOpen = true;
        PublishPositionLocked();
    }
    // The samples of the song's presets load from the SoundFont file, a tenth of a second
    // for a song of many instruments: on a thread of their own, so that the song shows at
    // once (first_picture_bench). Play and seeks wait for them, since no preset may load on
    // the audio thread; the destructor cuts the reads short. A previous song's pinning still
    // under way finishes first on the new thread, so that an open never waits for it (it held
    // the open of a song right after another for 30-40 ms).
    FPinner =
        std::thread([this, Previous = std::move(FPinner), Wanted = std::move(Wanted)]() mutable {
            if (Previous.joinable()) Previous.join();
            TLoadCancelScope Scope(FEngine.ShuttingDown());
            const std::vector<TPreset> Released = FEngine.Pin(Wanted);
            {
                // The song starts from the synthesizer's defaults. Set here rather than in the
                // open, since FluidSynth holds its lock while a preset's samples load.
                std::lock_guard<std::mutex> Lock(FLock);
                RestoreSynth(FEngine.Synth(), {});
            }
            // Now that no channel selects them, the previous song's own presets free their samples.
            FEngine.Unpin(Released);
        });
}

void TMediaPlayer::FinishPinning() {
    if (FPinner.joinable()) FPinner.join();
}

void TMediaPlayer::RequireOpen() const {
    RequireDeviceOpen(FOpen);
}

void TMediaPlayer::Play() {
    RequireOpen();
    FinishPinning();
    UseLoadedSoundFont();
    std::lock_guard<std::mutex> Lock(FLock);
    FScheduler.Play();
    AnchorClockLocked();
    FPlayingFlag = true;
}

void TMediaPlayer::Stop() {
    RequireOpen();
    std::lock_guard<std::mutex> Lock(FLock);
    // The silent clock stops where real time has brought the song, not where it last rendered.
    if (FEngine.SilentClock()) CatchUpLocked();
    FScheduler.Stop();
    FPlayingFlag = false;
    FEngine.AllSoundsOff();
    PublishPositionLocked();  // what the limiter still holds counts as heard
}

int32_t TMediaPlayer::Position() {
    // The silent clock's position is real time since Play, read now: the renderer publishes
    // only every few milliseconds, and a position that stale moves ticks across the rounding
    // edge of the frame clock.
    // Only this thread writes what ClockSample reads, so no lock is needed (the renderer may
    // hold it for a while).
    if (FEngine.SilentClock() && FPlayingFlag) return FScheduler.MsOfSample(ClockSample());
    return FPositionMs;
}

void TMediaPlayer::SetPosition(int32_t Ms) {
    RequireOpen();
    FinishPinning();
    // Only this thread changes the schedule, so it is read here without the lock.
    const TEventScheduler::TSeek To = FScheduler.PlanSeek(Ms);
    const std::vector<TScheduledEvent> Restore =
        RestoreMessages(ChannelStateBefore(FScheduler.Schedule().Events, To.Next));
    std::lock_guard<std::mutex> Lock(FLock);
    RestoreSynth(FEngine.Synth(), Restore);
    // The seek cuts the sound; the limiter starts afresh with it, at the volume set.
    FLimiter.Reset();
    FScheduler.Seek(To);
    AnchorClockLocked();
    PublishPositionLocked();
}

void TMediaPlayer::SetSpeed(int32_t Percent) {
    std::lock_guard<std::mutex> Lock(FLock);
    // The silent clock gets to now at the old speed before the new one counts.
    if (FEngine.SilentClock()) CatchUpLocked();
    FScheduler.SetSpeed(Percent);
    AnchorClockLocked();
}

int32_t TMediaPlayer::Speed() const {
    return FScheduler.Speed();  // only this thread changes it
}

void TMediaPlayer::SetLoop(std::optional<TLoopSpan> Loop) {
    // Planned outside the lock: the channel states walk the song from its start.
    std::optional<TLoopPlan> Plan;
    if (Loop && FOpen) Plan = FScheduler.PlanLoop(Loop->StartMs, Loop->EndMs);
    std::lock_guard<std::mutex> Lock(FLock);
    if (FEngine.SilentClock()) CatchUpLocked();
    FScheduler.SetLoop(std::move(Plan));
    AnchorClockLocked();
}

std::optional<TLoopSpan> TMediaPlayer::Loop() const {
    const std::optional<TLoopPlan>& Plan = FScheduler.Loop();
    if (!Plan) return std::nullopt;
    return TLoopSpan{FScheduler.MsOfSample(Plan->StartSample), FScheduler.MsOfSample(Plan->EndSample)};
}

uint32_t TMediaPlayer::LoopJumps() const {
    return FLoopJumps;
}

void TMediaPlayer::Rewind() {
    SetPosition(0);
}

int32_t TMediaPlayer::Length() {
    RequireOpen();
    return FScheduler.Length();
}

void TMediaPlayer::SetVolume(double Db) {
    if (!std::isfinite(Db)) return;
    std::lock_guard<std::mutex> Lock(FLock);
    FVolumeDb = Db;
    FLimiter.SetGain(std::pow(10.0, Db / 20));
}

void TMediaPlayer::SetLimiterBypass(bool Bypass) {
    RequireOffline("SetLimiterBypass");
    std::lock_guard<std::mutex> Lock(FLock);
    FLimiter.SetBypass(Bypass);
}

bool TMediaPlayer::IsOpen() const {
    return FOpen;
}

bool TMediaPlayer::IsPlaying() const {
    return FPlayingFlag;
}

void TMediaPlayer::PlayLive(uint8_t Status, uint8_t Data1, uint8_t Data2) {
    FEngine.PlayLive({0, Status, Data1, Data2});
}

int32_t TMediaPlayer::SoundingVoices() const {
    return FEngine.SoundingVoices();
}

bool TMediaPlayer::HasSoundDevice() const {
    return FEngine.DeviceClock();
}

void TMediaPlayer::RequireOffline(const char* What) const {
    if (FOptions.Clock != TAudioClock::Offline)
        throw std::logic_error(std::string(What) + " needs the offline clock");
    RequireOpen();
}

void TMediaPlayer::Render(int32_t Frames, float* Left, float* Right) {
    RequireOffline("Render");
    std::fill_n(Left, Frames, 0.0f);
    std::fill_n(Right, Frames, 0.0f);
    float* Out[2] = {Left, Right};
    std::lock_guard<std::mutex> Lock(FLock);
    RenderLocked(Frames, 2, Out);
}

void TMediaPlayer::RenderOffline(const std::string& WavPath, int32_t TailMs) {
    RequireOffline("RenderOffline");
    Rewind();
    // At another speed the song takes its length divided by the speed; the tail is time heard.
    const int64_t Frames = (FScheduler.EndSample() * 100 + FScheduler.Speed() - 1) / FScheduler.Speed() +
                           int64_t(std::max(TailMs, 0)) * FSampleRate / 1000;
    TWavWriter Out(WavPath, FSampleRate, Frames);
    Play();
    constexpr int Block = 4096;
    std::vector<float> Left(Block), Right(Block);
    for (int64_t Done = 0; Done < Frames;) {
        const int N = int(std::min<int64_t>(Block, Frames - Done));
        Render(N, Left.data(), Right.data());
        Out.Write(Left.data(), Right.data(), N);
        Done += N;
    }
    Stop();
    Out.Finish();
}

void TMediaPlayer::ChangeSoundFont(const std::string& Path,
                                   std::function<void(const std::string& Error)> Loaded) {
    FChoice.Load(Path, std::move(Loaded));
}

void TMediaPlayer::UseLoadedSoundFont() {
    if (FPlayingFlag || !FChoice.Ready()) return;
    // Pinning works on the synthesizer in use, which the change frees.
    FinishPinning();
    FEngine.Wait();  // the first synthesizer is the renderer's until the engine runs
    const TChosenSoundFont::TLoaded Loaded = FChoice.Take();
    if (!Loaded.Synth) return;
    // The new synthesizer's presets load before it renders, never under the song's lock.
    std::vector<TPreset> Pinned =
        PinInto(Loaded.Synth, FOpen ? WantedPresets(FScheduler.Schedule().Events) : ResetPresets());
    const std::vector<TScheduledEvent> Restore =
        RestoreMessages(ChannelStateBefore(FScheduler.Schedule().Events, FScheduler.Next()));
    TSynthRef Previous;
    {
        std::lock_guard<std::mutex> Lock(FLock);
        Previous = FEngine.Swap(Loaded.Synth, Loaded.Settings, std::move(Pinned), Restore);
    }
    // Freed here, after the lock: unless live input still loads a preset into it, and frees it
    // when done.
    Previous.reset();
}

void TMediaPlayer::SetLaneFilter(std::shared_ptr<const TLaneFilter> Filter) {
    std::lock_guard<std::mutex> Lock(FLock);
    FScheduler.SetLaneFilter(std::move(Filter));
}
