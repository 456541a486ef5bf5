/*
 * Collects the distinct colours of a set of pictures and encodes pictures of one size as a looping
 * GIF with a single shared colour table. The palette must be complete before the writer is built,
 * because the constructor copies it and puts out the screen description and the table. Frames then
 * follow in call order, each pixel turned into its colour's position in that table. The encoded
 * bytes come back from giflib through a callback into the writer's output, which commit()
 * completes after closing the encoder.
 */
#include "Gif.h"

#include "vcl/SysUtils.h"

#include <gif_lib.h>

#include <algorithm>
#include <utility>

namespace frames {

namespace {

constexpr std::size_t kMaxColours = 256; // a GIF colour table holds no more

// giflib passes only its own handle, so the writer is taken from UserData, where EGifOpen stored
// the `this` it was given.
extern "C" int writeBytes(GifFileType* gif, const GifByteType* bytes, int length)
{
    return static_cast<GifWriter*>(gif->UserData)->write(bytes, length);
}

/// The colour table's size: a power of two, at least 2.
int tableSize(std::size_t colours)
{
    // 3 colours step through 2 to 4, and 256 give exactly 256. GifMakeMapObject refuses a count
    // that is not a power of two.
    int size = 2;
    while (static_cast<std::size_t>(size) < colours)
        size *= 2;
    return size;
}

} // namespace

void Palette::add(const vcl::TBitmap& bitmap)
{
    // Remembering the previous pixel's colour spares a linear search for each further pixel of a
    // run. The list stops growing at 257 entries, which the constructor rejects.
    std::uint32_t last = 0xFFFFFFFFu; // no 0x00RRGGBB colour
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const std::uint32_t colour = bitmap.Pixel(x, y);
            if (colour == last)
                continue;
            last = colour;
            // One past the most a GIF can hold is enough to tell it is too many.
            if (colours_.size() <= kMaxColours && std::find(colours_.begin(), colours_.end(), colour) == colours_.end())
                colours_.push_back(colour);
        }
}

GifWriter::GifWriter(std::string fileName, int width, int height, const Palette& palette, int delayCentiseconds)
    : width_(width), height_(height), delay_(delayCentiseconds), colours_(palette.colours()),
      output_(std::move(fileName))
{
    if (colours_.size() > kMaxColours)
        output_.fail("the pictures hold more than 256 colours");
    // One entry must exist: the table fill below uses size() - 1, which would wrap round at 0, and
    // addFrame() starts from colours_[0].
    if (colours_.empty())
        colours_.push_back(0xFFFFFFu);

    int error = 0;
    gif_.reset(EGifOpen(this, writeBytes, &error));
    if (!gif_)
        output_.fail(GifErrorString(error));
    // Has to precede the screen description, since that is when giflib writes the version stamp.
    EGifSetGifVersion(gif_.get(), true);

    std::vector<GifColorType> table(static_cast<std::size_t>(tableSize(colours_.size())));
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Entries past the colours present repeat the last one.
        const std::uint32_t colour = colours_[std::min(i, colours_.size() - 1)];
        // Each cast keeps the low byte: 0x112233 >> 8 is 0x1122, stored as 0x22.
        table[i] = {static_cast<GifByteType>(colour >> 16), static_cast<GifByteType>(colour >> 8),
                    static_cast<GifByteType>(colour)};
    }
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(table.size()), table.data());
    const int described = EGifPutScreenDesc(gif_.get(), width_, height_, 8, 0, map);
    // giflib holds its own copy of the map, so this one is freed before the result is tested and
    // does not leak on failure.
    GifFreeMapObject(map);
    if (described == GIF_ERROR)
        output_.fail(GifErrorString(gif_->Error));

    // The application extension that makes viewers loop: count 0, for ever.
    static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // The sub-block's id 1, then the count in two bytes, low byte first.
    static const GifByteType loopForever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_.get(), APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_.get(), sizeof application, application) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_.get(), sizeof loopForever, loopForever) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_.get()) == GIF_ERROR)
        output_.fail(GifErrorString(gif_->Error));
}

GifWriter::~GifWriter() = default;

void GifWriter::CloseGif::operator()(GifFileType* gif) const
{
    // Reached when the writer goes away without a commit(), or when its constructor throws after
    // opening the encoder. The result of closing is dropped here.
    EGifCloseFile(gif, nullptr);
}

void GifWriter::addFrame(const vcl::TBitmap& bitmap)
{
    if (bitmap.Width() != width_ || bitmap.Height() != height_)
        output_.fail("a picture is " + std::to_string(bitmap.Width()) + " x " + std::to_string(bitmap.Height()) +
             " pixels, not " + std::to_string(width_) + " x " + std::to_string(height_));

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT; // every frame covers the whole picture
    control.UserInputFlag = false;
    control.DelayTime = delay_;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    // The delay applies to the image that follows, so this extension goes before the image
    // descriptor. The null colour map makes the frame use the shared table.
    if (EGifPutExtension(gif_.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR ||
        EGifPutImageDesc(gif_.get(), 0, 0, width_, height_, false, nullptr) == GIF_ERROR)
        output_.fail(GifErrorString(gif_->Error));

    std::vector<GifPixelType> line(static_cast<std::size_t>(width_));
    // Colour and index start as a matching pair and change together. With white first in the table
    // and black second, the row black, black, white searches twice. An index is at most 255, as
    // larger palettes were refused.
    std::uint32_t lastColour = colours_[0];
    GifPixelType lastIndex = 0;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const std::uint32_t colour = bitmap.Pixel(x, y);
            if (colour != lastColour) {
                const auto found = std::find(colours_.begin(), colours_.end(), colour);
                if (found == colours_.end())
                    output_.fail("a picture holds a colour outside the palette");
                lastColour = colour;
                lastIndex = static_cast<GifPixelType>(found - colours_.begin());
            }
            line[static_cast<std::size_t>(x)] = lastIndex;
        }
        if (EGifPutLine(gif_.get(), line.data(), width_) == GIF_ERROR)
            output_.fail(GifErrorString(gif_->Error));
    }
}

void GifWriter::commit()
{
    // Closing writes the trailer; the output reports a write that failed.
    int error = 0;
    // release() keeps the deleter from closing the handle again. The error goes to a local because
    // the handle is gone afterwards, so no frame can be added after this.
    if (EGifCloseFile(gif_.release(), &error) == GIF_ERROR)
        output_.fail(GifErrorString(error));
    output_.commit();
}

int GifWriter::write(const std::uint8_t* bytes, int length)
{
    // giflib takes fewer bytes than it gave as the failure; the reason stays
    // with the output, and no exception crosses giflib's C frames.
    return output_.write(bytes, static_cast<std::size_t>(length)) ? length : 0;
}

} // namespace frames
