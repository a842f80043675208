#include "export/HeadlessPlayback.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "midi/MidiFile.h"
#include "schedule/EventSchedule.h"
#include "control/MciError.h"
#include "timeline/SongState.h"
#include "visuals/Visuals.h"

void TSimulatedSequencer::Open(const std::string& FileName) {
    FOpen = false;
    FPlaying = false;
    FPosition = 0;
    const std::string Shown = FileName.substr(FileName.find_last_of("/\\") + 1);
    TMidiFile File;
    File.SetFilename(FileName);
    try {
        File.LoadFile();
    } catch (const std::exception& E) {
        throw EMCIDeviceError("Cannot play \"" + Shown + "\": " + E.what());
    }
    if (!File.Division().GivesTime())
        throw EMCIDeviceError("Cannot play \"" + Shown + "\": the file gives no time division");
    // The length the sequencer reports: the time of the last event, to the nearest ms.
    const long double End = BuildEventSchedule(File, 1000).EndMs;
    FLength = static_cast<int32_t>(std::min<long double>(INT32_MAX, std::nearbyint(End)));
    FOpen = true;
}

void TSimulatedSequencer::RequireOpen() const {
    if (!FOpen) throw EMCIDeviceError("No MCI device open");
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
    FPosition = static_cast<int32_t>(std::min<int64_t>(int64_t(FPosition) + Ms, FLength));
}

void THeadlessView::RunViewHandler(int32_t Mode) {
    FSong.VisualMode = Mode;
    FVisuals.EnterMode(Mode);
}
