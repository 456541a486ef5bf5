// Timers on the page's paced timer (page/page.js PacedTimer).
#include "WebPage.h"

#include "vcl/backend/Backend.h"

#include <emscripten.h>

#include <utility>

namespace vcl::backend {

namespace {

// clang-format off
EM_JS(void, js_start_timer, (int id, int milliseconds, int callback), {
    Module.page.startTimer(id, milliseconds, callback);
});
EM_JS(void, js_stop_timer, (int id), { Module.page.stopTimer(id); });
// clang-format on

// The page keeps the interval against the clock, whatever the browser's own
// timer does, and after a long pause goes on from the present without a burst.
class WebTimerPeer : public TimerPeer {
public:
    explicit WebTimerPeer(std::function<void()> onTick)
        : id_(web::NewId()), tick_(web::AddCallback(std::move(onTick)))
    {
    }

    ~WebTimerPeer() override
    {
        Stop();
        web::RemoveCallback(tick_);
    }

    void Start(int milliseconds) override { js_start_timer(id_, milliseconds, tick_); }

    void Stop() override
    {
        if (web::PageReady())
            js_stop_timer(id_);
    }

private:
    int id_;
    int tick_;
};

} // namespace

std::unique_ptr<TimerPeer> CreateTimerPeer(std::function<void()> onTick)
{
    return std::make_unique<WebTimerPeer>(std::move(onTick));
}

} // namespace vcl::backend
