/*
 * Turns a TBitmap into PNG, on disk or in memory, by wrapping its pixels as a QImage, and decodes
 * a picture file into a new TBitmap by copying rows. Both directions rely on 32-bit pixels, and a
 * failed write, encode or read throws Exception.
 */
#include "vcl/BitmapFile.h"

#include "QtBridge.h"
#include "vcl/SysUtils.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <cstring>

namespace vcl {

namespace {

/// The bitmap's pixels seen as an image, without a copy.
QImage imageOf(const TBitmap& bitmap)
{
    // Rows must follow one another from ScanLine(0), width * 4 bytes apart (12 for 3 pixels), and
    // the bitmap must outlive the image.
    return QImage(reinterpret_cast<const uchar*>(bitmap.ScanLine(0)), bitmap.Width(), bitmap.Height(),
                  static_cast<qsizetype>(bitmap.Width()) * 4, QImage::Format_RGB32);
}

} // namespace

void SaveBitmapToPng(const TBitmap& bitmap, const std::string& fileName)
{
    const QImage image = imageOf(bitmap);
    QSaveFile file(detail::toQString(fileName));
    QImageWriter writer(&file, "png");
    // Only commit() replaces the target, so a failed open or write leaves an existing file as it
    // was.
    if (!file.open(QIODevice::WriteOnly) || !writer.write(image) || !file.commit())
        throw Exception("cannot write \"" + fileName + "\": " +
                        detail::toStdString(file.error() != QFileDevice::NoError ? file.errorString()
                                                                                 : writer.errorString()));
}

std::vector<std::uint8_t> EncodeBitmapAsPng(const TBitmap& bitmap)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(imageOf(bitmap)))
        throw Exception("cannot encode a picture as PNG: " + detail::toStdString(writer.errorString()));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::unique_ptr<TBitmap> LoadBitmapFromFile(const std::string& fileName)
{
    QImage image(detail::toQString(fileName));
    if (image.isNull())
        throw Exception("cannot read the picture \"" + fileName + "\"");
    // Whatever the file's format, each row now holds the 4 bytes per pixel that the memcpy counts
    // on.
    image = image.convertToFormat(QImage::Format_RGB32);
    auto bitmap = std::make_unique<TBitmap>(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bitmap->ScanLine(y), image.constScanLine(y), static_cast<std::size_t>(image.width()) * 4);
    return bitmap;
}

} // namespace vcl
