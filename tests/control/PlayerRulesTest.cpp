// The player's rules as plain functions: where a skip lands, the speed's steps, the loop's
// marks and the picture offset's range.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "control/LoopMarks.h"
#include "control/PictureOffset.h"
#include "control/PlayerSpeed.h"
#include "control/SkipTarget.h"

namespace {

// Each rule is checked by a table of cases or a short loop over input and expected pairs, and the
// functions under test take plain numbers, so no sequencer or window is needed. The tabled rules
// each have a case struct, an empty fixture that carries it as the test parameter, and one test
// body that runs once per row. A row's name becomes part of the test's name, so a failure points
// to its row. The looped checks stream the input into the failure message instead.
template <class T>
std::string NameOf(const testing::TestParamInfo<T>& Info) {
    // gtest accepts only letters, digits and underscores here, and the names within one table must
    // differ.
    return Info.param.Name;
}

struct TSkipCase {
    const char* Name;
    int32_t Position, Delta, Length, Target;
};

class SkipTargetTest : public testing::TestWithParam<TSkipCase> {};

// The target is capped to the song before it is rounded down. With a length of 59950, a skip past
// the end expects 59900; rounding first and capping afterwards would leave 59950, which is no
// whole 100 ms. The case near INT32_MAX needs the sum taken in a wider type, or it would wrap to a
// negative position.
TEST_P(SkipTargetTest, LandsWithinTheSongOnAWhole100Ms) {
    const TSkipCase& C = GetParam();
    EXPECT_EQ(SkipTarget(C.Position, C.Delta, C.Length), C.Target);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkipTargetTest,
    testing::Values(TSkipCase{"ForwardRoundsDown", 12345, kSkipMs, 60000, 17300},
                    TSkipCase{"BackRoundsDown", 12345, -kSkipMs, 60000, 7300},
                    TSkipCase{"BackPastTheStart", 2000, -kSkipMs, 60000, 0},
                    TSkipCase{"LongForward", 1000, kLongSkipMs, 60000, 31000},
                    TSkipCase{"PastTheEnd", 58000, kSkipMs, 60000, 60000},
                    TSkipCase{"PastAnEndBetweenSteps", 58000, kSkipMs, 59950, 59900},
                    TSkipCase{"EmptySong", 0, kSkipMs, 0, 0},
                    TSkipCase{"NoOverflow", INT32_MAX - 10, kLongSkipMs, INT32_MAX,
                              INT32_MAX / 100 * 100}),
    NameOf<TSkipCase>);

struct TSpeedCase {
    const char* Name;
    int32_t From;
    int Direction;
    int32_t To;
};

class SteppedSpeedTest : public testing::TestWithParam<TSpeedCase> {};

// A speed between two steps goes to its neighbour in the asked direction, so 95 gives 90 or 100. A
// speed out of range is brought in before the step is taken: 300 counts as 200 and one step slower
// gives 175, not 200.
TEST_P(SteppedSpeedTest, StepsToTheNextStepWithinTheRange) {
    const TSpeedCase& C = GetParam();
    EXPECT_EQ(SteppedSpeed(C.From, C.Direction), C.To);
}

INSTANTIATE_TEST_SUITE_P(Cases, SteppedSpeedTest,
                         testing::Values(TSpeedCase{"SlowerFromNormal", 100, -1, 90},
                                         TSpeedCase{"FasterFromNormal", 100, +1, 125},
                                         TSpeedCase{"SlowerToTheSlowest", 30, -1, 25},
                                         TSpeedCase{"NoSlowerThanTheSlowest", 25, -1, 25},
                                         TSpeedCase{"NoFasterThanTheFastest", 200, +1, 200},
                                         TSpeedCase{"BetweenStepsSlower", 95, -1, 90},
                                         TSpeedCase{"BetweenStepsFaster", 95, +1, 100},
                                         TSpeedCase{"OutOfRangeComesIn", 300, -1, 175}),
                         NameOf<TSpeedCase>);

// The grace rounds up: at 125 percent two ticks cover 250 ms of song and 300 is expected. At 25
// percent they cover only 50 ms, so the floor of 200 applies.
TEST(PlayerSpeedTest, ClampedSpeedAndGrace) {
    EXPECT_EQ(ClampedSpeed(10), 25);
    EXPECT_EQ(ClampedSpeed(250), 200);
    EXPECT_EQ(ClampedSpeed(60), 60);
    // Two ticks of song time, in whole 100 ms; never less than the 200 ms of normal speed.
    for (auto [Percent, Grace] : std::vector<std::pair<int32_t, int32_t>>{
             {25, 200}, {100, 200}, {125, 300}, {150, 300}, {200, 400}})
        EXPECT_EQ(CatchUpGraceMs(Percent), Grace) << Percent;
}

struct TMarksCase {
    const char* Name;
    // Applied in order to one set of marks; the number beside 'C' is not used.
    std::vector<std::pair<char, int32_t>> Steps;  // 'A' start, 'B' end, 'C' clear
    std::optional<int32_t> Start, End;
    std::optional<TLoopSpan> Span;
};

class LoopMarksTest : public testing::TestWithParam<TMarksCase> {};

// A refused end leaves the marks as they were, while a start set behind the end is kept and the
// end is dropped: a start of 3500 removes an end of 3000.
TEST_P(LoopMarksTest, MakeALoopOnlyFromAnEndAfterItsStart) {
    TLoopMarks Marks;
    for (const auto& [Step, Ms] : GetParam().Steps) {
        if (Step == 'A') Marks.SetStart(Ms);
        if (Step == 'B') Marks.SetEnd(Ms);
        if (Step == 'C') Marks.Clear();
    }
    // Marks and span are checked apart because they can differ: an end alone at 9000 gives a span
    // from 0, yet the start mark stays empty.
    EXPECT_EQ(Marks.Start(), GetParam().Start);
    EXPECT_EQ(Marks.End(), GetParam().End);
    EXPECT_EQ(Marks.Span(), GetParam().Span);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopMarksTest,
    testing::Values(
        TMarksCase{"StartOnlyIsNoLoop", {{'A', 5000}}, 5000, std::nullopt, std::nullopt},
        TMarksCase{"StartThenEnd", {{'A', 5000}, {'B', 9000}}, 5000, 9000, TLoopSpan{5000, 9000}},
        TMarksCase{"EndAloneLoopsFromTheStart", {{'B', 9000}}, std::nullopt, 9000,
                   TLoopSpan{0, 9000}},
        TMarksCase{"EndBeforeStartIsRefused", {{'A', 5000}, {'B', 4000}}, 5000, std::nullopt,
                   std::nullopt},
        TMarksCase{"TooShortIsRefused", {{'A', 5000}, {'B', 5050}}, 5000, std::nullopt,
                   std::nullopt},
        TMarksCase{"StartAfterTheEndDropsIt", {{'A', 1000}, {'B', 3000}, {'A', 3500}}, 3500,
                   std::nullopt, std::nullopt},
        TMarksCase{"NewStartInsideKeepsTheEnd", {{'A', 1000}, {'B', 3000}, {'A', 2000}}, 2000,
                   3000, TLoopSpan{2000, 3000}},
        TMarksCase{"Clear", {{'A', 1000}, {'B', 3000}, {'C', 0}}, std::nullopt, std::nullopt,
                   std::nullopt}),
    NameOf<TMarksCase>);

// The shift is half of what the speed lacks to 100, with halves rounded up: 25 percent gives 75 /
// 2 = 37.5, so 38. Above normal speed it turns negative, as -50 at 200 percent.
TEST(PlayerSpeedTest, RoundingShiftCentresThePicturesOnTheSound) {
    for (auto [Percent, Shift] : std::vector<std::pair<int32_t, int32_t>>{
             {25, 38}, {50, 25}, {100, 0}, {200, -50}})
        EXPECT_EQ(RoundingShiftMs(Percent), Shift) << Percent;
}

// Rounding goes to the nearest ten, so 15 becomes 20 and -14 becomes -10. INT32_MIN is among the
// inputs because it has no positive counterpart in 32 bits, so negating it or subtracting from it
// would overflow.
TEST(PictureOffsetTest, KeepsWholeTenMsStepsWithin200Ms) {
    for (auto [Asked, Kept] : std::vector<std::pair<int32_t, int32_t>>{
             {0, 0}, {30, 30}, {15, 20}, {-14, -10}, {-205, -200}, {250, 200}, {INT32_MIN, -200}})
        EXPECT_EQ(ClampedPictureOffset(Asked), Kept) << Asked;
}

}  // namespace
