// Times TMidiFile::LoadFile on a large generated song, and on a track of note ends that never
// find their note-on (the case a walk back through the track would make quadratic).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "midi/MidiFile.h"
#include "tests/support/SmfBuilder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTracks = 16;
constexpr int kNotesPerTrack = 1000000 / kTracks;
constexpr int kDivision = 960;
constexpr int kStep = 18;  // ticks between notes of a track: 62,500 notes fill about 9.8 min

// Each track plays a note every kStep ticks lasting two steps, so notes overlap; half the
// tracks end notes with note-off, half with velocity-0 note-on.
smf::Bytes LargeSong() {
    std::vector<smf::Track> Tracks(kTracks);
    Tracks[0].Tempo(0, 500000);  // 120 beats per minute
    uint32_t Seed = 12345;
    for (int T = 0; T < kTracks; T++) {
        smf::Track& Trk = Tracks[T];
        const int Ch = T % 16;
        std::vector<int> Keys;
        for (int I = 0; I < kNotesPerTrack; I++) {
            Seed = Seed * 1103515245 + 12345;
            Keys.push_back(36 + int(Seed >> 16) % 60);
            if (I >= 2) {
                if (T % 2) {
                    Trk.NoteOff(kStep, Ch, Keys[I - 2]);
                } else {
                    Trk.NoteOn(kStep, Ch, Keys[I - 2], 0);
                }
                Trk.NoteOn(0, Ch, Keys[I], 100);
            } else {
                Trk.NoteOn(I ? kStep : 0, Ch, Keys[I], 100);
            }
        }
        for (int I = kNotesPerTrack - 2; I < kNotesPerTrack; I++) Trk.NoteOff(kStep, Ch, Keys[I]);
        Trk.EndOfTrack();
    }
    return smf::File(1, kDivision, Tracks);
}

smf::Bytes UnmatchedEnds() {
    smf::Track Trk;
    for (int I = 0; I < 1000000; I++) Trk.NoteOff(1, I % 16, I % 128);
    return smf::File(0, kDivision, {Trk});
}

class TempSong {
public:
    TempSong(const char* Name, const smf::Bytes& Bytes)
        : Path(fs::temp_directory_path() /
               (std::string("ruvo-bench-") + std::to_string(getpid()) + "-" + Name)) {
        smf::Write(Path, Bytes);
        Size = Bytes.size();
    }
    ~TempSong() { fs::remove(Path); }
    fs::path Path;
    size_t Size = 0;
};

void LoadFileBench(benchmark::State& State, const TempSong& Song) {
    TMidiFile F;
    F.SetFilename(Song.Path);
    int64_t Events = 0;
    for (auto _ : State) {
        F.LoadFile();
        Events = 0;
        for (int T = 0; T < F.NumberOfTracks(); T++) Events += F.TrackAt(T)->EventCount();
        benchmark::DoNotOptimize(Events);
    }
    State.counters["events"] = double(Events);
    State.counters["MB/s"] = benchmark::Counter(
        double(Song.Size) * double(State.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_LoadFile_1MNotes16Tracks(benchmark::State& State) {
    static const TempSong Song("large.mid", LargeSong());
    LoadFileBench(State, Song);
}
BENCHMARK(BM_LoadFile_1MNotes16Tracks)->Unit(benchmark::kMillisecond);

void BM_LoadFile_1MUnmatchedNoteEnds(benchmark::State& State) {
    static const TempSong Song("unmatched.mid", UnmatchedEnds());
    LoadFileBench(State, Song);
}
BENCHMARK(BM_LoadFile_1MUnmatchedNoteEnds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
