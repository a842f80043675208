#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "control/FixedFileView.h"
#include "control/Sequencer.h"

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

// The main window's controls with nothing to show, running the View handlers on the
// visualisations.
class THeadlessView : public TFixedFileView {
public:
    THeadlessView(std::string FileName, TSongState& Song, TVisuals& Visuals)
        : TFixedFileView(std::move(FileName)), FSong(Song), FVisuals(Visuals) {}

    void RunViewHandler(int32_t Mode) override;

private:
    TSongState& FSong;
    TVisuals& FVisuals;
};
