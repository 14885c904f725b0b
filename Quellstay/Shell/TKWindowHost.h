#pragma once

#include "Quellstay/Components/TKWindow.h"
#include "Quellstay/Shell/WindowHost.h"

#include <memory>

class QQmlEngine;

namespace qst {

// A coordinator's window as a TKWindow whose pages the application's one QML engine makes.
class TKWindowHost final : public WindowHost {
public:
    // `engine` must outlive the host.
    explicit TKWindowHost(QQmlEngine& engine);
    ~TKWindowHost() override;

    bool show(const ShellPage& page) override;
    void close() override;
    bool isOpen() const override;
    void raise() override;

    // The window; none before the first show and after a close.
    TKWindow* window() const { return window_.get(); }

private:
    QQmlEngine& engine_;
    std::unique_ptr<TKWindow> window_;
};

} // namespace qst
