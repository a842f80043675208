// ruvo-wav [--no-normalise] [--speed PERCENT] SONG.mid OUT.wav [TAIL_MS]: renders the song as
// Ruvo plays it, faster than real time, into a 16-bit stereo WAV file (44100 Hz), with TAIL_MS
// (default 2000) of release after its last event. --speed plays it slower or faster (25 to
// 200 %), pitch unchanged: a practice track, its length the song's divided by the speed. The file comes out at -16 LUFS (a first pass measures the
// song); --no-normalise keeps the playback gain instead. The limiter keeps every sample at or
// below -1 dBFS either way.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "loudness/LoudnessNormalise.h"
#include "synth/MediaPlayer.h"

namespace {

constexpr const char* Help =
    "usage: ruvo-wav [--no-normalise] [--speed PERCENT] SONG.mid OUT.wav [TAIL_MS]\n"
    "       ruvo-wav --help\n"
    "\n"
    "  --no-normalise   keep the playback gain (by default the file comes out at -16 LUFS)\n"
    "  --speed PERCENT  play at 25 to 200 per cent of the song's speed, pitch unchanged\n"
    "  --help           print this text\n"
    "\n"
    "Exit status: 0 success, 1 bad arguments, 2 the song cannot be played or the WAV file\n"
    "cannot be written.\n";

int Usage() {
    std::fputs(Help, stderr);
    return 1;
}

bool ParseWhole(const char* Text, long Min, long Max, int32_t& Value) {
    char* End = nullptr;
    errno = 0;
    const long V = std::strtol(Text, &End, 10);
    if (errno || End == Text || *End || V < Min || V > Max) return false;
    Value = int32_t(V);
    return true;
}

}  // namespace

int main(int Argc, char** Argv) {
    bool Normalise = true;
    int32_t Speed = 100;
    std::vector<std::string> Args;
    for (int I = 1; I < Argc; ++I) {
        const std::string A = Argv[I];
        if (A == "--help" || A == "-h") {
            std::fputs(Help, stdout);
            return 0;
        }
        if (A == "--no-normalise" || A == "--no-normalize") {
            Normalise = false;
        } else if (A == "--speed") {
            if (I + 1 >= Argc || !ParseWhole(Argv[I + 1], 25, 200, Speed)) {
                std::fprintf(stderr, "ruvo-wav: --speed takes a per cent from 25 to 200, not \"%s\"\n",
                             I + 1 < Argc ? Argv[I + 1] : "");
                return 1;
            }
            ++I;
        } else if (A.size() > 1 && A[0] == '-') {
            std::fprintf(stderr, "ruvo-wav: unknown option %s\n", A.c_str());
            return Usage();
        } else {
            Args.push_back(A);
        }
    }
    if (Args.size() < 2 || Args.size() > 3) return Usage();
    int32_t TailMs = 2000;
    if (Args.size() == 3 && !ParseWhole(Args[2].c_str(), 0, 600000, TailMs)) {
        std::fprintf(stderr, "ruvo-wav: TAIL_MS must be a whole number of milliseconds from 0 "
                             "to 600000, not \"%s\"\n", Args[2].c_str());
        return 1;
    }
    try {
        TMediaPlayerOptions Options;
        Options.Clock = TAudioClock::Offline;
        TMediaPlayer Player(Options);
        Player.Open(Args[0]);
        Player.SetTimeFormatMilliseconds();
        std::string Level = "playback gain";
        if (Normalise) {
            const TLoudnessResult Before = NormaliseLoudnessApart(Player, Args[0], Options, TailMs);
            char Text[96];
            if (std::isfinite(Before.Lufs))
                std::snprintf(Text, sizeof Text, "%.1f LUFS at playback gain before limiting, volume %+.1f dB",
                              Before.Lufs, Player.Volume());
            else
                std::snprintf(Text, sizeof Text, "silent, playback gain");
            Level = Text;
        }
        // Measured at the song's own speed: its loudness hardly changes with the tempo.
        Player.SetSpeed(Speed);
        Player.RenderOffline(Args[1], TailMs);
        std::printf("%s: %d ms of music (%s)\n", Args[1].c_str(), Player.Length(), Level.c_str());
    } catch (const std::exception& E) {
        std::fprintf(stderr, "ruvo-wav: %s\n", E.what());
        return 2;
    }
    return 0;
}
