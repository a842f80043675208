#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "midi/BulkMemory.h"
#include "midi/MidiFile.h"

// The events of a song's tracks in playing order: by tick, then track index, then place in the
// track. Each track's events are first collected as items of 64 bits (the tick above, 32 bits
// of the collector's own below) so that the merge of many tracks moves one dense word per
// event instead of the whole events.

// The tick is biased so that the unsigned items order negative ticks (deltas are signed) first.
inline uint64_t TrackItem(int32_t Tick, uint32_t Payload) {
    return uint64_t(uint32_t(Tick) ^ 0x80000000u) << 32 | Payload;
}
inline int32_t ItemTick(uint64_t Item) {
    return int32_t(uint32_t(Item >> 32) ^ 0x80000000u);
}
inline uint32_t ItemPayload(uint64_t Item) {
    return uint32_t(Item);
}

// A tempo goes through the merge as an item too, so that it takes effect in its place: its
// payload is the microseconds per quarter with the top bit set, which no other payload uses.
constexpr uint32_t kTempoItem = uint32_t(1) << 31;
inline uint64_t TempoItem(int32_t Tick, uint32_t UsPerQuarter) {
    return TrackItem(Tick, kTempoItem | UsPerQuarter);
}
// The microseconds per quarter a tempo item's payload carries; 0 for any other payload.
inline uint32_t ItemTempo(uint32_t Payload) {
    return Payload & kTempoItem ? Payload & 0xFFFFFF : 0;
}

// One track's items, in tick order.
struct TTrackItems {
    const uint64_t* First = nullptr;
    const uint64_t* Last = nullptr;
};

// Every track's items, one after another in a block with room for one item per event of the
// song, of which only the pages filled cost memory (bulk memory on huge pages, see
// midi/BulkMemory.h: the note table of million.mid took 51 ms with it instead of 165 ms on
// the heap, about 15 % of its whole open).
class TSongItems {
public:
    // Collect(const TMidiTrack&, uint64_t* Room) writes the track's items from Room on, at
    // most one per event and in tick order, and returns the end of what it wrote.
    template <class TCollect>
    TSongItems(const TMidiFile& File, TCollect&& Collect) {
        int64_t Events = 0;
        for (int32_t R = 0; R < File.NumberOfTracks(); ++R) Events += File.TrackAt(R)->EventCount();
        FBlock.Reserve(std::max<size_t>(size_t(Events) * sizeof(uint64_t), 1));
        uint64_t* Room = reinterpret_cast<uint64_t*>(FBlock.Data);
        FTracks.reserve(size_t(File.NumberOfTracks()));
        for (int32_t R = 0; R < File.NumberOfTracks(); ++R) {
            uint64_t* End = Collect(*File.TrackAt(R), Room);
            FTracks.push_back({Room, End});
            FCount += End - Room;
            Room = End;
        }
    }

    const std::vector<TTrackItems>& Tracks() const { return FTracks; }
    int64_t Count() const { return FCount; }

private:
    TBulkBlock FBlock;
    std::vector<TTrackItems> FTracks;
    int64_t FCount = 0;
};

// A tournament over the tracks' next items: the smallest (tick, track index) wins, both packed
// in one key. When the winner's track moves on, only the matches on its way to the root are
// played again: one comparison per level, where a binary heap needs two. Against
// std::priority_queue it saves 62 ms of million.mid's whole open (note table 32.8 against
// 46.9 ms, schedule 57.3 against 105.3 ms) and 8 ms of tracks300.mid's (blackmidi_run,
// medians of 6 runs on a busy machine).
class TTrackTournament {
public:
    static constexpr uint64_t kDone = UINT64_MAX;  // a track without further items
    static uint64_t KeyOf(uint64_t Item, uint32_t Track) {
        return (Item & ~uint64_t(0xFFFFFFFF)) | Track;
    }
    static uint32_t TrackOf(uint64_t Key) { return uint32_t(Key); }

    // Keys[R] is track R's first key or kDone.
    explicit TTrackTournament(std::vector<uint64_t> FirstKeys)
        : Keys(std::move(FirstKeys)), Losers(std::max<size_t>(Keys.size(), 1)) {
        const size_t N = Keys.size();
        if (N == 0) {
            Keys.push_back(kDone);
            return;
        }
        // Leaves sit at N..2N-1 of an implicit tree; each inner node keeps its match's loser.
        std::vector<uint32_t> Winner(2 * N);
        for (size_t I = 0; I < N; ++I) Winner[N + I] = uint32_t(I);
        for (size_t Node = N - 1; Node >= 1; --Node) {
            const uint32_t A = Winner[2 * Node], B = Winner[2 * Node + 1];
            const bool AWins = Keys[A] < Keys[B];
            Winner[Node] = AWins ? A : B;
            Losers[Node] = AWins ? B : A;
        }
        Losers[0] = N > 1 ? Winner[1] : 0;
    }

    uint64_t Top() const { return Keys[Losers[0]]; }

    // The winning track's next key (kDone when it has no more).
    void ReplaceTop(uint64_t K) {
        uint32_t W = Losers[0];
        Keys[W] = K;
        const size_t N = Keys.size();
        // Without branches: which side wins is as good as random in a dense song.
        for (size_t Node = (N + W) / 2; Node > 0; Node /= 2) {
            const uint32_t L = Losers[Node];
            const uint64_t KL = Keys[L];
            const uint32_t Swap = 0u - uint32_t(KL < K);  // all ones when the loser wins
            Losers[Node] = L ^ ((L ^ W) & Swap);
            W ^= (W ^ L) & Swap;
            K = std::min(K, KL);
        }
        Losers[0] = W;
    }

private:
    std::vector<uint64_t> Keys;
    std::vector<uint32_t> Losers;
};

// Hands the tracks' items over in playing order, one run at a time: Run(Tick, Track, First,
// Last) gets the items [First, Last) of one track at one tick, in file order. The cost follows
// the items, not the length of the song.
template <class TRun>
void MergeTracks(const std::vector<TTrackItems>& Tracks, TRun&& Run) {
    std::vector<TTrackItems> Cursors = Tracks;
    auto NextKey = [&Cursors](uint32_t R) {
        const TTrackItems& C = Cursors[R];
        return C.First < C.Last ? TTrackTournament::KeyOf(*C.First, R) : TTrackTournament::kDone;
    };
    std::vector<uint64_t> First(Cursors.size());
    for (size_t R = 0; R < Cursors.size(); ++R) First[R] = NextKey(uint32_t(R));
    TTrackTournament Pending(std::move(First));
    for (uint64_t Top; (Top = Pending.Top()) != TTrackTournament::kDone;) {
        const uint32_t R = TTrackTournament::TrackOf(Top);
        TTrackItems& C = Cursors[R];
        const uint64_t* Begin = C.First;
        const uint64_t Tick = *Begin >> 32;
        do ++C.First;
        while (C.First < C.Last && *C.First >> 32 == Tick);
        Run(ItemTick(*Begin), int32_t(R), Begin, C.First);
        Pending.ReplaceTop(NextKey(R));
    }
}
