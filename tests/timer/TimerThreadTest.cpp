#include "timer/TimerThread.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FakeGuiThread.h"
#include "SteppedWaitClock.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// How long a wait for the worker may take before the test gives up: only a hang reaches it.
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

// The same on a clock the test steps: each tick is recorded with the clock's time in ms.
class SteppedTimerTest : public ::testing::Test {
protected:
    void CountTicks() {
        Timer.OnTick = [this] { Ticks.push_back(Time.Ms()); };
    }
    // Serves the worker until it waits for the deadline DeadlineMs.
    void AwaitWaitUntil(int64_t DeadlineMs) {
        ASSERT_TRUE(Gui.RunUntil([&] { return Time.WaitingUntilMs() == DeadlineMs; }, kPatience))
            << "the worker waits until " << Time.WaitingUntilMs() << ", not " << DeadlineMs;
    }
    // Steps the clock, then serves the worker until it waits for a deadline still to come:
    // every tick the step brought has been handled then.
    void Advance(milliseconds Step) {
        Time.Step(Step);
        ASSERT_TRUE(Gui.RunUntil([&] { return Time.WaitingForLater(); }, kPatience));
    }

    TFakeGuiThread Gui;
    TSteppedWaitClock Time;
    TTimerThread Timer{Gui, Time};  // declared after Gui and Time: ends before them
    std::vector<int64_t> Ticks;
};

TEST_F(SteppedTimerTest, FirstTickComesOneFullIntervalAfterEnablingOnTheOwnerThread) {
    std::vector<std::thread::id> Threads;
    Timer.OnTick = [&] {
        Ticks.push_back(Time.Ms());
        Threads.push_back(std::this_thread::get_id());
    };
    Timer.SetInterval(100);
    Timer.SetEnabled(true);
    AwaitWaitUntil(100);
    Advance(99ms);
    EXPECT_TRUE(Ticks.empty());
    Advance(1ms);
    Advance(100ms);
    Advance(100ms);
    EXPECT_EQ(Ticks, (std::vector<int64_t>{100, 200, 300}));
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

TEST_F(SteppedTimerTest, DisablingAndEnablingWithinAnIntervalStartsAFullIntervalAnew) {
    CountTicks();
    Timer.SetInterval(300);
    Timer.SetEnabled(true);
    AwaitWaitUntil(300);
    Advance(150ms);
    Timer.SetEnabled(false);
    Timer.SetEnabled(true);
    AwaitWaitUntil(450);
    Advance(150ms);  // the interrupted wait's deadline gives no tick
    EXPECT_TRUE(Ticks.empty());
    Advance(150ms);
    EXPECT_EQ(Ticks, std::vector<int64_t>{450});
}

TEST_F(SteppedTimerTest, EnablingAnEnabledTimerKeepsItsInterval) {
    CountTicks();
    Timer.SetInterval(600);
    Timer.SetEnabled(true);
    AwaitWaitUntil(600);
    Advance(300ms);
    Timer.SetEnabled(true);
    Advance(300ms);  // a restart would tick at 900
    EXPECT_EQ(Ticks, std::vector<int64_t>{600});
}

TEST_F(SteppedTimerTest, NewIntervalIsTakenUpAtTheNextWait) {
    CountTicks();
    Timer.SetInterval(500);
    Timer.SetEnabled(true);
    AwaitWaitUntil(500);
    Advance(100ms);
    Timer.SetInterval(40);
    Advance(400ms);  // the wait under way kept its time-out
    Advance(40ms);
    EXPECT_EQ(Ticks, (std::vector<int64_t>{500, 540}));
}

TEST_F(SteppedTimerTest, NextIntervalStartsAfterTheHandlerReturned) {
    std::vector<int64_t> Begins;
    Timer.OnTick = [&] {
        Begins.push_back(Time.Ms());
        Time.Step(120ms);  // longer than the interval
    };
    Timer.SetInterval(40);
    Timer.SetEnabled(true);
    AwaitWaitUntil(40);
    Advance(40ms);
    AwaitWaitUntil(200);
    Advance(40ms);
    Advance(40ms);
    EXPECT_EQ(Begins, (std::vector<int64_t>{40, 200, 360}));
}

TEST_F(SteppedTimerTest, IntervalZeroWhileRunningTicksAsFastAsTheyAreHandled) {
    Timer.OnTick = [&] {
        Ticks.push_back(Time.Ms());
        Timer.SetInterval(0);
    };
    Timer.SetInterval(200);
    Timer.SetEnabled(true);
    AwaitWaitUntil(200);
    Time.Step(200ms);
    // The clock stands still from here: at 200 ms a tick, the second tick would never come.
    ASSERT_TRUE(Gui.RunUntil([&] { return Ticks.size() >= 21; }, kPatience));
    EXPECT_EQ(Ticks, std::vector<int64_t>(Ticks.size(), 200));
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
    std::function<void(TTimerThread&, TFakeGuiThread&, TSteppedWaitClock&)> Reach;
    friend void PrintTo(const TTerminateCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class TerminateTest : public ::testing::TestWithParam<TTerminateCase> {};

TEST_P(TerminateTest, EndsTheWorkerWithoutFurtherTicks) {
    // The clock stands still while the worker ends: an end that waited for a deadline would
    // hang (and the hang watch would show where).
    TFakeGuiThread Gui;
    TSteppedWaitClock Time;
    auto Timer = std::make_unique<TTimerThread>(Gui, Time);
    int Ticks = 0;
    Timer->OnTick = [&] { ++Ticks; };
    GetParam().Reach(*Timer, Gui, Time);
    const int TicksBefore = Ticks;
    Timer->Terminate();
    EXPECT_TRUE(Timer->Ended());
    Timer.reset();
    EXPECT_EQ(Ticks, TicksBefore);
    Gui.RunFor(50ms);  // nothing left behind for the owner thread either
    EXPECT_EQ(Ticks, TicksBefore);
}

// Serves the worker until it waits for the deadline DeadlineMs.
bool WaitsUntil(TFakeGuiThread& Gui, TSteppedWaitClock& Time, int64_t DeadlineMs) {
    return Gui.RunUntil([&] { return Time.WaitingUntilMs() == DeadlineMs; }, kPatience);
}

const TTerminateCase kTerminateCases[] = {
    {"NeverEnabled", [](TTimerThread&, TFakeGuiThread&, TSteppedWaitClock&) {}},
    {"Asleep",
     [](TTimerThread& Timer, TFakeGuiThread& Gui, TSteppedWaitClock& Time) {
         Timer.SetInterval(10);
         Timer.SetEnabled(true);
         ASSERT_TRUE(WaitsUntil(Gui, Time, 10));
         Time.Step(10ms);
         ASSERT_TRUE(WaitsUntil(Gui, Time, 20));  // after a tick
         Timer.SetEnabled(false);
         Time.Step(10ms);  // the wait ends, and the worker, disabled, goes to sleep
         ASSERT_TRUE(Gui.RunUntil([&] { return Time.WaitingUntilMs() < 0; }, kPatience));
     }},
    {"WaitingALongInterval",
     [](TTimerThread& Timer, TFakeGuiThread& Gui, TSteppedWaitClock& Time) {
         Timer.SetInterval(60000);
         Timer.SetEnabled(true);
         ASSERT_TRUE(WaitsUntil(Gui, Time, 60000));
     }},
    {"TickWaitingForABusyOwner",
     [](TTimerThread& Timer, TFakeGuiThread& Gui, TSteppedWaitClock& Time) {
         Timer.SetInterval(10);
         Timer.SetEnabled(true);
         ASSERT_TRUE(WaitsUntil(Gui, Time, 10));
         Time.Step(10ms);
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

TEST_F(SteppedTimerTest, NewPriorityReachesAWaitingWorkerWithoutEndingItsWait) {
    CountTicks();
    Timer.SetInterval(400);
    Timer.SetEnabled(true);
    AwaitWaitUntil(400);
    Advance(100ms);
    Timer.SetPriority(TThreadPriority::tpLower);
    Advance(300ms);  // not restarted by the priority change
    EXPECT_EQ(Ticks, std::vector<int64_t>{400});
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
