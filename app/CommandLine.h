#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of a run. Empty or zero fields mean "as the program starts
// without options".
struct TCommandLine {
    QString File;       // a song to open as File/Open does
    QStringList Files;  // with several songs: all of them, a playlist (File is the first)
    bool Play = false;  // start the song once it is open
    int Mode = 0;       // 1 to 4: the visualisation to select, as the View item does
    QString SoundFont;  // a SoundFont for this run
    bool HasVolume = false;
    double VolumeDb = 0;  // the volume for this run, in dB around the playback gain
    QString MidiIn;       // a MIDI port to show and sound live
    QString MidiOut;      // a MIDI port to play songs through instead of the synthesizer
    bool Classic = false;  // one picture per tick for this run (View > Smooth Motion off)
    int Speed = 0;        // 25 to 200: the playback speed in per cent
};

// The outcome of reading the command line: either options to run with, or a text to print and
// an exit status (for --help, --version and bad usage).
struct TCommandLineResult {
    TCommandLine Options;
    bool Exit = false;
    int ExitCode = 0;
    QString Output;  // for standard output when ExitCode is 0, else for standard error
};

// Reads the program's arguments (the first one is the program's name).
TCommandLineResult ParseCommandLine(const QStringList& Arguments);
