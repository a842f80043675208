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
    TAsyncTimer Timer;
    EXPECT_FALSE(Timer.Enabled());
    EXPECT_EQ(Timer.Interval(), 1000);
    EXPECT_EQ(Timer.ThreadPriority(), TThreadPriority::tpNormal);

    std::vector<std::pair<TAsyncTimer*, QThread*>> Calls;
    Timer.OnTimer = [&](TAsyncTimer* Sender) {
        Ticks.push_back(Clock::now());
        Calls.emplace_back(Sender, QThread::currentThread());
    };
    Timer.SetInterval(100);
    Timer.SetThreadPriority(TThreadPriority::tpTimeCritical);
    const auto Enabled = Clock::now();
    Timer.SetEnabled(true);
    ASSERT_TRUE(RunUntilTicks(3));
    EXPECT_GE(Ticks[0] - Enabled, 100ms);
    EXPECT_GE(Ticks[1] - Ticks[0], 100ms);
    EXPECT_GE(Ticks[2] - Ticks[1], 100ms);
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
    TAsyncTimer Timer;
    CountTicks(Timer);
    Timer.SetInterval(300);
    Timer.SetEnabled(true);
    RunFor(150ms);
    Timer.SetEnabled(false);
    const auto Reenabled = Clock::now();
    Timer.SetEnabled(true);
    ASSERT_TRUE(RunUntilTicks(1));
    EXPECT_GE(Ticks[0] - Reenabled, 300ms);
}

TEST_F(AsyncTimerTest, DestroyingWhileATickWaitsForABusyGuiThreadDropsTheTick) {
    auto Timer = std::make_unique<TAsyncTimer>();
    int Calls = 0;
    Timer->OnTimer = [&](TAsyncTimer*) { ++Calls; };
    Timer->SetInterval(10);
    Timer->SetEnabled(true);
    std::this_thread::sleep_for(300ms);  // busy: the worker sits in its delivery meanwhile
    const auto Start = Clock::now();
    Timer.reset();
    EXPECT_LT(Clock::now() - Start, kPatience);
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
