#include "vcl/Menus.h"
#include "vcl/Forms.h"
#include "vcl/qt/QtBridge.h"

#include <QAccessible>
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace vcl;

/// The view menu as the main window has it: two choices, one of them chosen,
/// and the plain Qt menu with the same captions, which is how the classic
/// menu looks: no mark and no column for one.
class ViewMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        views.Caption = "Варианты";
        charge->Caption = "Неподвижный заряд";
        field->Caption = "Неподвижное поле";
        views.Add(charge);
        views.Add(field);
        charge->AccessibleChecked = true;
        field->AccessibleChecked = false;

        plain = std::make_unique<QMenu>(QStringLiteral("Варианты"));
        plain->addAction(QStringLiteral("Неподвижный заряд"));
        plain->addAction(QStringLiteral("Неподвижное поле"));
    }

    QMenu* menu() const { return detail::actionOf(views)->menu(); }

    static QImage picture(QMenu& menu, QAction* highlighted)
    {
        menu.resize(menu.sizeHint());
        menu.setActiveAction(highlighted);
        return menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    TMenuItem views{nullptr};
    TMenuItem* charge = new TMenuItem(&views);
    TMenuItem* field = new TMenuItem(&views);
    std::unique_ptr<QMenu> plain;
};

TEST_F(ViewMenu, LooksLikeAMenuWithoutChecks)
{
    ASSERT_NE(menu(), nullptr);
    ASSERT_TRUE(detail::actionOf(*charge)->isCheckable()) << "the state would not reach assistive technology";
    EXPECT_EQ(menu()->sizeHint(), plain->sizeHint()) << "no column for a mark";
    // Each item highlighted in turn, the chosen one and the other, and none.
    for (int highlighted : {-1, 0, 1}) {
        QAction* ours = highlighted < 0 ? nullptr : menu()->actions().at(highlighted);
        QAction* theirs = highlighted < 0 ? nullptr : plain->actions().at(highlighted);
        const QImage drawn = picture(*menu(), ours);
        const QImage expected = picture(*plain, theirs);
        EXPECT_FALSE(drawn.isNull());
        EXPECT_TRUE(drawn == expected) << "highlighted item " << highlighted << ": " << drawn.width() << "x"
                                       << drawn.height() << " against " << expected.width() << "x"
                                       << expected.height();
    }
}

/// The checked state as a screen reader's bridge reads it from the menu.
bool checkedForAssistiveTechnology(QMenu& menu, int item)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&menu);
    if (!accessible || !accessible->child(item))
        return false;
    return accessible->child(item)->state().checked;
}

// A reader says "not checked" only of an item whose role is a choice, and
// takes for gone an item its menu does not find among its children.
TEST_F(ViewMenu, TheChoicesAreRadioItemsThatTheirMenuHolds)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(menu());
    ASSERT_NE(accessible, nullptr);
    ASSERT_EQ(accessible->childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface* item = accessible->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::RadioButton);
        EXPECT_TRUE(item->state().checkable);
        EXPECT_EQ(accessible->indexOfChild(item), i);
        EXPECT_EQ(item->parent(), accessible);
        EXPECT_EQ(item->text(QAccessible::Name), menu()->actions().at(i)->text());
    }
}

TEST_F(ViewMenu, TheCheckedStateFollowsTheItemsAndNotTheClicks)
{
    EXPECT_TRUE(checkedForAssistiveTechnology(*menu(), 0));
    EXPECT_FALSE(checkedForAssistiveTechnology(*menu(), 1));

    // A command that changes the view moves the state...
    field->OnClick = [this](TObject*) {
        charge->AccessibleChecked = false;
        field->AccessibleChecked = true;
    };
    detail::actionOf(*field)->trigger();
    EXPECT_FALSE(checkedForAssistiveTechnology(*menu(), 0));
    EXPECT_TRUE(checkedForAssistiveTechnology(*menu(), 1));
    // ...choosing the chosen view again leaves it checked...
    detail::actionOf(*field)->trigger();
    EXPECT_TRUE(checkedForAssistiveTechnology(*menu(), 1));
    // ...and a command that changes nothing checks nothing.
    charge->OnClick = nullptr;
    detail::actionOf(*charge)->trigger();
    EXPECT_FALSE(checkedForAssistiveTechnology(*menu(), 0));
    EXPECT_TRUE(checkedForAssistiveTechnology(*menu(), 1));
}

} // namespace
