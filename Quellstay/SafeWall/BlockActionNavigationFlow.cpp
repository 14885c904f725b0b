#include "Quellstay/SafeWall/BlockActionNavigationFlow.h"

#include "Quellstay/SafeWall/SafeWallWaitService.h"

#include <QPointer>

#include <utility>

namespace qst {

namespace {

int orFree(const std::optional<int>& value)
{
    return value.value_or(-1);
}

} // namespace

BlockActionNavigationFlow::BlockActionNavigationFlow(QObject* parent) : QAbstractListModel(parent)
{
}

int BlockActionNavigationFlow::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(path_.size());
}

QVariant BlockActionNavigationFlow::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Destination& destination = path_[static_cast<std::size_t>(index.row())];
    const Destination::PageSize size = Destination::pageSize(destination.kind);
    switch (role) {
    case Qt::DisplayRole:
    case destinationRole:
        return Destination::name(destination.kind);
    case modeIdRole:
        return destination.modeId.isNull() ? QString() : destination.modeId.toString(QUuid::WithoutBraces);
    case pageWidthRole:
        return orFree(size.width);
    case pageHeightRole:
        return orFree(size.height);
    case pageMinimumHeightRole:
        return orFree(size.minimumHeight);
    case pageMaximumHeightRole:
        return orFree(size.maximumHeight);
    default:
        return {};
    }
}

QHash<int, QByteArray> BlockActionNavigationFlow::roleNames() const
{
    return {
        { destinationRole, "destination" },
        { modeIdRole, "modeId" },
        { pageWidthRole, "pageWidth" },
        { pageHeightRole, "pageHeight" },
        { pageMinimumHeightRole, "pageMinimumHeight" },
        { pageMaximumHeightRole, "pageMaximumHeight" },
    };
}

void BlockActionNavigationFlow::setPath(std::vector<Destination> path)
{
    beginResetModel();
    path_ = std::move(path);
    endResetModel();
    emit pathChanged();
}

void BlockActionNavigationFlow::append(Destination destination)
{
    const int row = static_cast<int>(path_.size());
    beginInsertRows({}, row, row);
    path_.push_back(destination);
    endInsertRows();
    emit pathChanged();
}

void BlockActionNavigationFlow::removeLast()
{
    if (path_.empty()) {
        return;
    }
    const int row = static_cast<int>(path_.size()) - 1;
    beginRemoveRows({}, row, row);
    path_.pop_back();
    endRemoveRows();
    emit pathChanged();
}

void BlockActionNavigationFlow::setModes(std::map<QUuid, Mode> modes)
{
    modes_ = std::move(modes);
    running_.clear();
    succeeded_.clear();
}

const BlockActionNavigationFlow::Mode* BlockActionNavigationFlow::mode(const QUuid& id) const
{
    const auto found = modes_.find(id);
    return found == modes_.end() ? nullptr : &found->second;
}

QUuid BlockActionNavigationFlow::file(Mode mode, Destination::Kind firstPage)
{
    const QUuid id = QUuid::createUuid();
    modes_.emplace(id, std::move(mode));
    append(Destination { firstPage, id });
    return id;
}

QUuid BlockActionNavigationFlow::openPartnerApproval(Mode mode)
{
    return file(std::move(mode), Destination::Kind::partnerApproval);
}

QUuid BlockActionNavigationFlow::openWaitTime(Mode mode)
{
    return file(std::move(mode), Destination::Kind::waitTime);
}

QUuid BlockActionNavigationFlow::openGate(Mode mode)
{
    if (waits_ && mode.kind() == Mode::Kind::timer && *mode.timerRecord()) {
        if (const auto waiting = waits_->waitFor(**mode.timerRecord())) {
            setPath({});
            setModes({});
            modes_.emplace(*waiting, std::move(mode));
            showCountdown(*waiting);
            return *waiting;
        }
    }
    setPath({});
    setModes({});
    const bool needsApproval = mode.kind() == Mode::Kind::requestApproval;
    const QUuid id = needsApproval ? openPartnerApproval(std::move(mode)) : openWaitTime(std::move(mode));
    presentedModeId_ = id;
    setPresented(true);
    return id;
}

bool BlockActionNavigationFlow::showWait(const QUuid& waitId)
{
    if (!waits_) {
        return false;
    }
    const auto state = waits_->state(waitId);
    if (state != SafeWallWaitService::State::waiting && state != SafeWallWaitService::State::running
        && state != SafeWallWaitService::State::failed) {
        return false;
    }
    setPath({});
    setModes({});
    showCountdown(waitId);
    return true;
}

void BlockActionNavigationFlow::showCountdown(const QUuid& waitId)
{
    // The countdown page carries the wait, so that the sheet's model follows it.
    append(Destination { Destination::Kind::countdownView, waitId });
    presentedModeId_ = waitId;
    setPresented(true);
}

SafeWallGateHandler BlockActionNavigationFlow::gateHandler()
{
    return [flow = QPointer<BlockActionNavigationFlow>(this)](Mode mode) {
        if (flow) {
            flow->openGate(std::move(mode));
        }
    };
}

bool BlockActionNavigationFlow::dismiss(const QUuid& modeId)
{
    if (modeId.isNull() || modeId != presentedModeId_) {
        return false;
    }
    setPresented(false);
    return true;
}

void BlockActionNavigationFlow::cancel(const QUuid& modeId)
{
    if (modeId.isNull()) {
        return;
    }
    modes_.erase(modeId);
    dismiss(modeId);
}

bool BlockActionNavigationFlow::beginRun(const QUuid& modeId)
{
    if (running_.count(modeId) != 0 || succeeded_.count(modeId) != 0) {
        return false;
    }
    running_.insert(modeId);
    return true;
}

void BlockActionNavigationFlow::endRun(const QUuid& modeId, bool succeeded)
{
    running_.erase(modeId);
    if (succeeded) {
        succeeded_.insert(modeId);
    }
}

void BlockActionNavigationFlow::clearSessionState()
{
    setPresented(false);
    setModes({});
    presentedModeId_ = QUuid();
    setPath({});
}

void BlockActionNavigationFlow::setPresented(bool isPresented)
{
    if (isPresented_ == isPresented) {
        return;
    }
    isPresented_ = isPresented;
    if (!isPresented_) {
        setOpener({});
    }
    emit isPresentedChanged(isPresented_);
}

void BlockActionNavigationFlow::setOpener(const QVariant& opener)
{
    if (opener_ != opener) {
        opener_ = opener;
        emit openerChanged();
    }
}

QString BlockActionNavigationFlow::currentPage() const
{
    return path_.empty() ? QString() : Destination::name(path_.back().kind);
}

QString BlockActionNavigationFlow::currentModeId() const
{
    if (path_.empty() || path_.back().modeId.isNull()) {
        return {};
    }
    return path_.back().modeId.toString(QUuid::WithoutBraces);
}

int BlockActionNavigationFlow::currentPageSize(std::optional<int> Destination::PageSize::*dimension) const
{
    if (path_.empty()) {
        return -1;
    }
    return orFree(Destination::pageSize(path_.back().kind).*dimension);
}

int BlockActionNavigationFlow::currentPageWidth() const
{
    return currentPageSize(&Destination::PageSize::width);
}

int BlockActionNavigationFlow::currentPageHeight() const
{
    return currentPageSize(&Destination::PageSize::height);
}

int BlockActionNavigationFlow::currentPageMinimumHeight() const
{
    return currentPageSize(&Destination::PageSize::minimumHeight);
}

int BlockActionNavigationFlow::currentPageMaximumHeight() const
{
    return currentPageSize(&Destination::PageSize::maximumHeight);
}

} // namespace qst
