#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <stdexcept>

#include "app/About.h"
#include "app/CommandLine.h"
#include "app/ErrorGuard.h"
#include "app/LeakCheck.h"
#include "app/MainForm.h"
#include "app/Splash.h"
#include "scene/GLSceneViewer.h"

namespace {

// What went wrong with a request of the command line is said where it was typed as well, on
// one line.
void TellOnStandardError(const QString& Problem) {
    if (Problem.isEmpty()) return;
    QString Line = Problem;
    Line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "ruvo: %s\n", Line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The command line's requests, in the order a user would make them: the SoundFont, volume, speed and
// MIDI ports, the visualisation, the song, then Play.
// A port named on the command line that cannot be used is told as a failed open is; Ruvo
// carries on without it.
void TellPortProblem(TRuvo1& Ruvo1, const QString& Problem) {
    if (Problem.isEmpty()) return;
    TellOnStandardError(Problem);
    Guarded(&Ruvo1, [&Problem] { throw std::runtime_error(Problem.toStdString()); });
}

// The exit status when --play finds no song it can play.
constexpr int kCannotPlay = 2;

// The command line's requests, in the order a user would make them: the SoundFont, volume and
// MIDI ports, the visualisation, the song, then Play.
void ApplyCommandLine(TRuvo1& Ruvo1, const TCommandLine& Options) {
    if (!Options.SoundFont.isEmpty()) Ruvo1.LoadSoundFont(Options.SoundFont);
    if (Options.HasVolume) Ruvo1.SetVolume(Options.VolumeDb, false);
    if (Options.Speed != 0) Ruvo1.SetSpeed(Options.Speed);
    if (!Options.MidiOut.isEmpty()) TellPortProblem(Ruvo1, Ruvo1.SelectMidiOutput(Options.MidiOut));
    if (!Options.MidiIn.isEmpty()) TellPortProblem(Ruvo1, Ruvo1.SelectMidiInput(Options.MidiIn));
    if (Options.Classic) Ruvo1.SetSmoothMotion(false, false);
    Ruvo1.ChooseVisualisation(Options.Mode);
    if (!Options.Files.isEmpty()) return Ruvo1.OpenSongs(Options.Files, Options.Play);
    if (!Options.File.isEmpty()) {
        const QString Problem = Ruvo1.OpenSong(Options.File, TellOnStandardError);
        if (!Problem.isEmpty() && Options.Play) {
            // Once the box is closed: a script that asked to play learns that nothing plays.
            QApplication::exit(kCannotPlay);
            return;
        }
    }
    if (Options.Play) Ruvo1.PlayIfEnabled();
}

}  // namespace

int main(int argc, char* argv[]) {
    TCommandLineResult CommandLine;
    {
        // Read before any window, so that --help and bad options need no display.
        QCoreApplication Arguments(argc, argv);
        QCoreApplication::setApplicationVersion(QStringLiteral(RUVO_VERSION));
        CommandLine = ParseCommandLine(QCoreApplication::arguments());
    }
    if (CommandLine.Exit) {
        std::fputs(CommandLine.Output.toLocal8Bit().constData(),
                   CommandLine.ExitCode == 0 ? stdout : stderr);
        return CommandLine.ExitCode;
    }

    TGLSceneViewer::SetDefaultSurfaceFormat();

    QApplication Application(argc, argv);
    int Result = 0;
    {
        TSplashScreen SplashScreen;
        SplashScreen.ShowNow();

        // No display name: Qt would append it to every window title ("About — Ruvo").
        QApplication::setApplicationName(QStringLiteral("Ruvo"));
        QApplication::setApplicationVersion(QStringLiteral(RUVO_VERSION));

        TRuvo1 Ruvo1;
        Ruvo1.SetAboutBox(new TAboutBox(&Ruvo1));
        Ruvo1.show();
        // Without a window manager the on-top hint does nothing; keep the splash in front.
        if (SplashScreen.isVisible()) SplashScreen.raise();
        // Once the window shows, so that a message about the song comes over it.
        QTimer::singleShot(0, &Ruvo1, [&Ruvo1, &CommandLine] {
            Guarded(
                &Ruvo1, [&] { ApplyCommandLine(Ruvo1, CommandLine.Options); }, TellOnStandardError);
        });

        Result = Application.exec();
    }
    CheckLeaksNow();
    return Result;
}
