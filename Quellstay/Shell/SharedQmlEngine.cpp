#include "Quellstay/Shell/SharedQmlEngine.h"
#include "QSTPlatform/ResidentPages.h"

#include <QObject>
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

SharedQmlEngine::SharedQmlEngine(std::function<void(QQmlEngine&)> install)
    : SharedQmlEngine(std::move(install), [] { releaseCleanFilePages(); })
{
}

SharedQmlEngine::SharedQmlEngine(std::function<void(QQmlEngine&)> install, std::function<void()> releaseIdlePages)
    : install_(std::move(install)),
      releaseIdlePages_(std::move(releaseIdlePages)),
      idleWork_(std::make_shared<QObject>())
{
}

SharedQmlEngine::~SharedQmlEngine() = default;

std::shared_ptr<QQmlEngine> SharedQmlEngine::acquire()
{
    if (auto engine = engine_.lock()) {
        return engine;
    }
    std::shared_ptr<QQmlEngine> engine(
        new QQmlEngine, [this, idleWork = std::weak_ptr<QObject>(idleWork_)](QQmlEngine* released) {
            delete released;
            returnFreedMemoryLater();
            // Only while this object lives: an engine may outlast it at the end of the process.
            if (!idleWork.expired()) {
                releaseIdlePagesLater();
            }
        });
    if (install_) {
        install_(*engine);
    }
    engine_ = engine;
    ++madeCount_;
    return engine;
}

void SharedQmlEngine::releaseIdlePagesLater()
{
    if (releasePending_ || !releaseIdlePages_) {
        return;
    }
    releasePending_ = true;
    // After the heap's trim, queued before. A window opened in the meantime has made a new engine
    // and uses these pages: they are given back when it closes.
    QTimer::singleShot(0, idleWork_.get(), [this] {
        releasePending_ = false;
        if (!isAlive()) {
            releaseIdlePages_();
        }
    });
}

} // namespace qst
