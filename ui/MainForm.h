#pragma once
// The main window: the main view, the angle controls, the side panels and
// the menu. All state lives in the motion model; the window only forwards
// its events to it and to the renderers.

#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

class TForm1 : public vcl::TForm {
public:
    vcl::TMainMenu* MainMenu1 = nullptr;
    vcl::TMenuItem* N1 = nullptr;
    vcl::TMenuItem* N2 = nullptr;
    vcl::TMenuItem* N3 = nullptr;
    vcl::TImage* Image1 = nullptr;
    vcl::TImage* Image2 = nullptr;
    vcl::TBitBtn* BitBtn1 = nullptr;
    vcl::TBitBtn* BitBtn2 = nullptr;
    vcl::TTimer* Timer1 = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TMenuItem* N4 = nullptr;
    vcl::TMenuItem* N5 = nullptr;
    vcl::TMenuItem* N6 = nullptr;
    vcl::TImage* Image3 = nullptr;

    void Timer1Timer(vcl::TObject* Sender);
    void BitBtn1Click(vcl::TObject* Sender);
    void BitBtn2Click(vcl::TObject* Sender);
    void N5Click(vcl::TObject* Sender);
    void N6Click(vcl::TObject* Sender);
    void N2Click(vcl::TObject* Sender);
    void N3Click(vcl::TObject* Sender);

    explicit TForm1(vcl::TComponent* Owner);
    ~TForm1() override;

    const char* ClassName() const override { return "TForm1"; }

private:
    void DescribeState();
};

extern TForm1* Form1;
