// The applications' own icons on their way to QML: the list roles that name them and the
// provider that serves them, read from their files.

#include "Quellstay/Blocker/AppIconImageProvider.h"
#include "Quellstay/Blocker/AddCustomRuleViewModel.h"
#include "Quellstay/Blocker/SuggestionListModel.h"
#include "Quellstay/Shell/QmlEngineSetup.h"

#include "Async.h"
#include "QmlScene.h"

#include <QFile>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlComponent>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <set>

namespace qst {
namespace {

// A red picture, 64 pixels square, in `icons`: its path, or none when it could not be written.
QString writeRedIcon(const QTemporaryDir& icons)
{
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString file = icons.filePath(QStringLiteral("red.png"));
    return red.save(file) ? file : QString();
}

TEST(AppIconImageProvider, ListsNameOnlyOwnIconsAndTheProviderServesThemAtTheAskedSize)
{
    QTemporaryDir icons;
    ASSERT_TRUE(icons.isValid());
    const QString redFile = writeRedIcon(icons);
    ASSERT_FALSE(redFile.isEmpty());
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

// The provider of the application's engine, telling on which threads it served.
class WatchedIconProvider : public AppIconImageProvider {
public:
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override
    {
        {
            const QMutexLocker lock(&mutex_);
            threads_.insert(QThread::currentThread());
        }
        return AppIconImageProvider::requestImage(id, size, requestedSize);
    }

    std::set<QThread*> threads()
    {
        const QMutexLocker lock(&mutex_);
        return threads_;
    }

private:
    QMutex mutex_;
    std::set<QThread*> threads_;
};

// The icons of a list are read and decoded off the main thread, drawings as pictures: a list of
// many never holds the event loop while they load, and each shows once it has come.
TEST(AppIconImageProvider, IconsAreDecodedOffTheMainThreadAndShown)
{
    QTemporaryDir icons;
    ASSERT_TRUE(icons.isValid());
    const QString redFile = writeRedIcon(icons);
    ASSERT_FALSE(redFile.isEmpty());
    const QString drawingFile = icons.filePath(QStringLiteral("green.svg"));
    QFile drawing(drawingFile);
    ASSERT_TRUE(drawing.open(QIODevice::WriteOnly));
    drawing.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">)"
                  R"(<rect width="48" height="48" fill="#00ff00"/></svg>)");
    drawing.close();

    test::QmlScene scene(QSize(64, 32));
    auto* provider = new WatchedIconProvider; // the engine's from now on
    scene.engine.addImageProvider(QLatin1String(AppIconImageProvider::providerId), provider);
    setUpQmlEngine(scene.engine);
    QQmlComponent component(&scene.engine, QUrl(QStringLiteral("qrc:/Quellstay/Blocker/SuggestionItemIcon.qml")));
    const std::vector<std::pair<AppInfo, QColor>> apps { { AppInfo("org.red", AppIcon(redFile), "Red"), Qt::red },
        { AppInfo("org.drawn", AppIcon(drawingFile), "Drawn"), QColor(0, 255, 0) } };
    std::vector<QQuickItem*> shown;
    for (const auto& [app, colour] : apps) {
        AppIconImageProvider::remember(app);
        QObject* created = component.createWithInitialProperties(
            { { QStringLiteral("iconSource"), AppIconImageProvider::sourceFor(app) } }, scene.engine.rootContext());
        auto* item = qobject_cast<QQuickItem*>(created);
        ASSERT_TRUE(item) << component.errorString().toStdString();
        item->setParent(scene.window.contentItem());
        item->setParentItem(scene.window.contentItem());
        item->setPosition(QPointF(double(shown.size()) * 32, 0));
        shown.push_back(item);
    }
    scene.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
    for (QQuickItem* item : shown) {
        QQuickItem* own = test::QmlScene::findItem(item, QStringLiteral("appIcon"));
        ASSERT_TRUE(own);
        EXPECT_TRUE(test::waitUntil([&] { return own->property("status").toInt() == 1; })) << "the icon never came";
    }

    const std::set<QThread*> threads = provider->threads();
    EXPECT_FALSE(threads.empty());
    EXPECT_FALSE(threads.contains(QCoreApplication::instance()->thread())) << "an icon was decoded on the main thread";
    const QImage picture = scene.settle();
    const qreal scale = qreal(picture.width()) / scene.window.width();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(apps[i].first.name);
        EXPECT_EQ(picture.pixelColor((QPointF(double(i) * 32 + 8, 8) * scale).toPoint()), apps[i].second);
    }
}

} // namespace
} // namespace qst
