// What a user waits for between a command and its picture, in the real window: from pressing
// Return in the open dialog to the banner showing the song's title, and from pressing Space to
// the frame of the first tick. The keys are real X key presses (xdotool) through the window
// manager; the times run from the key's arrival in the program to the paint of the banner and
// to the swap of the 3D view's frame. Each song is opened after a first, unmeasured open of
// the demo song, so the SoundFont is loaded already, as it is for every open but the first.
//
//   first_picture_bench [--rounds N] SONG.mid...      (run.sh here starts Xvfb and Openbox)

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QOpenGLWidget>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/SongFile.h"
#include "tests/support/WindowUnderTest.h"
#include "scene/GLSceneViewer.h"

namespace {

using TClock = std::chrono::steady_clock;

double MsBetween(TClock::time_point A, TClock::time_point B) {
    return std::chrono::duration<double, std::milli>(B - A).count();
}

void Xdotool(const QStringList& Args) {
    // Detached, so that the event loop goes on while the key is on its way.
    QProcess::startDetached(QStringLiteral("xdotool"), Args);
}

// One step of the scenario: run Start once, then poll Done every few milliseconds.
struct TStep {
    std::function<void()> Start;
    std::function<bool()> Done;
};

class TBench : public QObject {
public:
    TBench(TWindowUnderTest& Window, std::vector<std::string> Songs, int Rounds)
        : W(Window), FSongs(std::move(Songs)), FRounds(Rounds) {
        qApp->installEventFilter(this);
        W.Label1->installEventFilter(this);
        auto* Viewer = W.GLSceneViewer1->findChild<QOpenGLWidget*>();
        if (!Viewer) Viewer = qobject_cast<QOpenGLWidget*>(W.GLSceneViewer1);
        if (Viewer) connect(Viewer, &QOpenGLWidget::frameSwapped, this, [this] { FrameSwapped(); });
        const auto Tick = W.Timer1.OnTimer;
        W.Timer1.OnTimer = [this, Tick](TAsyncTimer* Sender) {
            if (FArmed == TArm::Space && FSpaceAt && !FTickAt) FTickAt = TClock::now();
            Tick(Sender);
        };
    }

    void Start() {
        const std::string Demo = FSongs.front();
        // Loads the SoundFont and warms the caches; Play hides the banner, as before each open.
        AddOpen(Demo, false);
        AddPlay(Demo, false);
        for (int R = 0; R < FRounds; ++R)
            for (const std::string& Song : FSongs) {
                AddOpen(Song, true);
                AddPlay(Song, true);
            }
        FStepAt = 0;
        RunStep();
    }

private:
    enum class TArm { None, Return, Space };

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        const auto Now = TClock::now();
        // A key that is a shortcut arrives as ShortcutOverride first, and only as that.
        if ((Event->type() == QEvent::KeyPress || Event->type() == QEvent::ShortcutOverride) &&
            Watched->isWidgetType()) {
            const int Key = static_cast<QKeyEvent*>(Event)->key();
            if (FArmed == TArm::Return && !FReturnAt &&
                (Key == Qt::Key_Return || Key == Qt::Key_Enter))
                FReturnAt = Now;
            if (FArmed == TArm::Space && !FSpaceAt && Key == Qt::Key_Space) FSpaceAt = Now;
        }
        if (Watched == W.Label1 && Event->type() == QEvent::Paint && FArmed == TArm::Return &&
            FReturnAt && !FBannerAt && W.Label1->isVisible() &&
            W.Label1->text().toStdString() == FTitle)
            FBannerAt = Now;
        return false;
    }

    void FrameSwapped() {
        if (FArmed == TArm::Space && FTickAt && !FFrameAt) FFrameAt = TClock::now();
    }

    QString WindowId() const { return QString::number(W.winId()); }

    void AddOpen(const std::string& Song, bool Measure) {
        FSteps.push_back({[this, Song, Measure] {
                              FTitle = SongName(Song);
                              FPending = Song;
                              FMeasure = Measure;
                              FReturnAt = FBannerAt = {};
                              FArmed = TArm::None;
                              Xdotool({"windowactivate", "--sync", WindowId(), "key", "F3"});
                          },
                          [this] {
                              auto* Dialog =
                                  qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                              if (!Dialog || !Dialog->isActiveWindow()) return false;
                              const QFileInfo File(QString::fromStdString(FPending));
                              Dialog->setDirectory(File.absolutePath());
                              auto* Name =
                                  Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                              if (!Name) return false;
                              Name->setText(File.fileName());
                              Name->setFocus();
                              FArmed = TArm::Return;
                              Xdotool({"key", "Return"});
                              return true;
                          }});
        // Open has finished once the dialog is gone and Play is offered; the banner's paint
        // follows when the event loop next paints.
        FSteps.push_back({[] {},
                          [this] {
                              if (QApplication::activeModalWidget() || !W.Play1->isEnabled())
                                  return false;
                              if (FMeasure && !FBannerAt) return false;
                              if (FMeasure)
                                  FResults[FTitle].Banner.push_back(
                                      MsBetween(*FReturnAt, *FBannerAt));
                              FArmed = TArm::None;
                              return true;
                          }});
        AddPause(300);
    }

    void AddPlay(const std::string& Song, bool Measure) {
        FSteps.push_back({[this] {
                              FSpaceAt = FTickAt = FFrameAt = {};
                              FArmed = TArm::Space;
                              Xdotool({"windowactivate", "--sync", WindowId(), "key", "space"});
                          },
                          [this, Song, Measure] {
                              if (!FFrameAt) return false;
                              if (Measure) {
                                  TResult& R = FResults[SongName(Song)];
                                  R.FirstFrame.push_back(MsBetween(*FSpaceAt, *FFrameAt));
                                  R.FirstTick.push_back(MsBetween(*FSpaceAt, *FTickAt));
                              }
                              FArmed = TArm::None;
                              W.Stop1->trigger();
                              return true;
                          }});
        AddPause(300);
    }

    void AddPause(int Ms) {
        auto Until = std::make_shared<TClock::time_point>();
        FSteps.push_back({[Until, Ms] { *Until = TClock::now() + std::chrono::milliseconds(Ms); },
                          [Until] { return TClock::now() >= *Until; }});
    }

    void RunStep() {
        if (FStepAt >= FSteps.size()) {
            Report();
            QApplication::exit(0);
            return;
        }
        FStepStarted = TClock::now();
        FSteps[FStepAt].Start();
        Poll();
    }

    void Poll() {
        if (FSteps[FStepAt].Done()) {
            ++FStepAt;
            RunStep();
            return;
        }
        if (TClock::now() - FStepStarted > std::chrono::seconds(30)) {
            std::fprintf(stderr,
                         "first_picture_bench: step %zu did not finish in 30 s (seen: Return %d, "
                         "banner %d, Space %d, tick %d, frame %d)\n",
                         FStepAt, bool(FReturnAt), bool(FBannerAt), bool(FSpaceAt), bool(FTickAt),
                         bool(FFrameAt));
            QApplication::exit(1);
            return;
        }
        QTimer::singleShot(2, this, [this] { Poll(); });
    }

    static double Median(std::vector<double> V) {
        std::sort(V.begin(), V.end());
        return V.empty()      ? 0
               : V.size() % 2 ? V[V.size() / 2]
                              : (V[V.size() / 2 - 1] + V[V.size() / 2]) / 2;
    }

    static std::string List(const std::vector<double>& V) {
        std::string S;
        for (double X : V) S += (S.empty() ? "" : " ") + std::to_string(int(X + 0.5));
        return S;
    }

    void Report() const {
        std::printf("%-16s %28s %28s %s\n", "song", "Return -> banner, ms (median)",
                    "Space -> first tick frame", "(Space -> first tick)");
        for (const std::string& Song : FSongs) {
            const auto It = FResults.find(SongName(Song));
            if (It == FResults.end()) continue;
            const TResult& R = It->second;
            std::printf("%-16s %28.1f %28.1f %.1f\n", SongName(Song).c_str(), Median(R.Banner),
                        Median(R.FirstFrame), Median(R.FirstTick));
            std::printf("  every run: banner %s; first frame %s\n", List(R.Banner).c_str(),
                        List(R.FirstFrame).c_str());
        }
    }

    struct TResult {
        std::vector<double> Banner, FirstFrame, FirstTick;
    };

    TWindowUnderTest& W;
    std::vector<std::string> FSongs;
    int FRounds;
    std::vector<TStep> FSteps;
    size_t FStepAt = 0;
    TClock::time_point FStepStarted;
    TArm FArmed = TArm::None;
    std::string FTitle, FPending;
    bool FMeasure = false;
    std::optional<TClock::time_point> FReturnAt, FBannerAt, FSpaceAt, FTickAt, FFrameAt;
    std::map<std::string, TResult> FResults;
};

}  // namespace

int main(int argc, char* argv[]) {
    TGLSceneViewer::SetDefaultSurfaceFormat();
    QApplication Application(argc, argv);
    int Rounds = 5;
    std::vector<std::string> Songs;
    for (int I = 1; I < argc; ++I) {
        const std::string Arg = argv[I];
        if (Arg == "--rounds" && I + 1 < argc)
            Rounds = std::max(1, std::atoi(argv[++I]));
        else
            Songs.push_back(
                QFileInfo(QString::fromStdString(Arg)).absoluteFilePath().toStdString());
    }
    if (Songs.empty()) {
        std::fprintf(stderr, "usage: first_picture_bench [--rounds N] SONG.mid...\n");
        return 1;
    }
    TWindowUnderTest Window;
    Window.show();
    TBench Bench(Window, Songs, Rounds);
    // Give the window manager the window first.
    QTimer::singleShot(500, &Bench, [&Bench] { Bench.Start(); });
    return Application.exec();
}
