/*
 * Probes the two places in order on each call, so a file beside the program hides an installed one
 * of the same name.
 */
#include "app/AssetPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString AssetPath(const QString& Name) {
    const QDir Program(QCoreApplication::applicationDirPath());
    const QString Beside = Program.filePath(Name);
    if (QFileInfo::exists(Beside)) return Beside;
    const QString Installed = Program.filePath(QStringLiteral("../share/ruvo/") + Name);
    if (QFileInfo::exists(Installed)) return QDir::cleanPath(Installed);
    return Beside;
}
