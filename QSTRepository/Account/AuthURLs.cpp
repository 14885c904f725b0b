#include "QSTRepository/Account/AuthURLs.h"

#include "QSTNetwork/EndpointUrl.h"
#include "QSTNetwork/LazyURL.h"
#include "QSTRepository/Account/UserURLs.h"

namespace qst {

std::string AuthURLs::signIn()
{
    static const LazyURL entry("/user/sign-in");
    return entry.text();
}

std::string AuthURLs::signUp()
{
    static const LazyURL entry("/user/sing-up");
    return entry.text();
}

std::string AuthURLs::checkUniqueEmail()
{
    static const LazyURL entry("/user/uniq-email");
    return entry.text();
}

std::string AuthURLs::socialSignIn()
{
    static const LazyURL entry("/v1/auth/social-media");
    return entry.text();
}

std::optional<std::string> AuthURLs::sendResetPasswordEmail(std::string_view email)
{
    return endpointWithSegments("/user/sendResetPasswordEmail/", { email });
}

std::optional<std::string> AuthURLs::notificationToken(std::string_view deviceId)
{
    auto text = endpointWithSegments("/v1/devices/", { deviceId });
    if (text) {
        *text += "/notification-token";
    }
    return text;
}

std::string AuthURLs::userInfo()
{
    return UserURLs::userInfo();
}

} // namespace qst
