// Timers on the browser's interval timer (page/page.js startTimer).
#include "WebTimers.h"

#include "WebPage.h"

#include <emscripten.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace vcl::web {

namespace {

// clang-format off
EM_JS(void, js_start_timer, (int id, int milliseconds, int callback), {
    Module.page.startTimer(id, milliseconds, callback);
});
EM_JS(void, js_stop_timer, (int id), { Module.page.stopTimer(id); });
// clang-format on

class WebTimerPeer;

bool held = false;

std::vector<WebTimerPeer*>& Running()
{
    static auto* running = new std::vector<WebTimerPeer*>;
    return *running;
}

class WebTimerPeer : public backend::TimerPeer {
public:
    explicit WebTimerPeer(std::function<void()> onTick)
        : id_(NewId()), onTick_(std::move(onTick)), tick_(AddCallback([this] {
              if (!held)
                  onTick_();
          }))
    {
    }

    ~WebTimerPeer() override
    {
        Stop();
        RemoveCallback(tick_);
    }

    void Start(int milliseconds) override
    {
        js_start_timer(id_, milliseconds, tick_);
        if (std::find(Running().begin(), Running().end(), this) == Running().end())
            Running().push_back(this);
    }

    void Stop() override
    {
        if (PageReady())
            js_stop_timer(id_);
        std::erase(Running(), this);
    }

    void Tick() { onTick_(); }

private:
    int id_;
    std::function<void()> onTick_;
    int tick_;
};

} // namespace

std::unique_ptr<backend::TimerPeer> CreateTimer(std::function<void()> onTick)
{
    return std::make_unique<WebTimerPeer>(std::move(onTick));
}

void HoldTimers(bool hold)
{
    held = hold;
}

void StepTimers(int count)
{
    for (int i = 0; i < count; ++i) {
        // A copy: a tick may start or stop timers.
        const std::vector<WebTimerPeer*> running = Running();
        for (WebTimerPeer* timer : running)
            if (std::find(Running().begin(), Running().end(), timer) != Running().end())
                timer->Tick();
    }
}

} // namespace vcl::web

extern "C" {

// The test-only entry of the page (tests/web): hold the timers and step them
// by hand, to reach a known number of timer events.
EMSCRIPTEN_KEEPALIVE void kestavin_testing_hold_timers(int hold)
{
    vcl::web::HoldTimers(hold != 0);
}

EMSCRIPTEN_KEEPALIVE void kestavin_testing_step_timers(int count)
{
    vcl::web::StepTimers(count);
}

} // extern "C"
