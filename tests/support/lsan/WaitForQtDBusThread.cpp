// Preloaded with KeepGlDriversLoaded.cpp (the same library, same constraints): before the leak
// check at the end of a process, waits for the thread of Qt D-Bus's connection manager to be gone.
//
// That manager is a global object of Qt's with a thread of its own ("QDBusConnection"), destroyed
// at exit: its destructor waits for the thread's event loop to end and frees the thread object.
// The thread itself still runs a moment longer, and until its thread-local destructors have run,
// its thread-local storage holds the last reference to the thread's data (with its queue of posted
// events). On a busy machine the leak check, which runs right after, now and then finds the
// thread there and, not counting that storage, reports the thread's data as leaked. This waits,
// at exit after Qt's global objects are destroyed and before the leak check, until no such thread
// is left (at most a few seconds); a process that never loaded Qt D-Bus does not wait.

#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kThreadName[] = "QDBusConnection";

bool qtDBusThreadRuns()
{
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return false;
    }
    bool runs = false;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') {
            continue;
        }
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", task->d_name);
        const int file = open(path, O_RDONLY | O_CLOEXEC);
        if (file < 0) {
            continue; // gone meanwhile
        }
        char name[32] = {};
        const ssize_t length = read(file, name, sizeof name - 1);
        close(file);
        constexpr size_t nameLength = sizeof kThreadName - 1;
        if (length >= static_cast<ssize_t>(nameLength) && std::strncmp(name, kThreadName, nameLength) == 0
            && (name[nameLength] == '\n' || name[nameLength] == '\0')) {
            runs = true;
            break;
        }
    }
    closedir(tasks);
    return runs;
}

// Looked up among the loaded objects without a system call: the browsers' sandboxed processes
// load this library too, and may be stopped for a call their sandbox does not allow.
bool qtDBusLoaded()
{
    return dl_iterate_phdr(
               [](dl_phdr_info* object, size_t, void*) {
                   return object->dlpi_name != nullptr && std::strstr(object->dlpi_name, "libQt6DBus.so") != nullptr
                       ? 1
                       : 0;
               },
               nullptr)
        != 0;
}

void waitForQtDBusThread()
{
    if (!qtDBusLoaded()) {
        return;
    }
    // Its end is no event this library can wait on: look every millisecond until it has gone,
    // for at most five seconds of the clock (a look takes longer on a busy machine).
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const time_t deadline = now.tv_sec + 5;
    while (qtDBusThreadRuns()) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec >= deadline) {
            return;
        }
        usleep(1000);
    }
}

// Registered before main, so it runs after the exit handlers of Qt's global objects (registered
// as they are made, later) and before the leak check's (registered as the sanitizers start).
__attribute__((constructor)) void registerTheWait()
{
    std::atexit(waitForQtDBusThread);
}

} // namespace
