// The applications' own icons on their way to QML: the list roles that name them and the
// provider that serves them, read from their files.

#include "Quellstay/Blocker/AppIconImageProvider.h"
#include "Quellstay/Blocker/AddCustomRuleViewModel.h"
#include "Quellstay/Blocker/SuggestionListModel.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qst {
namespace {

TEST(AppIconImageProvider, ListsNameOnlyOwnIconsAndTheProviderServesThemAtTheAskedSize)
{
    QTemporaryDir icons;
    ASSERT_TRUE(icons.isValid());
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString redFile = icons.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(red.save(redFile));
    const QString brokenFile = icons.filePath(QStringLiteral("broken.png"));
    QFile broken(brokenFile);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly) && broken.write("not a picture") > 0);
    broken.close();

    SuggestionListModel list;
    list.replace({ AddCustomRuleViewModel::appItem(AppInfo("org/odd id", AppIcon(redFile), "Odd")),
        AddCustomRuleViewModel::appItem(AppInfo("org.plain", std::nullopt, "Plain")),
        AddCustomRuleViewModel::websiteItem("news.org"),
        AddCustomRuleViewModel::appItem(AppInfo("org.broken", AppIcon(brokenFile), "Broken")) });
    const auto source
        = [&](int row) { return list.data(list.index(row), SuggestionListModel::IconSourceRole).toString(); };
    const QString odd = source(0);
    EXPECT_TRUE(odd.startsWith(QStringLiteral("image://appicon/"))) << odd.toStdString();
    EXPECT_FALSE(odd.mid(16).contains(QLatin1Char('/'))) << "the id stays one segment";
    EXPECT_EQ(source(1), QString()) << "no icon of its own: the generic picture";
    EXPECT_EQ(list.data(list.index(1), SuggestionListModel::ImageRole).toString(), QStringLiteral("SuggestionItemApp"));
    EXPECT_EQ(source(2), QString());

    AppIconImageProvider provider;
    QSize size;
    const QImage served = provider.requestImage(odd.mid(16), &size, QSize(16, 16));
    EXPECT_EQ(served.size(), QSize(16, 16));
    EXPECT_EQ(size, QSize(16, 16));
    EXPECT_EQ(served.pixelColor(8, 8), QColor(Qt::red));
    EXPECT_EQ(provider.requestImage(odd.mid(16), &size, QSize()).size(), QSize(64, 64)) << "as large as it is";

    // A file that is not a picture, and an unknown id, give nothing to show.
    EXPECT_TRUE(provider.requestImage(source(3).mid(16), &size, QSize(16, 16)).isNull());
    const QImage unknown = provider.requestImage(QStringLiteral("nobody"), &size, QSize(16, 16));
    EXPECT_TRUE(unknown.isNull());
    EXPECT_FALSE(size.isValid() && !size.isEmpty());
}

} // namespace
} // namespace qst
