#pragma once

#include <QImage>
#include <QString>

// Decodes a JPEG file with libjpeg into a 32-bit image. A missing, truncated or
// broken file gives a null image, never a crash.
QImage loadJpegPicture(const QString &path);
