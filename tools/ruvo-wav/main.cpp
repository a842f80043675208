// ruvo-wav SONG.mid OUT.wav [TAIL_MS]: renders the song as Ruvo plays it, faster than real
// time, into a 16-bit stereo WAV file (44100 Hz), with TAIL_MS (default 2000) of release after
// its last event.
#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "playback/MediaPlayer.h"

namespace {

constexpr const char* Usage =
    "usage: ruvo-wav SONG.mid OUT.wav [TAIL_MS]\n"
    "Exit status: 0 success, 1 bad arguments, 2 the song cannot be played or the WAV file\n"
    "cannot be written.\n";

}  // namespace

int main(int Argc, char** Argv) {
    if (Argc < 3 || Argc > 4) {
        std::fputs(Usage, stderr);
        return 1;
    }
    int32_t TailMs = 2000;
    if (Argc == 4) {
        const std::string_view Text = Argv[3];
        const auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), TailMs);
        if (Ec != std::errc() || End != Text.data() + Text.size() || TailMs < 0) {
            std::fprintf(stderr, "ruvo-wav: bad TAIL_MS '%s'\n%s", Argv[3], Usage);
            return 1;
        }
    }
    try {
        TMediaPlayerOptions Options;
        Options.Clock = TAudioClock::Offline;
        TMediaPlayer Player(Options);
        Player.Open(Argv[1]);
        Player.SetTimeFormatMilliseconds();
        Player.RenderOffline(Argv[2], TailMs);
        std::printf("%s: %d ms of music\n", Argv[2], Player.Length());
    } catch (const std::exception& E) {
        std::fprintf(stderr, "ruvo-wav: %s\n", E.what());
        return 2;
    }
    return 0;
}
