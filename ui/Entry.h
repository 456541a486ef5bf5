#pragma once
// What the program's entry does: start the platform, build the window, run
// the loop. ui/main.cpp is nothing more; the measured build
// (bench/CountedMain.cpp) does the same between its counters, so that what
// it measures is the program as it ships.

#include "ui/MainForm.h"

#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

#include <cstddef>

// The program's icon, embedded into each program that runs the entry.
extern const char kProgramIcon[];
extern const std::size_t kProgramIcon_size;

inline void RunProgram()
{
    using namespace vcl;
    try {
        Application->Initialize();
        Application->SetIconFromPng(kProgramIcon, kProgramIcon_size);
        Application->CreateForm(&Form1);
        Application->Run();
    } catch (const Exception& exception) {
        Application->ShowException(&exception);
    }
}
