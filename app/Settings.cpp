#include "app/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString LastFolderKey = QStringLiteral("LastFolder");
const QString SoundFontKey = QStringLiteral("SoundFont");

QSettings Store() {
    return QSettings(QStringLiteral("Ruvo"), QStringLiteral("Ruvo"));
}

bool IsFolder(const QString& Path) {
    return !Path.isEmpty() && QFileInfo(Path).isDir();
}

}  // namespace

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
    Store().setValue(SoundFontKey, QFileInfo(Path).absoluteFilePath());
}
