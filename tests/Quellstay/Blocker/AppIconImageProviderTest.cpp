// The applications' own icons on their way to QML: the list roles that name them and the
// provider that serves them.

#include "Quellstay/Blocker/AppIconImageProvider.h"
#include "Quellstay/Blocker/AddCustomRuleViewModel.h"
#include "Quellstay/Blocker/SuggestionListModel.h"

#include <QImage>

#include <gtest/gtest.h>

namespace qst {
namespace {

QImage square(int side, QColor colour)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

TEST(AppIconImageProvider, ListsNameOnlyOwnIconsAndTheProviderServesThemAtTheAskedSize)
{
    SuggestionListModel list;
    list.replace({ AddCustomRuleViewModel::appItem(AppInfo("org/odd id", square(64, Qt::red), "Odd")),
        AddCustomRuleViewModel::appItem(AppInfo("org.plain", std::nullopt, "Plain")),
        AddCustomRuleViewModel::websiteItem("news.org") });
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

    const QImage unknown = provider.requestImage(QStringLiteral("nobody"), &size, QSize(16, 16));
    EXPECT_TRUE(unknown.isNull());
    EXPECT_FALSE(size.isValid() && !size.isEmpty());
}

} // namespace
} // namespace qst
