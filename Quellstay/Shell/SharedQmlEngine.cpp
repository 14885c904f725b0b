#include "Quellstay/Shell/SharedQmlEngine.h"

#include <QQmlEngine>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qst {

namespace {

// An engine's pages, caches and script heap are freed in many small blocks: the allocator is
// asked afterwards to give what it holds free back to the system, once the event loop runs again.
void returnFreedMemoryLater()
{
#if defined(__GLIBC__)
    QTimer::singleShot(0, [] { malloc_trim(0); });
#endif
}

} // namespace

SharedQmlEngine::SharedQmlEngine(std::function<void(QQmlEngine&)> install) : install_(std::move(install))
{
}

SharedQmlEngine::~SharedQmlEngine() = default;

std::shared_ptr<QQmlEngine> SharedQmlEngine::acquire()
{
    if (auto engine = engine_.lock()) {
        return engine;
    }
    std::shared_ptr<QQmlEngine> engine(new QQmlEngine, [](QQmlEngine* released) {
        delete released;
        returnFreedMemoryLater();
    });
    if (install_) {
        install_(*engine);
    }
    engine_ = engine;
    ++madeCount_;
    return engine;
}

} // namespace qst
