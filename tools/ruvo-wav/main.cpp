// ruvo-wav SONG.mid OUT.wav [TAIL_MS]: renders the song as Ruvo plays it, faster than real
// time, into a 16-bit stereo WAV file (44100 Hz), with TAIL_MS (default 2000) of release after
// its last event.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "playback/MediaPlayer.h"

int main(int Argc, char** Argv) {
    if (Argc < 3 || Argc > 4) {
        std::fprintf(stderr, "usage: ruvo-wav SONG.mid OUT.wav [TAIL_MS]\n");
        return 2;
    }
    try {
        TMediaPlayerOptions Options;
        Options.Clock = TAudioClock::Offline;
        TMediaPlayer Player(Options);
        Player.Open(Argv[1]);
        Player.SetTimeFormatMilliseconds();
        Player.RenderOffline(Argv[2], Argc == 4 ? std::atoi(Argv[3]) : 2000);
        std::printf("%s: %d ms of music\n", Argv[2], Player.Length());
    } catch (const std::exception& E) {
        std::fprintf(stderr, "ruvo-wav: %s\n", E.what());
        return 1;
    }
    return 0;
}
