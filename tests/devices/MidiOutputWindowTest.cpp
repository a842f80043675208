// An external synthesizer that goes away, in the real window: a port on the JACK server
// stands in for it and is closed while a song plays to it, and while Ruvo has not yet looked,
// and after the song's file itself has gone from the disk.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/LeakCheck.h"
#include "tests/support/WindowUnderTest.h"
#include "app/MidiOutputMenu.h"
#include "devices/MidiBackend.h"
#include "tests/devices/JackRecordingSynth.h"
#include "tests/support/ModalDrivers.h"

namespace {

using namespace std::chrono_literals;

class MidiOutputWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (FindMidiBackend() != TMidiBackend::Jack)
            GTEST_SKIP() << "no JACK server (tools/test.sh starts one)";
        QSettings(QStringLiteral("Ruvo"), QStringLiteral("Ruvo")).clear();
        Window = std::make_unique<TWindowUnderTest>();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Window->OpenSong(QStringLiteral(RUVO_BIN_DIR "/demo.mid"));
        ASSERT_TRUE(Window->Song.FileLoaded);
    }

    // The synthesizer is plugged in and chosen in the menu; notes reach it once played.
    void PlugInAndChoose() {
        Synth = std::make_unique<TJackRecordingSynth>(Client);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const std::vector<std::string> Ports = ListMidiDestinations(TMidiBackend::Jack);
            return std::find(Ports.begin(), Ports.end(), Name.toStdString()) != Ports.end();
        }));
        ASSERT_EQ(Window->SelectMidiOutput(Name), QString());
        ASSERT_EQ(Window->MidiOutput->OutputPort(), Name);
    }
    bool NotesArrive() {
        return QTest::qWaitFor([&] {
            for (const TTimedArrival& A : Synth->Take())
                if ((A.Bytes[0] & 0xF0) == 0x90) return true;
            return false;
        });
    }
    // Back on the built-in synthesizer, stopped, with a word in the banner; the port stays
    // remembered for when it is back.
    void ExpectGivenUp() {
        EXPECT_EQ(Window->MidiOutput->OutputPort().toStdString(), "");
        EXPECT_TRUE(Window->Router.BuiltInPlays());
        EXPECT_FALSE(Window->Stop1->isEnabled());
        EXPECT_TRUE(Window->Play1->isEnabled());
        EXPECT_TRUE(Window->Panel2->isVisible());
        EXPECT_TRUE(Window->Label1->text().contains(Name + QStringLiteral("\" is gone")))
            << Window->Label1->text().toStdString();
        EXPECT_EQ(QSettings(QStringLiteral("Ruvo"), QStringLiteral("Ruvo"))
                      .value("MidiOutput")
                      .toString()
                      .toStdString(),
                  Name.toStdString());
        QMenu* Menu = Window->MidiOutput->MidiOutput1;
        emit Menu->aboutToShow();
        ASSERT_FALSE(Menu->actions().isEmpty());
        EXPECT_EQ(Menu->actions().first()->text(), QStringLiteral("Built-in synthesizer"));
        EXPECT_TRUE(Menu->actions().first()->isChecked());
    }

    const std::string Client = "ruvo-test-unplugged-" + std::to_string(getpid());
    const QString Name = QString::fromStdString(Client + ":synth");
    std::unique_ptr<TWindowUnderTest> Window;
    std::unique_ptr<TJackRecordingSynth> Synth;
};

TEST_F(MidiOutputWindow, AnUnpluggedSynthesizerStopsTheSongAndTheBuiltInOneTakesOver) {
    PlugInAndChoose();
    Window->Play1->trigger();
    ASSERT_TRUE(NotesArrive());

    // Unplugged while playing: noticed within the port watch's second.
    Synth.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->MidiOutput->OutputPort().isEmpty(); }));
    ExpectGivenUp();
    // The song stands where it stopped, on the built-in synthesizer, and plays there.
    const int32_t At = Window->Router.Sequencer().Position();
    EXPECT_GT(At, 0);
    Window->Play1->trigger();
    EXPECT_TRUE(Window->Stop1->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window->MediaPlayer1.Position() > At; }));
    Window->Stop1->trigger();

    // Back again: choosing it works as before.
    PlugInAndChoose();
    Window->Play1->trigger();
    ASSERT_TRUE(NotesArrive());
    Window->Stop1->trigger();

    // Unplugged while stopped, and Play comes before the port watch has looked: the song
    // does not start into nothing.
    Synth.reset();
    std::this_thread::sleep_for(100ms);  // JACK drops the connection at its next period
    Window->Play1->trigger();
    ExpectGivenUp();
}

TEST_F(MidiOutputWindow, ASongDeletedFromDiskGoesFromPortToBuiltInAsItWasLoaded) {
    // An error box would mean a switch read the file again; it is closed and remembered. Kept
    // for the whole run: its polls outlive the test.
    static TMessageBoxCatcher ErrorBox;
    ErrorBox.Arm();
    QTemporaryDir Folder;
    const QString Copy = Folder.filePath(QStringLiteral("copy.mid"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(RUVO_BIN_DIR "/demo.mid"), Copy));
    Window->OpenSong(Copy);
    ASSERT_TRUE(Window->Song.FileLoaded);
    const int32_t Length = Window->Router.Sequencer().Length();
    ASSERT_TRUE(QFile::remove(Copy));

    // Choosing the port carries the song over, and it plays there.
    PlugInAndChoose();
    EXPECT_EQ(Window->Router.Sequencer().Length(), Length);
    Window->Play1->trigger();
    ASSERT_TRUE(NotesArrive());

    // The synthesizer's program ends: the built-in one takes the song over, still whole.
    Synth.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->MidiOutput->OutputPort().isEmpty(); }));
    ExpectGivenUp();
    EXPECT_TRUE(Window->Song.FileLoaded);
    EXPECT_EQ(Window->Router.Sequencer().Length(), Length);
    const int32_t At = Window->Router.Sequencer().Position();
    EXPECT_GT(At, 0);
    Window->Play1->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window->MediaPlayer1.Position() > At; }));
    Window->Stop1->trigger();
    EXPECT_FALSE(ErrorBox.Seen) << ErrorBox.Text.toStdString();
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
