#pragma once
// Animated GIFs of the main view.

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
/// for the same delay. The file appears whole or not at all: the frames go
/// to a temporary file in the same folder, which commit() renames onto the
/// target; without commit() the temporary is removed. Throws vcl::Exception
/// naming the file.
class GifWriter {
public:
    GifWriter(std::string fileName, int width, int height, const Palette& palette, int delayCentiseconds);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    /// The bitmap must have the GIF's size and only the palette's colours.
    void addFrame(const vcl::TBitmap& bitmap);
    void commit();

    /// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file of the
    /// writer in progress before the program ends.
    static void removeTemporaryOnSignals();

    /// Called by giflib with the encoded bytes.
    int write(const std::uint8_t* bytes, int length);

private:
    [[noreturn]] void fail(const std::string& reason) const;

    /// Removed when dropped, unless renamed onto the target.
    struct Temporary {
        std::string name;
        int descriptor = -1;
        bool renamed = false;
        ~Temporary();
    };
    struct CloseGif {
        void operator()(GifFileType* gif) const;
    };

    std::string fileName_;
    int width_;
    int height_;
    int delay_;
    std::vector<std::uint32_t> colours_;
    int writeError_ = 0;
    Temporary temporary_;
    // Last, so that it goes first: closing writes into the temporary.
    std::unique_ptr<GifFileType, CloseGif> gif_;
};

} // namespace frames
