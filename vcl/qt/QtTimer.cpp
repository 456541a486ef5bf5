// Timers on Qt's precise timer.
#include "ImageDisplay.h"
#include "seam/Probe.h"

#include "vcl/backend/Backend.h"

#include <QTimer>

#include <utility>

namespace vcl::backend {

namespace {

class QtTimerPeer : public TimerPeer {
public:
    explicit QtTimerPeer(std::function<void()> onTick)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [onTick = std::move(onTick)] {
            const probe::TimerEvent counted;
            // A tick's drawing reaches the screen as one picture, once its handler is done.
            const detail::ImagesShownAfter shown;
            onTick();
        });
    }

    void Start(int milliseconds) override { timer_.start(milliseconds); }
    void Stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

} // namespace

std::unique_ptr<TimerPeer> CreateTimerPeer(std::function<void()> onTick)
{
    return std::make_unique<QtTimerPeer>(std::move(onTick));
}

} // namespace vcl::backend
