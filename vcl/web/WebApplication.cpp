// The application in the page: the page's own event loop, the program's
// icon as the page's, message boxes in the page, and TextOut's cells drawn
// by the browser.
#include "WebPage.h"

#include "vcl/HelpFile.h"
#include "vcl/HelpLookup.h"
#include "vcl/backend/Backend.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace vcl::backend {

namespace {

// clang-format off
EM_JS(void, js_set_icon, (const char* png, int size), {
    Module.page.setIcon(HEAPU8.slice(png, png + size));
});
EM_JS(void, js_show_message, (int error, const char* title, const char* text, int closed), {
    Module.page.showMessage(error ? 'error' : 'warning', UTF8ToString(title), UTF8ToString(text), closed);
});
EM_JS(void, js_text_cell, (const char* name, int height, int style, const char* text,
                           unsigned color, unsigned back, int* extent, int measureOnly, void* pixels), {
    const page = Module.page;
    const font = page.fontOf(UTF8ToString(name), height, style, 0);
    const value = UTF8ToString(text);
    if (measureOnly) {
        const cell = page.measureText(font, value);
        HEAP32[extent >> 2] = cell.width;
        HEAP32[(extent >> 2) + 1] = cell.height;
        return;
    }
    const width = HEAP32[extent >> 2];
    const cellHeight = HEAP32[(extent >> 2) + 1];
    page.renderText(font, value, color, back, new Uint32Array(HEAPU8.buffer, pixels, width * cellHeight), width, cellHeight);
});
// clang-format on

// The page's side of the program's files (web/boot.js, Module.files): the
// web address of a file the page put in the module's file system, and the
// files still on their way, after whose arrival a callback runs.
// clang-format off
EM_JS(char*, js_display_name, (const char* path), {
    const name = UTF8ToString(path);
    const shown = Module.files ? Module.files.address(name) : name;
    const size = lengthBytesUTF8(shown) + 1;
    const pointer = _malloc(size);
    stringToUTF8(shown, pointer, size);
    return pointer;
});
EM_JS(void, js_set_help_rules, (double maxFileBytes), { Module.page.setHelpRules({maxFileBytes}); });
EM_JS(int, js_when_files_arrive, (int callback), {
    return Module.files && Module.files.whenArrived(callback) ? 1 : 0;
});
// How a file came: {trouble, status, reason, saved} (Module.files.delivery),
// the trouble as one of the names below, the reason into a new string.
EM_JS(char*, js_file_delivery, (const char* path, int* fields), {
    const d = Module.files && Module.files.delivery ? Module.files.delivery(UTF8ToString(path)) : null;
    const troubles = ['none', 'no-answer', 'unreachable', 'status', 'rejected', 'not-stored'];
    HEAP32[fields >> 2] = d ? Math.max(0, troubles.indexOf(d.trouble)) : 0;
    HEAP32[(fields >> 2) + 1] = d && d.status ? d.status : 0;
    HEAP32[(fields >> 2) + 2] = d && d.saved ? 1 : 0;
    const reason = d && d.reason ? String(d.reason) : "";
    const size = lengthBytesUTF8(reason) + 1;
    const pointer = _malloc(size);
    stringToUTF8(reason, pointer, size);
    return pointer;
});
// clang-format on

// Where the page puts the help file (web/boot.js) before the program starts:
// the program's own folder, the first the help lookup searches.
constexpr const char* kProgramFolder = "/" PROGRAM_NAME;

bool started = false;

} // namespace

void StartPlatform()
{
    if (started)
        return;
    if (!web::PageReady()) {
        std::fputs(PROGRAM_NAME ": cannot open a window: the page did not set itself up for the program\n", stderr);
        std::exit(1);
    }
    // The help reader's limit, which the page holds to as well: how much of
    // the help file it reads (web/boot.js).
    js_set_help_rules(static_cast<double>(help::kMaxHelpFileSize));
    started = true;
}

bool CanShowWindows()
{
    return started;
}

// The page's event loop is the browser's, which goes on after the entry
// has returned. Leaving through the runtime's unwind keeps everything the
// entry built alive, with no destructor run: the page needs its forms for
// as long as it is open.
void RunEventLoop()
{
    emscripten_exit_with_live_runtime();
}

// The browser's loop ends with the page; a closed main form leaves it empty.
void QuitEventLoop() {}

void StopPlatform()
{
    started = false;
}

bool SetProgramIcon(const char* png, std::size_t size)
{
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!started || size < sizeof kSignature || std::memcmp(png, kSignature, sizeof kSignature) != 0)
        return false;
    js_set_icon(png, static_cast<int>(size));
    return true;
}

// A page cannot wait for a message to be closed: the box is modal to the
// user, the call returns at once, and `onClosed` runs when the user has
// closed it. A message that comes while one is shown waits for it.
void ShowMessageBox(MessageKind kind, const std::string& title, const std::string& text,
                    std::function<void()> onClosed)
{
    // The callback removes itself once it has run.
    auto callback = std::make_shared<int>(0);
    *callback = web::AddCallback([callback, onClosed = std::move(onClosed)] {
        const int id = *callback;
        if (onClosed)
            onClosed();
        web::RemoveCallback(id);
    });
    js_show_message(kind == MessageKind::Error ? 1 : 0, title.c_str(), text.c_str(), *callback);
}

std::optional<std::string> ProgramFolder()
{
    if (!started)
        return std::nullopt;
    return std::string(kProgramFolder);
}

std::string DisplayName(const std::string& path)
{
    char* shown = js_display_name(path.c_str());
    std::string name = shown ? shown : path;
    std::free(shown);
    return name;
}

FileDelivery DeliveryOf(const std::string& path)
{
    int fields[3] = {0, 0, 0};
    char* reason = js_file_delivery(path.c_str(), fields);
    FileDelivery delivery;
    delivery.trouble = static_cast<FileDelivery::Trouble>(fields[0]);
    delivery.status = fields[1];
    delivery.savedCopy = fields[2] != 0;
    delivery.reason = reason ? reason : "";
    std::free(reason);
    return delivery;
}

void WhenFilesArrive(std::function<void()> then)
{
    // The callback removes itself once it has run.
    auto callback = std::make_shared<int>(0);
    *callback = web::AddCallback([callback, then] {
        const int id = *callback;
        then();
        web::RemoveCallback(id);
    });
    if (!js_when_files_arrive(*callback)) {
        web::RemoveCallback(*callback);
        then();
    }
}

TextCell RenderTextCell(const TFont& font, TColor color, TColor back, const std::string& text)
{
    TextCell cell;
    if (!started)
        return cell;
    const web::PageFont f(font);
    int extent[2] = {0, 0};
    js_text_cell(f.name.c_str(), f.height, f.style, text.c_str(), 0, 0, extent, 1, nullptr);
    if (extent[0] <= 0 || extent[1] <= 0)
        return cell;
    cell.width = extent[0];
    cell.height = extent[1];
    cell.pixels.resize(static_cast<std::size_t>(cell.width) * static_cast<std::size_t>(cell.height));
    js_text_cell(f.name.c_str(), f.height, f.style, text.c_str(), ColorToRGB(color), ColorToRGB(back), extent, 0,
                 cell.pixels.data());
    return cell;
}

} // namespace vcl::backend

// The page asks, before it keeps a help file that came for later, whether
// the program's reader accepts the copy it put at `path`: the reason it does
// not, or an empty string (held until the next call).
extern "C" EMSCRIPTEN_KEEPALIVE const char* kestavin_web_help_problem(const char* path)
{
    static std::string problem;
    problem = vcl::help::HelpFileProblem(path);
    return problem.c_str();
}
