#pragma once

#include <QImage>
#include <QString>

// Decodes a JPEG file with libjpeg. Returns a null image when the file is missing or is not
// a decodable JPEG; never ends the program.
QImage LoadJpegImage(const QString& Path);
