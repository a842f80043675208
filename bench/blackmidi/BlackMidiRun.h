#pragma once

#include <cstdint>
#include <string>

// One song driven the way the main window drives it, without a window: File/Open through
// playback control, Play, the frame clock ticking in real time, the four modes, two seeks and
// the song's end, with the real sequencer on its silent clock and the real visualisations.
struct TBlackMidiOptions {
    std::string Path;
    // Opened first, so that the SoundFont has loaded and File/Open replaces a song, as it does
    // in the program; empty for none.
    std::string WarmUpPath;
    std::string SoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
    int32_t TicksPerPhase = 20;  // ticks played after Play, each mode switch and the middle seek
    int32_t TickMs = 100;        // the wait between two ticks, as the timer's interval
    // Draws the scene after each tick offscreen at this size; 0 draws nothing.
    int32_t RenderWidth = 0;
    int32_t RenderHeight = 0;
};

struct TBlackMidiFigures {
    double OpenMs = 0;       // the whole File/Open
    double LoadMs = 0;       // reading the file
    double BuildMs = 0;      // building the note table
    double SequencerMs = 0;  // the sequencer's open (its own read and schedule)
    int32_t Notes = 0;       // entries of the note table
    int32_t LengthMs = 0;
    int64_t Ticks = 0;
    double WorstTickMs = 0;
    double MeanTickMs = 0;
    int64_t WorstTickNotes = 0;  // notes handed to the mode in the worst tick
    int64_t MostNotesInTick = 0;
    int64_t Frames = 0;
    double WorstFrameMs = 0;
    double MeanFrameMs = 0;
    bool Ended = false;     // the song reached its end and rewound, as the frame clock does
    int64_t PeakRssKb = 0;  // of the whole process, at the end
    // The peak so far at the steps of File/Open: before it (the SoundFont loaded), after the
    // read, after the note table, after the sequencer's open.
    int64_t PeakRssBeforeOpenKb = 0, PeakRssAfterLoadKb = 0, PeakRssAfterBuildKb = 0,
            PeakRssAfterSequencerKb = 0;
};

// Throws std::runtime_error when a step does not do what it should (e.g. the song never ends).
TBlackMidiFigures RunBlackMidi(const TBlackMidiOptions& Options);

// The process's peak resident set so far, in KiB.
int64_t PeakRssKb();
