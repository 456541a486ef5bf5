/*
 * Gives the window tests a ready Form1 and Model, with helpers that load a reference picture and
 * compare bitmaps pixel by pixel. Both are globals that the tests use directly, so SetUp and
 * TearDown must carry nothing from one test into the next.
 */
#pragma once
// The program's own window, created the way the entry creates it, on a
// fresh model; torn down after every test.

#include "model/MotionModel.h"
#include "ui/MainForm.h"
#include "vcl/BitmapFile.h"
#include "vcl/Canvas.h"
#include "vcl/Forms.h"
#include "vcl/Help.h"
#include "vcl/testing/Recording.h"
#include "vcl/testing/Testing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ui_test {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Model = MotionModel{};
        Model.initDerived();
        vcl::Application->Initialize();
        // The model must be ready by now, as creating the form already draws the first pictures.
        vcl::Application->CreateForm(&Form1);
        ASSERT_NE(Form1, nullptr);
    }
    void TearDown() override
    {
        vcl::help::CloseViewer();
        delete Form1;
        Form1 = nullptr;
    }

    // This is the window's live bitmap: later timer events draw over it, so a test that compares
    // two frames must copy the earlier one.
    static const vcl::TBitmap& mainView() { return *Form1->Image1->Bitmap(); }
};

inline std::unique_ptr<vcl::TBitmap> reference(const std::string& name)
{
    return vcl::LoadBitmapFromFile(std::string(KESTAVIN_SOURCE_DIR) + "/tests/render/data/" + name + ".png");
}

inline bool samePixels(const vcl::TBitmap& a, const vcl::TBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y))
                return false;
    return true;
}

} // namespace ui_test
