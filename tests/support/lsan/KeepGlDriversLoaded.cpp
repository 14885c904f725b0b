// Preloaded (LD_PRELOAD, set by scripts/test) into every process of the sanitizer test run: keeps
// Mesa's DRI drivers mapped until the process ends. Built without the sanitizers and without the
// C++ library, so that it can go into programs that are not ours too (the test window, browsers).
//
// Mesa's GLX unloads its DRI driver (swrast_dri.so under Xvfb) when Qt closes the X display at the
// end of a program. The driver keeps the heap of executable memory for the vertex code it
// generates in two blocks that only a static variable of the driver points to, and never frees
// them. Once the driver is unmapped, LeakSanitizer, which checks after that, finds the two blocks
// unreachable, and as their allocating code is gone it cannot name the library, so no suppression
// can match them. With the driver kept mapped the blocks stay reachable, as in any program that
// never closes its display. Every other library is unloaded as usual.

#include <dlfcn.h>
#include <link.h>

#include <cstring>

extern "C" int dlclose(void* handle)
{
    link_map* library = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &library) == 0 && library != nullptr && library->l_name != nullptr
        && std::strstr(library->l_name, "/dri/") != nullptr) {
        return 0;
    }
    using Dlclose = int (*)(void*);
    const auto next = reinterpret_cast<Dlclose>(dlsym(RTLD_NEXT, "dlclose"));
    return next(handle);
}
