#include "control/SequencerSwitch.h"

void TSequencerSwitch::Use(TSequencer* Target) {
    TSequencer& Next = Target ? *Target : FBuiltIn;
    if (&Next == FActive) return;
    if (FActive->IsOpen() && !FFileName.empty()) {
        const int32_t At = FActive->Position();
        FActive->Stop();
        Next.Open(FFileName);
        Next.SetTimeFormatMilliseconds();
        Next.SetPosition(At);
    }
    FActive = &Next;
    FActive->SetLaneFilter(FFilter);
}

void TSequencerSwitch::SetLaneFilter(std::shared_ptr<const TLaneFilter> Filter) {
    FFilter = std::move(Filter);
    FActive->SetLaneFilter(FFilter);
}

void TSequencerSwitch::Open(const std::string& FileName) {
    FFileName.clear();
    FActive->Open(FileName);
    FFileName = FileName;
}

void TSequencerSwitch::OpenLoaded(const std::string& FileName, const TMidiFile& Loaded) {
    FFileName.clear();
    FActive->OpenLoaded(FileName, Loaded);
    FFileName = FileName;
}
