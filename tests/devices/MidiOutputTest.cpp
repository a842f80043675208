// Songs played to an external synthesizer: a test port on the JACK server stands in for it
// and records what arrives, and when.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/MidiBackend.h"
#include "devices/MidiOutputPlayer.h"
#include "devices/MidiOutputPort.h"
#include "devices/RtMidiClient.h"
#include "tests/devices/MidiTestPorts.h"

namespace {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::vector<unsigned char> BytesOf(const TScheduledEvent& E) {
    const bool One = (E.Status & 0xF0) == 0xC0 || (E.Status & 0xF0) == 0xD0;
    const unsigned char Status = E.Status, Data1 = E.Data1, Data2 = E.Data2;
    if (One) return {Status, Data1};
    return {Status, Data1, Data2};
}

// All notes off and reset controllers, channel by channel.
std::vector<std::vector<unsigned char>> Silence() {
    std::vector<std::vector<unsigned char>> Messages;
    for (unsigned char Channel = 0; Channel < 16; ++Channel) {
        Messages.push_back({static_cast<unsigned char>(0xB0 | Channel), 123, 0});
        Messages.push_back({static_cast<unsigned char>(0xB0 | Channel), 121, 0});
    }
    return Messages;
}

std::vector<std::vector<unsigned char>> BytesOf(const std::vector<TArrival>& Arrivals,
                                                size_t From, size_t Count) {
    std::vector<std::vector<unsigned char>> Out;
    for (size_t I = From; I < std::min(Arrivals.size(), From + Count); ++I)
        Out.push_back(Arrivals[I].Bytes);
    return Out;
}

class MidiOutput : public ::testing::Test {
protected:
    void SetUp() override {
        Backend = FindMidiBackend();
        if (Backend == TMidiBackend::None)
            GTEST_SKIP() << "no JACK server and no ALSA sequencer (tools/test.sh starts JACK)";
        const std::string Client = "ruvo-test-synth-" + std::to_string(getpid());
        Synth = std::make_unique<TRecordingSynth>(Backend, Client);
        Port = std::make_unique<TMidiOutputPort>(Backend, Client + "-ruvo", Client + ":synth");
        // What the sequencer hands to the port is checked exactly; what arrives through the
        // MIDI system, which may lose a message on a loaded machine, against that.
        Player = std::make_unique<TMidiOutputPlayer>([this](uint8_t S, uint8_t D1, uint8_t D2) {
            {
                std::lock_guard<std::mutex> Lock(HandedLock);
                Handed.push_back({TClock::now(), BytesOf(TScheduledEvent{0, S, D1, D2})});
            }
            Port->Send(S, D1, D2);
        });
        Player->Open(RUVO_SOURCE_DIR "/assets/demo.mid");
        // A new connection carries messages only once the server's graph has it; a loaded
        // machine takes its time.
        Port->Send(0xB0, 121, 0);
        for (int I = 0; I < 100 && Synth->Take().empty(); ++I) {
            std::this_thread::sleep_for(50ms);
            Port->Send(0xB0, 121, 0);
        }
        Settle();
    }
    // Waits until nothing more arrives; what was handed over and what arrived since last time.
    std::pair<std::vector<TArrival>, std::vector<TArrival>> Settle() {
        std::this_thread::sleep_for(200ms);
        std::lock_guard<std::mutex> Lock(HandedLock);
        return {std::exchange(Handed, {}), Synth->Take()};
    }

    TMidiBackend Backend = TMidiBackend::None;
    std::unique_ptr<TRecordingSynth> Synth;
    std::unique_ptr<TMidiOutputPort> Port;
    std::mutex HandedLock;
    std::vector<TArrival> Handed;
    std::unique_ptr<TMidiOutputPlayer> Player;
};

// Index in Handed of each arrival, matched in order by bytes; -1 for none.
std::vector<long> MatchArrivals(const std::vector<TArrival>& Handed,
                                const std::vector<TArrival>& Arrived) {
    std::vector<long> Index;
    size_t Next = 0;
    for (const TArrival& A : Arrived) {
        size_t J = Next;
        while (J < Handed.size() && Handed[J].Bytes != A.Bytes) ++J;
        Index.push_back(J < Handed.size() ? long(J) : -1);
        if (J < Handed.size()) Next = J + 1;
    }
    return Index;
}

TEST_F(MidiOutput, SendsTheSongInOrderOnTimeAndSilencesOnStopAndSeek) {
    const auto& Events = Player->Schedule().Events;
    ASSERT_GT(Events.size(), 20u);

    Player->Play();
    std::this_thread::sleep_for(3s);
    const TClock::time_point Origin = Player->Origin();
    Player->Stop();
    const int32_t StoppedAt = Player->Position();
    EXPECT_NEAR(StoppedAt, 3000, 200);
    const auto [Played, Arrived] = Settle();

    // The events up to the stop, in the song's order, then the silence. A loaded machine may
    // wake the sending thread late: events due in the last moments before Stop then wait for
    // the next Play.
    auto DueBy = [&](double Ms) {
        return size_t(std::count_if(Events.begin(), Events.end(),
                                    [&](const auto& E) { return E.Sample <= Ms * 1000; }));
    };
    ASSERT_GE(Played.size(), DueBy(StoppedAt - 100) + 32);
    const size_t Sent = Played.size() - 32;
    EXPECT_LE(Sent, DueBy(StoppedAt + 1));
    for (size_t I = 0; I < Sent; ++I) ASSERT_EQ(Played[I].Bytes, BytesOf(Events[I])) << "at " << I;
    EXPECT_EQ(BytesOf(Played, Sent, 32), Silence());

    // The port received them in that order, each at most once.
    const std::vector<long> Match = MatchArrivals(Played, Arrived);
    const long Matched = long(std::count_if(Match.begin(), Match.end(), [](long J) { return J >= 0; }));
    EXPECT_EQ(size_t(Matched), Arrived.size()) << "a message arrived out of order or twice";
    EXPECT_GE(double(Matched), 0.9 * double(Played.size())) << "the MIDI system lost many";

    // On time: arrival against the schedule, through the whole MIDI system (JACK adds up to a
    // period, 5.8 ms in the test command).
    std::vector<double> Late;
    for (size_t K = 0; K < Arrived.size(); ++K)
        if (Match[K] >= 0 && size_t(Match[K]) < Sent)
            Late.push_back(
                std::chrono::duration<double, std::milli>(Arrived[K].At - Origin).count() -
                double(Events[size_t(Match[K])].Sample) / 1000);  // in microseconds
    ASSERT_FALSE(Late.empty());
    std::sort(Late.begin(), Late.end());
    const double Median = Late[Late.size() / 2];
    std::printf("%zu events, arrival - schedule: min %.2f, median %.2f, max %.2f ms\n",
                Late.size(), Late.front(), Median, Late.back());
    // Only gross faults here (a wrong unit, a drifting clock); a loaded machine delays JACK's
    // threads. The 5 ms target is measured by output_timing_bench.
    EXPECT_LE(std::abs(Median), 20.0);
    EXPECT_GE(Late.front(), -1.0) << "an event came before its time";

    // A seek silences, restores the channels' state at the target, and plays on from there.
    const int32_t Target = Player->Length() / 2;
    Player->SetPosition(Target);
    const std::vector<TArrival> Seek = Settle().first;
    ASSERT_GE(Seek.size(), 32u);
    EXPECT_EQ(BytesOf(Seek, 0, 32), Silence());
    const size_t Next = size_t(std::count_if(Events.begin(), Events.end(), [&](const auto& E) {
        return E.Sample < int64_t(Target) * 1000;
    }));
    const std::vector<TScheduledEvent> Restore =
        RestoreMessages(ChannelStateBefore(Events, Next));
    ASSERT_EQ(Seek.size(), 32 + Restore.size());
    for (size_t I = 0; I < Restore.size(); ++I)
        EXPECT_EQ(Seek[32 + I].Bytes, BytesOf(Restore[I])) << "restore " << I;
    EXPECT_EQ(Player->Position(), Target);

    Player->Play();
    std::this_thread::sleep_for(1s);
    Player->Stop();
    const std::vector<TArrival> After = Settle().first;
    ASSERT_GT(After.size(), 32u);
    for (size_t I = 0; I + 32 < After.size(); ++I)
        ASSERT_EQ(After[I].Bytes, BytesOf(Events[Next + I])) << "after the seek, at " << I;
}

TEST_F(MidiOutput, EndsTheSongWhereTheBuiltInSequencerDoes) {
    const int32_t Length = Player->Length();
    Player->SetPosition(Length - 300);
    Settle();
    Player->Play();
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(Player->Position(), Length);
    // Released at the end.
    const std::vector<TArrival> Tail = Settle().first;
    ASSERT_GE(Tail.size(), 32u);
    EXPECT_EQ(BytesOf(Tail, Tail.size() - 32, 32), Silence());
    EXPECT_THROW(TMidiOutputPlayer([](uint8_t, uint8_t, uint8_t) {}).Play(), std::exception);
}

}  // namespace
