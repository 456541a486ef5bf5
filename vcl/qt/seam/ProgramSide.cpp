// The program's side of the Qt backend's seams (seam/Probe.h): nobody
// watches, so it reads no setting and writes nothing for a measurement.
#include "Probe.h"

namespace vcl::probe {

void TimerEventBegins() {}
void TimerEventEnds() {}
void ImageChanged() {}
void PictureShown(detail::DisplayPath) {}

} // namespace vcl::probe
