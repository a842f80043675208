// Silent lanes in the schedule: each event's lane, and the scheduler holding back the
// note-ons of muted lanes while playing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "midi/MidiFile.h"
#include "schedule/EventSchedule.h"
#include "schedule/EventScheduler.h"
#include "tests/support/SmfBuilder.h"

namespace {

// File is filled here and stays with the caller, because ScheduleLanes must afterwards read the
// same song the schedule was built from.
TEventSchedule ScheduleOf(const smf::Bytes& Bytes, TMidiFile& File) {
    File.LoadFromMemory(Bytes.data(), Bytes.size());
    return BuildEventSchedule(File, 1000);
}

// The key of every note tells its lane: 60 + lane in track songs, channel 5 + lane in others.
TEST(ScheduleLanes, NameEachEventsLaneInScheduleOrder) {
    smf::Track Tempo, A, B;
    Tempo.Tempo(0, 500000).Program(0, 0, 5).EndOfTrack();
    // Track A moves from channel 0 to channel 3 but keeps key 61, so the check fails if lanes in a
    // track song follow the channel. Both tracks have a note-off at tick 48, which also tests the
    // order of ties.
    A.NoteOn(0, 0, 61, 90).NoteOff(48, 0, 61).NoteOn(48, 3, 61, 90).NoteOff(10, 3, 61);
    B.NoteOn(0, 1, 62, 90).Control(24, 1, 7, 100).NoteOff(24, 1, 62);
    TMidiFile File;
    const TEventSchedule S =
        ScheduleOf(smf::File(1, 96, {Tempo, A.EndOfTrack(), B.EndOfTrack()}), File);
    const std::vector<uint16_t> Lanes = ScheduleLanes(File);
    ASSERT_EQ(Lanes.size(), S.Events.size());
    for (size_t I = 0; I < Lanes.size(); ++I) {
        const TScheduledEvent& E = S.Events[I];
        // The only program change is in the first track and the only controller in B, so the kind
        // of event gives their lanes; a note gives its own, as 62 - 60 = 2.
        const int Lane = (E.Status & 0xF0) == 0xC0   ? 0
                         : (E.Status & 0xF0) == 0xB0 ? 2
                                                     : E.Data1 - 60;
        EXPECT_EQ(Lanes[I], Lane) << I;
    }

    smf::Track One;
    One.NoteOn(0, 0, 0, 90).NoteOn(0, 9, 9, 90).NoteOff(10, 0, 0).NoteOff(0, 9, 9);
    TMidiFile Single;
    const TEventSchedule T = ScheduleOf(smf::File(0, 96, {One.EndOfTrack()}), Single);
    const std::vector<uint16_t> ByChannel = ScheduleLanes(Single);
    ASSERT_EQ(ByChannel.size(), T.Events.size());
    // With a single track the lane is the channel plus one. Each key equals its channel here, so
    // key 9 on channel 9 must be in lane 10.
    for (size_t I = 0; I < ByChannel.size(); ++I) EXPECT_EQ(ByChannel[I], T.Events[I].Data1 + 1);
}

class TKeys : public TScheduleOutput {
public:
    std::vector<std::string> Sent;
    // Only controllers get their channel appended, as in "cc123/3", so the log shows which channel
    // was released.
    void Send(const TScheduledEvent& E) override {
        const int Kind = E.Status & 0xF0;
        Sent.push_back(std::string(Kind == 0x90   ? "on"
                                   : Kind == 0x80 ? "off"
                                                  : "cc") +
                       std::to_string(E.Data1) +
                       (Kind == 0xB0 ? "/" + std::to_string(E.Status & 0x0F) : ""));
    }
    void Render(int, int) override {}
    void End() override {}
};

TEST(LaneMute, TheSchedulerHoldsBackNoteOnsOfSilentLanesFromTheNextEventOn) {
    // Lane = key: note-ons of lanes 1 and 2 at 0, 10 and 20 ms, each ending 5 ms later.
    TEventSchedule S;
    S.SampleRate = 1000;
    for (int T : {0, 10, 20})
        for (uint8_t Key : {1, 2}) {
            S.Events.push_back({T, 0x90, Key, 100});
            S.Events.push_back({T + 5, 0x80, Key, 0});
        }
    std::sort(
        S.Events.begin(), S.Events.end(),
        [](const TScheduledEvent& A, const TScheduledEvent& B) { return A.Sample < B.Sample; });
    auto Lanes = std::make_shared<std::vector<uint16_t>>();
    for (const TScheduledEvent& E : S.Events) Lanes->push_back(E.Data1);
    S.EndMs = 30;
    S.EndSample = 30;
    TEventScheduler Scheduler(1000);
    Scheduler.Load(S);
    Scheduler.Play();
    TKeys Out;

    Scheduler.Render(8, 0, Out);  // everything on
    auto Muted = std::make_shared<TLaneFilter>();
    Muted->EventLanes = Lanes;
    Muted->Switches.SetMute(2, true);
    // The song's events are all on channel 0, so a "cc123/3" in the log can only come from this
    // flag.
    Muted->Release[3] = true;
    Scheduler.SetLaneFilter(Muted);
    // Lane 2 muted: first its channel's sounding notes end, then its note-on is held back, its
    // note-off still comes.
    Scheduler.Render(10, 0, Out);
    // A copy keeps EventLanes and leaves the filter already handed over unchanged. Release is
    // cleared because the log expects no second cc123.
    auto Back = std::make_shared<TLaneFilter>(*Muted);
    Back->Switches.SetMute(2, false);
    Back->Release = {};
    Scheduler.SetLaneFilter(Back);
    Scheduler.Render(20, 0, Out);
    // The renders cover samples 0 to 7, 8 to 17 and 18 onwards, so each filter governs one start
    // time. Only the on2 at 10 ms is missing.
    EXPECT_EQ(Out.Sent, (std::vector<std::string>{"on1", "on2", "off1", "off2", "cc123/3", "on1",
                                                  "off1", "off2", "on1", "on2", "off1", "off2"}));
}

}  // namespace
