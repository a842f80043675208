#include "BlackMidiRun.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "midi/MidiFile.h"
#include "control/FixedFileView.h"
#include "control/FrameClock.h"
#include "synth/MediaPlayer.h"
#include "control/PlaybackControl.h"
#include "timeline/SongState.h"
#include "scene/GLScene.h"
#include "scene/OffscreenRenderer.h"
#include "visuals/Visuals.h"

namespace {

using TClock = std::chrono::steady_clock;

double MsBetween(TClock::time_point From, TClock::time_point To) {
    return std::chrono::duration<double, std::milli>(To - From).count();
}

// The window's controls without a window. File/Open calls the controls in a fixed order
// (build bar shown, a repaint after the read, the banner after the table, the build bar hidden
// after the sequencer's open), which marks where the read, the table and the open end.
class TTimingView : public TFixedFileView {
public:
    TTimingView(TSongState& Song, TVisuals& Visuals) : FSong(Song), FVisuals(Visuals) {
        ShowSeekBar = true;
    }

    // Each mark is taken once, and only after the one before it, so repeated or unrelated calls
    // from the controls do not move it. The memory figures are read at the same moments.
    std::optional<TClock::time_point> OpenStart, LoadEnd, BuildEnd, SequencerEnd;
    int64_t RssAtStart = 0, RssAtLoadEnd = 0, RssAtBuildEnd = 0, RssAtSequencerEnd = 0;

    // The warm-up song sets the marks too; left in place, they would block those of the measured
    // song.
    void ClearMarks() { OpenStart = LoadEnd = BuildEnd = SequencerEnd = std::nullopt; }

    void SetBannerVisible(bool Visible) override {
        // Only a banner shown after the read ends the table phase; an earlier one is ignored.
        if (Visible && LoadEnd && !BuildEnd) {
            BuildEnd = TClock::now();
            RssAtBuildEnd = PeakRssKb();
        }
    }
    void SetBuildBarVisible(bool Visible) override {
        if (Visible && !OpenStart) {
            OpenStart = TClock::now();
            RssAtStart = PeakRssKb();
        }
        // Hiding the build bar before the table is done does not count as the end of the open.
        if (!Visible && BuildEnd && !SequencerEnd) {
            SequencerEnd = TClock::now();
            RssAtSequencerEnd = PeakRssKb();
        }
    }
    void RepaintNow() override {
        if (OpenStart && !LoadEnd) {
            LoadEnd = TClock::now();
            RssAtLoadEnd = PeakRssKb();
        }
    }
    void RunViewHandler(int32_t Mode) override {
        FSong.VisualMode = Mode;
        FVisuals.EnterMode(Mode);
    }

private:
    TSongState& FSong;
    TVisuals& FVisuals;
};

// The visualisations, counting the notes each tick hands them.
class TCountingStage : public TVisualStage {
public:
    explicit TCountingStage(TVisuals& Visuals) : FVisuals(Visuals) {}
    int64_t Notes = 0;

    void PlayNote(int32_t Mode, const TNoteEntry& Entry) override {
        // A running total: RunTicks takes the difference across one tick.
        ++Notes;
        FVisuals.PlayNote(Mode, Entry);
    }
    void AnimateFrame(int32_t Mode) override { FVisuals.AnimateFrame(Mode); }
    void ResetTimeline() override { FVisuals.ResetTimeline(); }
    void ClearScene() override { FVisuals.ClearScene(); }
    void EnterMode(int32_t Mode) override { FVisuals.EnterMode(Mode); }

private:
    TVisuals& FVisuals;
};

// One complete run, from warm-up to closing. Go is called once, as the figures and sums add up
// over the object's life.
class TRun {
public:
    explicit TRun(const TBlackMidiOptions& Options)
        : Options(Options),
          Visuals(Scene, Song),
          Stage(Visuals),
          MediaPlayer1(TMediaPlayerOptions{Options.SoundFont, TAudioClock::Silent}),
          View(Song, Visuals),
          Control(Song, MidiFile1, MediaPlayer1, Stage, View),
          Clock(Song, MediaPlayer1, Stage, View) {
        // Without a positive width and height Renderer stays null, no frame is drawn and F.Frames
        // stays 0.
        if (Options.RenderWidth > 0 && Options.RenderHeight > 0)
            Renderer =
                std::make_unique<TOffscreenRenderer>(Options.RenderWidth, Options.RenderHeight);
    }

    TBlackMidiFigures Go() {
        if (!Options.WarmUpPath.empty()) {
            View.FileName = Options.WarmUpPath;
            Control.OpenClick();
            // Its presets load in the background: a user opens the next song later than that.
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        Open();
        Control.PlayClick();
        // Due is stale after opening or seeking; restarting gives the next tick a full interval
        // instead of an immediate start.
        Restart();
        RunTicks(Options.TicksPerPhase);
        // Each mode gets a phase of its own, as the cost of a tick may depend on the mode.
        for (int32_t Mode : {2, 3}) SwitchTo(Mode);
        Control.ProgressBar1MouseDown(TMouseButton::mbLeft, ssLeft, 50, 100);
        Restart();
        RunTicks(Options.TicksPerPhase);
        SwitchTo(4);
        SwitchTo(1);
        // Near the end (whole per cents only), then in the mode that draws its last frame
        // even in the tick that ends the song.
        Control.ProgressBar1MouseDown(TMouseButton::mbLeft, ssLeft, 99, 100);
        Restart();
        // Enters the mode without ticking, so that the time left is computed from the position
        // just sought.
        SwitchTo(4, 0);
        // A tick takes at least TickMs, so this many cover the rest, with 60 to spare: 3000 ms
        // left at 50 ms per tick allows 60 + 60 = 120. RunTicks stops sooner once the song's end
        // disables the timer.
        const int64_t Remaining = int64_t(MediaPlayer1.Length()) - Song.SongTime;
        RunTicks(Remaining / Options.TickMs + 60);
        // The end is recognised by the state it leaves: timer off, and both time and note cursor
        // back at the start.
        F.Ended = !View.TimerEnabled && Song.SongTime == 0 && Song.NoteCursor == 0;
        // The exception takes the place of the figures; RunOne prints its message and returns 1.
        if (!F.Ended) throw std::runtime_error("the song did not come to its end");
        Control.FormClose();
        F.MeanTickMs = F.Ticks ? TickSum / double(F.Ticks) : 0;
        F.MeanFrameMs = F.Frames ? FrameSum / double(F.Frames) : 0;
        return F;
    }

private:
    void Open() {
        View.FileName = Options.Path;
        View.ClearMarks();
        // OpenMs spans the whole click, including work before the first mark and after the last,
        // so it can exceed the sum of the three phases.
        const TClock::time_point Start = TClock::now();
        Control.OpenClick();
        const TClock::time_point End = TClock::now();
        F.OpenMs = MsBetween(Start, End);
        // The phases are filled in only when all four marks were reached; dereferencing an empty
        // one would be undefined.
        if (View.OpenStart && View.LoadEnd && View.BuildEnd && View.SequencerEnd) {
            F.LoadMs = MsBetween(*View.OpenStart, *View.LoadEnd);
            F.BuildMs = MsBetween(*View.LoadEnd, *View.BuildEnd);
            F.SequencerMs = MsBetween(*View.BuildEnd, *View.SequencerEnd);
            F.PeakRssBeforeOpenKb = View.RssAtStart;
            F.PeakRssAfterLoadKb = View.RssAtLoadEnd;
            F.PeakRssAfterBuildKb = View.RssAtBuildEnd;
            F.PeakRssAfterSequencerKb = View.RssAtSequencerEnd;
        }
        // LastNote is an index, so the count is one more.
        F.Notes = Song.LastNote + 1;
        F.LengthMs = MediaPlayer1.Length();
        if (!Song.FileLoaded) throw std::runtime_error("the song did not open");
    }

    // Enabling the timer starts a full interval.
    void Restart() { Due = TClock::now() + std::chrono::milliseconds(Options.TickMs); }

    // A negative count stands for the usual phase length; 0 really means no ticks.
    void SwitchTo(int32_t Mode, int32_t Ticks = -1) {
        View.RunViewHandler(Mode);
        RunTicks(Ticks < 0 ? Options.TicksPerPhase : Ticks);
    }

    // Ticks as the timer gives them: each interval starts when the previous handler returned.
    // The picture is drawn in the interval, as the viewer repaints after a tick.
    void RunTicks(int64_t Count) {
        // The timer is checked before every tick, so a song that ends or stops cuts the phase
        // short.
        for (int64_t N = 0; N < Count && View.TimerEnabled; ++N) {
            std::this_thread::sleep_until(Due);
            const int64_t NotesBefore = Stage.Notes;
            const TClock::time_point Start = TClock::now();
            Clock.Ontimer();
            const TClock::time_point End = TClock::now();
            // Counted from the handler's end: a tick running from 0 to 20 ms with a 50 ms interval
            // makes the next one due at 70. Drawing uses up part of that interval; if it overruns,
            // sleep_until returns at once and the next tick is late, but not measured as longer.
            Due = End + std::chrono::milliseconds(Options.TickMs);
            const double Ms = MsBetween(Start, End);
            const int64_t Notes = Stage.Notes - NotesBefore;
            ++F.Ticks;
            TickSum += Ms;
            F.MostNotesInTick = std::max(F.MostNotesInTick, Notes);
            // The note count is kept with the slowest tick, which need not be the tick with the
            // most notes.
            if (Ms > F.WorstTickMs) {
                F.WorstTickMs = Ms;
                F.WorstTickNotes = Notes;
            }
            if (Renderer) {
                // Timed apart from the tick, so drawing does not count towards the tick limit.
                const TClock::time_point From = TClock::now();
                Renderer->Render(Scene, 96);
                const double FrameMs = MsBetween(From, TClock::now());
                ++F.Frames;
                FrameSum += FrameMs;
                F.WorstFrameMs = std::max(F.WorstFrameMs, FrameMs);
            }
        }
    }

    // A reference: the options must outlive the run, as the caller's do in RunBlackMidi.
    const TBlackMidiOptions& Options;
    TBlackMidiFigures F;
    double TickSum = 0, FrameSum = 0;
    TClock::time_point Due = TClock::now();

    // Members are constructed in this order and destroyed in reverse. Those handed to others, such
    // as Scene and Song to Visuals, must stay above their users.
    TGLScene Scene;
    TSongState Song;
    TVisuals Visuals;
    TCountingStage Stage;
    TMidiFile MidiFile1;
    TMediaPlayer MediaPlayer1;
    TTimingView View;
    TPlaybackControl Control;
    TFrameClock Clock;
    std::unique_ptr<TOffscreenRenderer> Renderer;
};

}  // namespace

// The highest resident size the process has ever had, in kilobytes on Linux. It never falls, so
// the readings of a run can only grow, and they include the warm-up song. A second song in the
// same process would inherit the first one's peak.
int64_t PeakRssKb() {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_maxrss;
}

TBlackMidiFigures RunBlackMidi(const TBlackMidiOptions& Options) {
    TBlackMidiFigures Figures;
    {
        TRun Run(Options);
        Figures = Run.Go();
    }
    Figures.PeakRssKb = PeakRssKb();
    return Figures;
}
