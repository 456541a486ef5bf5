// The tests' side of the Qt backend's probe (seam/Probe.h): it hands every
// event to the watcher, when one is set.
#include "Probe.h"

#include "vcl/qt/seam/Probe.h"

namespace vcl::probe {

Watcher* watcher = nullptr;

void TimerEventBegins()
{
    if (watcher)
        watcher->TimerEventBegins();
}

void TimerEventEnds()
{
    if (watcher)
        watcher->TimerEventEnds();
}

void ImageChanged()
{
    if (watcher)
        watcher->ImageChanged();
}

void PictureShown(detail::DisplayPath path)
{
    if (watcher)
        watcher->PictureShown(path);
}

} // namespace vcl::probe
