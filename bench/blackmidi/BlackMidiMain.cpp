// blackmidi_run [--ticks N] [--render WxH] [--warm-up FILE] [--soundfont SF2] FILE...
// Plays each file in a process of its own (so that each peak memory is the file's alone) and
// prints one line of figures per file; exits 1 when a run failed, crashed or broke a limit.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "BlackMidiRun.h"
#include "control/SongFile.h"

namespace {

constexpr double kTickLimitMs = 100;
// In kilobytes, as PeakRssKb reports; applied from one million notes up.
constexpr int64_t kMillionRssLimitKb = 300 * 1024;

// Runs in the forked child; the result becomes its exit status, 0 for a song that ended within the
// limits and 1 otherwise. Exceptions are turned into a message and 1 here.
int RunOne(const TBlackMidiOptions& Options) {
    try {
        const TBlackMidiFigures F = RunBlackMidi(Options);
        const std::string Name = SongName(Options.Path);
        std::printf(
            "%-14s notes %8d  length %7.1f s  open %7.1f ms (read %6.1f, table %6.1f, "
            "sequencer %6.1f)  ticks %4lld  worst tick %6.2f ms (%lld notes)  mean tick %5.2f ms  "
            "most notes/tick %5lld",
            Name.c_str(), F.Notes, F.LengthMs / 1000.0, F.OpenMs, F.LoadMs, F.BuildMs,
            F.SequencerMs, (long long)F.Ticks, F.WorstTickMs, (long long)F.WorstTickNotes,
            F.MeanTickMs, (long long)F.MostNotesInTick);
        // Zero frames means that no render size was given, so the columns are left out.
        if (F.Frames)
            std::printf("  frames %lld worst %6.1f ms mean %6.1f ms", (long long)F.Frames,
                        F.WorstFrameMs, F.MeanFrameMs);
        std::printf(
            "  peak RSS %6.1f MB (before open %.1f, read %.1f, table %.1f, sequencer %.1f)  %s\n",
            F.PeakRssKb / 1024.0, F.PeakRssBeforeOpenKb / 1024.0, F.PeakRssAfterLoadKb / 1024.0,
            F.PeakRssAfterBuildKb / 1024.0, F.PeakRssAfterSequencerKb / 1024.0,
            F.Ended ? "ended" : "did not end");
        // The child leaves through _exit, which does not flush stdio: without this the line would
        // be lost when stdout is a pipe or a file. It also puts the figures ahead of the
        // complaints on stderr.
        std::fflush(stdout);
        bool Ok = F.Ended;
        if (F.WorstTickMs > kTickLimitMs) {
            std::fprintf(stderr, "%s: a tick took %.2f ms (limit %.0f ms)\n", Name.c_str(),
                         F.WorstTickMs, kTickLimitMs);
            Ok = false;
        }
        // Both limits are checked even if the first is broken, so one run reports every excess.
        if (F.Notes >= 1000000 && F.PeakRssKb > kMillionRssLimitKb) {
            std::fprintf(stderr, "%s: peak memory %.1f MB (limit 300 MB)\n", Name.c_str(),
                         F.PeakRssKb / 1024.0);
            Ok = false;
        }
        return Ok ? 0 : 1;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s: %s\n", Options.Path.c_str(), E.what());
        return 1;
    }
}

[[noreturn]] void Usage() {
    std::fprintf(stderr,
                 "usage: blackmidi_run [--ticks N] [--render WxH] [--warm-up FILE] "
                 "[--soundfont SF2] FILE...\n");
    // Status 2 tells a wrong command line from a failed run, which gives 1.
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    TBlackMidiOptions Base;
    // The default warm-up song; an empty --warm-up value skips the warm-up.
    Base.WarmUpPath = std::string(RUVO_SOURCE_DIR) + "/assets/demo.mid";
    std::vector<std::string> Files;
    for (int I = 1; I < argc; ++I) {
        const std::string Arg = argv[I];
        // An option that lacks its value matches none of the branches that need one and ends in
        // Usage through the "--" test.
        const bool HasValue = I + 1 < argc;
        if (Arg == "--ticks" && HasValue) {
            Base.TicksPerPhase = std::atoi(argv[++I]);
        } else if (Arg == "--render" && HasValue) {
            if (std::sscanf(argv[++I], "%dx%d", &Base.RenderWidth, &Base.RenderHeight) != 2)
                Usage();
        } else if (Arg == "--warm-up" && HasValue) {
            Base.WarmUpPath = argv[++I];
        } else if (Arg == "--soundfont" && HasValue) {
            Base.SoundFont = argv[++I];
        } else if (Arg.starts_with("--")) {
            Usage();
        } else {
            Files.push_back(Arg);
        }
    }
    if (Files.empty()) Usage();

    int Failures = 0;
    for (const std::string& File : Files) {
        // Copied after all arguments are parsed, so an option applies to every file, even those
        // named before it.
        TBlackMidiOptions Options = Base;
        Options.Path = File;
        // Text still buffered at the fork would be copied into the child and printed a second time
        // by its own flush.
        std::fflush(stdout);
        const pid_t Child = fork();
        if (Child < 0) {
            std::perror("fork");
            return 1;
        }
        // _exit skips the exit handlers and static destructors inherited from the parent.
        if (Child == 0) _exit(RunOne(Options));
        int Status = 0;
        // Waiting before the next fork keeps the runs from competing for the processor and
        // distorting each other's times.
        waitpid(Child, &Status, 0);
        // The exit status means something only after a normal exit, so the signal is tested first.
        // Either kind of failure is counted and the remaining files still run.
        if (WIFSIGNALED(Status)) {
            std::fprintf(stderr, "%s: crashed with signal %d (%s)\n", File.c_str(),
                         WTERMSIG(Status), strsignal(WTERMSIG(Status)));
            ++Failures;
        } else if (WEXITSTATUS(Status) != 0) {
            ++Failures;
        }
    }
    return Failures ? 1 : 0;
}
