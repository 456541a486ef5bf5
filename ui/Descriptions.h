#pragma once
// The pictures said in words, for pupils who do not see them: what each
// image shows at the model's present angle and view. Worked out from the
// same quantities the renderers draw with, so the words never drift from
// the picture. Pure functions: the window sets them on its images when the
// angle or the view changes, never on a timer event.

#include "model/MotionModel.h"

#include <string>

/// A control's accessible name (short, read first) and description (the
/// longer sentence read after it).
struct PictureText {
    std::string name;
    std::string description;
};

/// The main view (Image1): the view chosen, the path at this angle (a line
/// along the field, a circle across it, or a helix), its radius and pitch in
/// the picture's pixels, and which way the particle travels along the field.
PictureText DescribeMainView(const MotionModel& model);

/// The velocity panel (Image2): the velocity's angle to the field.
PictureText DescribeVelocity(const MotionModel& model);

/// The force panel (Image3): the force against its greatest value.
PictureText DescribeForce(const MotionModel& model);

/// What an angle button does, said after its caption: `step` degrees a press.
std::string DescribeStepButton(int step);

/// Said once after a press of an angle button: the angle and the path it
/// gives, in a short sentence.
std::string AnnounceAngle(const MotionModel& model);

/// Said once after a view is chosen: its name.
std::string AnnounceView(const MotionModel& model);
