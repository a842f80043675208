#include "control/PlaybackControl.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "midi/MidiFile.h"
#include "timeline/NoteTable.h"
#include "control/OpenError.h"
#include "control/PlaybackView.h"
#include "control/Sequencer.h"
#include "control/SongFile.h"
#include "control/SkipTarget.h"
#include "timeline/SongState.h"
#include "control/VisualStage.h"

namespace {

// LastNote, but never past the entries the table really holds.
int32_t LastReadable(const TSongState& Song) {
    return std::min<int64_t>(Song.LastNote, int64_t(Song.NoteTable.size()) - 1);
}

}  // namespace

TPlaybackControl::TPlaybackControl(TSongState& Song, TMidiFile& MidiFile1, TSequencer& MediaPlayer1,
                                   TVisualStage& Stage, TPlaybackView& View)
    : Song(Song), MidiFile1(MidiFile1), MediaPlayer1(MediaPlayer1), Stage(Stage), View(View) {}

void TPlaybackControl::OpenClick() {
    if (const std::optional<std::string> Path = View.ExecuteOpenDialog()) OpenFile(*Path);
}

void TPlaybackControl::OpenFile(const std::string& Path) {
    // FileLoaded is true only while the sequencer holds a song, so this Stop cannot fail.
    bool StoppedPrevious = false;
    if (Song.FileLoaded && MediaPlayer1.Position() > 1) {
        StoppedPrevious = true;
        View.SetTimerEnabled(false);
        MediaPlayer1.Stop();
        Stage.ClearScene();
        Song.SongTime = 0;
        Song.NoteCursor = 0;
        Stage.ResetTimeline();
    }

    const std::string LoadedTitle = Song.SongTitle;
    Song.SongTitle = SongName(Path);
    View.SetBannerText(Song.SongTitle);
    View.SetBuildBarVisible(true);

    try {
        // Read beside the song the sequencer holds, which keeps playing from MidiFile1 (an
        // output switch carries it over) until this one has loaded.
        TMidiFile Loading;
        Loading.SetFilename(Path);
        Loading.LoadFile();
        const int32_t EndTick = SongEndTick(Loading);

        Song.SongTime = 0;
        Song.NoteCursor = 0;
        Stage.ResetTimeline();
        View.RepaintNow();
        BuildNoteTable(Loading, EndTick, Song,
                       [this](int32_t Position) { View.SetBuildBarPosition(Position); });

        View.SetBannerVisible(true);
        MidiFile1 = std::move(Loading);
        MediaPlayer1.OpenLoaded(Path, MidiFile1);
        MediaPlayer1.SetTimeFormatMilliseconds();
    } catch (const std::exception& Error) {
        KeepLoadedSong(StoppedPrevious, LoadedTitle);
        std::throw_with_nested(
            EOpenError(OpenErrorMessage(Path, SongName(Path), Error.what())));
    } catch (...) {
        KeepLoadedSong(StoppedPrevious, LoadedTitle);
        throw;
    }
    FollowSequencer();

    View.SetSeekBarPosition(0);
    View.SetBuildBarVisible(false);
    View.SetPlayEnabled(true);
    View.SetRewindEnabled(true);

    Stage.ClearScene();
    // A sequencer that does not start at 0 gets no scene; the next View switch or seek builds it.
    if (MediaPlayer1.Position() == 0) Stage.EnterMode(Song.VisualMode);
}

void TPlaybackControl::KeepLoadedSong(bool StoppedPrevious, const std::string& LoadedTitle) {
    // The window shows the song the sequencer still holds, or none: a song left there keeps
    // its title and banner, and one stopped above stays stopped where it stood, with its
    // scene, so Play resumes it.
    View.SetBuildBarVisible(false);
    FollowSequencer();
    Song.SongTitle = Song.FileLoaded ? LoadedTitle : std::string();
    View.SetBannerText(Song.SongTitle);
    if (!Song.FileLoaded) View.SetBannerVisible(false);
    if (StoppedPrevious && Song.FileLoaded) {
        View.SetStopEnabled(false);
        View.SetPlayEnabled(true);
        View.SetRewindEnabled(true);
        // Playing hid the banner; the song waits again, under its title as after an open.
        View.SetBannerVisible(true);
        Stage.EnterMode(Song.VisualMode);
    }
}

void TPlaybackControl::FollowSequencer() {
    Song.FileLoaded = MediaPlayer1.IsOpen();
    if (Song.FileLoaded) return;
    // Nothing left to play: no command may reach the empty sequencer, and no tick may ask it.
    View.SetTimerEnabled(false);
    View.SetPlayEnabled(false);
    View.SetStopEnabled(false);
    View.SetRewindEnabled(false);
}

void TPlaybackControl::PlayClick() {
    View.SetBannerVisible(false);
    View.SetPlayEnabled(false);
    View.SetRewindEnabled(true);
    View.SetStopEnabled(true);
    View.SetTimerEnabled(true);
    MediaPlayer1.Play();
}

void TPlaybackControl::StopClick() {
    View.SetStopEnabled(false);
    View.SetPlayEnabled(true);
    View.SetRewindEnabled(true);
    MediaPlayer1.Stop();
    View.SetTimerEnabled(false);
}

void TPlaybackControl::Rewind1Click() {
    View.SetSeekBarVisible(true);
}

void TPlaybackControl::ProgressBar1MouseDown(TMouseButton Button, TShiftState Shift, int32_t X,
                                             int32_t Width) {
    // The whole shift state must match: a held key or the second press of a double click
    // makes the press do nothing.
    if (Button == TMouseButton::mbRight && Shift == ssRight)
        View.SetSeekBarVisible(false);
    else if (Button == TMouseButton::mbLeft && Shift == ssLeft)
        Seek(X, Width);
}

void TPlaybackControl::Seek(int32_t X, int32_t Width) {
    if (Width <= 0) return;  // a bar without width has no place to click
    X = std::clamp(X, 0, Width);

    View.SetTimerEnabled(false);
    Song.NoteCursor = 0;
    Stage.ResetTimeline();
    MediaPlayer1.Stop();

    // Whole per cents of the bar, that share of the length, then down to whole 100 ms; each
    // step truncates. The product is taken in 64 bits so that long songs cannot overflow.
    const int32_t Length = MediaPlayer1.Length();
    const int32_t PerCent = X * 100 / Width;
    SeekTo(int32_t(int64_t(PerCent) * Length / 100) / 100 * 100, true);
}

void TPlaybackControl::SkipBy(int32_t DeltaMs, bool Playing) {
    if (!Song.FileLoaded) return;
    SkipTo(int32_t(std::clamp<int64_t>(int64_t(MediaPlayer1.Position()) + DeltaMs, INT32_MIN,
                                       INT32_MAX)),
           Playing);
}

void TPlaybackControl::SkipTo(int32_t TargetMs, bool Playing) {
    if (!Song.FileLoaded) return;
    View.SetTimerEnabled(false);
    Song.NoteCursor = 0;
    Stage.ResetTimeline();
    MediaPlayer1.Stop();
    SeekTo(SkipTarget(TargetMs, 0, MediaPlayer1.Length()), Playing);
}

void TPlaybackControl::SeekTo(int32_t Target, bool Play) {
    // A target between notes leaves the cursor at 0; the clock's catch-up passes the earlier
    // notes unseen.
    const int32_t Last = LastReadable(Song);
    for (int32_t K = 0; K <= Last; ++K) {
        if (Song.NoteTable[K].StartTime == Target) {
            Song.NoteCursor = K;
            break;
        }
    }
    Song.SongTime = Target;
    MediaPlayer1.SetPosition(Target);

    if (Song.VisualMode >= 1 && Song.VisualMode <= 4) View.RunViewHandler(Song.VisualMode);
    if (Play) {
        MediaPlayer1.Play();
        View.SetTimerEnabled(true);
    }

    const int32_t NewLength = MediaPlayer1.Length();
    if (NewLength != 0) View.SetSeekBarPosition(int32_t(int64_t(Song.SongTime) * 100 / NewLength));
}

void TPlaybackControl::StopBeforeClose() {
    if (!Song.FileLoaded) return;
    MediaPlayer1.Stop();
    View.SetTimerEnabled(false);
    View.RepaintNow();
}

void TPlaybackControl::Close1Click() {
    StopBeforeClose();
}

void TPlaybackControl::FormClose() {
    StopBeforeClose();
}
