// Live input's loader thread with the loads held by the test: a SoundFont swap while a preset
// loads for a waiting message, and which messages start the loader at all.
#include <dirent.h>
#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "synth/LiveInput.h"
#include "synth/MediaPlayer.h"
#include "synth/SoundFontLoader.h"
#include "synth/SynthHolder.h"

namespace {

using namespace std::chrono_literals;

// Only a guard against a deadlock hanging the run; nothing here is timed.
constexpr auto kStuck = 30s;

TScheduledEvent Message(uint8_t Status, uint8_t Data1, uint8_t Data2 = 0) {
    return {0, Status, Data1, Data2};
}

// Real synthesizers without a SoundFont; the pins and sends are the test's, and the first pin
// stays stuck (as a slow disk read would) until the test lets it go.
class LiveInputThread : public ::testing::Test {
protected:
    struct TCall {
        fluid_synth_t* Synth;
        TScheduledEvent E;
    };

    void SetUp() override { ASSERT_TRUE(Holder.Create(44100)); }

    TLiveSynthCalls Calls() {
        TLiveSynthCalls C;
        C.Pin = [this](fluid_synth_t* Synth, const std::vector<TPreset>& Wanted) {
            std::unique_lock<std::mutex> Lock(FLock);
            Pins.push_back({Synth, Wanted.front()});
            if (Pins.size() == 1) {
                Loading.set_value();
                Lock.unlock();
                EXPECT_EQ(Release.wait_for(kStuck), std::future_status::ready);
            }
            return Wanted;
        };
        C.Send = [this](fluid_synth_t* Synth, const TScheduledEvent& E) {
            std::lock_guard<std::mutex> Lock(FLock);
            Sends.push_back({Synth, E});
            FSent.notify_all();
        };
        return C;
    }

    bool WaitForSends(size_t N) {
        std::unique_lock<std::mutex> Lock(FLock);
        return FSent.wait_for(Lock, kStuck, [&] { return Sends.size() >= N; });
    }

    // A chosen SoundFont's synthesizer, as the player swaps one in.
    TSynthRef SwapInNew(fluid_synth_t*& Synth) {
        fluid_settings_t* Settings = NewSynthSettings(44100);
        Synth = new_fluid_synth(Settings);
        return Holder.Swap(Synth, Settings, {});
    }

    TSynthHolder Holder;
    std::atomic<bool> Cancel{false};
    std::mutex FLock;
    std::condition_variable FSent;
    std::vector<std::pair<fluid_synth_t*, TPreset>> Pins;  // under FLock
    std::vector<TCall> Sends;                              // under FLock
    std::promise<void> Loading;
    std::promise<void> Released;
    std::shared_future<void> Release = Released.get_future().share();
};

TEST_F(LiveInputThread, ASwapDuringALoadReturnsAndTheWaitingMessagesGoToTheNewSynthesizer) {
    TLiveInput Live(Holder, Cancel, Calls());
    Live.Enable();
    fluid_synth_t* First = Holder.Synth();
    std::weak_ptr<fluid_synth_t> FirstAlive = Holder.Current().Synth;
    Live.PlayLive(Message(0xC0, 40));
    Live.PlayLive(Message(0x90, 60, 100));
    ASSERT_EQ(Loading.get_future().wait_for(kStuck), std::future_status::ready);

    // The load into the first synthesizer is stuck; the swap must not wait for it.
    fluid_synth_t* Second = nullptr;
    std::promise<void> Swapped;
    std::thread Gui([&] {
        TSynthRef Previous = SwapInNew(Second);
        Previous.reset();  // the player lets go; the loader still holds it
        Swapped.set_value();
    });
    const bool SwapReturned = Swapped.get_future().wait_for(kStuck) == std::future_status::ready;
    EXPECT_TRUE(SwapReturned) << "the swap waited for a live preset load";
    EXPECT_FALSE(FirstAlive.expired()) << "the synthesizer being loaded into was freed under the load";
    Released.set_value();
    Gui.join();

    // The program change and the note after it are pinned into the new one and sent there.
    ASSERT_TRUE(WaitForSends(2));
    Live.Stop();
    std::lock_guard<std::mutex> Lock(FLock);
    ASSERT_EQ(Pins.size(), 2u);
    EXPECT_EQ(Pins[0], (std::pair{First, TPreset{0, 40}}));
    EXPECT_EQ(Pins[1], (std::pair{Second, TPreset{0, 40}}));
    ASSERT_EQ(Sends.size(), 2u);
    for (const TCall& C : Sends) EXPECT_EQ(C.Synth, Second);
    EXPECT_EQ(Sends[0].E.Status, 0xC0);
    EXPECT_EQ(Sends[1].E.Status, 0x90);
    EXPECT_TRUE(FirstAlive.expired()) << "the retired synthesizer outlived its load";
}

TEST_F(LiveInputThread, OnlyAMessageWaitingForAPresetStartsTheLoader) {
    Released.set_value();
    TLiveInput Live(Holder, Cancel, Calls());
    Live.PlayLive(Message(0xC0, 40));  // before the SoundFont is loaded: dropped
    Live.Enable();
    Live.PlayLive(Message(0x90, 60, 100));
    Live.PlayLive(Message(0xB0, 7, 100));
    EXPECT_FALSE(Live.LoaderStarted());
    Live.PlayLive(Message(0xC1, 40));
    EXPECT_TRUE(Live.LoaderStarted());
    ASSERT_TRUE(WaitForSends(3));
    // Pinned now in the synthesizer in use: another channel changes to it at once.
    Live.PlayLive(Message(0xC2, 40));
    std::lock_guard<std::mutex> Lock(FLock);
    EXPECT_EQ(Pins.size(), 1u);
    ASSERT_EQ(Sends.size(), 4u);
    EXPECT_EQ(Sends[2].E.Status, 0xC1);
    EXPECT_EQ(Sends[3].E.Status, 0xC2);
}

size_t ThreadCount() {
    size_t N = 0;
    if (DIR* Tasks = opendir("/proc/self/task")) {
        while (dirent* Entry = readdir(Tasks))
            if (Entry->d_name[0] != '.') ++N;
        closedir(Tasks);
    }
    return N;
}

// The song's program changes go through the scheduler: an offline render leaves no live
// loader (nor any other thread) running.
TEST(OfflinePlayer, StartsNoLiveLoader) {
    const size_t Before = ThreadCount();
    TMediaPlayer Player(TMediaPlayerOptions{.Clock = TAudioClock::Offline});
    Player.Open(RUVO_SOURCE_DIR "/assets/demo.mid");
    Player.Play();
    std::vector<float> Left(4096), Right(4096);
    for (int I = 0; I < 20; ++I) Player.Render(4096, Left.data(), Right.data());
    Player.Stop();
    // The start-up thread has returned, but may not have left yet.
    for (auto Until = std::chrono::steady_clock::now() + kStuck;
         ThreadCount() > Before && std::chrono::steady_clock::now() < Until;)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(ThreadCount(), Before);
}

}  // namespace
