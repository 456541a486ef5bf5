// A form's window as a block of the page: the menu bar on top, the client
// area below it, where the controls sit at their pixel positions. The menu
// items and their submenus are the page's ARIA menu bar.
#include "WebPage.h"

#include "vcl/backend/Backend.h"

#include <emscripten.h>

#include <utility>
#include <vector>

namespace vcl::backend {

namespace {

// clang-format off
EM_JS(void, js_create_form, (int id), { Module.page.createForm(id); });
EM_JS(void, js_destroy_form, (int id), { Module.page.destroyForm(id); });
EM_JS(void, js_form_size, (int id, int width, int height), { Module.page.setFormSize(id, width, height); });
EM_JS(void, js_form_caption, (int id, const char* text), { Module.page.setFormCaption(id, UTF8ToString(text)); });
EM_JS(void, js_form_color, (int id, unsigned rgb), { Module.page.setFormColor(id, rgb); });
// The pointer is a byte address in the program's memory, while HEAP32 counts in 4-byte ints, hence
// the shift by 2: address 4096 with count 3 reads elements 1024 to 1026. subarray is only a view
// of that memory, so Array.from copies the numbers for the page before the caller's vector is
// freed.
EM_JS(void, js_show_menu_bar, (int id, const int* items, int count), {
    Module.page.showMenuBar(id, Array.from(HEAP32.subarray(items >> 2, (items >> 2) + count)));
});
EM_JS(void, js_add_control, (int form, int control, int left, int top, int width, int height), {
    Module.page.addControl(form, control, left, top, width, height);
});
EM_JS(void, js_tab_order, (int id, const int* controls, int count), {
    Module.page.setTabOrder(id, Array.from(HEAP32.subarray(controls >> 2, (controls >> 2) + count)));
});
EM_JS(void, js_show_form, (int id), { Module.page.showForm(id); });
EM_JS(void, js_close_form, (int id), { Module.page.closeForm(id); });
EM_JS(int, js_form_visible, (int id), { return Module.page.formVisible(id) ? 1 : 0; });
EM_JS(void, js_announce, (const char* text), { Module.page.announce(UTF8ToString(text)); });

EM_JS(void, js_create_menu_item, (int id, int callback), { Module.page.createMenuItem(id, callback); });
EM_JS(void, js_destroy_menu_item, (int id), { Module.page.destroyMenuItem(id); });
EM_JS(void, js_menu_caption, (int id, const char* text), { Module.page.setMenuCaption(id, UTF8ToString(text)); });
EM_JS(void, js_menu_shortcut, (int id, int code), { Module.page.setMenuShortcut(id, code); });
EM_JS(void, js_menu_add, (int id, int child), { Module.page.addMenuChild(id, child); });
EM_JS(void, js_menu_checked, (int id, int checked), { Module.page.setMenuChecked(id, checked !== 0); });
EM_JS(void, js_form_accessible_text, (int id, const char* name, const char* description), {
    Module.page.setFormAccessibleText(id, UTF8ToString(name), UTF8ToString(description));
});
// clang-format on

// The classic shortcut code (vcl/Menus.h) the page matches its keys with.
constexpr int kShift = 0x2000;
constexpr int kCtrl = 0x4000;
constexpr int kAlt = 0x8000;

// The item takes two numbers from the same counter: id_ names it on the page, chosen_ names the
// callback the page fires when the user picks it.
class WebMenuItemPeer : public MenuItemPeer {
public:
    explicit WebMenuItemPeer(std::function<void()> onChosen)
        : id_(web::NewId()), chosen_(web::AddCallback(std::move(onChosen)))
    {
        js_create_menu_item(id_, chosen_);
    }

    ~WebMenuItemPeer() override
    {
        // Once the number is removed, a choice that the page still reports finds no callback and
        // does nothing.
        web::RemoveCallback(chosen_);
        // At shutdown Module.page may not exist, and the call would then throw in script.
        if (web::PageReady())
            js_destroy_menu_item(id_);
    }

    void SetCaption(const std::string& text) override { js_menu_caption(id_, text.c_str()); }

    void SetShortCut(const KeyStroke& key) override
    {
        // Key and modifiers are packed into one int: Ctrl with key 0x53 gives 0x4053, and Shift
        // added gives 0x6053. A key of 0 means no shortcut and yields 0 whatever the modifiers.
        const int code = key.virtualKey == 0
            ? 0
            : key.virtualKey | (key.shift ? kShift : 0) | (key.ctrl ? kCtrl : 0) | (key.alt ? kAlt : 0);
        js_menu_shortcut(id_, code);
    }

    // The cast is unchecked, so the child must come from CreateMenuItemPeer.
    void Add(MenuItemPeer& child) override { js_menu_add(id_, static_cast<WebMenuItemPeer&>(child).id_); }
    void SetAccessibleChecked(bool checked) override { js_menu_checked(id_, checked ? 1 : 0); }

    int Id() const { return id_; }

private:
    int id_;
    int chosen_;
};

// Unlike a menu item's, this callback is not registered with the page: onClosed_ stays here and
// runs only from Close.
class WebFormPeer : public FormPeer {
public:
    explicit WebFormPeer(std::function<void()> onClosed) : id_(web::NewId()), onClosed_(std::move(onClosed))
    {
        js_create_form(id_);
    }

    ~WebFormPeer() override
    {
        if (web::PageReady())
            js_destroy_form(id_);
    }

    // A page has no screen position to give; the form sits at the page's top left.
    void SetBounds(int, int, int clientWidth, int clientHeight) override
    {
        js_form_size(id_, clientWidth, clientHeight);
    }

    void SetFocus() override {}
    void SetAccessibleText(const std::string& name, const std::string& description) override
    {
        js_form_accessible_text(id_, name.c_str(), description.c_str());
    }
    void SetCaption(const std::string& text) override { js_form_caption(id_, text.c_str()); }
    void SetColor(std::uint32_t rgb) override { js_form_color(id_, rgb); }

    // The items go over as numbers in the vector's order. ids need only outlive the call, since
    // the page receives a copy.
    void ShowMenuBar(const std::vector<MenuItemPeer*>& items) override
    {
        std::vector<int> ids;
        for (MenuItemPeer* item : items)
            ids.push_back(static_cast<WebMenuItemPeer*>(item)->Id());
        js_show_menu_bar(id_, ids.data(), static_cast<int>(ids.size()));
    }

    // A null pointer with count 0 reads as an empty range, so the page gets an empty list of
    // items.
    void HideMenuBar() override { js_show_menu_bar(id_, nullptr, 0); }

    void AddControl(ControlPeer& control, int left, int top, int width, int height) override
    {
        js_add_control(id_, elementOf(control), left, top, width, height);
    }

    void SetTabOrder(const std::vector<ControlPeer*>& order) override
    {
        std::vector<int> ids;
        for (ControlPeer* control : order)
            ids.push_back(elementOf(*control));
        js_tab_order(id_, ids.data(), static_cast<int>(ids.size()));
    }

    void Show() override { js_show_form(id_); }

    void Close() override
    {
        // The page holds the visible state. Closing a form that is not showing returns here, so
        // onClosed_ does not run for it.
        if (!Visible())
            return;
        js_close_form(id_);
        onClosed_();
    }

    bool Visible() const override { return js_form_visible(id_) != 0; }

    // No form number is passed: the announcement belongs to the page as a whole.
    void Announce(const std::string& text) override { js_announce(text.c_str()); }

private:
    // ControlPeer does not lead to web::Element by a static cast, so the object's real type is
    // searched at run time. A control that is not also an Element throws std::bad_cast.
    static int elementOf(ControlPeer& control) { return dynamic_cast<web::Element&>(control).Id(); }

    int id_;
    std::function<void()> onClosed_;
};

} // namespace

std::unique_ptr<FormPeer> CreateFormPeer(std::function<void()> onClosed)
{
    return std::make_unique<WebFormPeer>(std::move(onClosed));
}

std::unique_ptr<MenuItemPeer> CreateMenuItemPeer(std::function<void()> onChosen)
{
    return std::make_unique<WebMenuItemPeer>(std::move(onChosen));
}

} // namespace vcl::backend
