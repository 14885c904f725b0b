#pragma once

#include "QSTToolKit/IncomingDataLinkMessage.h"
#include "QSTToolKit/IncomingMonitoringMessage.h"

#include <QObject>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace qst {

// Turns the payload of each delivered push into state that screens observe: the request-status
// messages, which the main window acts on and then clears, and the latest monitoring message.
// It keeps nothing else, writes nothing to disk and sends nothing. Main thread only.
class PushRouter : public QObject {
    Q_OBJECT
public:
    explicit PushRouter(QObject* parent = nullptr);

    // The one router of the process, made on first use.
    static PushRouter& shared();

    // Request-status messages in arrival order, until cleared.
    const std::vector<IncomingDataLinkMessage>& processedMessages() const { return processedMessages_; }
    // The latest monitoring message, until cleared or replaced.
    const std::optional<IncomingMonitoringMessage>& monitoringMessage() const { return monitoringMessage_; }

    // Routes the user-info dictionary of one delivered notification by the first rule that holds:
    //   1. "link" and "request" are texts: a request-status message is appended;
    //   2. "triggeredEvent" and "id" are texts: restart monitoring for that event and id;
    //   3. "evening_reflection" is a text: open the evening reflection (fresh id);
    //   4. otherwise: restart monitoring for "triggeredEvent" (fresh id).
    // A key whose value is not a text counts as missing. Payload values are data: they are logged
    // quoted and escaped, and nothing in them is opened or run.
    void route(const QVariantMap& userInfo);

    // Empties the request-status messages (observers hear it even when already empty).
    void clearProcessedMessages();
    // Sets the monitoring message absent.
    void clearMonitoringMessage();

signals:
    // After every assignment of processedMessages().
    void processedMessagesChanged();
    // After every assignment of monitoringMessage().
    void monitoringMessageChanged();

private:
    void setMonitoringMessage(std::optional<IncomingMonitoringMessage> message);

    std::vector<IncomingDataLinkMessage> processedMessages_;
    std::optional<IncomingMonitoringMessage> monitoringMessage_;
};

} // namespace qst
