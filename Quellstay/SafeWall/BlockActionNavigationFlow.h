#pragma once

#include "Quellstay/Common/SessionScopedState.h"
#include "Quellstay/SafeWall/BlockActionNavigationDestination.h"
#include "Quellstay/SafeWall/SafeWallCoordinator.h"
#include "Quellstay/SafeWall/SafeWallGateHandler.h"
#include "Quellstay/SafeWall/SafeWallWaitService.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QUuid>
#include <QVariant>

#include <map>
#include <QtQml/qqmlregistration.h>
#include <set>
#include <vector>

namespace qst {

// The Safe Wall gate's sheet: its page stack (`path`, one row per page, the top page last), the
// guarded actions filed in it by identifier (`modes`), and whether the sheet is shown. One
// instance lives as long as the process; the main window's sheet binds to it and installs
// gateHandler() in every view model that owns weakening changes.
//
// At most one action is filed at a time: opening the gate forgets the previous filing (a wait
// that has started goes on in SafeWallWaitService). A wait belongs to its change: opening the
// gate for a change whose wait has started already shows that wait's countdown, not a new wait. Closing the sheet is
// keyed by the filing, so that a model of an earlier filing never closes the sheet of a later one.
// Log-out closes the sheet and forgets every filing and page.
//
// Main thread only.
class BlockActionNavigationFlow : public QAbstractListModel, public SessionScopedState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application and handed to the pages")
    Q_PROPERTY(int count READ rowCount NOTIFY pathChanged)
    // The name of the top page ("waitTime", ...); empty while the path is empty.
    Q_PROPERTY(QString currentPage READ currentPage NOTIFY pathChanged)
    // The identifier carried by the top page, when it carries one.
    Q_PROPERTY(QString currentModeId READ currentModeId NOTIFY pathChanged)
    // The top page's size; -1 where it is free.
    Q_PROPERTY(int currentPageWidth READ currentPageWidth NOTIFY pathChanged)
    Q_PROPERTY(int currentPageHeight READ currentPageHeight NOTIFY pathChanged)
    Q_PROPERTY(int currentPageMinimumHeight READ currentPageMinimumHeight NOTIFY pathChanged)
    Q_PROPERTY(int currentPageMaximumHeight READ currentPageMaximumHeight NOTIFY pathChanged)
    // The sheet is shown.
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY isPresentedChanged)
    // The control that opened the sheet, as its window's guard keeps it (ModalGuard): with the
    // sheet, not with the window, so that the sheet shown again in a new window gives the focus
    // back to that control when it ends. Forgotten as the sheet ends.
    Q_PROPERTY(QVariant opener READ opener WRITE setOpener NOTIFY openerChanged)

public:
    using Destination = BlockActionNavigationDestination;
    using Mode = SafeWallCoordinator::Mode;

    enum Role {
        destinationRole = Qt::UserRole + 1, // the page's name
        modeIdRole, // the identifier it carries, or an empty text
        pageWidthRole, // -1 where free
        pageHeightRole,
        pageMinimumHeightRole,
        pageMaximumHeightRole,
    };

    explicit BlockActionNavigationFlow(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<Destination>& path() const { return path_; }
    void setPath(std::vector<Destination> path);
    void append(Destination destination);
    // A step back by the sheet's stack: removes the top page, if any.
    Q_INVOKABLE void removeLast();

    const std::map<QUuid, Mode>& modes() const { return modes_; }
    void setModes(std::map<QUuid, Mode> modes);
    // The action filed under `id`; null when none is.
    const Mode* mode(const QUuid& id) const;

    // Files `mode` under a new identifier and appends its first page (the partner list, or the
    // wait page); earlier filings and pages stay. Returns the identifier.
    QUuid openPartnerApproval(Mode mode);
    QUuid openWaitTime(Mode mode);

    // What the gate handler does with a guarded action: forgets the earlier filing and its pages,
    // files `mode` (the partner list for requestApproval, the wait page otherwise) and shows the
    // sheet. Returns the new filing's identifier. A timer mode whose recorded change has a wait
    // already (in the wait service, when one is set) is filed under that wait's identifier and
    // opens at its countdown; that identifier is returned.
    QUuid openGate(Mode mode);
    // Shows the countdown of the wait `waitId` of the wait service, in place of any earlier
    // filing. False, and nothing changes, when there is no such wait still to come.
    bool showWait(const QUuid& waitId);
    // The waits that openGate and showWait look up; may be null (no lookup). Followed weakly: a
    // wait service that goes first is looked up no more.
    void setWaitService(SafeWallWaitService* waits) { waits_ = waits; }
    // A handler that opens this gate; does nothing once the flow is gone.
    SafeWallGateHandler gateHandler();

    bool isPresented() const { return isPresented_; }
    const QVariant& opener() const { return opener_; }
    void setOpener(const QVariant& opener);
    // The filing that the sheet was last opened for; null before the first opening.
    const QUuid& presentedModeId() const { return presentedModeId_; }
    // Hides the sheet when it shows the filing `modeId`; false, and nothing changes, for any
    // other filing. The path and the filed action stay.
    bool dismiss(const QUuid& modeId);
    // Cancels the filing `modeId`: its action is dropped (nothing can run it afterwards) and its
    // sheet, if shown, closes. The cancel buttons of the wait, partner and reason pages.
    void cancel(const QUuid& modeId);
    Q_INVOKABLE void cancel() { cancel(presentedModeId_); }

    // Guards the approval road's runs: beginRun is false while the filing's action runs or after
    // it has succeeded; endRun records how a run ended (a failed run may be tried again).
    bool beginRun(const QUuid& modeId);
    void endRun(const QUuid& modeId, bool succeeded);
    bool hasSucceeded(const QUuid& modeId) const { return succeeded_.count(modeId) != 0; }
    bool isRunning(const QUuid& modeId) const { return running_.count(modeId) != 0; }

    // Log-out.
    void clearSessionState() override;

    QString currentPage() const;
    QString currentModeId() const;
    int currentPageWidth() const;
    int currentPageHeight() const;
    int currentPageMinimumHeight() const;
    int currentPageMaximumHeight() const;

signals:
    void pathChanged();
    void isPresentedChanged(bool isPresented);
    void openerChanged();

private:
    QUuid file(Mode mode, Destination::Kind firstPage);
    void showCountdown(const QUuid& waitId);
    void setPresented(bool isPresented);
    // One dimension of the top page's size; -1 where it is free or there is no page.
    int currentPageSize(std::optional<int> Destination::PageSize::*dimension) const;

    std::vector<Destination> path_;
    std::map<QUuid, Mode> modes_;
    std::set<QUuid> running_;
    std::set<QUuid> succeeded_;
    bool isPresented_ = false;
    QVariant opener_;
    QUuid presentedModeId_;
    QPointer<SafeWallWaitService> waits_;
};

} // namespace qst
