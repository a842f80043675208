/*
 * Passes playback to one active sequencer and, on a switch, reopens the loaded song in the next
 * one from memory.
 */
#include "control/SequencerSwitch.h"

#include "control/SongFile.h"

void TSequencerSwitch::Use(TSequencer* Target) {
    TSequencer& Next = Target ? *Target : FBuiltIn;
    if (&Next == FActive) return;
    if (FActive->IsOpen() && FLoaded) {
        const int32_t At = FActive->Position();
        FActive->Stop();
        Next.OpenLoaded(FFileName, *FLoaded);
        Next.SetTimeFormatMilliseconds();
        Next.SetPosition(At);
        Next.SetLoop(FActive->Loop());
    }
    Next.SetSpeed(FActive->Speed());
    // Changed only after the song is handed over, so an exception above leaves the previous
    // sequencer active.
    FActive = &Next;
    FActive->SetLaneFilter(FFilter);
}

void TSequencerSwitch::SetLaneFilter(std::shared_ptr<const TLaneFilter> Filter) {
    FFilter = std::move(Filter);
    FActive->SetLaneFilter(FFilter);
}

void TSequencerSwitch::Open(const std::string& FileName) {
    // Cleared before reading, since it may point at FOwnSong, which a failed load could leave half
    // filled.
    FLoaded = nullptr;
    LoadSong(FOwnSong, FileName);
    OpenLoaded(FileName, FOwnSong);
}

void TSequencerSwitch::OpenLoaded(const std::string& FileName, const TMidiFile& Loaded) {
    FLoaded = nullptr;
    FActive->OpenLoaded(FileName, Loaded);
    FFileName = FileName;
    FLoaded = &Loaded;
}
