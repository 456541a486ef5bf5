/*
 * Gathers colours from small pictures into a palette, writes GIFs with it, and checks both the
 * decoded result and what is left on disk. Each writer test fills a Palette first, because
 * GifWriter takes it at construction along with the name, size and delay. Frames then go to a
 * temporary file, and only commit() gives the GIF its name. Each writer test has its own
 * ScratchFolder, whose listing shows whether a file was left.
 */
#include "FramesFixture.h"

#include "tools/frames/Gif.h"
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

namespace {

using frames::GifWriter;
using frames::Palette;
using frames_test::DecodedGif;
using frames_test::ScratchFolder;
using frames_test::samePixels;

constexpr std::uint32_t kWhite = 0xFFFFFF, kBlue = 0x0000FF, kRed = 0xFF0000, kBlack = 0x000000;

/// A small picture: white, a blue row, and a red pixel that moves with `shift`.
std::unique_ptr<vcl::TBitmap> picture(int shift)
{
    // The ground is never painted: the tests count on a new bitmap being white.
    auto bitmap = std::make_unique<vcl::TBitmap>(7, 5);
    for (int x = 0; x < 7; ++x)
        bitmap->ScanLine(1)[x] = 0xFF000000u | kBlue;
    // The remainder keeps the column inside the 7-pixel row, so a shift of 9 would paint column 2.
    bitmap->ScanLine(3)[shift % 7] = 0xFF000000u | kRed;
    return bitmap;
}

TEST(Palette, ListsEachColourOnceInTheOrderItFirstAppears)
{
    Palette palette;
    palette.add(*picture(0));
    palette.add(*picture(3));
    // The second picture only moves the red pixel, so it adds no entry. The order is that of the
    // rows: white in row 0, blue in row 1, red in row 3.
    EXPECT_EQ(palette.colours(), (std::vector<std::uint32_t>{kWhite, kBlue, kRed}));
    vcl::TBitmap dark(2, 2);
    dark.ScanLine(1)[1] = 0xFF000000u | kBlack;
    palette.add(dark);
    EXPECT_EQ(palette.colours(), (std::vector<std::uint32_t>{kWhite, kBlue, kRed, kBlack}));
}

TEST(GifWriter, CommittedFileHoldsTheFramesTheirDelayAndLoops)
{
    const ScratchFolder folder;
    std::vector<std::unique_ptr<vcl::TBitmap>> frames;
    Palette palette;
    for (int shift = 0; shift < 3; ++shift) {
        frames.push_back(picture(shift));
        palette.add(*frames.back());
    }
    {
        GifWriter gif(folder / "a.gif", 7, 5, palette, 3);
        // The pictures are kept after encoding, to be compared with the decoded frames.
        for (const auto& frame : frames)
            gif.addFrame(*frame);
        gif.commit();
    }
    // A single name shows that the temporary is gone as well as that the GIF is there.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"a.gif"});

    const DecodedGif decoded(folder / "a.gif");
    ASSERT_EQ(decoded.frames(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(samePixels(*decoded.frame(i), *frames[i])) << "frame " << i;
        EXPECT_EQ(decoded.delay(i), 3);
    }
    // In the GIF looping extension a count of 0 means repeating without end.
    EXPECT_EQ(decoded.loopCount(), 0);
    // Three colours take a table of four; the spare entry repeats one of them.
    EXPECT_EQ(frames_test::tableColours(decoded.file()), (std::vector<std::uint32_t>{kWhite, kBlue, kRed, kRed}));
}

TEST(GifWriter, LeavesNothingBehindWithoutCommit)
{
    const ScratchFolder folder;
    Palette palette;
    palette.add(*picture(0));
    {
        GifWriter gif(folder / "a.gif", 7, 5, palette, 1);
        gif.addFrame(*picture(0));
        EXPECT_EQ(folder.names().size(), 1u) << "the frames go to a temporary file";
    }
    // The writer was dropped at the brace above, so this sees the folder after its destructor.
    EXPECT_TRUE(folder.names().empty());
}

TEST(GifWriter, RefusesAPictureItCannotEncodeAndLeavesNothing)
{
    const ScratchFolder folder;
    Palette palette;
    palette.add(*picture(0));
    vcl::TBitmap dark(7, 5);
    dark.ScanLine(0)[0] = 0xFF000000u | kBlack;
    {
        GifWriter gif(folder / "a.gif", 7, 5, palette, 1);
        EXPECT_THROW(gif.addFrame(dark), vcl::Exception);
        // This picture is all white, a colour the palette has, so only its width of 6 against 7
        // can be refused.
        EXPECT_THROW(gif.addFrame(vcl::TBitmap(6, 5)), vcl::Exception);
    }
    EXPECT_TRUE(folder.names().empty());
}

TEST(GifWriter, LeavesAFolderInTheWayAloneAndNoTemporary)
{
    const ScratchFolder folder;
    std::filesystem::create_directory(folder / "a.gif");
    Palette palette;
    palette.add(*picture(0));
    // The constructor itself must throw, before any frame is encoded.
    EXPECT_THROW(GifWriter(folder / "a.gif", 7, 5, palette, 1), vcl::Exception);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"a.gif"});
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a.gif"));
}

TEST(GifWriter, NamesTheFileItCannotWrite)
{
    const ScratchFolder folder;
    Palette palette;
    palette.add(*picture(0));
    // Neither path can be opened, even by root: /dev/null is not a folder, and "missing" does not
    // exist.
    for (const std::string& name : {std::string("/dev/null/a.gif"), folder / "missing/a.gif"}) {
        try {
            GifWriter gif(name, 7, 5, palette, 1);
            ADD_FAILURE() << "opened " << name;
        } catch (const vcl::Exception& error) {
            EXPECT_NE(error.Message.find("\"" + name + "\""), std::string::npos) << error.Message;
        }
    }
    EXPECT_TRUE(folder.names().empty());
}

} // namespace
