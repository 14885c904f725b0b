#include "QSTRepository/Account/UserRepository.h"

#include "QSTNetwork/NetworkClientProtocol.h"
#include "QSTNetwork/SessionError.h"
#include "QSTRepository/Account/UserAPIClient.h"

#include <QMetaObject>
#include <QThread>
#include <QUuid>

#include <algorithm>

namespace qst {

UserRepository::UserRepository(
    NetworkClientProtocol& network, PreferencesRepositoryProtocol& preferences, QObject* parent)
    : UserRepository(std::make_unique<UserAPIClient>(network), preferences, parent)
{
}

UserRepository::UserRepository(
    std::unique_ptr<UserAPIClientProtocol> client, PreferencesRepositoryProtocol& preferences, QObject* parent)
    : UserRepositoryProtocol(parent), client_(std::move(client)), preferences_(preferences)
{
}

UserRepository::~UserRepository() = default;

void UserRepository::onOwnThread(const std::function<void()>& write)
{
    if (QThread::currentThread() == thread()) {
        write();
    } else {
        QMetaObject::invokeMethod(this, write, Qt::BlockingQueuedConnection);
    }
}

void UserRepository::setCurrentUser(const User& user)
{
    onOwnThread([this, &user] {
        {
            const std::lock_guard lock(mutex_);
            currentUser_ = user;
        }
        emit currentUserChanged(user);
        // An absent answer is stored too (as null), replacing an earlier one.
        preferences_.set(user.howCanWeHelp, PreferenceKey::blockMethod);
    });
}

std::optional<User> UserRepository::getCurrentUser() const
{
    const std::lock_guard lock(mutex_);
    return currentUser_;
}

QCoro::Task<void> UserRepository::updateWhy(std::string why)
{
    const User user = co_await client_->updateWhy(std::move(why));
    setCurrentUser(user);
}

QCoro::Task<void> UserRepository::updateHowCanWeHelp(HowCanWeHelp howCanWeHelp)
{
    const User user = co_await client_->updateHowCanWeHelp(howCanWeHelp);
    setCurrentUser(user);
}

QCoro::Task<void> UserRepository::updateWhatToChange(WhatToChange whatToChange)
{
    const User user = co_await client_->updateWhatToChange(std::move(whatToChange));
    setCurrentUser(user);
}

QCoro::Task<void> UserRepository::addAccountabilityPartner(std::string email, std::string fullName, std::string phone)
{
    return client_->addAccountabilityPartner(std::move(email), std::move(fullName), std::move(phone));
}

QCoro::Task<void> UserRepository::updateAccountabilityPartner(std::string partnerId, std::string email,
    std::string fullName, std::string phone, std::optional<SafeWallApprovalRequest> approvalRequest)
{
    return client_->updateAccountabilityPartner(
        std::move(partnerId), std::move(email), std::move(fullName), std::move(phone), std::move(approvalRequest));
}

std::optional<HowCanWeHelp> UserRepository::getHowCanWeHelp() const
{
    const std::lock_guard lock(mutex_);
    return currentUser_ ? currentUser_->howCanWeHelp : std::nullopt;
}

QCoro::Task<std::vector<AccountabilityPartnerNotification>> UserRepository::fetchPartnerNotifications()
{
    return client_->fetchPartnerNotifications();
}

QCoro::Task<std::vector<AccountabilityPartner>> UserRepository::fetchAccountabilityPartners()
{
    return client_->fetchAccountabilityPartners();
}

QCoro::Task<void> UserRepository::deleteAccountabilityPartner(
    std::string partnerId, std::optional<SafeWallApprovalRequest> approvalRequest)
{
    return client_->deleteAccountabilityPartner(std::move(partnerId), std::move(approvalRequest));
}

QCoro::Task<void> UserRepository::setPrimaryPartner(std::string partnerId)
{
    bool added = false;
    try {
        co_await client_->addPrimaryPartner(partnerId);
        added = true;
    } catch (const std::exception&) {
        // The partner may already be the primary one: fall back to updating it.
        added = false;
    }
    if (!added) {
        co_await client_->updatePrimaryPartner(partnerId);
    }
}

QCoro::Task<void> UserRepository::completeOnboarding()
{
    const User user = co_await client_->completeOnboarding();
    setCurrentUser(user);
}

bool UserRepository::isOnboardingCompleted() const
{
    const std::lock_guard lock(mutex_);
    return currentUser_ && currentUser_->isOnBoardingDone == rawValue(OnboardingProgress::home);
}

QCoro::Task<void> UserRepository::updateOnboardingProgress(OnboardingProgress step)
{
    const User user = co_await client_->updateOnboardingProgress(std::string(rawValue(step)));
    setCurrentUser(user);
}

QCoro::Task<void> UserRepository::setPartnerSMSNotification(
    std::string partnerId, std::optional<std::string> email, std::optional<std::string> sms)
{
    static_cast<void>(email);
    return client_->setPartnerSMSNotification(std::move(partnerId), std::move(sms));
}

void UserRepository::storeRestrictedRequests(const std::vector<RestrictRequest>& requests)
{
    onOwnThread([this, &requests] {
        {
            const std::lock_guard lock(mutex_);
            restrictedRequests_ = requests;
        }
        emit restrictedRequestsChanged(requests);
    });
}

QCoro::Task<std::vector<RestrictRequest>> UserRepository::refreshRestrictRequests()
{
    std::vector<RestrictRequest> requests = co_await client_->fetchRestrictRequests();
    storeRestrictedRequests(requests);
    co_return requests;
}

QCoro::Task<std::vector<RestrictRequest>> UserRepository::getRestrictedRequests()
{
    // A copy: QCoro's co_return moves from an lvalue it is given.
    std::vector<RestrictRequest> requests;
    {
        const std::lock_guard lock(mutex_);
        requests = restrictedRequests_;
    }
    co_return requests;
}

QCoro::Task<void> UserRepository::deleteRestrictRequest(std::string first, std::string second)
{
    return client_->deleteRestrictRequest(std::move(first), std::move(second));
}

QCoro::Task<void> UserRepository::requestLogOutFromApp(std::optional<SafeWallApprovalRequest> approvalRequest)
{
    // Kept before it goes, as this attempt's own: a decision on it may come (a poll) before its
    // answer does.
    const std::string placeholder
        = std::string(kPendingLogOutPrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    updateSentLogOutRequests(std::nullopt, placeholder);
    std::optional<std::string> requestId;
    std::exception_ptr failure;
    try {
        requestId = co_await client_->requestLogOutFromApp(std::move(approvalRequest));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (madeNoRequest(failure)) {
            updateSentLogOutRequests(placeholder, std::nullopt);
        }
        // Otherwise no answer came: whether the service made a request is not known, and the
        // placeholder stays.
        std::rethrow_exception(failure);
    }
    // Taken without an id that can be read: the placeholder stays.
    if (requestId) {
        updateSentLogOutRequests(placeholder, *requestId);
    }
}

bool UserRepository::madeNoRequest(const std::exception_ptr& failure)
{
    if (failedUnsent(failure)) {
        return true;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const SessionError&) {
        // The service answered with an error.
        return true;
    } catch (...) {
    }
    return false;
}

bool UserRepository::askedForLogOut(const std::string& requestId) const
{
    const std::vector<std::string> sent = sentLogOutRequests();
    return std::any_of(sent.begin(), sent.end(), [&requestId](const std::string& id) {
        return id.empty() || id.starts_with(kPendingLogOutPrefix) || id == requestId;
    });
}

std::vector<std::string> UserRepository::sentLogOutRequests() const
{
    // What does not read is none.
    return preferences_.get<std::vector<std::string>>(PreferenceKey::sentLogOutRequests)
        .value_or(std::vector<std::string>());
}

void UserRepository::updateSentLogOutRequests(
    const std::optional<std::string>& from, const std::optional<std::string>& to)
{
    const std::lock_guard lock(sentLogOutMutex_);
    std::vector<std::string> sent = sentLogOutRequests();
    if (!from) {
        if (to) {
            sent.push_back(*to);
        }
    } else {
        const auto found = std::find(sent.begin(), sent.end(), *from);
        if (found == sent.end()) {
            // Gone with the preferences (a log-out) while its request went: nothing comes back.
            return;
        }
        if (to) {
            *found = *to;
        } else {
            sent.erase(found);
        }
    }
    preferences_.set(sent, PreferenceKey::sentLogOutRequests);
}

QCoro::Task<PhoneNumberValidationModel> UserRepository::validatePhoneNumber(std::string phone)
{
    return client_->validatePhoneNumber(std::move(phone));
}

} // namespace qst
