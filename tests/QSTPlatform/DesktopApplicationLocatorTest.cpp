#include "QSTPlatform/linux/DesktopApplicationLocator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qst {
namespace {

class DesktopApplications : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid() && system.isValid());
        savedHome = qgetenv("XDG_DATA_HOME");
        savedDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_DATA_DIRS", system.path().toUtf8());
    }

    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", savedHome);
        qputenv("XDG_DATA_DIRS", savedDirs);
    }

    static QString install(const QTemporaryDir& dataDir, const QString& fileName)
    {
        QDir(dataDir.path()).mkpath(QStringLiteral("applications"));
        const QString path = dataDir.path() + QStringLiteral("/applications/") + fileName;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Test\nExec=true\n");
        return path;
    }

    QTemporaryDir home;
    QTemporaryDir system;
    QByteArray savedHome;
    QByteArray savedDirs;
    DesktopApplicationLocator locator;
};

TEST_F(DesktopApplications, AnApplicationIsFoundByItsDesktopFileId)
{
    const QString user = install(home, QStringLiteral("org.example.Editor.desktop"));
    const QString shared = install(system, QStringLiteral("firefox-esr.desktop"));

    EXPECT_EQ(locator.applicationLocation(QStringLiteral("org.example.Editor")), user);
    EXPECT_EQ(locator.applicationLocation(QStringLiteral("firefox-esr")), shared);
    EXPECT_EQ(locator.applicationLocation(QStringLiteral("com.google.Chrome")), std::nullopt);
}

TEST_F(DesktopApplications, AnIdentifierNeverLeadsOutOfTheApplicationsFolders)
{
    install(home, QStringLiteral("outside.desktop"));
    QDir(home.path()).mkpath(QStringLiteral("applications/sub"));
    for (const char* id : { "", "../applications/outside", "sub/../outside", "/etc/passwd", ".hidden" }) {
        EXPECT_EQ(locator.applicationLocation(QString::fromUtf8(id)), std::nullopt) << id;
    }
}

} // namespace
} // namespace qst
