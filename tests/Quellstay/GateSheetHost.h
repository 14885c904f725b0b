#pragma once

#include "Quellstay/Main/GateSheetModels.h"
#include "Quellstay/SafeWall/BlockActionNavigationFlow.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>
#include <string>

namespace qst::test {

// The Safe Wall's sheets over a page, as the main window holds them: shown while `flow` presents
// one. Put in `window`; `error` says why when it could not be made.
inline std::unique_ptr<QQuickItem> makeGateSheetHost(QQmlEngine& engine, BlockActionNavigationFlow& flow,
    GateSheetModels& models, QQuickWindow& window, std::string& error)
{
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Quellstay.Main
        import Quellstay.SafeWall
        Item {
            id: host
            required property BlockActionNavigationFlow gateFlow
            required property GateSheetModels models
            Loader {
                active: host.gateFlow.isPresented
                sourceComponent: BlockActionHostView {
                    flow: host.gateFlow
                    timerViewModel: host.models.timerViewModel
                    partnerApprovalViewModel: host.models.partnerApprovalViewModel
                }
            }
        })",
        QUrl(QStringLiteral("qrc:/tests/GateSheetHost.qml")));
    std::unique_ptr<QQuickItem> host(qobject_cast<QQuickItem*>(component.createWithInitialProperties({
        { QStringLiteral("gateFlow"), QVariant::fromValue(&flow) },
        { QStringLiteral("models"), QVariant::fromValue(&models) },
    })));
    if (!host) {
        error = component.errorString().toStdString();
        return host;
    }
    host->setParentItem(window.contentItem());
    return host;
}

} // namespace qst::test
