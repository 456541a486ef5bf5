#pragma once
// Bitmaps to and from lossless picture files.

#include "Bitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

/// Writes the bitmap as a PNG, pixel for pixel. The file appears whole or
/// not at all: the pixels go to a temporary file in the same folder, which
/// then replaces the target. Throws Exception naming the file on failure.
void SaveBitmapToPng(const TBitmap& bitmap, const std::string& fileName);

/// The bitmap as the bytes of a PNG file, pixel for pixel, for a caller
/// that writes them itself. Throws Exception when it cannot be encoded.
std::vector<std::uint8_t> EncodeBitmapAsPng(const TBitmap& bitmap);

/// Reads a PNG (or another lossless format the platform reads) into a new bitmap.
/// Throws Exception naming the file when it cannot be read.
std::unique_ptr<TBitmap> LoadBitmapFromFile(const std::string& fileName);

} // namespace vcl
