/*
 * Turns the argument list into options to run with, or into a text and an exit status. OptionRows
 * pairs each option's description with a reader; ParseCommandLine registers the rows, parses once,
 * answers help and version, then lets the readers fill one shared options struct in table order.
 * The first error text ends the reading. Nothing is printed here and the process is not ended
 * here: the result carries both wishes.
 */
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <functional>
#include <vector>

namespace {

// One row per option: how it looks, and how its value goes into the options. A reader
// returns an error text, or an empty string when the value is fine. New options are added
// here and nowhere else.
struct TOptionRow {
    // The same object is registered with the parser and later handed to Read, so a reader looks
    // its value up without repeating the option's name.
    QCommandLineOption Option;
    std::function<QString(const QCommandLineParser&, const QCommandLineOption&, TCommandLine&)>
        Read;
};

// The option's value as a whole number from Min to Max into Value; else the message, which ends
// with the value given.
QString ReadWhole(const QCommandLineParser& Parser, const QCommandLineOption& Option, int Min,
                  int Max, const QString& Message, int& Value) {
    // toInt clears Number for text such as "2x", for an empty value and for a number too large for
    // an int.
    bool Number = false;
    const int V = Parser.value(Option).toInt(&Number);
    // Both ends of the range are allowed. For --mode, "4" passes, while "5" yields: --mode takes a
    // number from 1 to 4, not "5". Value is written only after this test, so a refused option
    // leaves its field as it was.
    if (!Number || V < Min || V > Max)
        return Message + QStringLiteral(", not \"%1\".").arg(Parser.value(Option));
    Value = V;
    return QString();
}

// The order of the rows is the order in the help text and also the order of checking: with both
// --mode 9 and --speed 5 given, only the message about --mode appears.
std::vector<TOptionRow> OptionRows() {
    std::vector<TOptionRow> Rows;
    Rows.push_back({QCommandLineOption(QStringLiteral("play"),
                                       QStringLiteral("Start playing the song once it is open.")),
                    [](const QCommandLineParser& Parser, const QCommandLineOption& Option,
                       TCommandLine& Options) {
                        // This option has no value name, so the parser takes no value for it and
                        // its presence is the whole answer.
                        Options.Play = Parser.isSet(Option);
                        return QString();
                    }});
    Rows.push_back(
        {QCommandLineOption(QStringLiteral("mode"),
                            QStringLiteral("Visualisation: 1 Flying cube, 2 Jumping cylinder, "
                                           "3 Chaotic Sphere, 4 Flare."),
                            QStringLiteral("1-4")),
         [](const QCommandLineParser& Parser, const QCommandLineOption& Option,
            TCommandLine& Options) {
             // Returning early leaves Mode at 0, which lies outside 1 to 4 and so still means "not
             // asked for".
             if (!Parser.isSet(Option)) return QString();
             return ReadWhole(Parser, Option, 1, 4,
                              QStringLiteral("--mode takes a number from 1 to 4"), Options.Mode);
         }});
    Rows.push_back({QCommandLineOption(QStringLiteral("soundfont"),
                                       QStringLiteral("SoundFont (.sf2 or .sf3) for this run."),
                                       QStringLiteral("FILE")),
                    [](const QCommandLineParser& Parser, const QCommandLineOption& Option,
                       TCommandLine& Options) {
                        // The text is taken as given, with no look at the file. An empty value
                        // leaves the field as if the option were absent.
                        if (Parser.isSet(Option)) Options.SoundFont = Parser.value(Option);
                        return QString();
                    }});
    Rows.push_back(
        {QCommandLineOption(QStringLiteral("volume"),
                            QStringLiteral("Volume for this run in dB, from -40 to +6."),
                            QStringLiteral("DB")),
         [](const QCommandLineParser& Parser, const QCommandLineOption& Option,
            TCommandLine& Options) {
             if (!Parser.isSet(Option)) return QString();
             bool Number = false;
             const double Db = Parser.value(Option).toDouble(&Number);
             if (!Number || Db < -40 || Db > 6)
                 return QStringLiteral("--volume takes a number of dB from -40 to 6, not \"%1\".")
                     .arg(Parser.value(Option));
             // 0 dB is a volume one may ask for, so the number alone could not tell "given" from
             // "not given".
             Options.HasVolume = true;
             Options.VolumeDb = Db;
             return QString();
         }});
    Rows.push_back(
        {QCommandLineOption(QStringLiteral("speed"),
                            QStringLiteral("Playback speed in per cent, from 25 to 200."),
                            QStringLiteral("PERCENT")),
         [](const QCommandLineParser& Parser, const QCommandLineOption& Option,
            TCommandLine& Options) {
             // As with the mode, 0 stays for "not given", since the smallest speed accepted is 25.
             if (!Parser.isSet(Option)) return QString();
             return ReadWhole(Parser, Option, 25, 200,
                              QStringLiteral("--speed takes a per cent from 25 to 200"),
                              Options.Speed);
         }});
    Rows.push_back({QCommandLineOption(QStringLiteral("midi-in"),
                                       QStringLiteral("Show and sound what this MIDI port plays."),
                                       QStringLiteral("PORT")),
                    [](const QCommandLineParser& Parser, const QCommandLineOption& Option,
                       TCommandLine& Options) {
                        // When the option is repeated, value() gives the last one: --midi-in A
                        // --midi-in B leaves B.
                        if (Parser.isSet(Option)) Options.MidiIn = Parser.value(Option);
                        return QString();
                    }});
    Rows.push_back(
        {QCommandLineOption(QStringLiteral("midi-out"),
                            QStringLiteral("Play songs through this MIDI port instead of the "
                                           "built-in synthesizer."),
                            QStringLiteral("PORT")),
         [](const QCommandLineParser& Parser, const QCommandLineOption& Option,
            TCommandLine& Options) {
             if (Parser.isSet(Option)) Options.MidiOut = Parser.value(Option);
             return QString();
         }});
    Rows.push_back({QCommandLineOption(QStringLiteral("classic"),
                                       QStringLiteral("One picture per tick for this run, "
                                                      "as with View > Smooth Motion off.")),
                    [](const QCommandLineParser& Parser, const QCommandLineOption& Option,
                       TCommandLine& Options) {
                        Options.Classic = Parser.isSet(Option);
                        return QString();
                    }});
    return Rows;
}

// The help text names the program as its users type it, not by the path it was started from.
QString UsageOf(const QCommandLineParser& Parser) {
    QString Text = Parser.helpText();
    const QString Usage = QStringLiteral("Usage: ");
    // In "Usage: /opt/x [options]" the name starts at index 7 and the next space is at 13, so the
    // 6 characters between them are replaced. A text that begins otherwise, as a translated one
    // may, is returned unchanged.
    if (Text.startsWith(Usage)) {
        const qsizetype NameEnd = Text.indexOf(QLatin1Char(' '), Usage.size());
        if (NameEnd > 0) Text.replace(Usage.size(), NameEnd - Usage.size(), QStringLiteral("ruvo"));
    }
    return Text;
}

}  // namespace

TCommandLineResult ParseCommandLine(const QStringList& Arguments) {
    QCommandLineParser Parser;
    Parser.setApplicationDescription(
        QStringLiteral("Plays a Standard MIDI File and shows its notes in a 3D scene."));
    const QCommandLineOption Help = Parser.addHelpOption();
    const QCommandLineOption Version = Parser.addVersionOption();
    const std::vector<TOptionRow> Rows = OptionRows();
    // Registration has to come before parse(), which refuses options it does not know, and before
    // UsageOf, which lists what is registered.
    for (const TOptionRow& Row : Rows) Parser.addOption(Row.Option);
    Parser.addPositionalArgument(QStringLiteral("FILE.mid"),
                                 QStringLiteral("The song to open; several make a playlist."),
                                 QStringLiteral("[FILE.mid...]"));

    TCommandLineResult Result;
    // Fills the shared Result and returns a copy of it. Options read before the error stay in it,
    // so Exit must be looked at first.
    const auto Fail = [&](const QString& Message) {
        Result.Exit = true;
        Result.ExitCode = 1;
        Result.Output = Message + QLatin1Char('\n') + UsageOf(Parser);
        return Result;
    };
    // parse() only reports failure; process() would print and end the program by itself.
    if (!Parser.parse(Arguments)) return Fail(Parser.errorText());
    // Asked before the readers run, so --help together with a bad --mode still prints the help,
    // with status 0.
    if (Parser.isSet(Help)) {
        Result.Exit = true;
        Result.Output = UsageOf(Parser);
        return Result;
    }
    if (Parser.isSet(Version)) {
        Result.Exit = true;
        // The version is whatever the application object holds now, so it must be set before this
        // call.
        Result.Output = QStringLiteral("ruvo %1\n").arg(QCoreApplication::applicationVersion());
        return Result;
    }
    for (const TOptionRow& Row : Rows) {
        const QString Error = Row.Read(Parser, Row.Option, Result.Options);
        if (!Error.isEmpty()) return Fail(Error);
    }
    const QStringList Files = Parser.positionalArguments();
    // One song fills File alone and leaves Files empty; a.mid and b.mid give File a.mid and Files
    // both names.
    if (!Files.isEmpty()) Result.Options.File = Files.first();
    if (Files.size() > 1) Result.Options.Files = Files;
    // This check joins two settings and needs File, which is filled only after the readers have
    // run.
    if (Result.Options.Play && Result.Options.File.isEmpty())
        return Fail(QStringLiteral("--play needs a song to play."));
    return Result;
}
