/*
 * Stands in for sound and window when a song runs without either: the caller opens and plays a
 * song, then moves its position with Advance, while view changes go to the song state and the
 * visuals.
 */
#include "export/HeadlessPlayback.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "midi/MidiFile.h"
#include "schedule/EventSchedule.h"
#include "control/MciError.h"
#include "control/SongFile.h"
#include "schedule/SongTimes.h"
#include "timeline/SongState.h"
#include "visuals/Visuals.h"

void TSimulatedSequencer::Open(const std::string& FileName) {
    // Closing first means that a load that throws leaves the sequencer closed at position 0.
    FOpen = false;
    FPlaying = false;
    FPosition = 0;
    TMidiFile File;
    LoadSong(File, FileName);
    RequireTimeDivision(FileName, File);
    FLength = LengthMs(BuildEventSchedule(File, 1000));
    FOpen = true;
}

void TSimulatedSequencer::RequireOpen() const {
    RequireDeviceOpen(FOpen);
}

void TSimulatedSequencer::Play() {
    RequireOpen();
    FPlaying = true;
}

void TSimulatedSequencer::Stop() {
    RequireOpen();
    FPlaying = false;
}

void TSimulatedSequencer::SetPosition(int32_t Ms) {
    RequireOpen();
    FPosition = std::clamp(Ms, 0, FLength);
}

void TSimulatedSequencer::Rewind() {
    SetPosition(0);
}

int32_t TSimulatedSequencer::Length() {
    RequireOpen();
    return FLength;
}

void TSimulatedSequencer::Advance(int32_t Ms) {
    if (!FPlaying) return;
    // The sum is 64-bit so that it cannot overflow. With a length of 10,000, 9,990 + 33 stops at
    // 10,000, and FPlaying stays true.
    FPosition = static_cast<int32_t>(std::min<int64_t>(int64_t(FPosition) + Ms, FLength));
}

void THeadlessView::RunViewHandler(int32_t Mode) {
    FSong.VisualMode = Mode;
    FVisuals.EnterMode(Mode);
}
