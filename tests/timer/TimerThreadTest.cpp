#include "timer/TimerThread.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FakeGuiThread.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Generous: the machine may be loaded, so only "never sooner" bounds are tight.
constexpr milliseconds kPatience = 5s;

class TimerThreadTest : public ::testing::Test {
protected:
    void CountTicks() {
        Timer.OnTick = [this] { Ticks.push_back(Clock::now()); };
    }
    bool RunUntilTicks(size_t Count) {
        return Gui.RunUntil([&] { return Ticks.size() >= Count; }, kPatience);
    }

    TFakeGuiThread Gui;
    TTimerThread Timer{Gui};  // declared after Gui: ends before it
    std::vector<Clock::time_point> Ticks;
};

TEST_F(TimerThreadTest, FirstTickComesOneFullIntervalAfterEnablingOnTheOwnerThread) {
    std::vector<std::thread::id> Threads;
    Timer.OnTick = [&] {
        Ticks.push_back(Clock::now());
        Threads.push_back(std::this_thread::get_id());
    };
    Timer.SetInterval(100);
    const auto Enabled = Clock::now();
    Timer.SetEnabled(true);
    ASSERT_TRUE(RunUntilTicks(3));
    EXPECT_GE(Ticks[0] - Enabled, 100ms);
    EXPECT_GE(Ticks[1] - Ticks[0], 100ms);
    EXPECT_GE(Ticks[2] - Ticks[1], 100ms);
    for (auto Id : Threads) EXPECT_EQ(Id, std::this_thread::get_id());
}

TEST_F(TimerThreadTest, NoTickWhileDisabled) {
    CountTicks();
    Timer.SetInterval(30);
    Gui.RunFor(150ms);  // never enabled
    EXPECT_TRUE(Ticks.empty());

    Timer.SetEnabled(true);
    ASSERT_TRUE(RunUntilTicks(2));
    Timer.SetEnabled(false);  // a tick already on its way is dropped
    Gui.RunFor(300ms);
    EXPECT_EQ(Ticks.size(), 2u);
}

TEST_F(TimerThreadTest, EnablingWithIntervalZeroGivesNoTicksUntilEnabledAgainWithAnInterval) {
    CountTicks();
    Timer.SetInterval(0);
    Timer.SetEnabled(true);
    Gui.RunFor(200ms);
    EXPECT_TRUE(Ticks.empty());

    Timer.SetInterval(30);  // the worker stays asleep: only enabling wakes it
    Gui.RunFor(200ms);
    EXPECT_TRUE(Ticks.empty());

    Timer.SetEnabled(false);
    Timer.SetEnabled(true);
    EXPECT_TRUE(RunUntilTicks(2));
}

TEST_F(TimerThreadTest, DisablingInsideTheHandlerLetsItFinishAndEndsTicks) {
    std::vector<std::string> Log;
    Timer.OnTick = [&] {
        Log.push_back("begin");
        Timer.SetEnabled(false);
        Log.push_back("end");
    };
    Timer.SetInterval(20);
    Timer.SetEnabled(true);
    ASSERT_TRUE(Gui.RunUntil([&] { return !Log.empty(); }, kPatience));
    Gui.RunFor(300ms);
    EXPECT_EQ(Log, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(TimerThreadTest, DisablingAndEnablingWithinAnIntervalStartsAFullIntervalAnew) {
    CountTicks();
    Timer.SetInterval(300);
    Timer.SetEnabled(true);
    Gui.RunFor(150ms);
    Timer.SetEnabled(false);
    const auto Reenabled = Clock::now();
    Timer.SetEnabled(true);
    ASSERT_TRUE(RunUntilTicks(1));
    EXPECT_GE(Ticks[0] - Reenabled, 300ms);  // the interrupted wait gave no tick
}

TEST_F(TimerThreadTest, EnablingAnEnabledTimerKeepsItsInterval) {
    CountTicks();
    Timer.SetInterval(600);
    const auto Enabled = Clock::now();
    Timer.SetEnabled(true);
    Gui.RunFor(300ms);
    Timer.SetEnabled(true);
    ASSERT_TRUE(RunUntilTicks(1));
    EXPECT_GE(Ticks[0] - Enabled, 600ms);
    EXPECT_LT(Ticks[0] - Enabled, 900ms);  // a restart would give 900 or later
}

TEST_F(TimerThreadTest, NewIntervalIsTakenUpAtTheNextWait) {
    CountTicks();
    Timer.SetInterval(500);
    const auto Enabled = Clock::now();
    Timer.SetEnabled(true);
    Gui.RunFor(100ms);
    Timer.SetInterval(40);
    ASSERT_TRUE(RunUntilTicks(2));
    EXPECT_GE(Ticks[0] - Enabled, 500ms);  // the wait under way kept its time-out
    EXPECT_GE(Ticks[1] - Ticks[0], 40ms);
    EXPECT_LT(Ticks[1] - Ticks[0], 500ms);
}

TEST_F(TimerThreadTest, NextIntervalStartsAfterTheHandlerReturned) {
    std::vector<Clock::time_point> Begins, Ends;
    Timer.OnTick = [&] {
        Begins.push_back(Clock::now());
        std::this_thread::sleep_for(120ms);  // longer than the interval
        Ends.push_back(Clock::now());
    };
    Timer.SetInterval(40);
    Timer.SetEnabled(true);
    ASSERT_TRUE(Gui.RunUntil([&] { return Ends.size() >= 3; }, kPatience));
    for (size_t I = 1; I < Begins.size(); ++I) EXPECT_GE(Begins[I] - Ends[I - 1], 40ms) << I;
}

TEST_F(TimerThreadTest, IntervalZeroWhileRunningTicksAsFastAsTheyAreHandled) {
    Timer.OnTick = [&] {
        Ticks.push_back(Clock::now());
        Timer.SetInterval(0);
    };
    Timer.SetInterval(200);
    Timer.SetEnabled(true);
    ASSERT_TRUE(RunUntilTicks(1));
    // At 200 ms a tick this would take four seconds.
    EXPECT_TRUE(Gui.RunUntil([&] { return Ticks.size() >= 21; }, 2s));
}

TEST_F(TimerThreadTest, ErrorInTheHandlerEndsTheWorkerAndIsReportedOnTheOwnerThread) {
    Timer.OnTick = [&] {
        Ticks.push_back(Clock::now());
        throw std::runtime_error("Tick failed");
    };
    std::vector<std::string> Errors;
    std::thread::id ErrorThread;
    Timer.OnError = [&](std::exception_ptr Error) {
        ErrorThread = std::this_thread::get_id();
        try {
            std::rethrow_exception(Error);
        } catch (const std::runtime_error& E) {
            Errors.push_back(E.what());
        }
    };
    Timer.SetInterval(20);
    Timer.SetEnabled(true);
    ASSERT_TRUE(Gui.RunUntil([&] { return !Errors.empty(); }, kPatience));
    EXPECT_EQ(Errors, std::vector<std::string>{"Tick failed"});
    EXPECT_EQ(ErrorThread, std::this_thread::get_id());
    EXPECT_TRUE(Gui.RunUntil([&] { return Timer.Ended(); }, kPatience));

    Timer.SetEnabled(false);
    Timer.SetEnabled(true);
    Gui.RunFor(200ms);
    EXPECT_EQ(Ticks.size(), 1u);
    EXPECT_EQ(Errors.size(), 1u);
}

// Destruction must end the worker from every state without running the handler again.
struct TTerminateCase {
    const char* Name;
    std::function<void(TTimerThread&, TFakeGuiThread&)> Reach;
    friend void PrintTo(const TTerminateCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class TerminateTest : public ::testing::TestWithParam<TTerminateCase> {};

TEST_P(TerminateTest, EndsTheWorkerWithoutFurtherTicks) {
    TFakeGuiThread Gui;
    auto Timer = std::make_unique<TTimerThread>(Gui);
    int Ticks = 0;
    Timer->OnTick = [&] { ++Ticks; };
    GetParam().Reach(*Timer, Gui);
    const int TicksBefore = Ticks;
    const auto Start = Clock::now();
    Timer->Terminate();
    EXPECT_TRUE(Timer->Ended());
    Timer.reset();
    EXPECT_LT(Clock::now() - Start, kPatience);
    EXPECT_EQ(Ticks, TicksBefore);
    Gui.RunFor(50ms);  // nothing left behind for the owner thread either
    EXPECT_EQ(Ticks, TicksBefore);
}

const TTerminateCase kTerminateCases[] = {
    {"NeverEnabled", [](TTimerThread&, TFakeGuiThread&) {}},
    {"Asleep",
     [](TTimerThread& Timer, TFakeGuiThread& Gui) {
         Timer.SetInterval(10);
         Timer.SetEnabled(true);
         Gui.RunFor(50ms);
         Timer.SetEnabled(false);
         Gui.RunFor(50ms);
     }},
    {"WaitingALongInterval",
     [](TTimerThread& Timer, TFakeGuiThread& Gui) {
         Timer.SetInterval(60000);
         Timer.SetEnabled(true);
         Gui.RunFor(20ms);
     }},
    {"TickWaitingForABusyOwner",
     [](TTimerThread& Timer, TFakeGuiThread& Gui) {
         Timer.SetInterval(10);
         Timer.SetEnabled(true);
         // The owner does not serve: the worker blocks in its delivery.
         const auto Deadline = Clock::now() + kPatience;
         while (Gui.InvocationCount() == 0 && Clock::now() < Deadline)
             std::this_thread::sleep_for(1ms);
         ASSERT_EQ(Gui.InvocationCount(), 1);
     }},
};

INSTANTIATE_TEST_SUITE_P(States, TerminateTest, ::testing::ValuesIn(kTerminateCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// What ApplyThreadPriority gives a thread of this process, for comparing the worker with it.
TScheduling SchedulingOf(TThreadPriority Priority, bool* Exact = nullptr) {
    TScheduling Result;
    std::thread([&] {
        const bool Applied = ApplyThreadPriority(Priority);
        if (Exact) *Exact = Applied;
        Result = CurrentScheduling();
    }).join();
    return Result;
}

class PriorityTest : public ::testing::TestWithParam<TThreadPriority> {};

TEST_P(PriorityTest, ReadsBackAndIsAppliedToTheWorker) {
    const TThreadPriority Priority = GetParam();
    bool Exact = false;
    const TScheduling Expected = SchedulingOf(Priority, &Exact);
    if (Exact) {
        // The mapping itself, where the process may have it (as root it may).
        static const int kNice[] = {19, 10, 5, 0, -5, -10};
        if (Priority == TThreadPriority::tpTimeCritical)
            EXPECT_EQ(Expected.Policy, SCHED_FIFO);
        else
            EXPECT_EQ(Expected, (TScheduling{SCHED_OTHER, kNice[static_cast<int>(Priority)]}));
    }

    TFakeGuiThread Gui;
    TTimerThread Timer(Gui);
    int Ticks = 0;
    Timer.OnTick = [&] { ++Ticks; };
    Timer.SetPriority(Priority);
    EXPECT_EQ(Timer.Priority(), Priority);
    Timer.SetInterval(10);
    Timer.SetEnabled(true);
    ASSERT_TRUE(Gui.RunUntil([&] { return Ticks >= 1; }, kPatience));
    EXPECT_EQ(Gui.LastWorkerScheduling(), Expected);
    EXPECT_EQ(Timer.Priority(), Priority);
}

std::string PriorityName(const ::testing::TestParamInfo<TThreadPriority>& Info) {
    static const char* const kNames[] = {"tpIdle",   "tpLowest",  "tpLower",       "tpNormal",
                                         "tpHigher", "tpHighest", "tpTimeCritical"};
    return kNames[static_cast<int>(Info.param)];
}

INSTANTIATE_TEST_SUITE_P(Levels, PriorityTest,
                         ::testing::Values(TThreadPriority::tpIdle, TThreadPriority::tpLowest,
                                           TThreadPriority::tpLower, TThreadPriority::tpNormal,
                                           TThreadPriority::tpHigher, TThreadPriority::tpHighest,
                                           TThreadPriority::tpTimeCritical),
                         PriorityName);

TEST_F(TimerThreadTest, NewPriorityReachesAWaitingWorkerWithoutEndingItsWait) {
    CountTicks();
    Timer.SetInterval(400);
    const auto Enabled = Clock::now();
    Timer.SetEnabled(true);
    Gui.RunFor(100ms);
    Timer.SetPriority(TThreadPriority::tpLower);
    ASSERT_TRUE(RunUntilTicks(1));
    EXPECT_GE(Ticks[0] - Enabled, 400ms);
    EXPECT_LT(Ticks[0] - Enabled, 900ms);  // not restarted by the priority change
    EXPECT_EQ(Gui.LastWorkerScheduling(), SchedulingOf(TThreadPriority::tpLower));
}

TEST_F(TimerThreadTest, NewPriorityNeverWakesASleepingWorkerIntoTicking) {
    CountTicks();
    Timer.SetInterval(30);
    Timer.SetEnabled(true);
    ASSERT_TRUE(RunUntilTicks(1));
    Timer.SetEnabled(false);
    Gui.RunFor(150ms);  // the worker is asleep now
    const size_t Before = Ticks.size();

    // Enabled with Interval 0: only the flag changes, and a priority must not start the waits
    // (back to back ticks), nor after a new interval.
    Timer.SetInterval(0);
    Timer.SetEnabled(true);
    Timer.SetPriority(TThreadPriority::tpLower);
    Gui.RunFor(200ms);
    EXPECT_EQ(Ticks.size(), Before);
    Timer.SetInterval(30);
    Timer.SetPriority(TThreadPriority::tpLowest);
    Gui.RunFor(200ms);
    EXPECT_EQ(Ticks.size(), Before);

    // The sleeping worker took the priority up all the same; enabling again wakes it.
    Timer.SetEnabled(false);
    Timer.SetEnabled(true);
    ASSERT_TRUE(RunUntilTicks(Before + 1));
    EXPECT_EQ(Gui.LastWorkerScheduling(), SchedulingOf(TThreadPriority::tpLowest));
}

}  // namespace
