#include "vcl/BitmapFile.h"

#include "QtBridge.h"
#include "vcl/SysUtils.h"

#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <cstring>

namespace vcl {

void SaveBitmapToPng(const TBitmap& bitmap, const std::string& fileName)
{
    const QImage image(reinterpret_cast<const uchar*>(bitmap.ScanLine(0)), bitmap.Width(), bitmap.Height(),
                       static_cast<qsizetype>(bitmap.Width()) * 4, QImage::Format_RGB32);
    QSaveFile file(detail::toQString(fileName));
    QImageWriter writer(&file, "png");
    if (!file.open(QIODevice::WriteOnly) || !writer.write(image) || !file.commit())
        throw Exception("cannot write \"" + fileName + "\": " +
                        detail::toStdString(file.error() != QFileDevice::NoError ? file.errorString()
                                                                                 : writer.errorString()));
}

std::unique_ptr<TBitmap> LoadBitmapFromFile(const std::string& fileName)
{
    QImage image(detail::toQString(fileName));
    if (image.isNull())
        throw Exception("cannot read the picture \"" + fileName + "\"");
    image = image.convertToFormat(QImage::Format_RGB32);
    auto bitmap = std::make_unique<TBitmap>(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bitmap->ScanLine(y), image.constScanLine(y), static_cast<std::size_t>(image.width()) * 4);
    return bitmap;
}

} // namespace vcl
