/*
 * Implements the top-level window as a layer over a backend form peer. Property setters store the
 * value in Impl and pass it to the window straight away, so the two stay in step. While a
 * definition loads, ReadProperty takes the form's own properties and leaves the rest to TControl;
 * Loaded then applies the bounds and the tab order. The stored bounds are the outer size, and
 * SetBounds derives the client area from them and from whether a menu is set, so a change of menu
 * has to pass through it again.
 */
#include "Forms.h"

#include "Buttons.h"
#include "FormLoader.h"
#include "Menus.h"
#include "backend/Backend.h"

#include <algorithm>
#include <vector>

namespace vcl {

namespace {

// The classic window's frame around the client area at 96 dots per inch:
// a sizeable border of 4 pixels on every side, a caption of 19 and a
// one-line menu bar of 19. The definition's Width and Height are the outer
// size, so the client area is what is left of them.
constexpr int kFrame = 4;
constexpr int kCaption = 19;
constexpr int kMenuBar = 19;

// The unchecked cast holds because the constructor gives TControl a peer made by CreateFormPeer.
backend::FormPeer& windowOf(const TForm& form)
{
    return static_cast<backend::FormPeer&>(form.Peer());
}

} // namespace

struct TForm::Impl {
    std::string caption;
    TColor color = static_cast<TColor>(0xC0C0C0); // clBtnFace of the classic palette
    TFont font;
    TMainMenu* menu = nullptr;
};

// The callback asks for the main form when it runs, not when it is built: CreateForm records the
// main form only after this constructor has returned.
TForm::TForm(TComponent* AOwner)
    : TControl(AOwner, backend::CreateFormPeer([this] {
                   // The main form's window ends the program even while a help window is open.
                   if (Application->MainForm() == this)
                       backend::QuitEventLoop();
               })),
      impl_(std::make_unique<Impl>()),
      Caption([this] { return impl_->caption; },
              [this](const std::string& v) {
                  impl_->caption = v;
                  windowOf(*this).SetCaption(v);
              }),
      Color([this] { return impl_->color; },
            [this](const TColor& v) {
                impl_->color = v;
                windowOf(*this).SetColor(ColorToRGB(v));
            }),
      Font(&impl_->font),
      Menu([this] { return impl_->menu; },
           [this](TMainMenu* const& v) {
               // Stored first, because both calls below read it. The outer size stays the same, so
               // gaining a menu costs the client area 19 pixels of height.
               impl_->menu = v;
               showMenu();
               SetBounds(left_, top_, width_, height_);
           })
{
    showMenu();
    // Assigning the colour to itself runs the setter, which gives the new window its default
    // colour.
    Color = impl_->color;
}

TForm::~TForm()
{
    // The controls' widgets sit in the window: free them while it stands.
    DestroyComponents();
    Application->ForgetForm(this);
}

void TForm::LoadDefinition(std::string_view definition, const FormBindings& bindings)
{
    FormLoader::Load(*this, definition, bindings);
}

void TForm::InsertControl(TControl& control)
{
    windowOf(*this).AddControl(control.Peer(), control.Left, control.Top, control.Width, control.Height);
}

void TForm::showMenu()
{
    if (!impl_->menu) {
        windowOf(*this).HideMenuBar();
        return;
    }
    std::vector<backend::MenuItemPeer*> items;
    for (int i = 0; i < impl_->menu->Items->Count(); ++i)
        items.push_back(&impl_->menu->Items->Items(i)->Peer());
    windowOf(*this).ShowMenuBar(items);
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    const int clientWidth = std::max(0, width - 2 * kFrame);
    // An outer size of 400 by 300 leaves 392 by 273 without a menu and 392 by 254 with one. A size
    // smaller than the frame gives 0, never a negative.
    const int clientHeight = std::max(0, height - 2 * kFrame - kCaption - (impl_->menu ? kMenuBar : 0));
    windowOf(*this).SetBounds(left, top, clientWidth, clientHeight);
}

bool TForm::ReadProperty(const FormProperty& property, FormLoader& loader)
{
    const std::string& name = property.name;
    if (name == "Caption")
        Caption = loader.String(property);
    else if (name == "Color")
        Color = loader.Color(property);
    else if (name == "Menu")
        loader.Reference(property, [this](TComponent* c) {
            auto* menu = dynamic_cast<TMainMenu*>(c);
            // Goes through the property, so the menu bar and the client height follow. A component
            // of another type leaves the menu alone and returns false.
            if (menu)
                Menu = menu;
            return menu != nullptr;
        });
    else if (name == "PixelsPerInch")
        PixelsPerInch = loader.Integer(property, 1, 10000);
    else if (name == "TextHeight")
        TextHeight = loader.Integer(property, 0, 10000);
    else if (loader.Font(property, impl_->font))
        return true;
    else
        return TControl::ReadProperty(property, loader);
    return true;
}

void TForm::Loaded()
{
    SetBounds(left_, top_, width_, height_);

    std::vector<TBitBtn*> tabStops;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* button = dynamic_cast<TBitBtn*>(Components(i)); button && button->TabOrder >= 0)
            tabStops.push_back(button);
    // Stable, so buttons with equal TabOrder keep their component order. Those with a negative
    // TabOrder were left out above.
    std::stable_sort(tabStops.begin(), tabStops.end(),
                     [](const TBitBtn* a, const TBitBtn* b) { return a->TabOrder < b->TabOrder; });
    std::vector<backend::ControlPeer*> order;
    for (TBitBtn* button : tabStops)
        order.push_back(&button->Peer());
    windowOf(*this).SetTabOrder(order);
    if (!tabStops.empty())
        tabStops.front()->Peer().SetFocus();
}

void TForm::Show()
{
    windowOf(*this).Show();
}

void TForm::Close()
{
    windowOf(*this).Close();
}

bool TForm::Visible() const
{
    return windowOf(*this).Visible();
}

void TForm::Announce(const std::string& text)
{
    if (!text.empty())
        windowOf(*this).Announce(text);
}

} // namespace vcl
