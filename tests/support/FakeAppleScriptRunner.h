#pragma once

// An AppleScript runner scripted by the test: it records every script and answers each with the
// next scripted result, or with `answer` once none is queued.
//
// Header-only, so that test programs that link QSTPlatform can use it while QSTTestSupport does
// not depend on QSTPlatform.

#include "QSTPlatform/AppleScriptRunner.h"

#include <QQueue>
#include <QStringList>

#include <functional>
#include <initializer_list>

namespace qst::test {

class FakeAppleScriptRunner : public AppleScriptRunner {
public:
    // The scripts run, in order; not kept while `recordScripts` is false.
    QStringList scripts;
    bool recordScripts = true;
    // The results of the next runs, one per run.
    QQueue<AppleScriptResult> results;
    // The result of every run once `results` is empty.
    AppleScriptResult answer = AppleScriptResult::error(QStringLiteral("no result scripted"));
    // When set, answers in place of `answer`, by the script's text.
    std::function<AppleScriptResult(const QString& source)> responder;

    AppleScriptResult run(const QString& source) override
    {
        if (recordScripts) {
            scripts.append(source);
        }
        if (!results.isEmpty()) {
            return results.dequeue();
        }
        return responder ? responder(source) : answer;
    }

    // A script that returned a text.
    static AppleScriptResult text(const QString& value)
    {
        AppleScriptValue result;
        result.text = value;
        return AppleScriptResult::success(result);
    }

    // A script that returned an integer (which has a text form as well).
    static AppleScriptResult integer(qint32 value)
    {
        AppleScriptValue result;
        result.integer = value;
        result.text = QString::number(value);
        return AppleScriptResult::success(result);
    }

    // A script that returned nothing.
    static AppleScriptResult nothing() { return AppleScriptResult::success({}); }

    // A script that returned a list of texts.
    static AppleScriptResult texts(const QStringList& values) { return AppleScriptResult::success(textList(values)); }

    // A script that returned a list of lists of texts (the tab addresses of each window).
    static AppleScriptResult windows(std::initializer_list<QStringList> tabAddresses)
    {
        AppleScriptValue result;
        for (const QStringList& window : tabAddresses) {
            result.items.push_back(textList(window));
        }
        return AppleScriptResult::success(result);
    }

    static AppleScriptResult notCreated() { return { AppleScriptResult::Status::notCreated, {}, {} }; }

    static AppleScriptValue textList(const QStringList& values)
    {
        AppleScriptValue list;
        for (const QString& value : values) {
            AppleScriptValue item;
            item.text = value;
            list.items.push_back(item);
        }
        return list;
    }
};

} // namespace qst::test
