// Songs played to an external synthesizer: a port on the JACK server stands in for it and
// records what arrives, and at which time.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "devices/MidiBackend.h"
#include "devices/MidiOutputPlayer.h"
#include "devices/MidiOutputPort.h"
#include "tests/devices/JackRecordingSynth.h"

namespace {

using TClock = std::chrono::steady_clock;
using TBytes = std::vector<unsigned char>;
using namespace std::chrono_literals;

TBytes BytesOf(const TScheduledEvent& E) {
    const bool One = (E.Status & 0xF0) == 0xC0 || (E.Status & 0xF0) == 0xD0;
    const unsigned char Status = E.Status, Data1 = E.Data1, Data2 = E.Data2;
    if (One) return {Status, Data1};
    return {Status, Data1, Data2};
}

// All notes off and reset controllers, channel by channel.
std::vector<TBytes> Silence() {
    std::vector<TBytes> Messages;
    for (unsigned char Channel = 0; Channel < 16; ++Channel) {
        Messages.push_back({static_cast<unsigned char>(0xB0 | Channel), 123, 0});
        Messages.push_back({static_cast<unsigned char>(0xB0 | Channel), 121, 0});
    }
    return Messages;
}

double Ms(TClock::duration D) {
    return std::chrono::duration<double, std::milli>(D).count();
}

class MidiOutput : public ::testing::Test {
protected:
    void SetUp() override {
        // Timing is checked through JACK, where each message has the time of its frame.
        if (FindMidiBackend() != TMidiBackend::Jack)
            GTEST_SKIP() << "no JACK server (tools/test.sh starts one)";
        const std::string Client = "ruvo-test-synth-" + std::to_string(getpid());
        Synth = std::make_unique<TJackRecordingSynth>(Client);
        Port = TMidiOutputPort::Open(TMidiBackend::Jack, Client + "-ruvo", Synth->PortName());
        Player = std::make_unique<TMidiOutputPlayer>(*Port);
        Player->Open(RUVO_SOURCE_DIR "/assets/demo.mid");
        // A new connection carries messages only once the server's graph has it; a loaded
        // machine takes its time.
        for (int I = 0; I < 100 && Synth->Take().empty(); ++I) {
            Port->Send(TClock::now(), 0xB0, 121, 0);
            std::this_thread::sleep_for(50ms);
        }
        Settle();
    }
    // Waits until nothing more arrives; what arrived since last time.
    std::vector<TTimedArrival> Settle() {
        // Everything sent has arrived once JACK has run two periods since; without realtime
        // scheduling a loaded machine runs them late.
        const TClock::time_point Sent = TClock::now();
        std::this_thread::sleep_for(200ms);
        for (int I = 0; I < 500 && !Synth->RanPeriodsSince(Sent, 2); ++I)
            std::this_thread::sleep_for(10ms);
        for (const auto& Stall : Synth->Stalls(kStall)) Stalls.push_back(Stall);
        return Synth->Take();
    }
    // JACK ran no period when the event was due: it cannot be on time however it was sent.
    bool DueInStall(TClock::time_point Due) const {
        return std::any_of(Stalls.begin(), Stalls.end(), [&](const auto& Stall) {
            return Stall.first < Due && Due < Stall.second + 2 * kStall;
        });
    }
    const TScheduledEvents& Events() const { return Player->Schedule().Events; }
    // A port's schedule is timed in microseconds.
    static double MsOf(const TScheduledEvent& E) { return double(E.Sample) / 1000; }
    // How many events come before the song time Ms.
    size_t Before(double Ms) const {
        return size_t(
            std::lower_bound(Events().begin(), Events().end(), Ms,
                             [](const TScheduledEvent& E, double T) { return MsOf(E) < T; }) -
            Events().begin());
    }

    // Arrived[At...] must be the song's events from First on, played from Origin until the
    // song time Until (a stop or a seek), each at its time; then the silence. Returns where
    // the arrivals after the silence start.
    // At another Speed (per cent), each event's time from Origin is its song time divided by it.
    size_t ExpectPlayed(const std::vector<TTimedArrival>& Arrived, size_t At, size_t First,
                        TClock::time_point Origin, int32_t Until, int32_t Speed = 100) {
        size_t K = 0;
        while (At + K < Arrived.size() && First + K < Events().size() &&
               Arrived[At + K].Bytes == BytesOf(Events()[First + K]))
            ++K;
        // The events of the periods JACK has run when the stop comes are played, the rest
        // dropped. JACK runs a period up to two ahead of its time, or late on a loaded
        // machine (without realtime scheduling, much later), so that more are dropped.
        EXPECT_GE(First + K, Before(Until - (Synth->Realtime() ? 100 : 1000)))
            << "events are missing";
        EXPECT_LE(First + K, Before(Until + 20)) << "events after the stop were played";
        std::vector<std::pair<size_t, double>> Timed;  // event, lateness
        std::vector<double> Seen;
        for (size_t I = 0; I < K; ++I) {
            // The time of the frame JACK delivers the message in (a synthesizer on JACK plays
            // it at that frame), against the event's time in the schedule; both on the
            // monotonic clock. The player sends ahead, and the port places each message at
            // the frame of its time.
            const double DueMs = MsOf(Events()[First + I]) * 100 / Speed;
            const double Late = Ms(Arrived[At + I].At - Origin) - DueMs;
            const TClock::time_point Due =
                Origin + std::chrono::duration_cast<TClock::duration>(
                             std::chrono::duration<double, std::milli>(DueMs));
            if (DueInStall(Due)) {
                ++InStalls;
                continue;
            }
            Lateness.push_back(Late);
            Timed.push_back({First + I, Late});
            Seen.push_back(Ms(Arrived[At + I].Seen - Arrived[At + I].At));
            Delivery.push_back(Seen.back());
        }
        // A frame's time is JACK's own estimate from its period starts. The dummy driver on a
        // very busy machine lets that estimate run seconds away from the monotonic clock (the
        // port saw messages seconds before their frames' times): then no frame time can be
        // judged against the schedule, whatever the player did.
        bool ClockHolds = true;
        if (!Seen.empty()) {
            std::nth_element(Seen.begin(), Seen.begin() + ptrdiff_t(Seen.size() / 2), Seen.end());
            const double Off = Seen[Seen.size() / 2];
            ClockHolds = std::abs(Off) <= 100;
            if (!ClockHolds)
                std::printf("Times not checked here: JACK's frame clock was %.0f ms off the "
                            "monotonic clock\n",
                            Off);
        }
        if (Synth->Realtime() && ClockHolds) {
            for (const auto& [Event, Late] : Timed) {
                EXPECT_LE(std::abs(Late), 5.0) << "event " << Event;
            }
        }
        std::vector<TBytes> Rest;
        for (size_t I = At + K; I < std::min(Arrived.size(), At + K + 32); ++I)
            Rest.push_back(Arrived[I].Bytes);
        EXPECT_EQ(Rest, Silence()) << "after " << K << " events from " << First;
        return At + K + 32;
    }

    void TearDown() override {
        if (Lateness.empty()) return;
        std::sort(Lateness.begin(), Lateness.end());
        std::sort(Delivery.begin(), Delivery.end());
        std::printf(
            "%zu events: frame time - schedule min %.3f, max %.3f ms; "
            "seen by the port - frame time median %.2f, max %.2f ms\n",
            Lateness.size(), Lateness.front(), Lateness.back(), Delivery[Delivery.size() / 2],
            Delivery.back());
        for (const auto& Stall : Stalls)
            std::printf("JACK ran no period for %.1f ms\n", Ms(Stall.second - Stall.first));
        if (InStalls) std::printf("%zu events due then, not timed\n", InStalls);
        if (!Synth->Realtime())
            std::printf(
                "Times not checked: the JACK server runs without realtime scheduling "
                "(not permitted here), so its clock slips on a busy machine\n");
    }

    std::unique_ptr<TJackRecordingSynth> Synth;
    std::unique_ptr<TMidiOutputPort> Port;
    std::unique_ptr<TMidiOutputPlayer> Player;
    static constexpr TClock::duration kStall = 20ms;
    std::vector<std::pair<TClock::time_point, TClock::time_point>> Stalls;
    size_t InStalls = 0;
    std::vector<double> Lateness, Delivery;
};

TEST_F(MidiOutput, SendsTheSongInOrderOnTimeAndSilencesOnStopAndSeek) {
    ASSERT_GT(Events().size(), 20u);

    Player->Play();
    std::this_thread::sleep_for(3s);
    Player->Stop();
    const int32_t StoppedAt = Player->Position();
    EXPECT_NEAR(StoppedAt, 3000, 200);
    const std::vector<TTimedArrival> Played = Settle();
    EXPECT_EQ(ExpectPlayed(Played, 0, 0, Player->Origin(), StoppedAt), Played.size());

    // A seek while stopped silences and restores the channels' state at the target.
    const int32_t Target = Player->Length() / 2;
    auto Restore = [&](int32_t Ms) {
        std::vector<TBytes> Messages;
        for (const TScheduledEvent& E : RestoreMessages(ChannelStateBefore(Events(), Before(Ms))))
            Messages.push_back(BytesOf(E));
        return Messages;
    };
    Player->SetPosition(Target);
    std::vector<TBytes> Seek;
    for (const TTimedArrival& A : Settle()) Seek.push_back(A.Bytes);
    std::vector<TBytes> Expected = Silence();
    for (const TBytes& M : Restore(Target)) Expected.push_back(M);
    EXPECT_EQ(Seek, Expected);
    EXPECT_EQ(Player->Position(), Target);

    // A seek while playing: what was sent ahead is not played; the song goes on from the
    // target, on time.
    Player->Play();
    std::this_thread::sleep_for(1s);
    const TClock::time_point FirstOrigin = Player->Origin();
    const int32_t SeekedAt = Player->Position();
    const int32_t Back = Target / 2;
    Player->SetPosition(Back);
    const TClock::time_point SecondOrigin = Player->Origin();
    std::this_thread::sleep_for(1s);
    Player->Stop();
    const int32_t SecondStop = Player->Position();
    const std::vector<TTimedArrival> Arrived = Settle();
    size_t Next = ExpectPlayed(Arrived, 0, Before(Target), FirstOrigin, SeekedAt);
    const std::vector<TBytes> Restored = Restore(Back);
    for (size_t I = 0; I < Restored.size(); ++I)
        ASSERT_EQ(Arrived.at(Next + I).Bytes, Restored[I]) << "restore " << I;
    Next = ExpectPlayed(Arrived, Next + Restored.size(), Before(Back), SecondOrigin, SecondStop);
    EXPECT_EQ(Next, Arrived.size());
}

TEST_F(MidiOutput, EndsTheSongWhereTheBuiltInSequencerDoes) {
    const int32_t Length = Player->Length();
    Player->SetPosition(Length - 300);
    Settle();
    Player->Play();
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(Player->Position(), Length);
    // Played on time to the end, then released.
    const std::vector<TTimedArrival> Tail = Settle();
    EXPECT_EQ(ExpectPlayed(Tail, 0, Before(Length - 300), Player->Origin(), Length), Tail.size());
    EXPECT_THROW(TMidiOutputPlayer(*Port).Play(), std::exception);
}

TEST_F(MidiOutput, PlaysAtOtherSpeedsWithEveryEventAtItsSongTimeDividedByTheSpeed) {
    for (const int32_t Speed : {50, 200}) {
        SCOPED_TRACE("speed " + std::to_string(Speed));
        Player->SetPosition(0);
        Settle();
        Player->SetSpeed(Speed);
        Player->Play();
        std::this_thread::sleep_for(2s);
        Player->Stop();
        const int32_t StoppedAt = Player->Position();
        // The song's own time: half of the two seconds at 50 %, twice as much at 200 %.
        EXPECT_NEAR(StoppedAt, 2000 * Speed / 100, 300);
        const std::vector<TTimedArrival> Played = Settle();
        EXPECT_EQ(ExpectPlayed(Played, 0, 0, Player->Origin(), StoppedAt, Speed), Played.size());
    }
    EXPECT_EQ(Player->Speed(), 200);
}

TEST_F(MidiOutput, ALoopSendsItsSeamAtItsEndAndPlaysOnFromItsStart) {
    const TLoopSpan Loop{1000, 2000};
    Player->SetLoop(Loop);
    EXPECT_EQ(Player->Loop(), Loop);
    Player->Play();
    std::this_thread::sleep_for(2700ms);
    const int32_t At = Player->Position();
    Player->Stop();
    EXPECT_GE(At, 1000);
    EXPECT_LT(At, 2000);
    EXPECT_EQ(Player->LoopJumps(), 1u);

    const std::vector<TTimedArrival> Arrived = Settle();
    std::vector<TBytes> Expected;
    for (size_t I = 0; I < Before(2000); ++I) Expected.push_back(BytesOf(Events()[I]));
    const std::optional<TLoopPlan> Plan = PlanLoopOf(Player->Schedule(), 1000000, 2000000);
    for (const TScheduledEvent& E : Plan->Seam) Expected.push_back(BytesOf(E));
    // The song again from the loop's start, as far as it had come.
    for (size_t I = Before(1000); I < Before(At - 100); ++I) Expected.push_back(BytesOf(Events()[I]));
    std::vector<TBytes> Got;
    for (size_t I = 0; I < std::min(Arrived.size(), Expected.size()); ++I)
        Got.push_back(Arrived[I].Bytes);
    size_t Same = 0;
    while (Same < Got.size() && Got[Same] == Expected[Same]) ++Same;
    EXPECT_EQ(Same, Expected.size()) << "the first " << Same << " arrived as expected, of "
                                     << Got.size() << " (" << Before(2000) << " before the loop's end)";

    Player->SetLoop(std::nullopt);
    EXPECT_FALSE(Player->Loop().has_value());
}

}  // namespace
