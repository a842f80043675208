// How evenly the window draws while a song plays, and what each picture costs: for every
// song, mode, view size and Smooth Motion on or off, the pictures per second, the median,
// 99th-percentile and largest interval between two swaps of the 3D view, the CPU time per
// picture of the GUI thread and of the whole program, and how late a queued event (a key, a
// click) runs on the GUI thread meanwhile (its 99th percentile).
//
//   frame_pacing_bench [--seconds S] SONG.mid...      (run.sh here starts Xvfb and Openbox)

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QOpenGLWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/WindowUnderTest.h"
#include "app/SmoothView.h"
#include "scene/GLSceneViewer.h"

namespace {

double CpuMs(clockid_t Clock) {
    timespec T{};
    clock_gettime(Clock, &T);
    return T.tv_sec * 1e3 + T.tv_nsec / 1e6;
}

double Percentile(std::vector<double> V, double P) {
    if (V.empty()) return 0;
    std::sort(V.begin(), V.end());
    const size_t I = std::min(V.size() - 1, static_cast<size_t>(P * (V.size() - 1) + 0.5));
    return V[I];
}

struct TRun {
    std::string Song;
    int Mode;
    int Width, Height;
    bool Smooth;
};

class TBench : public QObject {
public:
    TBench(TWindowUnderTest& Window, std::vector<TRun> Runs, int Seconds)
        : W(Window), FRuns(std::move(Runs)), FSeconds(Seconds) {
        auto* Viewer = qobject_cast<QOpenGLWidget*>(W.GLSceneViewer1);
        if (Viewer)
            connect(Viewer, &QOpenGLWidget::frameSwapped, this, [this] {
                if (FMeasuring) FSwaps.push_back(FClock.nsecsElapsed() / 1e6);
            });
        FClock.start();
        std::printf("%-12s %4s %9s %6s %6s %7s %7s %7s %6s %8s %8s %8s\n", "song", "mode", "size",
                    "motion", "pics/s", "med ms", "p99 ms", "max ms", "p99/md", "gui ms/p",
                    "cpu ms/p", "event ms");
    }

    void Next() {
        if (FAt == FRuns.size()) {
            QApplication::exit(0);
            return;
        }
        const TRun& R = FRuns[FAt];
        // From the song's start each time, as after File/Open.
        W.OpenSong(QString::fromStdString(R.Song));
        QAction* Items[] = {W.Sphere1, W.N6arc1, W.RotateSphere1, W.Flare1};
        Items[R.Mode - 1]->trigger();
        W.SmoothView->SetOn(R.Smooth, false);
        // The view gets the size asked for; the window around it keeps its own parts.
        const QSize Around = W.size() - W.GLSceneViewer1->size();
        W.resize(R.Width + Around.width(), R.Height + Around.height());
        if (W.Play1->isEnabled()) W.Play1->trigger();
        // A second to settle (the window's size, the first notes), then the measurement.
        QTimer::singleShot(1000, this, [this] { Measure(); });
    }

private:
    void Measure() {
        FSwaps.clear();
        FEventDelays.clear();
        FMeasuring = true;
        const double Gui0 = CpuMs(CLOCK_THREAD_CPUTIME_ID), All0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const double Start = FClock.nsecsElapsed() / 1e6;
        ProbeEvents(Start + FSeconds * 1000.0);
        QTimer::singleShot(FSeconds * 1000, this, [this, Gui0, All0, Start] {
            FMeasuring = false;
            const double Gui = CpuMs(CLOCK_THREAD_CPUTIME_ID) - Gui0;
            const double All = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - All0;
            const double Span = FClock.nsecsElapsed() / 1e6 - Start;
            Report(Gui, All, Span);
            if (W.Stop1->isEnabled()) W.Stop1->trigger();
            ++FAt;
            QTimer::singleShot(200, this, [this] { Next(); });
        });
    }

    // Every 20 ms a queued call, as input arrives: how long until the GUI thread runs it.
    void ProbeEvents(double Until) {
        if (!FMeasuring || FClock.nsecsElapsed() / 1e6 > Until) return;
        const double Posted = FClock.nsecsElapsed() / 1e6;
        QMetaObject::invokeMethod(
            this, [this, Posted] { FEventDelays.push_back(FClock.nsecsElapsed() / 1e6 - Posted); },
            Qt::QueuedConnection);
        QTimer::singleShot(20, this, [this, Until] { ProbeEvents(Until); });
    }

    void Report(double GuiMs, double AllMs, double SpanMs) {
        const TRun& R = FRuns[FAt];
        std::vector<double> Gaps;
        for (size_t I = 1; I < FSwaps.size(); ++I) Gaps.push_back(FSwaps[I] - FSwaps[I - 1]);
        const double Pictures = std::max<double>(1, FSwaps.size());
        const double Median = Percentile(Gaps, 0.5), P99 = Percentile(Gaps, 0.99);
        const std::string Name = QFileInfo(QString::fromStdString(R.Song)).fileName().toStdString();
        const std::string Size = std::to_string(R.Width) + "x" + std::to_string(R.Height);
        std::printf("%-12s %4d %9s %6s %6.1f %7.1f %7.1f %7.1f %6.2f %8.2f %8.2f %8.1f\n",
                    Name.c_str(), R.Mode, Size.c_str(), R.Smooth ? "smooth" : "classc",
                    FSwaps.size() * 1000.0 / SpanMs, Median, P99, Percentile(Gaps, 1.0),
                    Median > 0 ? P99 / Median : 0, GuiMs / Pictures, AllMs / Pictures,
                    Percentile(FEventDelays, 0.99));
        std::fflush(stdout);
    }

    TWindowUnderTest& W;
    std::vector<TRun> FRuns;
    int FSeconds;
    size_t FAt = 0;
    QElapsedTimer FClock;
    bool FMeasuring = false;
    std::vector<double> FSwaps, FEventDelays;
};

}  // namespace

int main(int argc, char* argv[]) {
    TGLSceneViewer::SetDefaultSurfaceFormat();
    QApplication Application(argc, argv);
    int Seconds = 4;
    std::vector<std::string> Songs;
    for (int I = 1; I < argc; ++I) {
        const std::string Arg = argv[I];
        if (Arg == "--seconds" && I + 1 < argc)
            Seconds = std::max(1, std::atoi(argv[++I]));
        else
            Songs.push_back(
                QFileInfo(QString::fromStdString(Arg)).absoluteFilePath().toStdString());
    }
    if (Songs.empty()) {
        std::fprintf(stderr, "usage: frame_pacing_bench [--seconds S] SONG.mid...\n");
        return 1;
    }
    std::vector<TRun> Runs;
    for (const std::string& Song : Songs)
        for (int Mode = 1; Mode <= 4; ++Mode)
            for (const auto& [W, H] : {std::pair{640, 480}, std::pair{1280, 720}})
                for (bool Smooth : {true, false}) Runs.push_back({Song, Mode, W, H, Smooth});
    TWindowUnderTest Window;
    Window.show();
    TBench Bench(Window, Runs, Seconds);
    QTimer::singleShot(500, &Bench, [&Bench] { Bench.Next(); });
    return Application.exec();
}
