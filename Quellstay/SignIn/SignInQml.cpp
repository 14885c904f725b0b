#include "Quellstay/SignIn/SignInQml.h"

#include "Quellstay/SignIn/AuthViewModel.h"
#include "Quellstay/SignIn/PermissionsManager.h"
#include "Quellstay/SignIn/PermissionsViewModel.h"
#include "Quellstay/SignIn/WelcomeViewModel.h"

#include <QQmlEngine>

namespace qst {

void installSignIn(QQmlEngine&)
{
    static const bool registered = [] {
        qmlRegisterTypesAndRevisions<AuthViewModel, WelcomeViewModel, PermissionsViewModel, PermissionsManager>(
            "Quellstay.SignIn", 1);
        return true;
    }();
    (void)registered;
}

} // namespace qst
