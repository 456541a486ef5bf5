// Where a form opens among the platform's screens: each screen in turn
// holds the designed top left corner of a form too large for the room left
// to its right and below, and the form must open wholly on that screen.
// The suite runs once more on an offscreen platform of two screens, the
// second one not at the origin (tests/CMakeLists.txt), where a placement
// that took a screen to start at 0 would put the form on the other screen;
// there windows have no frames, as on an X server without a window manager.

#include "vcl/Forms.h"
#include "vcl/qt/QtBridge.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace vcl;

std::string describe(const QRect& r)
{
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
           std::to_string(r.y());
}

class FormOnItsScreen : public testing::Test {
protected:
    void SetUp() override { Application->Initialize(); }
};

TEST_F(FormOnItsScreen, OverhangingTheRightAndBottomEdgesOpensWhollyOnTheScreenOfItsCorner)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        SCOPED_TRACE(screen->name().toStdString() + " " + describe(area));
        // Designed 40 pixels inside the screen's right and bottom edges,
        // the form reaches far past both.
        const auto form = std::make_unique<TForm>(nullptr);
        form->Width = std::min(400, area.width() - 50);
        form->Height = std::min(300, area.height() - 50);
        form->Left = area.right() - 40;
        form->Top = area.bottom() - 40;
        form->Show();
        const QWidget* window = detail::widgetOf(*form)->window();
        const QRect frame = window->frameGeometry();
        if (frame != window->geometry())
            GTEST_SKIP() << "the platform frames its windows, which no placement can know of before the first "
                            "showing (a window manager's frames do not count here either)";
        EXPECT_TRUE(area.contains(frame)) << "the window is at " << describe(frame);
        EXPECT_EQ(frame.right(), area.right()) << "moved left only as far as the screen needs";
        EXPECT_EQ(frame.bottom(), area.bottom()) << "moved up only as far as the screen needs";
    }
}

} // namespace
