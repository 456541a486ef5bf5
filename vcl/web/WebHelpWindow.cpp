// The help viewer's window as an in-page window (page/windows.js HelpWindow):
// the body's document, sanitized again by DOMPurify, no resource loaded.
#include "WebPage.h"

#include "vcl/backend/Backend.h"

#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <string>
#include <unordered_map>
#include <utility>

namespace vcl::backend {

namespace {

// clang-format off
EM_JS(void, js_create_help, (int id, int back), { Module.page.createHelpWindow(id, back); });
EM_JS(void, js_destroy_help, (int id), { Module.page.destroyHelpWindow(id); });
// The links one to a line: a link's destination holds no line break.
EM_JS(void, js_help_show_page, (int id, const char* title, const char* html, const char* links, int canGoBack), {
    const list = UTF8ToString(links);
    Module.page.helpShowPage(id, UTF8ToString(title), UTF8ToString(html), list ? list.split('\n') : [],
        canGoBack !== 0);
});
EM_JS(void, js_help_present, (int id), { Module.page.helpPresent(id); });
EM_JS(int, js_help_visible, (int id), { return Module.page.helpVisible(id) ? 1 : 0; });
// clang-format on

class WebHelpWindowPeer;

std::unordered_map<int, WebHelpWindowPeer*>& Windows()
{
    static auto* windows = new std::unordered_map<int, WebHelpWindowPeer*>;
    return *windows;
}

class WebHelpWindowPeer : public HelpWindowPeer {
public:
    explicit WebHelpWindowPeer(HelpWindowEvents events)
        : id_(web::NewId()), events_(std::move(events)), back_(web::AddCallback([this] { events_.backChosen(); }))
    {
        js_create_help(id_, back_);
        Windows().emplace(id_, this);
    }

    ~WebHelpWindowPeer() override
    {
        Windows().erase(id_);
        web::RemoveCallback(back_);
        if (web::PageReady())
            js_destroy_help(id_);
    }

    void ShowPage(const HelpPage& page) override
    {
        std::string links;
        for (const std::string& link : page.links)
            if (link.find('\n') == std::string::npos)
                links += (links.empty() ? "" : "\n") + link;
        js_help_show_page(id_, page.title.c_str(), page.html.c_str(), links.c_str(), page.canGoBack ? 1 : 0);
    }

    void Present() override { js_help_present(id_); }
    bool Visible() const override { return js_help_visible(id_) != 0; }

    void LinkChosen(const std::string& link) { events_.linkChosen(link); }

private:
    int id_;
    HelpWindowEvents events_;
    int back_;
};

} // namespace

std::unique_ptr<HelpWindowPeer> CreateHelpWindowPeer(HelpWindowEvents events)
{
    return std::make_unique<WebHelpWindowPeer>(std::move(events));
}

} // namespace vcl::backend

extern "C" {

/// The reader chose one of the links of the page in the help window `id`.
EMSCRIPTEN_KEEPALIVE void kestavin_web_help_link(int id, const char* link)
{
    const auto& windows = vcl::backend::Windows();
    const auto found = windows.find(id);
    if (found == windows.end())
        return;
    // As every entry from the page: nothing thrown reaches the page's script.
    try {
        found->second->LinkChosen(link);
    } catch (const std::exception& e) {
        std::fprintf(stderr, PROGRAM_NAME ": %s\n", e.what());
    } catch (...) {
        std::fputs(PROGRAM_NAME ": unknown error\n", stderr);
    }
}

} // extern "C"
