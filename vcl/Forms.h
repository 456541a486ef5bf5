#pragma once
// Windows and the application object.

#include "Controls.h"
#include "Graphics.h"
#include "Property.h"
#include "SysUtils.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vcl {

struct FormBindings;
class TMainMenu;

/// A top-level window: a menu bar on top, the client area below it where
/// the controls sit at their pixel positions.
class TForm : public TControl {
public:
    struct Impl;

private:
    std::unique_ptr<Impl> impl_; // first, so that the properties below can refer to it

public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    const char* ClassName() const override { return "TForm"; }

    Property<std::string> Caption;
    Property<TColor> Color;
    TFont* const Font;
    Property<TMainMenu*> Menu;
    int PixelsPerInch = 96;
    int TextHeight = 13;

    void Show();
    void Close();
    bool Visible() const;
    /// Has a screen reader say `text` once, after what it is saying now: the
    /// spoken answer to a command whose effect is only seen.
    void Announce(const std::string& text);

    /// Puts a control into the client area.
    void InsertControl(TControl& control);

    bool ReadProperty(const FormProperty& property, FormLoader& loader) override;
    void Loaded() override;

protected:
    /// Builds the form's components from its definition; a form class calls
    /// it first thing in its constructor, as the classic library does before
    /// the constructor's own code runs.
    void LoadDefinition(std::string_view definition, const FormBindings& bindings);

    void SetBounds(int left, int top, int width, int height) override;

private:
    void showMenu();
};

/// The one application object: starts the platform, owns the forms, runs
/// the message loop and reports exceptions.
class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    const char* ClassName() const override { return "TApplication"; }

    /// Starts the windowing platform. Without a display it prints one line
    /// on standard error and ends the program with exit status 1.
    void Initialize();

    /// Creates a form owned by the application and stores it in `*reference`.
    /// The first form created is the main form.
    template <class T>
    void CreateForm(T** reference)
    {
        *reference = nullptr;
        T* form = new T(this);
        *reference = form;
        if (!mainForm_)
            mainForm_ = form;
    }

    /// Shows the main form and runs the message loop until it is closed.
    void Run();

    /// The icon of all the program's windows (title bar, task bar), from the
    /// bytes of a PNG image. Call after Initialize. Returns false, leaving
    /// the platform's icon, when the bytes are no image.
    bool SetIconFromPng(const char* data, std::size_t size);

    /// The platform's message box with the exception's message.
    void ShowException(const Exception* exception);

    /// Runs an event handler for the platform: an exception that escapes it
    /// is shown and the program goes on.
    void Dispatch(const TNotifyEvent& handler, TObject* sender);

    std::string Title = "Кеставин";
    std::string HelpFile;
    /// Opens the help file at the topic; returns true once the request is
    /// handed to the help facility (which reports its own failures).
    bool HelpJump(const std::string& topic);

    TForm* MainForm() const { return mainForm_; }
    void ForgetForm(TForm* form);

private:
    TForm* mainForm_ = nullptr;
    bool showingException_ = false;
};

extern TApplication* const Application;

} // namespace vcl
