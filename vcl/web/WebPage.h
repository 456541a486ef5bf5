#pragma once
// Inside the web backend only: how its peers reach the page (page/page.js,
// the object Module.page) and how the page reaches back. Every object of the
// page is known on both sides by a number; what the user does comes back as
// the number of a callback.

#include "vcl/Graphics.h"

#include <functional>
#include <string>

namespace vcl::web {

/// A number no other object of the page has.
int NewId();

/// Registers a callback that the page runs by its number (a click, a menu
/// choice, a timer tick, a paint); it must not throw.
int AddCallback(std::function<void()> callback);
void RemoveCallback(int id);

/// Whether the page has set itself up for the program (Module.page).
bool PageReady();

/// The font as the page's calls take it: its name, height and style bits,
/// and its colour resolved to 0x00RRGGBB.
struct PageFont {
    explicit PageFont(const TFont& font);
    std::string name;
    int height;
    int style; // 1 bold, 2 italic, 4 underline, 8 strike-out
    unsigned rgb;
};

/// The control peers' common part: the page element behind them.
class Element {
public:
    Element();
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;
    int Id() const { return id_; }

private:
    int id_;
};

} // namespace vcl::web
