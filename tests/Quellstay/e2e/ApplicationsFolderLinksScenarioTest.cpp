// A link in the person's applications folder to the root or to the home folder (a mistake anyone
// can make, or a tool's): the desktop entries are read where applications are, not through the
// whole machine, so that a ruled application is shielded as soon as it comes to the front.

#include "ScenarioFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <iostream>

namespace qst::test {
namespace {

using namespace std::chrono_literals;

TEST_F(Scenario, LinksToTheRootAndTheHomeFolderAmongTheApplicationsAreNotFollowed)
{
    ASSERT_FALSE(ruleForThePad().empty());
    const QString applications = app.dataHome() + QStringLiteral("/applications");
    const QString root = applications + QStringLiteral("/root");
    const QString home = applications + QStringLiteral("/home");
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), root));
    ASSERT_TRUE(QFile::link(QDir::homePath(), home));
    ASSERT_NO_FATAL_FAILURE(launchSignedIn());

    // A read of the machine takes minutes and names no window until it ends: the bound on the
    // shield ends the test then, and the process goes with the fixture.
    QElapsedTimer sinceStart;
    sinceStart.start();
    const auto pad = shieldedPad(QStringLiteral("520x420+180+140"), 10s);
    ASSERT_TRUE(pad) << "the ruled application was not shielded within 10 s of coming to the front";
    std::cout << "[ figure ] shielded " << sinceStart.elapsed() / 1000.0 << " s after the pad was started\n";

    const int watches = app.inotifyWatches();
    std::cout << "[ figure ] " << watches << " inotify watches\n";
    EXPECT_LT(watches, 100) << "the folders of applications are a few";
    const QString log = app.logText();
    for (const QString& link : { root, home }) {
        EXPECT_TRUE(log.contains(QStringLiteral("the link %1 to ").arg(link))) << log.toStdString();
    }
}

} // namespace
} // namespace qst::test
