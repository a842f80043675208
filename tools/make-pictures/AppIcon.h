#pragma once

#include <QImage>
#include <QString>

// The program's icon, drawn from one list of shapes both as pixels and as SVG, so that the
// scalable icon and the PNG sizes show the same picture: a glowing core with a comet and three
// cubes, as the visualisations show them, on a dark rounded square.
QImage DrawAppIcon(int Size);
QString AppIconSvg();
