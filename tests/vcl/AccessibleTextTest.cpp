/*
 * Checks the name, description and role that image, button and label controls expose through Qt's
 * accessibility interface. Each test initializes Application, makes a control with no owner, sets
 * its VCL properties and reads the texts back through one helper that goes from the control to its
 * Qt widget. The controls are never shown.
 */
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/qt/QtBridge.h"

#include <QAccessible>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace vcl;

/// What a screen reader's bridge reads of a control: its accessible
/// interface's texts. (Qt sends the change events only with a bridge
/// running, so the offscreen platform cannot show them.)
QString accessibleText(const TControl& control, QAccessible::Text which)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(detail::widgetOf(control));
    // A widget without an interface yields a marker text, so the comparison fails with a readable
    // message instead of dereferencing null.
    return accessible ? accessible->text(which) : QStringLiteral("<no interface>");
}

TEST(AccessibleText, AnImageCarriesItsNameAndDescriptionToTheBridge)
{
    Application->Initialize();
    TImage image(nullptr);
    image.AccessibleName = "Сила Лоренца — 50 % наибольшей";
    image.AccessibleDescription = "Полоса в половину наибольшей.";
    EXPECT_EQ(accessibleText(image, QAccessible::Name), QString::fromUtf8("Сила Лоренца — 50 % наибольшей"));
    EXPECT_EQ(accessibleText(image, QAccessible::Description), QString::fromUtf8("Полоса в половину наибольшей."));

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(detail::widgetOf(image));
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Graphic);

    // Setting the name a second time shows that a later change reaches the interface and that the
    // description set earlier survives it.
    image.AccessibleName = "Сила Лоренца — 100 % наибольшей";
    EXPECT_EQ(accessibleText(image, QAccessible::Name), QString::fromUtf8("Сила Лоренца — 100 % наибольшей"));
    EXPECT_EQ(accessibleText(image, QAccessible::Description), QString::fromUtf8("Полоса в половину наибольшей."));
}

TEST(AccessibleText, AButtonKeepsItsCaptionAsNameAndTakesADescription)
{
    Application->Initialize();
    TBitBtn button(nullptr);
    button.Caption = "alfa+";
    button.AccessibleDescription = "alfa = 30°";
    // AccessibleName is left unset here, so the name read must come from the caption.
    EXPECT_EQ(accessibleText(button, QAccessible::Name), QStringLiteral("alfa+"));
    EXPECT_EQ(accessibleText(button, QAccessible::Description), QString::fromUtf8("alfa = 30°"));
}

TEST(AccessibleText, ALabelIsReadByItsCaption)
{
    Application->Initialize();
    TLabel label(nullptr);
    label.Caption = "30";
    EXPECT_EQ(accessibleText(label, QAccessible::Name), QStringLiteral("30"));
}

} // namespace
