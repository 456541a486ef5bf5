// The numbers by which the page and the peers know each other, and the one
// entry by which the page runs a callback.
#include "WebPage.h"

#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <unordered_map>
#include <utility>

namespace vcl::web {

namespace {

std::unordered_map<int, std::function<void()>>& Callbacks()
{
    static auto* callbacks = new std::unordered_map<int, std::function<void()>>;
    return *callbacks;
}

EM_JS(int, js_page_ready, (), { return Module.page ? 1 : 0; });
EM_JS(void, js_destroy_element, (int id), { Module.page.destroyControl(id); });

} // namespace

int NewId()
{
    static int last = 0;
    return ++last;
}

int AddCallback(std::function<void()> callback)
{
    const int id = NewId();
    Callbacks().emplace(id, std::move(callback));
    return id;
}

void RemoveCallback(int id)
{
    Callbacks().erase(id);
}

bool PageReady()
{
    return js_page_ready() != 0;
}

PageFont::PageFont(const TFont& font)
    : name(font.Name),
      height(font.Height),
      style((font.Style.bold ? 1 : 0) | (font.Style.italic ? 2 : 0) | (font.Style.underline ? 4 : 0)
            | (font.Style.strikeOut ? 8 : 0)),
      rgb(ColorToRGB(font.Color))
{
}

Element::Element() : id_(NewId()) {}

Element::~Element()
{
    if (PageReady())
        js_destroy_element(id_);
}

} // namespace vcl::web

extern "C" {

/// The page runs callback `id`. The shared body catches what handlers
/// throw; anything else that came this far must not reach the page's script.
EMSCRIPTEN_KEEPALIVE void kestavin_web_fire(int id)
{
    auto& callbacks = vcl::web::Callbacks();
    const auto found = callbacks.find(id);
    if (found == callbacks.end())
        return; // its object is gone; the page asked too late
    try {
        // A copy: the callback may remove itself.
        const std::function<void()> callback = found->second;
        callback();
    } catch (const std::exception& e) {
        std::fprintf(stderr, PROGRAM_NAME ": %s\n", e.what());
    } catch (...) {
        std::fputs(PROGRAM_NAME ": unknown error\n", stderr);
    }
}

} // extern "C"
