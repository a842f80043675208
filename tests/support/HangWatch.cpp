// Linked into every test program. A test that hangs would otherwise run into ctest's time
// limit and be killed without a word about where it stood. This watch prints the stack of
// every thread (through gdb, when the machine has it) once a single test has run for too long,
// or the program has not ended long after its last test, and then ends the program.
// RUVO_TEST_HANG_SECONDS, read as each test starts, sets the limit; a program whose one test
// runs for long (the teardown rounds) raises it for itself.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

// Well below ctest's limit for a whole program (300 s), well above the slowest single test
// under the sanitizers (about 40 s).
std::chrono::seconds HangLimit() {
    const char* Text = std::getenv("RUVO_TEST_HANG_SECONDS");
    const long Seconds = Text ? std::strtol(Text, nullptr, 10) : 0;
    return std::chrono::seconds(Seconds > 0 ? Seconds : 150);
}

void PrintAllStacks() {
    // Lets the debugger, our child, attach to us where the kernel allows only ancestors.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const std::string Pid = std::to_string(getpid());
    const char* Args[] = {"gdb",
                          "-nx",
                          "-batch",
                          "-p",
                          Pid.c_str(),
                          "-ex",
                          "set pagination off",
                          "-ex",
                          "thread apply all bt",
                          nullptr};
    pid_t Child = 0;
    // posix_spawn, not fork: the other threads may hold locks a forked copy would wait on.
    if (posix_spawnp(&Child, "gdb", nullptr, nullptr, const_cast<char**>(Args), environ) != 0) {
        std::fputs("(gdb is not installed: no stacks)\n", stderr);
        return;
    }
    int Status = 0;
    waitpid(Child, &Status, 0);
}

// What runs now and since when. Never freed: the watching thread outlives static
// destruction, during which the listener below is deleted.
struct TWatched {
    std::mutex M;
    std::string What;
    TClock::time_point Since;
    std::chrono::seconds Limit{0};
    bool Running = false;

    void Begin(std::string Name) {
        const std::chrono::seconds NewLimit = HangLimit();
        std::lock_guard Lock(M);
        What = std::move(Name);
        Since = TClock::now();
        Limit = NewLimit;
        Running = true;
    }
    void End() {
        std::lock_guard Lock(M);
        Running = false;
    }
};

[[noreturn]] void Watch(TWatched& W) {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::lock_guard Lock(W.M);
        if (!W.Running || TClock::now() - W.Since < W.Limit) continue;
        std::fflush(stdout);
        std::fprintf(stderr, "\n*** %s has run for %lld s: stacks of all threads follow\n",
                     W.What.c_str(), static_cast<long long>(W.Limit.count()));
        std::fflush(stderr);
        PrintAllStacks();
        _exit(124);
    }
}

class THangWatch : public ::testing::EmptyTestEventListener {
public:
    THangWatch() : W(*new TWatched) {
        std::thread([&W = W] { Watch(W); }).detach();
    }

private:
    void OnTestStart(const ::testing::TestInfo& Info) override {
        W.Begin(std::string(Info.test_suite_name()) + "." + Info.name());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { W.End(); }
    // Static destruction and the leak check come after the last test.
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        W.Begin("the end of the program");
    }

    TWatched& W;
};

// Registered before main; the listener list owns it.
const bool Installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new THangWatch);
    return true;
}();

}  // namespace
