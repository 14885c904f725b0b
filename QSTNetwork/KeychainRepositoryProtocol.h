#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace qst {

// The keychain store as the account code holds it. Operations complete at once and never fail
// towards the caller: a failed write or delete leaves the previous state, a failed read looks like
// a missing item.
class KeychainRepositoryProtocol {
public:
    // The stored access token as read just now, telling a keychain that holds none from one that
    // could not be read: locked (and not unlocked yet), or unreadable (no secret service answering
    // in time).
    struct AccessTokenRead {
        enum class Status { found, missing, locked, unreadable };
        Status status = Status::missing;
        // Set when found.
        std::optional<std::string> token;
        // The token found is the one an earlier version kept for every data folder, left where it
        // is (readAccessToken(false)): this folder's once takeUnmarkedToken() has taken it.
        bool unmarked = false;
    };

    // This device's identifier as start-up establishes it.
    struct DeviceIdRead {
        // found: the one this device keeps. made: the keyring was readable and held none, so a
        // new one was made and stored just now. locked, unreadable: the keyring could not say
        // which it holds, and nothing was made.
        enum class Status { found, made, locked, unreadable };
        Status status = Status::unreadable;
        // Set when found or made.
        std::string deviceId;

        bool isKnown() const { return status == Status::found || status == Status::made; }
    };

    virtual ~KeychainRepositoryProtocol() = default;

    // False when the keychain did not take the token: the session is not restored next time.
    virtual bool saveAccessToken(const std::string& token) = 0;
    virtual std::optional<std::string> getAccessToken() = 0;
    virtual void saveDeviceId(const std::string& deviceId) = 0;
    // The empty text when there is none.
    virtual std::string getDeviceId() = 0;
    virtual std::optional<bool> getFirstLaunch() = 0;
    virtual void setFirstLaunch(bool value) = 0;
    // False when the token may still be stored: the keychain refused, or did not answer in time.
    virtual bool deleteAccessToken() = 0;

    // Removes the token of a session that was logged out but whose token could not be removed
    // then. True when no such token is left (or none was known); false while the keychain still
    // can't be asked. May wait for the keychain: call it from a worker thread.
    virtual bool retryAccessTokenRemoval() { return true; }
    // Takes `token`, an earlier version's read with readAccessToken(false), as the data folder's,
    // once the service has named it the folder's account: when the folder still holds none and the
    // earlier version's item still holds `token`. True once taken. May wait for the keychain: call
    // it from a worker thread.
    virtual bool takeUnmarkedToken(const std::string& token)
    {
        (void)token;
        return false;
    }

    // Reads the access token like getAccessToken, but says when the keychain could not be read.
    // A store that cannot tell reports a failed read as missing. Where the data folder holds no
    // token of its own, an earlier version's token (kept for every folder) is read in its place:
    // with `takeUnmarked` it becomes the folder's on the way, otherwise it stays where it is. May be
    // called from a worker thread.
    virtual AccessTokenRead readAccessToken(bool takeUnmarked = true)
    {
        (void)takeUnmarked;
        std::optional<std::string> token = getAccessToken();
        if (!token) {
            return {};
        }
        return { AccessTokenRead::Status::found, std::move(token) };
    }

    // The device identifier that this device keeps; a new one (makeDeviceId()) is made and saved
    // only when the keychain is readable and holds none. A store that cannot tell a keychain that
    // holds none from one that cannot be read makes one whenever getDeviceId() is empty. May
    // wait for the keychain: call it from a worker thread.
    virtual DeviceIdRead establishDeviceId();

    // Calls `handler`, on any thread, whenever the keychain may have become readable (unlocked,
    // its service back), until the returned handle goes. None when the store cannot tell.
    virtual std::shared_ptr<void> watchKeyring(std::function<void()> handler);

    // A new device identifier: a random UUID in lower-case text, without braces.
    static std::string makeDeviceId();
};

} // namespace qst
