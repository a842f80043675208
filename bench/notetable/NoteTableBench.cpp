// Load and note table build of large songs, as File/Open does them.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "midi/MidiFile.h"
#include "timeline/NoteTable.h"
#include "tests/support/SmfBuilder.h"

namespace {

// 1,000,000 notes in 16 tracks, 960 ticks per quarter, 10 minutes at 120 bpm.
smf::Bytes DenseSong() {
    constexpr int Tracks = 16, NotesPerTrack = 62500;
    // Ten minutes of 60 seconds, two quarters a second, 960 ticks each: 1,152,000 ticks.
    constexpr int64_t Ticks = 10 * 60 * 2 * 960;
    std::vector<smf::Track> Ts(Tracks);
    Ts[0].Tempo(0, 500000);
    for (int R = 0; R < Tracks; ++R) {
        int64_t Now = 0;
        for (int I = 0; I < NotesPerTrack; ++I) {
            // Notes start 18 or 19 ticks apart (1,152,000 / 62,500 = 18.432) and last 10, so the
            // unsigned delta At - Now can't wrap: in track 0 the second note starts at 18, 8 ticks
            // after the first ends. The product passes 32 bits, hence the 64-bit Ticks. Adding R
            // staggers the tracks by a tick each.
            const int64_t At = I * Ticks / NotesPerTrack + R;
            const int Key = 36 + (I * 7 + R) % 60;
            // The velocity stays within 64 to 127; at 0 the note-on would count as a note end.
            Ts[R].NoteOn(uint32_t(At - Now), R % 16, Key, 64 + I % 64).NoteOff(10, R % 16, Key);
            Now = At + 10;
        }
        Ts[R].EndOfTrack();
    }
    return smf::File(1, 960, Ts);
}

// 3 tracks at 15,360 ticks per quarter over 20 minutes at 120 bpm, one note per beat in
// each note track.
smf::Bytes SparseSong() {
    constexpr int Beats = 20 * 60 * 2;
    constexpr uint32_t Q = 15360;
    smf::Track Tempo, A, B;
    // Puts the end of the tempo track at 2400 * 15360 = 36,864,000 ticks, the full 20 minutes.
    Tempo.Tempo(0, 500000).EndOfTrack(Beats * Q);
    for (int I = 0; I < Beats; ++I) {
        A.NoteOn(0, 0, 60 + I % 12, 100).NoteOff(Q / 2, 0, 60 + I % 12);
        // B sounds in the second half of each beat, while A rests.
        B.NoteOn(Q / 2, 1, 48 + I % 12, 90).NoteOff(Q / 2, 1, 48 + I % 12);
        // The controller event carries the other half beat, so A's next note-on, with delta 0,
        // falls on the beat.
        A.Delta(Q / 2).Raw({0xB0, 7, 100});
    }
    return smf::File(1, Q, {Tempo, A.EndOfTrack(), B.EndOfTrack()});
}

std::string SongFile(const char* Name, const smf::Bytes& Bytes) {
    // The process id keeps runs at the same time from sharing a file.
    const std::string Path = "/tmp/ruvo_bench_" + std::to_string(getpid()) + "_" + Name;
    smf::Write(Path, Bytes);
    return Path;
}

void LoadAndBuild(benchmark::State& State, const std::string& Path) {
    TMidiFile File;
    TSongState Song;
    int32_t Shown = 0;
    for (auto _ : State) {
        File.SetFilename(Path);
        File.LoadFile();
        // SongEndTick runs inside the timed loop too, so its cost is part of the figure.
        BuildNoteTable(File, SongEndTick(File), Song, [&](int32_t) { ++Shown; });
        benchmark::DoNotOptimize(Song.NoteTable.data());
    }
    State.counters["notes"] = double(Song.LastNote + 1);
    State.counters["songendtick"] = double(SongEndTick(File));
    // Shown adds up over all iterations, so the division gives the calls per build.
    State.counters["progress_calls"] = double(Shown) / double(State.iterations());
}

void BuildOnly(benchmark::State& State, const std::string& Path) {
    TMidiFile File;
    File.SetFilename(Path);
    // Loaded once, before timing starts; every iteration builds from the same File.
    File.LoadFile();
    TSongState Song;
    for (auto _ : State) {
        BuildNoteTable(File, SongEndTick(File), Song, [](int32_t) {});
        benchmark::DoNotOptimize(Song.NoteTable.data());
    }
    State.counters["notes"] = double(Song.LastNote + 1);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string Dense = SongFile("dense.mid", DenseSong());
    const std::string Sparse = SongFile("sparse.mid", SparseSong());
    benchmark::RegisterBenchmark("LoadAndBuild/1M_notes_16_tracks_960tpq_10min", LoadAndBuild,
                                 Dense)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BuildOnly/1M_notes_16_tracks_960tpq_10min", BuildOnly, Dense)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadAndBuild/3_tracks_15360tpq_20min_sparse", LoadAndBuild,
                                 Sparse)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BuildOnly/3_tracks_15360tpq_20min_sparse", BuildOnly, Sparse)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The files must last until the benchmarks have run, since each call of a benchmark function
    // opens its song by path.
    std::remove(Dense.c_str());
    std::remove(Sparse.c_str());
    return 0;
}
