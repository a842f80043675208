/*
 * Runs a video export on behalf of the command line and turns its outcome into an exit status. The
 * signal handler sets a flag that the export receives by pointer, while a callback redraws one
 * progress line on the terminal. Handlers are installed before the export and put back to the
 * default after it, whether it succeeded or threw.
 */
#include "VideoMain.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>

namespace {

std::atomic<bool> gInterrupted{false};

extern "C" void OnInterrupt(int) {
    gInterrupted = true;
}

}  // namespace

int RunVideoExport(const TVideoExportOptions& Options) {
    // Ctrl+C cancels between frames, so that no half-written file stays behind.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    const bool Terminal = isatty(STDERR_FILENO);
    int LastPercent = -1;
    const auto Progress = [&](int32_t Done, int32_t Total) {
        // Widened before multiplying, since Done * 100 leaves the 32-bit range from about 21.5
        // million.
        const int Percent = int(int64_t(Done) * 100 / Total);
        if (!Terminal || Percent == LastPercent) return;
        LastPercent = Percent;
        std::fprintf(stderr, "\rruvo-render: %s %3d%% (%d of %d ticks)", Options.OutPath.c_str(),
                     Percent, Done, Total);
    };
    int Status = 0;
    try {
        const TVideoExportSummary S = ExportVideo(Options, Progress, &gInterrupted);
        // A value of 0 or more means the cursor still stands on the progress line.
        if (LastPercent >= 0) std::fputc('\n', stderr);
        if (S.Cancelled) {
            std::fprintf(stderr, "ruvo-render: interrupted; %s not written\n",
                         Options.OutPath.c_str());
            Status = 3;
        } else {
            // Ten ticks make a second, so 605 ticks at 30 fps count as 1815 frames.
            std::printf(
                "%s: %d ms of song + 500 ms, %dx%d, %d frames at %d fps (mode %d, seed %llu)\n",
                Options.OutPath.c_str(), S.LengthMs, S.Width, S.Height,
                S.Ticks * Options.FramesPerSecond / 10, Options.FramesPerSecond, Options.Mode,
                static_cast<unsigned long long>(Options.Seed));
        }
    } catch (const std::exception& E) {
        if (LastPercent >= 0) std::fputc('\n', stderr);
        std::fprintf(stderr, "ruvo-render: %s\n", E.what());
        Status = 2;
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return Status;
}
