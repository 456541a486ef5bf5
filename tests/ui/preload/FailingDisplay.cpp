// Preloaded into kestavin by the start-up tests: a display library that,
// asked for the display while the X11 platform starts, writes its
// complaint to standard error itself and gives up the process, by abort()
// or, with KESTAVIN_FAILING_DISPLAY=exit, by exit(3), as such libraries do.

#include <cstdlib>
#include <cstring>

#include <unistd.h>

extern "C" void* XOpenDisplay(const char*)
{
    static const char complaint[] = "a display library: the display cannot be opened, giving up\n";
    if (write(STDERR_FILENO, complaint, sizeof complaint - 1) < 0)
        _exit(99);
    const char* how = std::getenv("KESTAVIN_FAILING_DISPLAY");
    if (how && std::strcmp(how, "exit") == 0)
        std::exit(3);
    std::abort();
}
