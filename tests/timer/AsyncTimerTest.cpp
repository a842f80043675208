#include "timer/AsyncTimer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "SteppedWaitClock.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr milliseconds kPatience = 5s;

class AsyncTimerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int Argc = 1;
            static char Name[] = "async_timer_test";
            static char* Argv[] = {Name, nullptr};
            static QCoreApplication App(Argc, Argv);
        }
    }

    // Runs the GUI thread's event loop until Done() holds or Timeout has passed.
    template <class TPredicate>
    static bool RunUntil(TPredicate Done, milliseconds Timeout) {
        if (Done()) return true;
        QEventLoop Loop;
        QTimer Poll;
        QObject::connect(&Poll, &QTimer::timeout, &Loop, [&] {
            if (Done()) Loop.quit();
        });
        Poll.start(2);
        QTimer::singleShot(Timeout, &Loop, &QEventLoop::quit);
        Loop.exec();
        return Done();
    }
    static void RunFor(milliseconds Time) {
        RunUntil([] { return false; }, Time);
    }

    void CountTicks(TAsyncTimer& Timer) {
        Timer.OnTimer = [this](TAsyncTimer*) { Ticks.push_back(Clock::now()); };
    }
    bool RunUntilTicks(size_t Count) {
        return RunUntil([&] { return Ticks.size() >= Count; }, kPatience);
    }

    std::vector<Clock::time_point> Ticks;
};

TEST_F(AsyncTimerTest, FirstTickComesOneIntervalAfterEnablingOnTheGuiThread) {
    TSteppedWaitClock Time;
    TAsyncTimer Timer(nullptr, Time);
    EXPECT_FALSE(Timer.Enabled());
    EXPECT_EQ(Timer.Interval(), 1000);
    EXPECT_EQ(Timer.ThreadPriority(), TThreadPriority::tpNormal);

    std::vector<int64_t> TickMs;
    std::vector<std::pair<TAsyncTimer*, QThread*>> Calls;
    Timer.OnTimer = [&](TAsyncTimer* Sender) {
        TickMs.push_back(Time.Ms());
        Calls.emplace_back(Sender, QThread::currentThread());
    };
    Timer.SetInterval(100);
    Timer.SetThreadPriority(TThreadPriority::tpTimeCritical);
    Timer.SetEnabled(true);
    // Each step, once the worker waits for the next deadline: it gives one tick.
    for (int64_t Deadline = 100; Deadline <= 300; Deadline += 100) {
        ASSERT_TRUE(RunUntil([&] { return Time.WaitingUntilMs() == Deadline; }, kPatience));
        Time.Step(99ms);
        ASSERT_TRUE(RunUntil([&] { return Time.WaitingForLater(); }, kPatience));
        Time.Step(1ms);
    }
    ASSERT_TRUE(RunUntil([&] { return TickMs.size() >= 3; }, kPatience));
    EXPECT_EQ(TickMs, (std::vector<int64_t>{100, 200, 300}));
    for (auto [Sender, Thread] : Calls) {
        EXPECT_EQ(Sender, &Timer);
        EXPECT_EQ(Thread, QCoreApplication::instance()->thread());
    }
}

TEST_F(AsyncTimerTest, NoTickWhileDisabled) {
    TAsyncTimer Timer;
    CountTicks(Timer);
    Timer.SetInterval(30);
    RunFor(150ms);
    EXPECT_TRUE(Ticks.empty());

    Timer.SetEnabled(true);
    ASSERT_TRUE(RunUntilTicks(2));
    Timer.SetEnabled(false);
    RunFor(300ms);
    EXPECT_EQ(Ticks.size(), 2u);
}

TEST_F(AsyncTimerTest, DisablingInsideTheHandlerLetsItFinishAndEndsTicks) {
    TAsyncTimer Timer;
    std::vector<std::string> Log;
    Timer.OnTimer = [&](TAsyncTimer* Sender) {
        Log.push_back("begin");
        Sender->SetEnabled(false);
        Log.push_back("end");
    };
    Timer.SetInterval(20);
    Timer.SetEnabled(true);
    ASSERT_TRUE(RunUntil([&] { return !Log.empty(); }, kPatience));
    RunFor(300ms);
    EXPECT_EQ(Log, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(AsyncTimerTest, DisablingAndEnablingWithinAnIntervalStartsAFullIntervalAnew) {
    TSteppedWaitClock Time;
    TAsyncTimer Timer(nullptr, Time);
    std::vector<int64_t> TickMs;
    Timer.OnTimer = [&](TAsyncTimer*) { TickMs.push_back(Time.Ms()); };
    Timer.SetInterval(300);
    Timer.SetEnabled(true);
    ASSERT_TRUE(RunUntil([&] { return Time.WaitingUntilMs() == 300; }, kPatience));
    Time.Step(150ms);
    Timer.SetEnabled(false);
    Timer.SetEnabled(true);
    ASSERT_TRUE(RunUntil([&] { return Time.WaitingUntilMs() == 450; }, kPatience));
    Time.Step(300ms);
    ASSERT_TRUE(RunUntil([&] { return !TickMs.empty(); }, kPatience));
    EXPECT_EQ(TickMs, std::vector<int64_t>{450});
}

TEST_F(AsyncTimerTest, DestroyingWhileATickWaitsForABusyGuiThreadDropsTheTick) {
    auto Timer = std::make_unique<TAsyncTimer>();
    int Calls = 0;
    Timer->OnTimer = [&](TAsyncTimer*) { ++Calls; };
    Timer->SetInterval(10);
    Timer->SetEnabled(true);
    std::this_thread::sleep_for(300ms);  // busy: the worker sits in its delivery meanwhile
    Timer.reset();  // a destructor that hung would show in the hang watch
    RunFor(50ms);
    EXPECT_EQ(Calls, 0);
}

TEST_F(AsyncTimerTest, ChildTimerEndsWithItsParent) {
    auto Parent = std::make_unique<QObject>();
    auto* Timer = new TAsyncTimer(Parent.get());
    CountTicks(*Timer);
    Timer->SetInterval(10);
    Timer->SetEnabled(true);
    ASSERT_TRUE(RunUntilTicks(1));
    Parent.reset();
    const size_t Count = Ticks.size();
    RunFor(50ms);
    EXPECT_EQ(Ticks.size(), Count);
}

TEST_F(AsyncTimerTest, ThreadPriorityReadsBackWhatWasWritten) {
    TAsyncTimer Timer;
    Timer.SetInterval(10);
    Timer.SetEnabled(true);
    for (auto Priority :
         {TThreadPriority::tpTimeCritical, TThreadPriority::tpIdle, TThreadPriority::tpLowest,
          TThreadPriority::tpLower, TThreadPriority::tpHigher, TThreadPriority::tpHighest,
          TThreadPriority::tpNormal}) {
        Timer.SetThreadPriority(Priority);
        RunFor(20ms);
        EXPECT_EQ(Timer.ThreadPriority(), Priority);
    }
}

TEST_F(AsyncTimerTest, ErrorInOnTimerIsReportedAndEndsTheTicks) {
    TAsyncTimer Timer;
    Timer.OnTimer = [&](TAsyncTimer*) {
        Ticks.push_back(Clock::now());
        throw std::runtime_error("Frame failed");
    };
    std::vector<std::string> Errors;
    QThread* ErrorThread = nullptr;
    Timer.OnError = [&](std::exception_ptr Error) {
        ErrorThread = QThread::currentThread();
        try {
            std::rethrow_exception(Error);
        } catch (const std::exception& E) {
            Errors.push_back(E.what());
        }
    };
    Timer.SetInterval(20);
    Timer.SetEnabled(true);
    ASSERT_TRUE(RunUntil([&] { return !Errors.empty(); }, kPatience));
    EXPECT_EQ(Errors, std::vector<std::string>{"Frame failed"});
    EXPECT_EQ(ErrorThread, QCoreApplication::instance()->thread());

    Timer.SetEnabled(false);
    Timer.SetEnabled(true);
    RunFor(200ms);
    EXPECT_EQ(Ticks.size(), 1u);
    EXPECT_EQ(Errors.size(), 1u);
}

}  // namespace
