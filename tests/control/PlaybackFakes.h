#pragma once

// Recording fakes of the sequencer, the window's controls and the visualisations. All three
// write into one call log, so a test can check the order of what a handler did across them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "control/MciError.h"
#include "control/PlaybackView.h"
#include "control/Sequencer.h"
#include "control/VisualStage.h"
#include "midi/MidiFile.h"

using TCallLog = std::vector<std::string>;

// A sequencer whose position and length the test sets; nothing moves by itself.
class TFakeSequencer : public TSequencer {
public:
    explicit TFakeSequencer(TCallLog& Log) : Log(Log) {}

    void Open(const std::string& Name) override {
        Log.push_back("seq.Open");
        Opened = false;  // the previous file is closed before the new one is tried
        Playing = false;
        if (RefuseOpen) throw EMCIDeviceError("Cannot play this file");
        Opened = true;
        FileName = Name;
        Pos = 0;
        Len = LengthOnOpen;
        LoadedTracks = -1;
    }
    void OpenLoaded(const std::string& Name, const TMidiFile& Loaded) override {
        Open(Name);
        LoadedTracks = Loaded.NumberOfTracks();
    }
    void SetTimeFormatMilliseconds() override { Log.push_back("seq.TimeFormat"); }
    void Play() override {
        Log.push_back("seq.Play");
        Need();
        Playing = true;
    }
    void Stop() override {
        Log.push_back("seq.Stop");
        Need();
        Playing = false;
    }
    int32_t Position() override {
        Log.push_back("seq.Position");
        ++PositionReads;
        return Opened ? Pos : 0;
    }
    void SetPosition(int32_t Ms) override {
        Log.push_back("seq.SetPosition(" + std::to_string(Ms) + ")");
        Need();
        Playing = false;  // a seek stops the sequencer
        Pos = Ms;
    }
    void Rewind() override {
        Log.push_back("seq.Rewind");
        Need();
        Playing = false;
        Pos = 0;
    }
    int32_t Length() override {
        Log.push_back("seq.Length");
        Need();
        return Len;
    }
    bool IsOpen() const override { return Opened; }
    // The player's controls, read without a log line: the clock asks for them every tick.
    void SetSpeed(int32_t Percent) override { Speed_ = Percent; }
    int32_t Speed() const override { return Speed_; }
    void SetLoop(std::optional<TLoopSpan> Loop) override { Loop_ = Loop; }
    std::optional<TLoopSpan> Loop() const override { return Loop_; }
    uint32_t LoopJumps() const override { return Jumps; }

    bool Opened = false;
    bool Playing = false;
    bool RefuseOpen = false;
    int32_t Pos = 0;
    int32_t Len = 0;
    int32_t LengthOnOpen = 10000;
    int PositionReads = 0;
    std::string FileName;
    int32_t LoadedTracks = -1;  // of the song handed over loaded; -1 when opened by name
    int32_t Speed_ = 100;
    std::optional<TLoopSpan> Loop_;
    uint32_t Jumps = 0;

private:
    void Need() const {
        if (!Opened) throw EMCIDeviceError("No MCI device open");
    }
    TCallLog& Log;
};

// The window's controls, starting as the window does: no song, everything off.
class TFakeView : public TPlaybackView {
public:
    explicit TFakeView(TCallLog& Log) : Log(Log) {}

    std::optional<std::string> ExecuteOpenDialog() override {
        Log.push_back("view.OpenDialog");
        return NextPath;
    }
    void SetTimerEnabled(bool On) override { Set("Timer", TimerEnabled, On); }
    void SetPlayEnabled(bool On) override { Set("Play", PlayEnabled, On); }
    void SetStopEnabled(bool On) override { Set("Stop", StopEnabled, On); }
    void SetRewindEnabled(bool On) override { Set("Rewind", RewindEnabled, On); }
    void SetBannerText(const std::string& Text) override {
        Log.push_back("view.BannerText(" + Text + ")");
        BannerText = Text;
    }
    void SetBannerVisible(bool On) override { Set("Banner", BannerVisible, On); }
    void SetBuildBarVisible(bool On) override { Set("BuildBar", BuildBarVisible, On); }
    void SetBuildBarPosition(int32_t Position) override { BuildBarPositions.push_back(Position); }
    bool SeekBarVisible() const override { return SeekBarShown; }
    void SetSeekBarVisible(bool On) override { Set("SeekBar", SeekBarShown, On); }
    void SetSeekBarPosition(int32_t Position) override {
        Log.push_back("view.SeekBarPosition(" + std::to_string(Position) + ")");
        SeekBarPosition = Position;
    }
    void RepaintNow() override { Log.push_back("view.Repaint"); }
    void RunViewHandler(int32_t Mode) override {
        Log.push_back("view.RunViewHandler(" + std::to_string(Mode) + ")");
    }

    std::optional<std::string> NextPath;
    bool TimerEnabled = false;
    bool PlayEnabled = false;
    bool StopEnabled = false;
    bool RewindEnabled = false;
    bool BannerVisible = false;
    bool BuildBarVisible = false;
    bool SeekBarShown = false;
    int32_t SeekBarPosition = -1;
    std::string BannerText;
    std::vector<int32_t> BuildBarPositions;

private:
    void Set(const char* Name, bool& Field, bool On) {
        Log.push_back(std::string("view.") + Name + "=" + (On ? "1" : "0"));
        Field = On;
    }
    TCallLog& Log;
};

// The visualisations: records the notes and frames it is handed.
class TFakeStage : public TVisualStage {
public:
    explicit TFakeStage(TCallLog& Log) : Log(Log) {}

    void PlayNote(int32_t Mode, const TNoteEntry& Entry) override {
        Log.push_back("stage.PlayNote(" + std::to_string(Mode) + "," + std::to_string(Entry.Pitch) +
                      ")");
        Played.push_back(Entry);
    }
    void AnimateFrame(int32_t Mode) override {
        Log.push_back("stage.AnimateFrame(" + std::to_string(Mode) + ")");
        ++Frames;
    }
    void ResetTimeline() override { Log.push_back("stage.ResetTimeline"); }
    void ClearScene() override { Log.push_back("stage.ClearScene"); }
    void EnterMode(int32_t Mode) override {
        Log.push_back("stage.EnterMode(" + std::to_string(Mode) + ")");
    }

    std::vector<TNoteEntry> Played;
    int Frames = 0;

private:
    TCallLog& Log;
};
