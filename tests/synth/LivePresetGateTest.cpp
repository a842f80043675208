// Which live messages go to the synthesizer at once, and which wait for their preset's pin.
#include <gtest/gtest.h>

#include <vector>

#include "synth/LivePresetGate.h"

namespace {

TScheduledEvent Message(uint8_t Status, uint8_t Data1, uint8_t Data2 = 0) {
    return {0, Status, Data1, Data2};
}

struct TSelectCase {
    uint8_t Status;
    uint8_t Program;
    int Bank;  // the channel's
    TPreset Selects;
    std::vector<TPreset> Fallbacks;
};

class LiveSelection : public ::testing::TestWithParam<TSelectCase> {};

TEST_P(LiveSelection, FollowsTheSynthesizersChoice) {
    const TSelectCase& C = GetParam();
    const TPreset Selects = SelectedPreset(Message(C.Status, C.Program), C.Bank);
    EXPECT_EQ(Selects, C.Selects);
    EXPECT_EQ(PresetFallbacks(Selects), C.Fallbacks);
}

const TSelectCase SelectCases[] = {
    {0xC0, 40, 0, {0, 40}, {{0, 40}, {0, 0}}},
    {0xC3, 40, 8, {8, 40}, {{8, 40}, {0, 40}, {0, 0}}},
    {0xC3, 0, 8, {8, 0}, {{8, 0}, {0, 0}}},
    {0xC0, 0, 0, {0, 0}, {{0, 0}}},
    // Channel 10 plays drum kits whatever its bank.
    {0xC9, 25, 0, {128, 25}, {{128, 25}, {128, 0}}},
    {0xC9, 0, 5, {128, 0}, {{128, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LiveSelection, ::testing::ValuesIn(SelectCases));

TEST(LivePresetGate, AProgramChangeNotPinnedHoldsBackItsChannelOnly) {
    TLivePresetGate Gate;
    const TPreset Violin{0, 40};
    EXPECT_TRUE(Gate.MayPass(Message(0x90, 60, 100), {}));
    EXPECT_FALSE(Gate.MayPass(Message(0xC0, 40), Violin));
    Gate.Queue(Message(0xC0, 40));
    // Channel 1's note waits behind its program change; channel 2 plays on.
    EXPECT_FALSE(Gate.MayPass(Message(0x90, 62, 100), {}));
    Gate.Queue(Message(0x90, 62, 100));
    EXPECT_TRUE(Gate.MayPass(Message(0x91, 64, 100), {}));

    ASSERT_FALSE(Gate.Empty());
    EXPECT_EQ(Gate.Front().Status, 0xC0);
    Gate.MarkPinned(Violin, {Violin});
    Gate.Sent();
    // Pinned now, but the channel's note still waits: order is kept.
    EXPECT_FALSE(Gate.MayPass(Message(0xC0, 40), Violin));
    EXPECT_EQ(Gate.Front().Status, 0x90);
    Gate.Sent();
    EXPECT_TRUE(Gate.Empty());
    EXPECT_TRUE(Gate.MayPass(Message(0xC0, 40), Violin));
    EXPECT_TRUE(Gate.MayPass(Message(0xC5, 40), Violin));
    EXPECT_FALSE(Gate.MayPass(Message(0xC5, 41), {0, 41}));
}

TEST(LivePresetGate, KeepsWhatWasPinnedUntilAnotherSynthesizerTakesOver) {
    TLivePresetGate Gate;
    // Bank 8 has no program 40 in the font: the synthesizer falls back to bank 0.
    Gate.MarkPinned({8, 40}, {{0, 40}});
    EXPECT_TRUE(Gate.Pinned({8, 40}));
    EXPECT_FALSE(Gate.Pinned({0, 40}));  // a program change to it has not been pinned for
    EXPECT_TRUE(Gate.Holds({0, 40}));
    EXPECT_FALSE(Gate.Holds({8, 40}));
    // A bank beyond what bank select reaches is never taken for pinned.
    Gate.MarkPinned({300, 1}, {});
    EXPECT_FALSE(Gate.Pinned({300, 1}));
    Gate.ForgetPins();
    EXPECT_FALSE(Gate.Pinned({8, 40}));
    EXPECT_FALSE(Gate.Holds({0, 40}));
}

}  // namespace
