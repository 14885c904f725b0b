#include "Quellstay/Shell/ShellQml.h"

#include "Quellstay/Components/ComponentsQml.h"
#include "Quellstay/Main/MainQml.h"
#include "Quellstay/Shell/SplashVideoItem.h"
#include "Quellstay/Shell/SplashViewModel.h"
#include "Quellstay/SignIn/SignInQml.h"

#include <QQmlEngine>

namespace qst {

void installShell(QQmlEngine& engine)
{
    static const bool registered = [] {
        qmlRegisterTypesAndRevisions<SplashViewModel, SplashVideoItem>("Quellstay.Shell", 1);
        return true;
    }();
    (void)registered;
    installComponents(engine);
    installMain(engine);
    installSignIn(engine);
}

} // namespace qst
