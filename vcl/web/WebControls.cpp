// The controls as page elements: a label, a push button, and the image, a
// canvas that shows a bitmap.
#include "WebPage.h"

#include "vcl/Bitmap.h"
#include "vcl/backend/Backend.h"

#include <emscripten.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace vcl::backend {

namespace {

// clang-format off
EM_JS(void, js_create_control, (int id, const char* kind, int callback), {
    Module.page.createControl(id, UTF8ToString(kind), callback);
});
EM_JS(void, js_place, (int id, int left, int top, int width, int height), {
    Module.page.place(id, left, top, width, height);
});
EM_JS(void, js_focus, (int id), { Module.page.focus(id); });
EM_JS(void, js_set_text, (int id, const char* text), { Module.page.setText(id, UTF8ToString(text)); });
EM_JS(void, js_set_accessible_text, (int id, const char* name, const char* description), {
    Module.page.setAccessibleText(id, UTF8ToString(name), UTF8ToString(description));
});
EM_JS(void, js_set_font, (int id, const char* name, int height, int style, unsigned rgb), {
    Module.page.setFont(id, Module.page.fontOf(UTF8ToString(name), height, style, rgb));
});
// `extent` arrives as a byte address while HEAP32 counts in four-byte ints, hence the shift:
// address 4096 is index 1024 for the width and 1025 for the height. The caller must supply room
// for two ints.
EM_JS(void, js_measure, (const char* name, int height, int style, const char* text, int* extent), {
    const cell = Module.page.measureText(Module.page.fontOf(UTF8ToString(name), height, style, 0), UTF8ToString(text));
    HEAP32[extent >> 2] = cell.width;
    HEAP32[(extent >> 2) + 1] = cell.height;
});
EM_JS(void, js_invalidate, (int id, int callback), { Module.page.invalidate(id, callback); });
// The array is a view into the program's memory, not a copy, four bytes a pixel: a 10 by 5 picture
// spans 200 bytes. It holds the picture only as long as the caller's buffer stays in place and
// unchanged.
EM_JS(void, js_put_pixels, (int id, const void* rgba, int width, int height), {
    Module.page.putPixels(id, new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
});
EM_JS(void, js_clear_image, (int id, int width, int height, unsigned rgb), {
    Module.page.clearImage(id, width, height, rgb);
});
// clang-format on

/// A control peer of the given kind on a page element: moving, sizing and
/// focus are the same for every element.
template <class Peer>
class WebPeer : public Peer, public web::Element {
public:
    void SetBounds(int left, int top, int width, int height) override
    {
        // Kept for WebImagePeer::Paint, which needs the control's size when there is no bitmap to
        // take one from.
        width_ = width;
        height_ = height;
        js_place(Id(), left, top, width, height);
    }
    void SetFocus() override { js_focus(Id()); }
    void SetAccessibleText(const std::string& name, const std::string& description) override
    {
        js_set_accessible_text(Id(), name.c_str(), description.c_str());
    }

protected:
    int width_ = 0;
    int height_ = 0;
};

class WebLabelPeer : public WebPeer<LabelPeer> {
public:
    WebLabelPeer() { js_create_control(Id(), "label", 0); }

    void SetCaption(const std::string& text) override { js_set_text(Id(), text.c_str()); }

    void SetFont(const TFont& font) override
    {
        // MeasureText hands the page a font and a text, not this element's id, so the font has to
        // be remembered here. Before the first SetFont it measures with a default TFont.
        font_ = font;
        const web::PageFont f(font);
        js_set_font(Id(), f.name.c_str(), f.height, f.style, f.rgb);
    }

    TextExtent MeasureText(const std::string& text) const override
    {
        const web::PageFont f(font_);
        int extent[2] = {0, 0};
        js_measure(f.name.c_str(), f.height, f.style, text.c_str(), extent);
        return {extent[0], extent[1]};
    }

private:
    TFont font_;
};

class WebButtonPeer : public WebPeer<ButtonPeer> {
public:
    // The click is registered before the element is created, because createControl takes the
    // callback's number. The destructor gives that number back.
    explicit WebButtonPeer(std::function<void()> onClick) : click_(web::AddCallback(std::move(onClick)))
    {
        js_create_control(Id(), "button", click_);
    }
    ~WebButtonPeer() override { web::RemoveCallback(click_); }

    void SetCaption(const std::string& text) override { js_set_text(Id(), text.c_str()); }

    void SetFont(const TFont& font) override
    {
        const web::PageFont f(font);
        js_set_font(Id(), f.name.c_str(), f.height, f.style, f.rgb);
    }

private:
    int click_;
};

// The background of an image without a bitmap: the classic clBtnFace, as
// the form's client area starts.
constexpr unsigned kNoBitmapColor = 0xC0C0C0;

/// Asks the page once per frame of its own, however many canvas calls
/// changed the bitmap meanwhile; the page then asks for the pixels.
class WebImagePeer : public WebPeer<ImagePeer> {
public:
    // The callback captures `this`, so the peer must stay at one address and take the callback
    // back when it dies. Both members are set before the body creates the element.
    explicit WebImagePeer(std::function<const TBitmap*()> bitmap)
        : bitmap_(std::move(bitmap)), paint_(web::AddCallback([this] { Paint(); }))
    {
        js_create_control(Id(), "image", 0);
    }
    ~WebImagePeer() override { web::RemoveCallback(paint_); }

    void SetBounds(int left, int top, int width, int height) override
    {
        // The base stores the new size first; the repaint then asked for reads it if there is no
        // bitmap.
        WebPeer::SetBounds(left, top, width, height);
        Invalidate();
    }

    void Invalidate() override
    {
        // One request stands for all changes until Paint runs: three calls before the next frame
        // reach the page once.
        if (paintRequested_)
            return;
        paintRequested_ = true;
        js_invalidate(Id(), paint_);
    }

private:
    void Paint()
    {
        // Cleared before anything else, so that an Invalidate from here on asks for a new frame.
        // Left set, on the early return below for instance, it would block every later request.
        paintRequested_ = false;
        // Asked for anew at every paint and not kept, so the owner may replace or drop its bitmap
        // between frames, provided it invalidates the image.
        const TBitmap* bitmap = bitmap_();
        if (!bitmap) {
            js_clear_image(Id(), width_, height_, kNoBitmapColor);
            return;
        }
        const int width = bitmap->Width();
        const int height = bitmap->Height();
        // The bitmap's 0xFFRRGGBB lie in memory as B, G, R, A; a canvas
        // takes R, G, B, A.
        rgba_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        std::uint32_t* out = rgba_.data();
        for (int y = 0; y < height; ++y) {
            const std::uint32_t* row = bitmap->ScanLine(y);
            for (int x = 0; x < width; ++x) {
                // Green and alpha stay, red and blue change places: 0xFF112233 keeps 0xFF002200,
                // gains 0x11 and 0x330000, and becomes 0xFF332211, which lies in memory as 11 22
                // 33 FF.
                const std::uint32_t p = row[x];
                *out++ = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
            }
        }
        // A bitmap with no width or no height leaves nothing to send, and the page is not called.
        if (!rgba_.empty())
            js_put_pixels(Id(), rgba_.data(), width, height);
    }

    std::function<const TBitmap*()> bitmap_;
    int paint_;
    bool paintRequested_ = false;
    // A member, so that frames of the same size reuse one allocation.
    std::vector<std::uint32_t> rgba_;
};

} // namespace

std::unique_ptr<LabelPeer> CreateLabelPeer()
{
    return std::make_unique<WebLabelPeer>();
}

std::unique_ptr<ButtonPeer> CreateButtonPeer(std::function<void()> onClick)
{
    return std::make_unique<WebButtonPeer>(std::move(onClick));
}

// The peer calls `bitmap` at each paint, so whatever it captures must live as long as the peer; a
// null result paints the plain background.
std::unique_ptr<ImagePeer> CreateImagePeer(std::function<const TBitmap*()> bitmap)
{
    return std::make_unique<WebImagePeer>(std::move(bitmap));
}

} // namespace vcl::backend
