#pragma once

// A browser access scripted by the test: its answers, and what it was asked.
//
// Header-only, so that test programs that link QSTPlatform can use it while QSTTestSupport does
// not depend on QSTPlatform.

#include "QSTPlatform/BrowserAccess.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace qst::test {

class FakeBrowserAccess : public BrowserAccess {
public:
    struct Asked {
        qint64 process = 0;
        BrowserTree tree = BrowserTree::none;
        // The window a close was asked from.
        std::optional<quint32> window;
    };

    Result<QString> address = Result<QString>::failed(QStringLiteral("no address scripted"));
    Result<QStringList> titles = Result<QStringList>::failed(QStringLiteral("no titles scripted"));
    // The addresses of the tabs that closeTabs looks at; those it closes leave the list.
    QStringList tabs;

    QList<Asked> asked;
    QList<Asked> closing;
    int ticks = 0;

    void beginTick() override { ++ticks; }

    Result<QString> activeTabURL(const RunningApplication& browser, BrowserTree tree) override
    {
        asked.append({ browser.processIdentifier, tree });
        return address;
    }

    Result<QStringList> tabTitles(const RunningApplication& browser, BrowserTree tree) override
    {
        asked.append({ browser.processIdentifier, tree });
        return titles;
    }

    Result<int> closeTabs(const RunningApplication& browser, BrowserTree tree,
        const std::function<bool(const QString&)>& matches, std::optional<quint32> window) override
    {
        closing.append({ browser.processIdentifier, tree, window });
        const qsizetype before = tabs.size();
        tabs.removeIf(matches);
        return Result<int>::success(int(before - tabs.size()));
    }
};

} // namespace qst::test
