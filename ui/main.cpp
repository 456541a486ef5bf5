// The program's entry: start the platform, build the window, run the loop.

#include "MainForm.h"

#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

using namespace vcl;

extern const char kProgramIcon[];
extern const std::size_t kProgramIcon_size;

int main()
{
    try {
        Application->Initialize();
        Application->SetIconFromPng(kProgramIcon, kProgramIcon_size);
        Application->CreateForm(&Form1);
        Application->Run();
    } catch (const Exception& exception) {
        Application->ShowException(&exception);
    }
    return 0;
}
