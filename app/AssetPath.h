#pragma once

#include <QString>

// Where one of the program's files (pictures, help file, demo song) lies: beside the program,
// as in a build tree, or else in ../share/ruvo, as installed. The place beside the program is
// given when it is in neither.
QString AssetPath(const QString& Name);
