#pragma once

#include <cstdint>
#include <string>

class TMidiFile;
class TSequencer;
class TVisualStage;
class TPlaybackView;
struct TSongState;

// The mouse button of a press.
enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Buttons held, keys held and the double-click mark of a mouse press, as one set of flags.
using TShiftState = uint32_t;
enum TShiftFlag : TShiftState {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,  // the second press of a double click
};

// The main window's commands that load a song and drive it: open, play, stop, the seek bar and
// the stop before closing. All on the GUI thread; errors propagate to the window's guard.
class TPlaybackControl {
public:
    TPlaybackControl(TSongState& Song, TMidiFile& MidiFile1, TSequencer& MediaPlayer1,
                     TVisualStage& Stage, TPlaybackView& View);

    // File/Open: stops the playing song, reads the chosen file, builds its note table, opens it
    // in the sequencer and builds the scene. Does not start playback. A failure is thrown as
    // EOpenError naming the file, with the failure nested inside.
    void OpenClick();
    // File/Open's steps after its dialog, for a song chosen another way (command line, drop).
    void OpenFile(const std::string& Path);
    void PlayClick();
    void StopClick();
    // Shows the seek bar.
    void Rewind1Click();
    // A press on the seek bar: exactly the left button seeks to X of Width, exactly the right
    // button hides the bar; anything else (keys, other buttons, a double click's second press)
    // does nothing.
    void ProgressBar1MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Width);
    // The skip keys: to TargetMs (within the song, down to whole 100 ms) as the seek bar seeks,
    // the notes from there shown and the sound there the song's; a song that plays plays on
    // from there, a stopped one stays stopped. Nothing without a song.
    void SkipTo(int32_t TargetMs, bool Playing);
    // SkipTo the position plus DeltaMs.
    void SkipBy(int32_t DeltaMs, bool Playing);
    // File/Close and the window's close event: stop the song before the window goes.
    void Close1Click();
    void FormClose();

private:
    void StopBeforeClose();
    void Seek(int32_t X, int32_t Width);
    void SeekTo(int32_t Target, bool Play);
    // After a failed open: the window as the song still in the sequencer (or none) expects it.
    void KeepLoadedSong(bool StoppedPrevious, const std::string& LoadedTitle);
    // After an open, successful or not: FileLoaded tells whether the sequencer holds a song.
    void FollowSequencer();

    TSongState& Song;
    TMidiFile& MidiFile1;
    TSequencer& MediaPlayer1;
    TVisualStage& Stage;
    TPlaybackView& View;
};
