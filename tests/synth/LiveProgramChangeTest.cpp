// Live program changes with the real synthesizer and the General MIDI SoundFont: the MIDI
// thread never reads the SoundFont, a preset not yet loaded takes effect after the pinning
// thread loaded it, and one already pinned at once; also after a SoundFont switch.
#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "synth/PresetPins.h"
#include "synth/SoundFontLoader.h"
#include "synth/SynthEngine.h"

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point T) {
    return std::chrono::duration<double, std::milli>(TClock::now() - T).count();
}

TPreset ChannelPreset(fluid_synth_t* Synth, int Channel) {
    fluid_preset_t* P = fluid_synth_get_channel_preset(Synth, Channel);
    return P ? TPreset{fluid_preset_get_banknum(P), fluid_preset_get_num(P)} : TPreset{-1, -1};
}

class LiveProgramChange : public ::testing::Test {
protected:
    void SetUp() override {
        Engine.Start(nullptr, nullptr, {});
        Engine.Wait();
    }

    // What the MIDI thread saw of its calls: how long they took, what it read itself, and
    // the channel's preset as the last call returned.
    struct TMidiThreadCall {
        double Ms;
        uint64_t Opens;
        TPreset PresetAfter;
    };
    TMidiThreadCall PlayOnMidiThread(const std::vector<TScheduledEvent>& Events, int Channel) {
        TMidiThreadCall Call{};
        std::thread Midi([&] {
            const uint64_t Before = SoundFontOpensOnThisThread();
            const auto Start = TClock::now();
            for (const TScheduledEvent& E : Events) Engine.PlayLive(E);
            Call.Ms = MsSince(Start);
            Call.Opens = SoundFontOpensOnThisThread() - Before;
            Call.PresetAfter = ChannelPreset(Engine.Synth(), Channel);
        });
        Midi.join();
        return Call;
    }

    // Milliseconds until Channel has Preset; negative if it never came.
    double WaitForPreset(int Channel, TPreset Preset, TClock::time_point From) {
        while (ChannelPreset(Engine.Synth(), Channel) != Preset) {
            if (MsSince(From) > 10000) return -1;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return MsSince(From);
    }

    TSynthEngine Engine{TMediaPlayerOptions{.Clock = TAudioClock::Offline}, 44100};
};

TEST_F(LiveProgramChange, NewPresetsLoadOffTheMidiThreadAndPinnedOnesChangeAtOnce) {
    const TPreset Violin{0, 40};
    ASSERT_NE(ChannelPreset(Engine.Synth(), 0), Violin);

    // Not loaded yet: the program change and the note after it wait for the pin.
    const uint64_t OpensBefore = SoundFontOpens();
    const auto Sent = TClock::now();
    const TMidiThreadCall First =
        PlayOnMidiThread({{0, 0xC0, 40, 0}, {0, 0x90, 67, 100}}, 0);
    const double Loaded = WaitForPreset(0, Violin, Sent);
    EXPECT_EQ(First.Opens, 0u) << "the MIDI thread read the SoundFont";
    ASSERT_GE(Loaded, 0) << "the program change never took effect";
    EXPECT_GT(SoundFontOpens(), OpensBefore) << "the violin's samples were not read at all";
    // The note went after its program change, so it sounds.
    EXPECT_TRUE([&] {
        for (auto T = TClock::now(); MsSince(T) < 5000;)
            if (fluid_synth_get_active_voice_count(Engine.Synth()) > 0) return true;
        return false;
    }());

    // Pinned now: another channel changes to it at once, reading nothing.
    const uint64_t OpensPinned = SoundFontOpens();
    const TMidiThreadCall Second = PlayOnMidiThread({{0, 0xC1, 40, 0}}, 1);
    EXPECT_EQ(Second.PresetAfter, Violin);
    EXPECT_EQ(SoundFontOpens(), OpensPinned);

    std::printf("live program change: not pinned: MIDI thread %.3f ms, in effect after %.1f ms; "
                "pinned: MIDI thread %.3f ms, in effect at once\n",
                First.Ms, Loaded, Second.Ms);
    RecordProperty("NotPinnedEffectMs", std::to_string(Loaded));
    RecordProperty("PinnedMidiThreadMs", std::to_string(Second.Ms));
}

TEST_F(LiveProgramChange, AfterASoundFontSwitchPresetsLoadAgainOffTheMidiThread) {
    const TPreset Trumpet{0, 56};
    PlayOnMidiThread({{0, 0xC0, 56, 0}}, 0);
    ASSERT_GE(WaitForPreset(0, Trumpet, TClock::now()), 0);

    // As the SoundFont choice does: a synthesizer of its own, then swapped in.
    fluid_settings_t* Settings = NewSynthSettings(44100);
    fluid_synth_t* Synth = new_fluid_synth(Settings);
    const std::atomic<bool> Cancel{false};
    ASSERT_TRUE(LoadSoundFont(Synth, Settings, "/usr/share/sounds/sf2/default-GM.sf2", Cancel));
    Engine.Swap(Synth, Settings, PinInto(Synth, ResetPresets()), {});

    const uint64_t OpensBefore = SoundFontOpens();
    const auto Sent = TClock::now();
    const TMidiThreadCall Call = PlayOnMidiThread({{0, 0xC2, 56, 0}}, 2);
    EXPECT_EQ(Call.Opens, 0u) << "the MIDI thread read the SoundFont";
    EXPECT_GE(WaitForPreset(2, Trumpet, Sent), 0);
    EXPECT_GT(SoundFontOpens(), OpensBefore);
}

TEST_F(LiveProgramChange, ASongNoLongerWantingALivePresetLeavesItPinned) {
    const std::vector<TPreset> Song{{0, 0}, {0, 24}, {128, 0}};
    Engine.Unpin(Engine.Pin(Song));
    PlayOnMidiThread({{0, 0xC3, 24, 0}}, 3);
    ASSERT_GE(WaitForPreset(3, TPreset{0, 24}, TClock::now()), 0);
    // The next song has no guitar; live input changes to it at once all the same.
    EXPECT_EQ(Engine.Pin(ResetPresets()), std::vector<TPreset>{});
    PlayOnMidiThread({{0, 0xC3, 0, 0}}, 3);
    const uint64_t OpensBefore = SoundFontOpens();
    EXPECT_EQ(PlayOnMidiThread({{0, 0xC4, 24, 0}}, 4).PresetAfter, (TPreset{0, 24}));
    EXPECT_EQ(SoundFontOpens(), OpensBefore);
}

}  // namespace
