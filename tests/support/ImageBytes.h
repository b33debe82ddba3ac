#pragma once
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

// A small picture of one colour, encoded as `format` ("JPG", "PNG"): canned
// downloads for the local HTTP server, cover files for the editor.
inline QByteArray ImageBytes(QColor colour, const char* format = "JPG", QSize size = QSize(30, 40))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
