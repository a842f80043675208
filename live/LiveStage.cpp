#include "live/LiveStage.h"

#include "live/LiveNoteQueue.h"

TLiveStage::TLiveStage(TVisualStage& Inner, TSongState& Song) : FInner(Inner), FSong(Song) {}

void TLiveStage::LiveTick() {
    if (!FLiveScene) {
        if (!NotesWaiting()) return;
        FLiveScene = true;
        if (FSong.LaneCount != kLiveLaneCount) {
            FSongLanes = TSongLanes{FSong.LaneCount, FSong.LastNote, FSong.NoteTable.data()};
            FSong.LaneCount = kLiveLaneCount;
            FInner.EnterMode(FSong.VisualMode);
        }
    }
    AnimateFrame(FSong.VisualMode);
}

bool TLiveStage::NotesWaiting() const {
    for (const TLiveNoteQueue* Queue : FSources)
        if (!Queue->Empty()) return true;
    return false;
}

void TLiveStage::BeforeSongTick() {
    FLiveScene = false;
    if (!FSongLanes) return;
    const TSongLanes Lanes = *FSongLanes;
    FSongLanes.reset();
    // An open since the live ticks built its own table and lane count: nothing to give back.
    if (FSong.LaneCount != kLiveLaneCount || FSong.LastNote != Lanes.LastNote ||
        FSong.NoteTable.data() != Lanes.Table)
        return;
    FSong.LaneCount = Lanes.LaneCount;
    FInner.EnterMode(FSong.VisualMode);
}

void TLiveStage::TakeNotes() {
    for (TLiveNoteQueue* Queue : FSources) {
        // A flood must not keep the GUI thread here, nor fill the scene with more objects
        // than a frame can draw at once: the newest notes are shown, the older ones dropped.
        Queue->KeepNewest(kMaxNotesPerTick);
        TLiveNote Note;
        for (size_t K = kMaxNotesPerTick; K > 0 && Queue->Pop(Note); --K) {
            TNoteEntry Entry;
            Entry.Pitch = Note.Pitch;
            Entry.Velocity = Note.Velocity;
            Entry.StartTime = FSong.SongTime;
            Entry.Lane = Note.Channel + 1;
            FInner.PlayNote(FSong.VisualMode, Entry);
            ++FNotesShown;
        }
    }
}

void TLiveStage::PlayNote(int32_t Mode, const TNoteEntry& Entry) {
    FInner.PlayNote(Mode, Entry);
}

void TLiveStage::AnimateFrame(int32_t Mode) {
    TakeNotes();
    FInner.AnimateFrame(Mode);
}

void TLiveStage::ResetTimeline() {
    FInner.ResetTimeline();
}

void TLiveStage::ClearScene() {
    FInner.ClearScene();
}

void TLiveStage::EnterMode(int32_t Mode) {
    FInner.EnterMode(Mode);
}
