// Preloaded into kestavin by StartUpTest: a display library that says
// something on standard error while the X11 platform opens the display, as
// libraries do, and then opens it as asked.

#include <dlfcn.h>
#include <unistd.h>

extern "C" void* XOpenDisplay(const char* name)
{
    static const char said[] = "a display library: a word while the display opens\n";
    if (write(STDERR_FILENO, said, sizeof said - 1) < 0) {
        // Nothing to say it on: the test sees the word missing.
    }
    using Open = void* (*)(const char*);
    static const Open open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenDisplay"));
    return open ? open(name) : nullptr;
}
