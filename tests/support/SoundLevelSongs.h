#pragma once

// Songs at the two ends of loudness, built here so the tests do not depend on real files.

#include <string>
#include <vector>

#include "tests/support/SequencerTestSupport.h"

namespace seqtest {

// 16 channels of dense chords at velocity 127, drums included, with every volume controller
// up: far over full scale at the playback gain.
inline smf::Bytes LoudSong(int Beats = 8) {
    std::vector<smf::Track> Tracks;
    for (int Ch = 0; Ch < 16; ++Ch) {
        smf::Track T;
        T.Program(0, Ch, (Ch * 8) % 128).Control(0, Ch, 7, 127).Control(0, Ch, 11, 127);
        const int Root = Ch == 9 ? 35 : 36 + (Ch % 4) * 12;
        const std::vector<int> Chord = Ch == 9 ? std::vector<int>{35, 36, 38, 42, 49, 57}
                                               : std::vector<int>{0, 4, 7, 12, 16, 19};
        for (int Beat = 0; Beat < Beats; ++Beat) {
            for (size_t K = 0; K < Chord.size(); ++K)
                T.NoteOn(0, Ch, Ch == 9 ? Chord[K] : Root + Chord[K], 127);
            for (size_t K = 0; K < Chord.size(); ++K)
                T.NoteOff(K == 0 ? 480 : 0, Ch, Ch == 9 ? Chord[K] : Root + Chord[K]);
        }
        Tracks.push_back(T.EndOfTrack());
    }
    return smf::File(1, 480, Tracks);
}

// A single soft piano line.
inline smf::Bytes QuietSong(int Notes = 16) {
    smf::Track T;
    T.Program(0, 0, 0);
    const int Keys[] = {60, 62, 64, 65, 67, 65, 64, 62};
    for (int N = 0; N < Notes; ++N) T.NoteOn(0, 0, Keys[N % 8], 30).NoteOff(240, 0, Keys[N % 8]);
    return smf::File(0, 480, {T.EndOfTrack()});
}

}  // namespace seqtest
