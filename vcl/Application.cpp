#include "Forms.h"

#include "Help.h"
#include "backend/Backend.h"

#include <cstdio>

namespace vcl {

// Never destroyed: a platform cannot be taken down from a static destructor,
// after its own globals are gone. Run takes the windows and the platform
// down while everything still stands; a program that never runs the loop
// leaves them to the end of the process.
TApplication* const Application = new TApplication;

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication()
{
    DestroyComponents();
}

void TApplication::Initialize()
{
    backend::StartPlatform();
}

void TApplication::Run()
{
    if (mainForm_)
        mainForm_->Show();
    backend::RunEventLoop();
    help::CloseViewer();
    // Take the windows down while the platform still stands.
    DestroyComponents();
    backend::StopPlatform();
}

bool TApplication::SetIconFromPng(const char* data, std::size_t size)
{
    return backend::SetProgramIcon(data, size);
}

void TApplication::ForgetForm(TForm* form)
{
    if (mainForm_ == form)
        mainForm_ = nullptr;
}

void TApplication::ShowException(const Exception* exception)
{
    const std::string message = exception ? exception->Message : std::string("unknown error");
    if (!backend::CanShowWindows()) {
        std::fprintf(stderr, PROGRAM_NAME ": %s\n", message.c_str());
        return;
    }
    // A handler that keeps failing while the box is up (the timer's) would
    // stack up boxes without end; one at a time is enough to read.
    if (showingException_)
        return;
    showingException_ = true;
    backend::ShowMessageBox(backend::MessageKind::Error, Title, message, [this] { showingException_ = false; });
}

void TApplication::Dispatch(const TNotifyEvent& handler, TObject* sender)
{
    try {
        handler(sender);
    } catch (const Exception& e) {
        ShowException(&e);
    } catch (const std::exception& e) {
        // Nothing may cross the platform's event loop; show it as the platform's own.
        const Exception wrapped(e.what());
        ShowException(&wrapped);
    }
}

bool TApplication::HelpJump(const std::string& topic)
{
    // The help file may still be on its way (a page's comes over the
    // network); the jump waits for it, the program does not.
    backend::WhenFilesArrive([file = HelpFile, topic] { help::Jump(file, topic); });
    return true;
}

} // namespace vcl
