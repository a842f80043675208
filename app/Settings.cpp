/*
 * Reads and writes the few values kept between runs, each under its own key in the user's
 * settings. Every function opens the store afresh through Store(), so there is no order of calls
 * to keep. Values are stored as given, apart from paths, which are made absolute.
 */
#include "app/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

// The keys are the saved format: renaming one makes the value stored under the old name
// unreachable.
const QString LastFolderKey = QStringLiteral("LastFolder");
const QString SoundFontKey = QStringLiteral("SoundFont");
const QString VolumeKey = QStringLiteral("Volume");
const QString MidiInputKey = QStringLiteral("MidiInput");
const QString MidiOutputKey = QStringLiteral("MidiOutput");
const QString PictureOffsetKey = QStringLiteral("PictureOffset");

// QSettings cannot be copied; returning the temporary directly works because C++17 builds it in
// place. It lives to the end of the caller's statement, and its destructor writes out pending
// changes.
QSettings Store() {
    return QSettings(QStringLiteral("Ruvo"), QStringLiteral("Ruvo"));
}

bool IsFolder(const QString& Path) {
    return !Path.isEmpty() && QFileInfo(Path).isDir();
}

}  // namespace

// The remembered folder may have been deleted or be on a drive that is gone, so it is tested on
// each call before the music folder and then the home folder are tried.
QString OpenDialogFolder() {
    const QString Last = Store().value(LastFolderKey).toString();
    if (IsFolder(Last)) return Last;
    const QString Music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (IsFolder(Music)) return Music;
    return QDir::homePath();
}

void RememberSongFolder(const QString& SongPath) {
    Store().setValue(LastFolderKey, QFileInfo(SongPath).absolutePath());
}

QString RememberedSoundFont() {
    return Store().value(SoundFontKey).toString();
}

void RememberSoundFont(const QString& Path) {
    // An absolute path still finds the file when the next run starts in another working directory.
    Store().setValue(SoundFontKey, QFileInfo(Path).absoluteFilePath());
}

double RememberedVolume() {
    return Store().value(VolumeKey, 0.0).toDouble();
}

void RememberVolume(double Db) {
    Store().setValue(VolumeKey, Db);
}

QString RememberedMidiInput() {
    return Store().value(MidiInputKey).toString();
}

void RememberMidiInput(const QString& Port) {
    Store().setValue(MidiInputKey, Port);
}

// Empty when nothing was ever saved, which is also how the built-in synthesizer is written.
QString RememberedMidiOutput() {
    return Store().value(MidiOutputKey).toString();
}

void RememberMidiOutput(const QString& Port) {
    Store().setValue(MidiOutputKey, Port);
}

// Returned without a range check; the player's controls clamp it when they apply it.
int RememberedPictureOffset() {
    return Store().value(PictureOffsetKey, 0).toInt();
}

void RememberPictureOffset(int Ms) {
    Store().setValue(PictureOffsetKey, Ms);
}
