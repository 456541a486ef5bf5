// Test programs run on Qt's offscreen platform unless told otherwise, so that
// windows, widgets and fonts work the same on a desktop and on a CI machine.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A desktop session gives its programs a runtime folder (XDG_RUNTIME_DIR);
// a test started where there is none (su, a CI job, a console) gets one of
// its own, which its children share, so that Qt has no absence to warn of,
// and which goes with the test.
class RuntimeFolder {
public:
    RuntimeFolder()
    {
        if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
            return;
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestavin-runtime-XXXXXX";
        if (!mkdtemp(pattern.data())) // made 0700, as the runtime folder must be
            return;
        folder_ = pattern;
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    }
    ~RuntimeFolder()
    {
        if (folder_.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    std::string folder_;
};

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const RuntimeFolder runtime;
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
