#pragma once
// Animated GIFs of the main view.

#include "tools/frames/SafeOutput.h"
#include "vcl/Bitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct GifFileType;

namespace frames {

/// The colours of a run of pictures (0x00RRGGBB), in the order they first
/// appear, so that a GIF can list exactly those.
class Palette {
public:
    void add(const vcl::TBitmap& bitmap);
    const std::vector<std::uint32_t>& colours() const { return colours_; }

private:
    std::vector<std::uint32_t> colours_;
};

/// Writes a GIF that loops forever, one full frame at a time, each shown
/// for the same delay, through a SafeOutput: a file appears whole at
/// commit() or not at all. Throws vcl::Exception naming the file.
class GifWriter {
public:
    GifWriter(std::string fileName, int width, int height, const Palette& palette, int delayCentiseconds);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    /// The bitmap must have the GIF's size and only the palette's colours.
    void addFrame(const vcl::TBitmap& bitmap);
    void commit();

    /// Called by giflib with the encoded bytes.
    int write(const std::uint8_t* bytes, int length);

private:
    struct CloseGif {
        void operator()(GifFileType* gif) const;
    };

    int width_;
    int height_;
    int delay_;
    std::vector<std::uint32_t> colours_;
    SafeOutput output_;
    // Last, so that it goes first: closing writes into the output.
    std::unique_ptr<GifFileType, CloseGif> gif_;
};

} // namespace frames
