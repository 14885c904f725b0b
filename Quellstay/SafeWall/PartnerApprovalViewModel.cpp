#include "Quellstay/SafeWall/PartnerApprovalViewModel.h"

#include "Quellstay/SafeWall/BlockActionNavigationFlow.h"
#include "Quellstay/SafeWall/SafeWallMessages.h"
#include "Quellstay/Stores/SafeWallConfigStore.h"

#include "QSTShared/Log.h"
#include "QSTShared/SharedStrings.h"

#include <QPointer>

#include <utility>

namespace qst {

namespace {

using Mode = SafeWallCoordinator::Mode;

// Characters as a person counts them: code points, not UTF-16 units.
qsizetype characterCount(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())) {
            ++count;
        }
    }
    return count;
}

} // namespace

PartnerApprovalViewModel::PartnerApprovalViewModel(
    BlockActionNavigationFlow& flow, SafeWallConfigStore& store, QObject* parent)
    : QObject(parent), flow_(flow), store_(store)
{
    connect(&store_, &SafeWallConfigStore::apListChanged, this, &PartnerApprovalViewModel::refreshPartners);
    connect(&store_, &SafeWallConfigStore::safeWallConfigChanged, this, &PartnerApprovalViewModel::refreshPartners);
    refreshPartners();
}

PartnerApprovalViewModel::~PartnerApprovalViewModel()
{
    QST_LOG_DEBUG("☠️ PartnerApprovalViewModel deinit call");
}

QCoro::Task<void> PartnerApprovalViewModel::loadPartners()
{
    if (viewState_ == ViewState::loading) {
        co_return;
    }
    const QPointer<PartnerApprovalViewModel> self(this);
    setViewState(ViewState::loading);
    SafeWallConfigStore& store = store_;
    co_await store.fetchConfig();
    if (self) {
        self->setViewState(ViewState::populated);
    }
}

void PartnerApprovalViewModel::retry()
{
    loadPartners();
}

void PartnerApprovalViewModel::continueToMessage(const QString& modeId)
{
    continueToMessage(QUuid::fromString(modeId));
}

void PartnerApprovalViewModel::continueToMessage(const QUuid& modeId)
{
    modeId_ = modeId;
    if (!selectedAccountabilityPartner_) {
        setError(SafeWallMessages::selectPartner);
        return;
    }
    if (flow_.presentedModeId() == modeId) {
        flow_.append(BlockActionNavigationDestination::approvalMessage());
    }
}

void PartnerApprovalViewModel::sendApprovalRequest()
{
    const QString reason = approvalMessage_.trimmed();
    if (reason.isEmpty()) {
        setError(SafeWallMessages::enterMessage);
        return;
    }
    if (characterCount(reason) > kReasonLimit) {
        setError(SafeWallMessages::reasonTooLong);
        return;
    }
    if (!selectedAccountabilityPartner_) {
        setError(SafeWallMessages::missingPartner);
        return;
    }
    const AccountabilityPartner& partner = selectedAccountabilityPartner_->partner;
    std::string phone;
    if (partner.phoneModel && partner.phoneModel->number) {
        phone = *partner.phoneModel->number;
    }
    SafeWallApprovalRequest request(reason.toStdString(),
        Recipient { partner.email, partner.fullName, phone, partner.id },
        std::string(SharedStrings::solemnAffirmation));

    if (!modeId_) {
        setError(SafeWallMessages::unexpectedNavigationMode);
        return;
    }
    const QUuid id = *modeId_;
    const Mode* mode = flow_.mode(id);
    if (!mode) {
        setError(SafeWallMessages::unexpectedNavigationMode);
        return;
    }
    if (mode->kind() != Mode::Kind::requestApproval) {
        setError(SafeWallMessages::invalidModeForApproval);
        return;
    }
    if (flow_.hasSucceeded(id)) {
        setError(SafeWallMessages::alreadySent);
        return;
    }
    if (!flow_.beginRun(id)) {
        setError(SafeWallMessages::alreadyRunning);
        return;
    }
    runApproval(id, *mode->approvalAction(), std::move(request));
}

QCoro::Task<void> PartnerApprovalViewModel::runApproval(
    QUuid id, std::function<QCoro::Task<void>(SafeWallApprovalRequest)> action, SafeWallApprovalRequest request)
{
    const QPointer<PartnerApprovalViewModel> self(this);
    const QPointer<BlockActionNavigationFlow> flow(&flow_);
    setViewState(ViewState::loading);
    std::exception_ptr failure;
    try {
        co_await action(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (flow) {
        flow->endRun(id, !failure);
        // The sent page belongs to this filing only.
        if (!failure && flow->presentedModeId() == id) {
            flow->append(BlockActionNavigationDestination::approvalMessageSent());
        }
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        const std::exception_ptr shown = SafeWallMessages::shown(failure);
        self->errorAlert_.setError(shown);
        QST_LOG_ERROR("The approval request could not be sent: {}", self->error().toStdString());
    }
    self->setViewState(ViewState::populated);
}

void PartnerApprovalViewModel::selectPartner(const QString& partnerId)
{
    const std::string id = partnerId.toStdString();
    for (const AccountabilityPartnerNotification& partner : store_.apList()) {
        if (partner.partner.id == id) {
            setSelectedAccountabilityPartner(partner);
            return;
        }
    }
    setSelectedAccountabilityPartner(std::nullopt);
}

void PartnerApprovalViewModel::finish()
{
    flow_.dismiss(modeId_.value_or(flow_.presentedModeId()));
}

void PartnerApprovalViewModel::cancel()
{
    const QUuid id = modeId_.value_or(flow_.presentedModeId());
    if (flow_.isRunning(id)) {
        // The request is on its way to the service and cannot be called back: the sheet stays,
        // saying so, until it has gone or failed.
        QST_LOG_INFO("The Safe Wall sheet stays: its approval request is already being sent.");
        setError(SafeWallMessages::alreadyRunning);
        return;
    }
    flow_.cancel(id);
}

void PartnerApprovalViewModel::setApprovalMessage(const QString& message)
{
    approvalMessage_ = message;
    emit approvalMessageChanged();
}

void PartnerApprovalViewModel::setSelectedAccountabilityPartner(
    std::optional<AccountabilityPartnerNotification> partner)
{
    selectedAccountabilityPartner_ = std::move(partner);
    emit selectedAccountabilityPartnerChanged();
    refreshPartners();
}

QString PartnerApprovalViewModel::selectedPartnerId() const
{
    return selectedAccountabilityPartner_ ? QString::fromStdString(selectedAccountabilityPartner_->partner.id)
                                          : QString();
}

bool PartnerApprovalViewModel::hasPartners() const
{
    return !store_.apList().empty();
}

void PartnerApprovalViewModel::refreshPartners()
{
    const auto& config = store_.safeWallConfig();
    std::optional<std::string> selected;
    if (selectedAccountabilityPartner_) {
        selected = selectedAccountabilityPartner_->partner.id;
    }
    partners_.set(store_.apList(), config ? config->primaryPartner() : std::nullopt, std::move(selected));
    emit partnersChanged();
}

void PartnerApprovalViewModel::setViewState(ViewState state)
{
    viewState_ = state;
    emit viewStateChanged();
}

void PartnerApprovalViewModel::setError(std::string_view message)
{
    errorAlert_.setError(SafeWallMessages::error(message));
}

} // namespace qst
