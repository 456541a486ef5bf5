// Preloaded into the program by the start-up check of what it reads: writes
// the name of every environment variable asked for, one a line, to the file
// that GETENV_LOG names, then answers as the C library would. It looks the
// variables up itself, so that nothing it does is a lookup it would log.

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <unistd.h>

extern char** environ;

namespace {

char* lookUp(const char* name)
{
    if (!name || !environ)
        return nullptr;
    const size_t length = strlen(name);
    for (char** entry = environ; *entry; ++entry) {
        if (strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            return *entry + length + 1;
    }
    return nullptr;
}

int logDescriptor()
{
    static const int descriptor = [] {
        const char* path = lookUp("GETENV_LOG");
        return path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
    }();
    return descriptor;
}

void record(const char* name)
{
    if (!name || logDescriptor() < 0)
        return;
    // One write a line: threads asking at once do not mix their names.
    char line[512];
    const size_t length = strnlen(name, sizeof line - 1);
    memcpy(line, name, length);
    line[length] = '\n';
    if (write(logDescriptor(), line, length + 1) < 0)
        abort(); // a log with holes would prove nothing
}

} // namespace

extern "C" {

char* getenv(const char* name)
{
    record(name);
    return lookUp(name);
}

char* secure_getenv(const char* name)
{
    record(name);
    return getauxval(AT_SECURE) ? nullptr : lookUp(name);
}
}
