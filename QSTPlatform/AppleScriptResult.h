#pragma once

#include "QSTPlatform/AppleScriptValue.h"

#include <QString>

#include <utility>

namespace qst {

// What running one script gave.
struct AppleScriptResult {
    enum class Status {
        // The script ran; its result is in `value`.
        ok,
        // The script could not be made from its text; nothing ran.
        notCreated,
        // The script ran into an error; `errorDescription` says which.
        failed,
        // This system cannot run scripts at all; `errorDescription` says so.
        unavailable,
    };

    Status status = Status::failed;
    AppleScriptValue value;
    QString errorDescription;

    bool operator==(const AppleScriptResult&) const = default;

    static AppleScriptResult success(AppleScriptValue value) { return { Status::ok, std::move(value), {} }; }
    static AppleScriptResult error(QString description) { return { Status::failed, {}, std::move(description) }; }
};

} // namespace qst
