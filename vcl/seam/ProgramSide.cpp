// The program's side of the platform layer's seams (seam/Seam.h): nobody
// listens. Out of line, so that each costs the program a call that returns.
#include "Seam.h"

// Each side of the seams defines this, so that a program linked with both
// vcl and vcl_testing fails to link instead of taking one side silently;
// the library's link options pull in the side's anchor below.
extern "C" {
extern const char vcl_and_vcl_testing_in_one_link;
const char vcl_and_vcl_testing_in_one_link = 0;
extern const char vcl_program_side;
const char vcl_program_side = 0;
}

namespace vcl::seam {

void CanvasCalled(const TCanvas&, CanvasCall::Op, int, int, int, int, std::string_view) {}

void CanvasDestroyed(const TCanvas&) {}

} // namespace vcl::seam
