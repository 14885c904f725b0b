#include "QSTToolKit/PushRouter.h"

#include "QSTShared/Log.h"

#include <QUuid>

namespace qst {

namespace {

// The value of `key` when it is present and a text.
std::optional<QString> textValue(const QVariantMap& userInfo, const QString& key)
{
    const auto it = userInfo.constFind(key);
    if (it == userInfo.constEnd() || it->typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return it->toString();
}

std::string freshId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

} // namespace

PushRouter::PushRouter(QObject* parent) : QObject(parent)
{
}

PushRouter& PushRouter::shared()
{
    static PushRouter* const router = new PushRouter;
    return *router;
}

void PushRouter::route(const QVariantMap& userInfo)
{
    // Payload values are logged quoted ({:?}): a value cannot forge a record or a line.
    if (const auto link = textValue(userInfo, QStringLiteral("link"))) {
        if (const auto request = textValue(userInfo, QStringLiteral("request"))) {
            QST_LOG_INFO("📲 Received status for: {:?} and id: {:?}", *link, *request);
            processedMessages_.push_back({ link->toStdString(), request->toStdString() });
            emit processedMessagesChanged();
            return;
        }
    }
    if (const auto event = textValue(userInfo, QStringLiteral("triggeredEvent"))) {
        if (const auto id = textValue(userInfo, QStringLiteral("id"))) {
            QST_LOG_INFO("📲 Received monitoring restart event for: {:?}", *event);
            setMonitoringMessage(IncomingMonitoringMessage {
                event->toStdString(), id->toStdString(), IncomingMessageType::restartMonitoring });
            return;
        }
    }
    if (const auto reflection = textValue(userInfo, QStringLiteral("evening_reflection"))) {
        QST_LOG_INFO("📲 Received evening reflection message for: {:?}", *reflection);
        setMonitoringMessage(IncomingMonitoringMessage {
            reflection->toStdString(), freshId(), IncomingMessageType::openEveningReflection });
        return;
    }
    QST_LOG_INFO("📲 We received general push notification so lets restart monitoring service.");
    setMonitoringMessage(
        IncomingMonitoringMessage { "triggeredEvent", freshId(), IncomingMessageType::restartMonitoring });
}

void PushRouter::clearProcessedMessages()
{
    processedMessages_.clear();
    emit processedMessagesChanged();
}

void PushRouter::clearMonitoringMessage()
{
    setMonitoringMessage(std::nullopt);
}

void PushRouter::setMonitoringMessage(std::optional<IncomingMonitoringMessage> message)
{
    monitoringMessage_ = std::move(message);
    emit monitoringMessageChanged();
}

} // namespace qst
