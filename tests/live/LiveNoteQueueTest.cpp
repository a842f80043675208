#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "live/LiveNoteQueue.h"

namespace {

TLiveNote NoteNumber(uint32_t N) {
    return {uint8_t((N >> 14) & 0x0F), uint8_t((N >> 7) & 0x7F), uint8_t(N & 0x7F)};
}

uint32_t NumberOf(const TLiveNote& Note) {
    return uint32_t(Note.Channel) << 14 | uint32_t(Note.Pitch) << 7 | Note.Velocity;
}

std::vector<uint32_t> Drain(TLiveNoteQueue& Queue) {
    std::vector<uint32_t> Got;
    TLiveNote Note;
    while (Queue.Pop(Note)) Got.push_back(NumberOf(Note));
    return Got;
}

struct TFillCase {
    const char* Name;
    size_t Capacity;
    uint32_t Pushed;
    std::vector<uint32_t> Kept;
    uint64_t Dropped;
    size_t KeepNewest = SIZE_MAX;  // the consumer trims the queue to this before taking
};

class QueueFill : public ::testing::TestWithParam<TFillCase> {};

TEST_P(QueueFill, KeepsTheNewestInOrderAndCountsTheDropped) {
    const TFillCase& C = GetParam();
    TLiveNoteQueue Queue(C.Capacity);
    for (uint32_t N = 0; N < C.Pushed; ++N) Queue.Push(NoteNumber(N));
    if (C.KeepNewest != SIZE_MAX) Queue.KeepNewest(C.KeepNewest);
    EXPECT_EQ(Drain(Queue), C.Kept);
    EXPECT_EQ(Queue.Dropped(), C.Dropped);
    EXPECT_EQ(Queue.Pushed(), C.Pushed);
}

const TFillCase FillCases[] = {
    {"Empty", 4, 0, {}, 0},
    {"BelowCapacity", 4, 3, {0, 1, 2}, 0},
    {"ExactlyFull", 4, 4, {0, 1, 2, 3}, 0},
    {"OverByTwo", 4, 6, {2, 3, 4, 5}, 2},
    {"CapacityRoundsUpToPowerOfTwo", 3, 6, {2, 3, 4, 5}, 2},
    {"CapacityOne", 1, 3, {2}, 2},
    {"TrimmedToTheNewest", 8, 5, {3, 4}, 3, 2},
    {"TrimmedAfterOverflow", 4, 6, {5}, 5, 1},
    {"TrimmedToMoreThanItHolds", 8, 3, {0, 1, 2}, 0, 4},
    {"TrimmedToNothing", 8, 3, {}, 3, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, QueueFill, ::testing::ValuesIn(FillCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(LiveNoteQueue, WrapsAroundWhenTakenInTurns) {
    TLiveNoteQueue Queue(4);
    uint32_t Next = 0;
    for (int Round = 0; Round < 10; ++Round) {
        for (int K = 0; K < 3; ++K) Queue.Push(NoteNumber(Next + K));
        EXPECT_EQ(Drain(Queue), (std::vector<uint32_t>{Next, Next + 1, Next + 2}));
        Next += 3;
    }
    EXPECT_EQ(Queue.Dropped(), 0u);
}

// A producer far faster than the consumer, as a flood of notes against the GUI tick: every
// note is taken at most once, in the order played, and taken plus dropped is all that came.
TEST(LiveNoteQueue, ProducerNeverWaitsAndNothingIsTakenTwice) {
    constexpr uint32_t kNotes = 1 << 18;
    TLiveNoteQueue Queue(64);
    std::thread Producer([&] {
        for (uint32_t N = 0; N < kNotes; ++N) Queue.Push(NoteNumber(N));
    });
    std::vector<uint32_t> Got;
    TLiveNote Note;
    bool Done = false;
    for (int Round = 0; !Done; ++Round) {
        Done = Queue.Pushed() == kNotes;  // read before draining: the last pops see all
        // Now and then trimmed while the producer drops too, as the live tick does.
        if (Round % 4 == 0) Queue.KeepNewest(8);
        while (Queue.Pop(Note)) Got.push_back(NumberOf(Note));
    }
    Producer.join();
    for (size_t I = 1; I < Got.size(); ++I) ASSERT_LT(Got[I - 1], Got[I]) << "at " << I;
    EXPECT_EQ(Got.size() + Queue.Dropped(), kNotes);
    ASSERT_FALSE(Got.empty());
    EXPECT_EQ(Got.back(), kNotes - 1);  // the last note played is always seen
}

}  // namespace
