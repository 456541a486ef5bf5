// The one line the program says when no Qt platform starts, made from what
// Qt said meanwhile: here Qt's messages as Debian 12's Qt 6.4 and Debian 13's
// Qt 6.8 give them, word for word, so that each Qt's way of saying it is
// tried without that Qt installed. The program itself is run against the
// installed Qt by tests/ui/MainWindowTest.cpp.
#include "vcl/qt/StartFailure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vcl::detail::DescribeStartFailure;
using vcl::detail::StartupMessage;

// Qt 6.8 in the C locale (LANG and LC_ALL unset or C), before it tries any
// platform.
const StartupMessage kLocaleNotice{
    QtWarningMsg, "default",
    "Detected locale \"C\" with character encoding \"ANSI_X3.4-1968\", which is not UTF-8.\n"
    "Qt depends on a UTF-8 locale, and has switched to \"C.UTF-8\" instead.\n"
    "If this causes problems, reconfigure your locale. See the locale(1) manual\n"
    "for more information."};
// Qt 6.5 and later after any failure of the xcb platform.
const StartupMessage kCursorHint{
    QtWarningMsg, "qt.qpa.plugin",
    "From 6.5.0, xcb-cursor0 or libxcb-cursor0 is needed to load the Qt xcb platform plugin."};

StartupMessage Said(const char* category, const char* text)
{
    return {QtWarningMsg, category, text};
}
StartupMessage NotLoaded(const char* platform)
{
    return Said("qt.qpa.plugin", (std::string("Could not load the Qt platform plugin \"") + platform
                                  + "\" in \"\" even though it was found.")
                                     .c_str());
}
StartupMessage NotFound(const char* platform)
{
    return Said("qt.qpa.plugin",
                (std::string("Could not find the Qt platform plugin \"") + platform + "\" in \"\"").c_str());
}

const char* const kFatal68 =
    "This application failed to start because no Qt platform plugin could be initialized. Reinstalling the "
    "application may fix this problem.\n\n"
    "Available platform plugins are: linuxfb, minimal, offscreen, vkkhrdisplay, vnc, xcb.\n";
const char* const kFatal64 =
    "This application failed to start because no Qt platform plugin could be initialized. Reinstalling the "
    "application may fix this problem.\n\n"
    "Available platform plugins are: eglfs, linuxfb, minimal, minimalegl, offscreen, vkkhrdisplay, vnc, "
    "wayland-egl, wayland, xcb.\n";
const char* const kInstalled68 = "; installed platforms: linuxfb, minimal, offscreen, vkkhrdisplay, vnc, xcb";
const char* const kInstalled64 = "; installed platforms: eglfs, linuxfb, minimal, minimalegl, offscreen, "
                                 "vkkhrdisplay, vnc, wayland, wayland-egl, xcb";

struct Failure {
    const char* name;
    std::vector<StartupMessage> messages;
    const char* fatal;
    const char* asked;   // QT_QPA_PLATFORM
    const char* written; // by the libraries, to standard error
    std::string says;
};

void PrintTo(const Failure& failure, std::ostream* out)
{
    *out << failure.name;
}

class StartFailure : public testing::TestWithParam<Failure> {};

TEST_P(StartFailure, NamesOnlyWhatKeptEachPlatformFromStarting)
{
    const Failure& failure = GetParam();
    EXPECT_EQ(DescribeStartFailure(failure.messages, failure.fatal, failure.asked, failure.written), failure.says);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartFailure,
    testing::Values(
        Failure{"Qt64XServerNotRunning",
                {Said("qt.qpa.xcb", "could not connect to display :9"), NotLoaded("xcb")},
                kFatal64,
                "",
                "",
                std::string("the platform \"xcb\" did not start (could not connect to display :9)") + kInstalled64},
        Failure{"Qt64WaylandWithoutARuntimeFolder",
                {Said("qt.qpa.wayland", "Failed to create wl_display (No such file or directory)"),
                 NotLoaded("wayland")},
                kFatal64,
                "wayland",
                "error: XDG_RUNTIME_DIR is invalid or not set in the environment.",
                std::string("QT_QPA_PLATFORM=wayland: the platform \"wayland\" did not start (Failed to create "
                            "wl_display (No such file or directory)); also written: \"error: XDG_RUNTIME_DIR is "
                            "invalid or not set in the environment.\"")
                    + kInstalled64},
        // The locale notice is no reason, nor is the cursor hint once the
        // platform has said why it stopped.
        Failure{"Qt68XServerNotRunningInTheCLocale",
                {kLocaleNotice, Said("qt.qpa.xcb", "could not connect to display :9"), kCursorHint, NotLoaded("xcb")},
                kFatal68,
                "",
                "",
                std::string("the platform \"xcb\" did not start (could not connect to display :9)") + kInstalled68},
        Failure{"Qt68XServerNotRunningInAUtf8Locale",
                {Said("qt.qpa.xcb", "could not connect to display :9"), kCursorHint, NotLoaded("xcb")},
                kFatal68,
                "",
                "",
                std::string("the platform \"xcb\" did not start (could not connect to display :9)") + kInstalled68},
        // Then the xcb platform's library did not load, and the hint is the cause.
        Failure{"Qt68WithoutLibxcbCursor",
                {kLocaleNotice, kCursorHint, NotLoaded("xcb")},
                kFatal68,
                "",
                "",
                std::string("the platform \"xcb\" did not start (From 6.5.0, xcb-cursor0 or libxcb-cursor0 is "
                            "needed to load the Qt xcb platform plugin.)")
                    + kInstalled68},
        Failure{"Qt68MistypedPlatformInTheCLocale",
                {kLocaleNotice, NotFound("xbc")},
                kFatal68,
                "xbc",
                "",
                std::string("QT_QPA_PLATFORM=xbc: the platform \"xbc\" is not installed") + kInstalled68},
        // Each platform keeps what was said while Qt tried it.
        Failure{"Qt68WaylandThenAnXServerNotRunning",
                {kLocaleNotice, NotFound("wayland"), Said("qt.qpa.xcb", "could not connect to display :8"),
                 kCursorHint, NotLoaded("xcb")},
                kFatal68,
                "wayland;xcb",
                "",
                std::string("QT_QPA_PLATFORM=wayland;xcb: the platform \"wayland\" is not installed; the platform "
                            "\"xcb\" did not start (could not connect to display :8)")
                    + kInstalled68},
        Failure{"NoPlatformNamed",
                {kLocaleNotice},
                "no platform could be initialized\nmore",
                "",
                "",
                "the platform did not start (no platform could be initialized)"}),
    [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

} // namespace
