// The program's own start-up, 100 timer frames with a click and a view
// switch among them, and the way out through the window's close: the run
// that memcheck watches (`make memcheck`), which must end by itself.

#include "model/MotionModel.h"
#include "ui/MainForm.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

#include <cstdio>

using namespace vcl;

namespace {
constexpr int kFrames = 100;
}

int main()
{
    int frames = 0;
    try {
        Application->Initialize();
        Application->CreateForm(&Form1);
        const TNotifyEvent drawFrame = Form1->Timer1->OnTimer;
        Form1->Timer1->OnTimer = [&frames, drawFrame](TObject* sender) {
            drawFrame(sender);
            ++frames;
            if (frames == kFrames / 3)
                Form1->BitBtn2Click(nullptr);
            if (frames == kFrames / 2)
                Form1->N6Click(nullptr);
            if (frames == kFrames)
                Form1->Close();
        };
        Application->Run();
    } catch (const Exception& exception) {
        Application->ShowException(&exception);
        return 1;
    }
    if (frames < kFrames) {
        std::fprintf(stderr, "kestavin_frames100: the loop ended after %d frames\n", frames);
        return 1;
    }
    return 0;
}
