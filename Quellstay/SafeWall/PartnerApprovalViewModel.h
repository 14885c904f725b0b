#pragma once

#include "Quellstay/SafeWall/ApprovalPartnerListModel.h"

#include "QSTRepository/Account/AccountabilityPartnerNotification.h"
#include "QSTRepository/Protection/SafeWallApprovalRequest.h"
#include "QSTToolKit/Extensions/ErrorAlertPresenter.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <QtQml/qqmlregistration.h>

namespace qst {

class BlockActionNavigationFlow;
class SafeWallConfigStore;

// The partner-approval road of the Safe Wall gate, behind its partner list, reason and
// request-sent pages: the user picks a partner, writes the reason and confirms; the model builds
// the approval request and runs the filed action with it, once. The gate's sheet builds one model
// per presentation.
//
// Main thread only. The flow and the store must outlive the model.
class PartnerApprovalViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application and handed to the pages")
    Q_PROPERTY(qst::PartnerApprovalViewModel::ViewState viewState READ viewState NOTIFY viewStateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY viewStateChanged)
    // The alert of the partner list and reason pages.
    Q_PROPERTY(qst::ErrorAlertPresenter* errorAlert READ errorAlert CONSTANT)
    Q_PROPERTY(QString approvalMessage READ approvalMessage WRITE setApprovalMessage NOTIFY approvalMessageChanged)
    // The id of the selected partner; empty while none is.
    Q_PROPERTY(QString selectedPartnerId READ selectedPartnerId NOTIFY selectedAccountabilityPartnerChanged)
    // The partner list page's rows, in the store's order.
    Q_PROPERTY(QAbstractItemModel* partners READ partners CONSTANT)
    Q_PROPERTY(bool hasPartners READ hasPartners NOTIFY partnersChanged)
    // The longest reason accepted, in characters.
    Q_PROPERTY(int reasonLimit READ reasonLimit CONSTANT)

public:
    enum class ViewState { loading, populated };
    Q_ENUM(ViewState)

    static constexpr int kReasonLimit = 1000;

    PartnerApprovalViewModel(BlockActionNavigationFlow& flow, SafeWallConfigStore& store, QObject* parent = nullptr);
    ~PartnerApprovalViewModel() override;

    // Refreshes the store's configuration and partners (the retry button); does nothing while a
    // fetch or a request runs. Never fails.
    QCoro::Task<void> loadPartners();
    Q_INVOKABLE void retry();

    // The partner page's continue for the filing `modeId`: remembers the filing and opens the
    // reason page, or says that no partner is selected.
    void continueToMessage(const QUuid& modeId);
    Q_INVOKABLE void continueToMessage(const QString& modeId);

    // The reason page's confirm: checks the reason (trimmed, not empty, at most kReasonLimit
    // characters) and the partner, builds the approval request and runs the filed action with it
    // in a task of its own. On success the request-sent page opens; on failure the error shows and
    // the reason page stays. Refused while the action runs and after it has succeeded.
    Q_INVOKABLE void sendApprovalRequest();

    // A row tap: selects the listed partner with this id (none for an unknown id).
    Q_INVOKABLE void selectPartner(const QString& partnerId);
    // The request-sent page's button: closes the sheet of this filing.
    Q_INVOKABLE void finish();
    // The cancel buttons: drops the filed action and closes the sheet. While the request is being
    // sent nothing is dropped: the sheet stays and the alert says that the change is already being
    // sent.
    Q_INVOKABLE void cancel();
    void clearError() { errorAlert_.dismiss(); }

    ViewState viewState() const { return viewState_; }
    bool isLoading() const { return viewState_ == ViewState::loading; }
    ErrorAlertPresenter* errorAlert() { return &errorAlert_; }
    // The alert's title; empty while none shows.
    QString error() const { return errorAlert_.isPresented() ? errorAlert_.title() : QString(); }
    const QString& approvalMessage() const { return approvalMessage_; }
    void setApprovalMessage(const QString& message);
    const std::optional<AccountabilityPartnerNotification>& selectedAccountabilityPartner() const
    {
        return selectedAccountabilityPartner_;
    }
    void setSelectedAccountabilityPartner(std::optional<AccountabilityPartnerNotification> partner);
    QString selectedPartnerId() const;
    QAbstractItemModel* partners() { return &partners_; }
    bool hasPartners() const;
    int reasonLimit() const { return kReasonLimit; }
    const std::optional<QUuid>& modeId() const { return modeId_; }

signals:
    void viewStateChanged();
    void approvalMessageChanged();
    void selectedAccountabilityPartnerChanged();
    void partnersChanged();

private:
    QCoro::Task<void> runApproval(
        QUuid id, std::function<QCoro::Task<void>(SafeWallApprovalRequest)> action, SafeWallApprovalRequest request);
    void refreshPartners();
    void setViewState(ViewState state);
    void setError(std::string_view message);

    BlockActionNavigationFlow& flow_;
    SafeWallConfigStore& store_;
    ViewState viewState_ = ViewState::populated;
    ErrorAlertPresenter errorAlert_;
    std::optional<AccountabilityPartnerNotification> selectedAccountabilityPartner_;
    QString approvalMessage_;
    std::optional<QUuid> modeId_;
    ApprovalPartnerListModel partners_;
};

} // namespace qst
