#pragma once
// Inside the web backend only: timers on the browser's interval timer, and
// the hold a test may put on them to step them by hand.

#include "vcl/backend/Backend.h"

#include <functional>
#include <memory>

namespace vcl::web {

std::unique_ptr<backend::TimerPeer> CreateTimer(std::function<void()> onTick);

/// While held, the browser's ticks are dropped; StepTimers runs `count`
/// ticks of every running timer instead, one timer after another.
void HoldTimers(bool hold);
void StepTimers(int count);

} // namespace vcl::web
