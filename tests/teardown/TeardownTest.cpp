// Commands at random moments during playback, in the real main window with the real dialog,
// sequencer (silent clock), timer and 3D view, round after round: create the window, open a
// song, play, then Stop, File/Open, a mode switch, a seek or a close; play on a little; close
// and destroy. Nothing may crash or hang, and every thread a round starts (the timer's worker,
// the sequencer's start-up and audio threads) must have ended once the window is gone.
// RUVO_TEARDOWN_ROUNDS sets the number of rounds, RUVO_TEARDOWN_SEED repeats a run.

#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/LeakCheck.h"
#include "tests/support/WindowUnderTest.h"
#include "scene/GLSceneViewer.h"
#include "support/SmfBuilder.h"
#include "tests/support/ModalDrivers.h"

namespace {

QString DemoPath() {
    for (const char* Dir : {RUVO_BIN_DIR, RUVO_SOURCE_DIR "/assets"}) {
        const QString Path = QString::fromUtf8(Dir) + QStringLiteral("/demo.mid");
        if (QFileInfo::exists(Path)) return Path;
    }
    return {};
}

// Eight busy tracks over half a minute, so that every moment of a round has notes.
smf::Bytes BusySong() {
    std::vector<smf::Track> Tracks(1);
    Tracks[0].Tempo(0, 500000).EndOfTrack();
    for (int T = 0; T < 8; ++T) {
        smf::Track Track;
        Track.Program(0, T, T * 16);
        for (int S = 0; S < 480; ++S) {
            const int Key = 36 + (S * 5 + T * 7) % 60;
            Track.NoteOn(0, T, Key, 100).NoteOn(0, T, Key + 4, 90);
            Track.NoteOff(60, T, Key).NoteOff(0, T, Key + 4).Delta(0).Raw({0xFF, 0x01, 0x00});
        }
        Tracks.push_back(Track.EndOfTrack());
    }
    return smf::File(1, 480, Tracks);
}

// The threads of this process, by name (for the message when some are left over). Qt's global
// pool threads are left out: they come and go by themselves.
std::vector<std::string> ThreadNames() {
    std::vector<std::string> Names;
    if (DIR* Tasks = opendir("/proc/self/task")) {
        while (dirent* Entry = readdir(Tasks)) {
            if (Entry->d_name[0] == '.') continue;
            std::ifstream Comm(std::string("/proc/self/task/") + Entry->d_name + "/comm");
            std::string Name;
            std::getline(Comm, Name);
            if (Name != "Thread (pooled)") Names.push_back(Name);
        }
        closedir(Tasks);
    }
    return Names;
}

std::string Joined(const std::vector<std::string>& Names) {
    std::string Out;
    for (const std::string& Name : Names) Out += (Out.empty() ? "" : ", ") + Name;
    return Out;
}

// Aborts the process with the round's description when a round takes far too long (a hang);
// started before the baseline, so it is part of it.
class TWatchdog {
public:
    explicit TWatchdog(std::chrono::seconds Limit) : FLimit(Limit), FThread([this] { Run(); }) {}
    ~TWatchdog() {
        {
            std::lock_guard<std::mutex> Lock(FLock);
            FStop = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    void Pet(std::string What) {
        std::lock_guard<std::mutex> Lock(FLock);
        FWhat = std::move(What);
        FSince = std::chrono::steady_clock::now();
    }

private:
    void Run() {
        std::unique_lock<std::mutex> Lock(FLock);
        while (!FStop) {
            FWake.wait_for(Lock, std::chrono::milliseconds(200));
            if (!FStop && std::chrono::steady_clock::now() - FSince > FLimit) {
                std::fprintf(stderr, "HANG: %s did not finish within %lld s\n", FWhat.c_str(),
                             static_cast<long long>(FLimit.count()));
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    const std::chrono::seconds FLimit;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FStop = false;
    std::string FWhat = "start";
    std::chrono::steady_clock::time_point FSince = std::chrono::steady_clock::now();
    std::thread FThread;
};

// An error box would block the round; one showing up is a failure of its own.
struct TErrorBoxWatch {
    QString Text;
    bool Stop = false;

    void Arm() {
        QTimer::singleShot(50, [this] { Poll(); });
    }
    void Poll() {
        if (Stop) return;
        if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            Text = Box->text();
            Box->done(QMessageBox::Ok);
        }
        QTimer::singleShot(50, [this] { Poll(); });
    }
};

enum class TCommand { Stop, OpenOther, SwitchMode, Seek, Close };
const char* const kCommandNames[] = {"Stop", "File/Open", "mode switch", "seek", "close"};

uint32_t SeedFromEnvironment() {
    if (const char* Text = std::getenv("RUVO_TEARDOWN_SEED"))
        return uint32_t(std::strtoul(Text, nullptr, 0));
    return std::random_device{}();
}

int RoundsFromEnvironment() {
    const char* Text = std::getenv("RUVO_TEARDOWN_ROUNDS");
    const int Rounds = Text ? std::atoi(Text) : 100;
    return Rounds > 0 ? Rounds : 100;
}

class Teardown : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(DemoPath().isEmpty()) << "demo.mid not found";
        ASSERT_TRUE(Folder.isValid());
        BusyPath = Folder.filePath(QStringLiteral("busy.mid"));
        smf::Write(BusyPath.toStdString(), BusySong());
        Errors.Arm();
    }
    void TearDown() override { Errors.Stop = true; }

    // One round; Log describes it for the failure messages.
    void Round(std::mt19937& Random, int Index, std::string& Log) {
        auto Draw = [&Random](int Low, int High) {
            return std::uniform_int_distribution<int>(Low, High)(Random);
        };
        const QString First = Index % 2 ? BusyPath : DemoPath();
        const QString Other = Index % 2 ? DemoPath() : BusyPath;
        const int PlayMs = Draw(0, 1000);
        const auto Command = static_cast<TCommand>(Draw(0, 4));
        const int Mode = Draw(1, 4);
        const int SeekPerMille = Draw(0, 1000);
        const bool CloseByMenu = Draw(0, 1);
        const int AfterMs = Draw(0, 500);
        const bool ReplayAfterStop = Draw(0, 1);
        Log = "open " + QFileInfo(First).fileName().toStdString() + ", play " +
              std::to_string(PlayMs) + " ms, " + kCommandNames[int(Command)];
        if (Command == TCommand::SwitchMode) Log += " to " + std::to_string(Mode);
        if (Command == TCommand::Seek) Log += " to " + std::to_string(SeekPerMille) + "/1000";
        Log += ", " + std::to_string(AfterMs) + " ms more, close by " +
               (CloseByMenu ? "File/Close" : "the window");

        auto Window = std::make_unique<TWindowUnderTest>();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Open(*Window, First);
        ASSERT_TRUE(Window->Song.FileLoaded);
        Window->Play1->trigger();
        ASSERT_TRUE(Window->MediaPlayer1.IsPlaying());
        QTest::qWait(PlayMs);
        PlayingThreads = ThreadNames().size();

        switch (Command) {
            case TCommand::Stop:
                Window->Stop1->trigger();
                EXPECT_FALSE(Window->MediaPlayer1.IsPlaying());
                if (ReplayAfterStop) Window->Play1->trigger();
                break;
            case TCommand::OpenOther:
                Open(*Window, Other);
                EXPECT_TRUE(Window->Song.FileLoaded);
                EXPECT_FALSE(Window->MediaPlayer1.IsPlaying());
                Window->Play1->trigger();
                break;
            case TCommand::SwitchMode: {
                QAction* Items[] = {Window->Sphere1, Window->N6arc1, Window->RotateSphere1,
                                    Window->Flare1};
                Items[Mode - 1]->trigger();
                EXPECT_EQ(Window->Song.VisualMode, Mode);
                break;
            }
            case TCommand::Seek: {
                Window->Rewind1->trigger();
                QTest::qWait(30);  // the bar takes its place in the layout
                QProgressBar* Bar = Window->ProgressBar1;
                EXPECT_TRUE(Bar->isVisible());
                const int X = Bar->width() * SeekPerMille / 1000;
                QTest::mouseClick(Bar, Qt::LeftButton, Qt::NoModifier,
                                  QPoint(std::min(X, Bar->width() - 1), Bar->height() / 2));
                EXPECT_TRUE(Window->MediaPlayer1.IsPlaying() || Window->Song.SongTime == 0);
                break;
            }
            case TCommand::Close:
                CloseWindow(*Window, CloseByMenu);
                break;
        }
        QTest::qWait(AfterMs);
        CloseWindow(*Window, CloseByMenu);
        EXPECT_FALSE(Window->MediaPlayer1.IsPlaying());
        EXPECT_FALSE(Window->Timer1.Enabled());
        Window.reset();
        EXPECT_TRUE(Errors.Text.isEmpty()) << "error box: " << Errors.Text.toStdString();
        Errors.Text.clear();
    }

    void Open(TWindowUnderTest& Window, const QString& Path) {
        TDialogDriver Driver;
        Driver.Arm(Path);
        Window.Open1->trigger();
        ASSERT_TRUE(Driver.Seen) << "no open dialog";
        EXPECT_EQ(Window.Label1->text(), QFileInfo(Path).fileName());
    }

    static void CloseWindow(TWindowUnderTest& Window, bool ByMenu) {
        if (ByMenu)
            Window.Close1->trigger();
        else
            Window.close();
        EXPECT_FALSE(Window.isVisible());
    }

    QTemporaryDir Folder;
    QString BusyPath;
    size_t PlayingThreads = 0;
    TErrorBoxWatch Errors;
};

// Threads may take a moment to leave the process after their handle let them go.
std::vector<std::string> SettledThreads(size_t Baseline) {
    QElapsedTimer Clock;
    Clock.start();
    std::vector<std::string> Names = ThreadNames();
    while (Names.size() > Baseline && Clock.elapsed() < 3000) {
        QTest::qWait(20);
        Names = ThreadNames();
    }
    return Names;
}

TEST_F(Teardown, CommandsAtRandomMomentsLeaveNoThreadBehind) {
    const uint32_t Seed = SeedFromEnvironment();
    const int Rounds = RoundsFromEnvironment();
    std::printf("teardown: %d rounds, seed %u (RUVO_TEARDOWN_SEED=%u repeats them)\n", Rounds, Seed,
                Seed);
    std::fflush(stdout);
    std::mt19937 Random(Seed);
    TWatchdog Watchdog(std::chrono::seconds(30));

    // A first round brings up what lives for the whole process (the display connection's
    // reader, the GL driver's helpers); the rounds after it must come back to that.
    std::printf("threads at the start: %s\n", Joined(ThreadNames()).c_str());
    std::string Log;
    Watchdog.Pet("the first round");
    Round(Random, 0, Log);
    ASSERT_FALSE(HasFailure()) << Log;
    const std::vector<std::string> Baseline = SettledThreads(0);
    std::printf("threads after the first round: %zu (%s)\n", Baseline.size(),
                Joined(Baseline).c_str());

    for (int Index = 1; Index <= Rounds; ++Index) {
        std::mt19937 RoundRandom(Seed + uint32_t(Index));
        Watchdog.Pet("round " + std::to_string(Index) + " of seed " + std::to_string(Seed));
        QElapsedTimer Clock;
        Clock.start();
        Round(RoundRandom, Index, Log);
        std::printf("round %d: %s (%lld ms)\n", Index, Log.c_str(),
                    static_cast<long long>(Clock.elapsed()));
        std::fflush(stdout);
        ASSERT_FALSE(HasFailure()) << "round " << Index << " (seed " << Seed << "): " << Log;
        // The count sees the round's own threads: the timer's worker and the audio clock.
        EXPECT_GE(PlayingThreads, Baseline.size() + 2);
        const std::vector<std::string> After = SettledThreads(Baseline.size());
        ASSERT_EQ(After.size(), Baseline.size())
            << "round " << Index << " (seed " << Seed << "): " << Log
            << "\nthreads before: " << Joined(Baseline) << "\nthreads after:  " << Joined(After);
    }
    Watchdog.Pet("the end");
}

}  // namespace

int main(int argc, char** argv) {
    setenv("RUVO_SILENT_AUDIO", "1", 1);
    // All rounds are one test: the hang watch gets time for each (1.8 s a round under ASan).
    setenv("RUVO_TEST_HANG_SECONDS",
           std::to_string(std::max(150, 4 * RoundsFromEnvironment())).c_str(), 0);
    TGLSceneViewer::SetDefaultSurfaceFormat();

    QApplication Application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int Result = RUN_ALL_TESTS();
    CheckLeaksNow();
    return Result;
}
