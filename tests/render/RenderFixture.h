#pragma once
// Three images of the window's sizes as the renderers' target, and a fresh
// model, so that every test starts from the program's first state.

#include "model/MotionModel.h"
#include "render/MainView.h"
#include "render/Target.h"
#include "vcl/BitmapFile.h"
#include "vcl/Canvas.h"
#include "vcl/ExtCtrls.h"
#include "vcl/testing/Recording.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace render_test {

inline std::unique_ptr<vcl::TImage> makeImage(int width, int height)
{
    auto image = std::make_unique<vcl::TImage>(nullptr);
    image->Width = width;
    image->Height = height;
    return image;
}

class RenderTest : public testing::Test {
protected:
    void SetUp() override
    {
        Model = MotionModel{};
        Model.initDerived();
        Target = {image1.get(), image2.get(), image3.get()};
    }
    void TearDown() override { Target = {}; }

    /// One timer event's drawing, as the window's timer handler does it.
    static void frame()
    {
        Model.tick();
        clearMainView();
        const ViewMode view = Model.mode == StationaryCharge ? StationaryCharge : StationaryField;
        drawFieldScene(view);
        drawCharge(view);
    }

    vcl::TCanvas* canvas1() { return image1->Canvas; }

    std::unique_ptr<vcl::TImage> image1 = makeImage(441, 400);
    std::unique_ptr<vcl::TImage> image2 = makeImage(180, 140);
    std::unique_ptr<vcl::TImage> image3 = makeImage(180, 33);
};

/// Compares a bitmap with a stored picture, pixel for pixel. With
/// KESTAVIN_UPDATE_REFERENCES=1 in the environment it writes the picture
/// instead, for a person to look at before it is committed.
inline testing::AssertionResult matchesReference(const vcl::TBitmap& bitmap, const std::string& name)
{
    const std::string path = std::string(KESTAVIN_TEST_DATA) + "/" + name + ".png";
    if (const char* update = std::getenv("KESTAVIN_UPDATE_REFERENCES"); update && std::string(update) == "1") {
        vcl::SaveBitmapToPng(bitmap, path);
        return testing::AssertionSuccess() << "written " << path;
    }
    std::unique_ptr<vcl::TBitmap> expected;
    try {
        expected = vcl::LoadBitmapFromFile(path);
    } catch (const std::exception& e) {
        return testing::AssertionFailure() << e.what();
    }
    if (expected->Width() != bitmap.Width() || expected->Height() != bitmap.Height())
        return testing::AssertionFailure() << name << ": size " << bitmap.Width() << "x" << bitmap.Height()
                                           << ", expected " << expected->Width() << "x" << expected->Height();
    int differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.Pixel(x, y) != expected->Pixel(x, y) && differing++ == 0) {
                firstX = x;
                firstY = y;
            }
    if (differing == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << name << ": " << differing << " pixels differ, the first at (" << firstX
                                       << ", " << firstY << ")";
}

} // namespace render_test
