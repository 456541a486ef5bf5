#include "MainForm.h"

#include "Descriptions.h"

#include "model/MotionModel.h"
#include "render/MainView.h"
#include "render/Panels.h"
#include "render/Target.h"
#include "vcl/FormLoader.h"
#include "vcl/SysUtils.h"

#include <cstddef>
#include <string_view>

using namespace vcl;

extern const char kMainFormDefinition[];
extern const std::size_t kMainFormDefinition_size;

TForm1* Form1 = nullptr;

namespace {

const Published<TForm1> published{
    "TForm1",
    {
        {"MainMenu1", &TForm1::MainMenu1},
        {"N1", &TForm1::N1},
        {"N2", &TForm1::N2},
        {"N3", &TForm1::N3},
        {"Image1", &TForm1::Image1},
        {"Image2", &TForm1::Image2},
        {"BitBtn1", &TForm1::BitBtn1},
        {"BitBtn2", &TForm1::BitBtn2},
        {"Timer1", &TForm1::Timer1},
        {"Label1", &TForm1::Label1},
        {"Label2", &TForm1::Label2},
        {"N4", &TForm1::N4},
        {"N5", &TForm1::N5},
        {"N6", &TForm1::N6},
        {"Image3", &TForm1::Image3},
    },
    {
        {"Timer1Timer", &TForm1::Timer1Timer},
        {"BitBtn1Click", &TForm1::BitBtn1Click},
        {"BitBtn2Click", &TForm1::BitBtn2Click},
        {"N5Click", &TForm1::N5Click},
        {"N6Click", &TForm1::N6Click},
        {"N2Click", &TForm1::N2Click},
        {"N3Click", &TForm1::N3Click},
    },
};

constexpr const char* kHelpFile = KESTAVIN_HELP_FILE; // the build names it

void describe(TControl* control, const PictureText& text)
{
    control->AccessibleName = text.name;
    control->AccessibleDescription = text.description;
}

} // namespace

// In words what the pictures show, and which view is chosen: after the
// angle or the view changed, never from the timer. A screen reader says
// none of it by itself (the pictures have not the focus); what it says
// after a command is the command's announcement, once.
void TForm1::DescribeState()
{
    describe(Image1, DescribeMainView(Model));
    describe(Image2, DescribeVelocity(Model));
    describe(Image3, DescribeForce(Model));
    N5->AccessibleChecked = Model.mode == StationaryCharge;
    N6->AccessibleChecked = Model.mode != StationaryCharge;
}

TForm1::TForm1(TComponent* Owner) : TForm(Owner)
{
    LoadDefinition(std::string_view(kMainFormDefinition, kMainFormDefinition_size), published.Bind(*this));
    Target = {Image1, Image2, Image3};

    // The first picture: the field scene only, whatever the view; the
    // particle appears with the first timer event.
    drawFieldScene(StationaryCharge);
    drawPanels();
    BitBtn1->AccessibleDescription = DescribeStepButton(-10);
    BitBtn2->AccessibleDescription = DescribeStepButton(+10);
    DescribeState();
}

TForm1::~TForm1()
{
    // Target outlives the window, so its image pointers are dropped here, but only while they are
    // still this window's own.
    if (Target.Image1 == Image1)
        Target = {};
}

void TForm1::Timer1Timer(TObject*)
{
    // The model moves on before anything is drawn, so the scene and the charge show the same, new
    // state.
    Model.tick();
    clearMainView();
    if (Model.mode == StationaryCharge) {
        drawFieldScene(StationaryCharge);
        drawCharge(StationaryCharge);
    } else {
        drawFieldScene(StationaryField);
        drawCharge(StationaryField);
    }
}

void TForm1::BitBtn1Click(TObject*)
{
    Model.stepAngle(-10);
    drawPanels();
    Label2->Caption = FloatToStr(Model.alfa);
    DescribeState();
    Announce(AnnounceAngle(Model));
}

void TForm1::BitBtn2Click(TObject*)
{
    Model.stepAngle(+10);
    drawPanels();
    Label2->Caption = FloatToStr(Model.alfa);
    DescribeState();
    Announce(AnnounceAngle(Model));
}

void TForm1::N5Click(TObject*)
{
    Model.mode = StationaryCharge;
    DescribeState();
    Announce(AnnounceView(Model));
}

void TForm1::N6Click(TObject*)
{
    Model.mode = StationaryField;
    DescribeState();
    Announce(AnnounceView(Model));
}

void TForm1::N2Click(TObject*)
{
    Application->HelpFile = kHelpFile;
    Application->HelpJump("F1");
}

void TForm1::N3Click(TObject*)
{
    Application->HelpFile = kHelpFile;
    Application->HelpJump("About");
}
