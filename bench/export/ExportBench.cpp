// What the user waits for when exporting a video: the whole export of a song (sound, frame
// clock, offscreen pictures, encoding, the file) for each mode and picture size, as a multiple
// of real time (song + 500 ms / export time), with the CPU time and the peak memory. Each
// export runs in a child process of its own, so that its peak memory is its own.
//
//   export_bench [song.mid] [--sizes 640x480,1280x720] [--modes 1234] [--fps 10] [--runs N]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "export/VideoExport.h"

namespace {

// Wall and Cpu are in seconds. A negative LengthMs marks a failed export, whatever the other
// fields hold.
struct TRun {
    double Wall = 0, Cpu = 0, PeakMb = 0;
    int32_t LengthMs = 0;
};

// The child exports and sends the song's length back through a pipe; the parent times it from
// before the fork until the child has been reaped.
TRun ExportInChild(const TVideoExportOptions& Options) {
    int Pipe[2];
    if (pipe(Pipe) != 0) std::exit(1);
    const auto Start = std::chrono::steady_clock::now();
    const pid_t Child = fork();
    if (Child == 0) {
        close(Pipe[0]);
        // Stays -1 if the export throws, and is sent all the same, so the parent gets an answer
        // either way.
        int32_t Length = -1;
        try {
            Length = ExportVideo(Options).LengthMs;
        } catch (const std::exception& E) {
            std::fprintf(stderr, "export_bench: %s\n", E.what());
        }
        if (write(Pipe[1], &Length, sizeof Length) != sizeof Length) _exit(1);
        // Unlike exit, _exit does not flush the stdio buffers copied from the parent, which could
        // print the parent's pending rows twice.
        _exit(Length < 0);
    }
    // The parent must drop its own write end before reading: if the child died without writing,
    // the read would otherwise wait forever instead of meeting the end of the pipe.
    close(Pipe[1]);
    TRun Run;
    if (read(Pipe[0], &Run.LengthMs, sizeof Run.LengthMs) != sizeof Run.LengthMs) Run.LengthMs = -1;
    close(Pipe[0]);
    int Status = 0;
    rusage Usage{};
    // Gives the usage of this child alone, whereas RUSAGE_CHILDREN would keep the largest peak of
    // all exports so far.
    wait4(Child, &Status, 0, &Usage);
    Run.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    Run.Cpu = double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
              double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
    Run.PeakMb = double(Usage.ru_maxrss) / 1024;  // kB on Linux
    // A child that crashes after sending its length still counts as failed.
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) Run.LengthMs = -1;
    return Run;
}

}  // namespace

int main(int argc, char** argv) {
    std::string Song = std::string(RUVO_SOURCE_DIR) + "/assets/demo.mid";
    std::string Sizes = "640x480,1280x720", Modes = "1234";
    int Fps = 10, Runs = 1;
    for (int I = 1; I < argc; ++I) {
        const std::string Arg = argv[I];
        const bool HasValue = I + 1 < argc;
        if (Arg == "--sizes" && HasValue)
            Sizes = argv[++I];
        else if (Arg == "--modes" && HasValue)
            Modes = argv[++I];
        else if (Arg == "--fps" && HasValue)
            Fps = std::atoi(argv[++I]);
        else if (Arg == "--runs" && HasValue)
            Runs = std::max(1, std::atoi(argv[++I]));
        else
            Song = Arg;
    }
    std::printf("%s, %d fps, median of %d run(s)\n", Song.c_str(), Fps, Runs);
    std::printf("%-5s %-10s %8s %9s %9s %10s %9s\n", "mode", "size", "song s", "export s", "x real",
                "CPU s", "peak MB");
    int Failed = 0;
    for (size_t From = 0; From < Sizes.size();) {
        // With no comma left, find returns npos and the minimum turns it into the end of the
        // string. In "640x480,1280x720" the first comma is at 7, so the next size starts at 8;
        // after that From becomes 17 and the loop ends.
        const size_t Comma = std::min(Sizes.find(',', From), Sizes.size());
        const std::string Size = Sizes.substr(From, Comma - From);
        From = Comma + 1;
        const size_t X = Size.find('x');
        for (char Mode : Modes) {
            TVideoExportOptions O;
            O.MidiPath = Song;
            O.OutPath = "/tmp/ruvo-export-bench.mp4";
            O.Mode = Mode - '0';
            // The same seed for each export, so that repeated runs are asked for the same video.
            O.Seed = 1;
            O.Width = std::atoi(Size.substr(0, X).c_str());
            O.Height = std::atoi(Size.substr(X + 1).c_str());
            O.FramesPerSecond = Fps;
            std::vector<TRun> Done;
            for (int R = 0; R < Runs; ++R) Done.push_back(ExportInChild(O));
            std::sort(Done.begin(), Done.end(),
                      [](const TRun& A, const TRun& B) { return A.Wall < B.Wall; });
            // Takes one whole run, so its CPU time and memory belong to the wall time shown. For
            // an even number it is the slower of the middle two: index 2 of 4.
            const TRun& M = Done[Done.size() / 2];
            if (M.LengthMs < 0) {
                std::printf("%-5c %-10s failed\n", Mode, Size.c_str());
                ++Failed;
                continue;
            }
            // A length of 59500 ms gives 60 s; exported in 20 s, that is 3.00 times real time.
            const double SongSeconds = (M.LengthMs + 500) / 1000.0;
            std::printf("%-5c %-10s %8.1f %9.1f %9.2f %10.1f %9.0f\n", Mode, Size.c_str(),
                        SongSeconds, M.Wall, SongSeconds / M.Wall, M.Cpu, M.PeakMb);
            // Output to a file or pipe is buffered in blocks, so this makes a row appear as soon
            // as it is measured.
            std::fflush(stdout);
        }
    }
    std::remove("/tmp/ruvo-export-bench.mp4");
    // One failed combination does not stop the others, but it does show in the exit status.
    return Failed ? 1 : 0;
}
