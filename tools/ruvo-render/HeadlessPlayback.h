#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "playback/PlaybackView.h"
#include "playback/Sequencer.h"

struct TSongState;
class TVisuals;

// A sequencer that makes no sound: its position moves only when told, by whole steps, and
// stops at the song's length, which it measures from the file as the real one does.
class TSimulatedSequencer : public TSequencer {
public:
    void Open(const std::string& FileName) override;
    void SetTimeFormatMilliseconds() override {}
    void Play() override;
    void Stop() override;
    int32_t Position() override { return FPosition; }
    void SetPosition(int32_t Ms) override;
    void Rewind() override;
    int32_t Length() override;
    bool IsOpen() const override { return FOpen; }

    // Moves a playing song on by Ms, up to its length.
    void Advance(int32_t Ms);
    bool Playing() const { return FPlaying; }

private:
    void RequireOpen() const;

    bool FOpen = false;
    bool FPlaying = false;
    int32_t FPosition = 0;
    int32_t FLength = 0;
};

// The main window's controls with nothing to show: remembers the timer switch, answers the
// open dialog with one fixed file and runs the View handlers on the visualisations.
class THeadlessView : public TPlaybackView {
public:
    THeadlessView(std::string FileName, TSongState& Song, TVisuals& Visuals)
        : FFileName(std::move(FileName)), FSong(Song), FVisuals(Visuals) {}

    bool TimerEnabled() const { return FTimerEnabled; }

    std::optional<std::string> ExecuteOpenDialog() override { return FFileName; }
    void SetTimerEnabled(bool Enabled) override { FTimerEnabled = Enabled; }
    void SetPlayEnabled(bool) override {}
    void SetStopEnabled(bool) override {}
    void SetRewindEnabled(bool) override {}
    void SetBannerText(const std::string&) override {}
    void SetBannerVisible(bool) override {}
    void SetBuildBarVisible(bool) override {}
    void SetBuildBarPosition(int32_t) override {}
    bool SeekBarVisible() const override { return false; }
    void SetSeekBarVisible(bool) override {}
    void SetSeekBarPosition(int32_t) override {}
    void RepaintNow() override {}
    void RunViewHandler(int32_t Mode) override;

private:
    std::string FFileName;
    TSongState& FSong;
    TVisuals& FVisuals;
    bool FTimerEnabled = false;
};
