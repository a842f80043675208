// The tracks panel in the real window, playing to a MIDI port on the JACK server: a muted
// lane's notes never reach the synthesizer, Solo leaves only the soloed lane, and both apply
// during play.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <set>
#include <string>

#include "app/LeakCheck.h"
#include "tests/support/WindowUnderTest.h"
#include "app/MidiOutputMenu.h"
#include "app/TracksPanel.h"
#include "devices/MidiBackend.h"
#include "tests/devices/JackRecordingSynth.h"
#include "tests/support/SmfBuilder.h"

namespace {

// Two named tracks of eighth notes for 8 s at 120 bpm: lane 1 plays key 60 on channel 1,
// lane 2 key 72 on channel 2 (a flute).
smf::Bytes TwoLanes() {
    smf::Track Tempo, Low, High;
    Tempo.Tempo(0, 500000).EndOfTrack();
    Low.Meta(0, 3, "Low");
    High.Meta(0, 3, "High").Program(0, 1, 73);
    for (int I = 0; I < 32; ++I) {
        Low.NoteOn(0, 0, 60, 90).NoteOff(48, 0, 60);
        High.NoteOn(0, 1, 72, 90).NoteOff(48, 1, 72);
    }
    return smf::File(1, 96, {Tempo, Low.EndOfTrack(), High.EndOfTrack()});
}

class TracksWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (FindMidiBackend() != TMidiBackend::Jack)
            GTEST_SKIP() << "no JACK server (tools/test.sh starts one)";
        QSettings(QStringLiteral("Ruvo"), QStringLiteral("Ruvo")).clear();
        Window = std::make_unique<TWindowUnderTest>();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        const QString Path = Folder.filePath(QStringLiteral("lanes.mid"));
        smf::Write(Path.toStdString(), TwoLanes());
        Window->OpenSong(Path);
        ASSERT_TRUE(Window->Song.FileLoaded);
        Synth = std::make_unique<TJackRecordingSynth>(Client);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const std::vector<std::string> Ports = ListMidiDestinations(TMidiBackend::Jack);
            return std::find(Ports.begin(), Ports.end(), Name.toStdString()) != Ports.end();
        }));
        ASSERT_EQ(Window->SelectMidiOutput(Name), QString());
    }

    // Ruvo's port goes before the synthesizer it plays to, as a user would unplug.
    void TearDown() override {
        Window.reset();
        Synth.reset();
    }

    // The keys of the note-ons that arrive within Ms.
    std::set<int> KeysWithin(int Ms) {
        std::set<int> Keys;
        QTest::qWait(Ms);
        for (const TTimedArrival& A : Synth->Take()) {
            if (A.Bytes.size() != 3) continue;
            if ((A.Bytes[0] & 0xF0) == 0x90 && A.Bytes[2] > 0) Keys.insert(A.Bytes[1]);
            if ((A.Bytes[0] & 0xF0) == 0xB0 && A.Bytes[1] == 123)
                Released.insert(A.Bytes[0] & 0x0F);
        }
        return Keys;
    }
    void Tick(int Row, TTracksPanel::TColumn Column, bool On) {
        Window->TracksPanel->Rows()
            ->item(Row, Column)
            ->setCheckState(On ? Qt::Checked : Qt::Unchecked);
    }

    std::set<int> Released;  // channels (0-15) told all notes off
    QTemporaryDir Folder;
    const std::string Client = "ruvo-test-tracks-" + std::to_string(getpid());
    const QString Name = QString::fromStdString(Client + ":synth");
    std::unique_ptr<TWindowUnderTest> Window;
    std::unique_ptr<TJackRecordingSynth> Synth;
};

TEST_F(TracksWindow, MuteAndSoloApplyAtOnceDuringPlay) {
    TTracksPanel& Panel = *Window->TracksPanel;
    Panel.Item()->trigger();
    EXPECT_TRUE(Panel.isVisible());
    QTableWidget& Rows = *Panel.Rows();
    ASSERT_EQ(Rows.rowCount(), 2);
    EXPECT_EQ(Rows.item(0, TTracksPanel::Name)->text(), QStringLiteral("Low"));
    EXPECT_EQ(Rows.item(1, TTracksPanel::Instrument)->text(), QStringLiteral("Flute"));
    EXPECT_EQ(Rows.item(1, TTracksPanel::Channels)->text(), QStringLiteral("2"));
    EXPECT_EQ(Rows.item(1, TTracksPanel::Notes)->text(), QStringLiteral("32"));

    Tick(1, TTracksPanel::Mute, true);
    Window->Play1->trigger();
    EXPECT_EQ(KeysWithin(1200), std::set<int>({60}));
    Released.clear();
    Tick(1, TTracksPanel::Solo, true);  // Solo wins over the lane's own Mute
    KeysWithin(300);                    // what was already on its way
    EXPECT_EQ(KeysWithin(1200), std::set<int>({72}));
    EXPECT_EQ(Released, std::set<int>({0}));  // the silenced lane's notes end at once
    Tick(1, TTracksPanel::Solo, false);
    Tick(1, TTracksPanel::Mute, false);
    KeysWithin(300);
    EXPECT_EQ(KeysWithin(1200), std::set<int>({60, 72}));
    EXPECT_TRUE(Window->LaneSwitches.AllOn());

    // A new song starts with every lane on.
    Tick(0, TTracksPanel::Mute, true);
    Window->Stop1->trigger();
    Window->OpenSong(Folder.filePath(QStringLiteral("lanes.mid")));
    EXPECT_TRUE(Window->LaneSwitches.AllOn());
    EXPECT_EQ(Rows.item(0, TTracksPanel::Mute)->checkState(), Qt::Unchecked);
}

}  // namespace

int main(int argc, char** argv) {
    // Never the user's settings.
    QTemporaryDir Config;
    setenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit().constData(), 1);
    QApplication Application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int Result = RUN_ALL_TESTS();
    CheckLeaksNow();
    return Result;
}
