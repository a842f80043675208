#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "timeline/SongState.h"
#include "control/VisualStage.h"

class TLiveNoteQueue;

// The visualisations with live notes added on top of the song's. Just before the active mode
// animates a frame, the notes that came from MIDI input since the previous frame (the newest
// kMaxNotesPerTick of each input) go to its PlayNote: StartTime is the tick's SongTime, Lane
// the channel plus one. With no song playing,
// LiveTick stands in for the frame clock, with 17 lanes (channels 1 to 16).
class TLiveStage : public TVisualStage {
public:
    static constexpr uint8_t kLiveLaneCount = 17;
    // Notes of one input shown per tick at most; older ones are dropped and counted by the
    // queue. A tick is a tenth of a second: more than two hands play in one (a full chord and
    // a run), and few enough new objects for a frame to draw at once.
    static constexpr size_t kMaxNotesPerTick = 32;

    TLiveStage(TVisualStage& Inner, TSongState& Song);

    // The queues to take notes from; they must outlive their use here.
    void SetSources(std::vector<TLiveNoteQueue*> Sources) { FSources = std::move(Sources); }

    // A tick with no song playing: the scene built for live lanes, the notes, one frame. Until
    // the first live note comes, the scene stays as it is (a stopped song's last picture).
    void LiveTick();
    // Whether live ticks move the scene: false until the first live note since the song's last
    // tick.
    bool LiveSceneShown() const { return FLiveScene; }
    // Before a tick of the frame clock: a song that plays again gets back its own lane count
    // and scene, if live ticks replaced them.
    void BeforeSongTick();

    uint64_t NotesShown() const { return FNotesShown; }

    void PlayNote(int32_t Mode, const TNoteEntry& Entry) override;
    void AnimateFrame(int32_t Mode) override;
    void ResetTimeline() override;
    void ClearScene() override;
    void EnterMode(int32_t Mode) override;

private:
    void TakeNotes();
    bool NotesWaiting() const;

    TVisualStage& FInner;
    TSongState& FSong;
    std::vector<TLiveNoteQueue*> FSources;
    uint64_t FNotesShown = 0;
    // The song's lane count while live ticks use theirs, with what identifies the song's
    // table, so that a song opened since is never given the old count.
    struct TSongLanes {
        uint8_t LaneCount;
        int32_t LastNote;
        const TNoteEntry* Table;
    };
    std::optional<TSongLanes> FSongLanes;
    bool FLiveScene = false;  // the scene is the live lanes' one
};
