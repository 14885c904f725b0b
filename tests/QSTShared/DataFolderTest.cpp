#include "QSTShared/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qst {
namespace {

// One folder reached by several spellings has one name: links followed (a link to the home's
// folder, a folder that is itself a link), dots gone; what does not exist yet is kept as written
// after the resolved part that does.
TEST(DataFolder, OneFolderReachedByTwoSpellingsHasOneName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const QString real = root + QStringLiteral("/var/home/me/.local/share/Quellstay");
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/var/home"), root + QStringLiteral("/home")));
    // A data folder that is a link itself.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/elsewhere")));
    ASSERT_TRUE(QFile::link(real, root + QStringLiteral("/elsewhere/Quellstay")));
    // A link whose ".." leads above its target, not back to the folder that holds it.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/var/home/me"), root + QStringLiteral("/l")));

    struct Case {
        const char* name;
        QString spelling;
        QString expected;
    };
    for (const Case& c : {
             Case { "the resolved path", real, real },
             Case { "through a link to the home", root + QStringLiteral("/home/me/.local/share/Quellstay"), real },
             Case { "a folder that is a link", root + QStringLiteral("/elsewhere/Quellstay"), real },
             Case { "with dots and a trailing slash", root + QStringLiteral("/home/./me/../me/.local/share/Quellstay/"),
                 real },
             Case { "dots after a link", root + QStringLiteral("/l/../me/.local/share/Quellstay"), real },
             Case { "dots after a link, not made yet", root + QStringLiteral("/l/../you/.local/share/Quellstay"),
                 root + QStringLiteral("/var/home/you/.local/share/Quellstay") },
             Case { "not made yet, below a link", root + QStringLiteral("/home/you/.local/share/Quellstay"),
                 root + QStringLiteral("/var/home/you/.local/share/Quellstay") },
             Case { "another folder", root + QStringLiteral("/var/home/me/.local/share/Other"),
                 root + QStringLiteral("/var/home/me/.local/share/Other") },
             Case { "none", QString(), QString() },
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DataFolder::canonical(c.spelling).toStdString(), c.expected.toStdString());
    }
}

} // namespace
} // namespace qst
