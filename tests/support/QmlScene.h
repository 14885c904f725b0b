#pragma once

// A window showing one piece of QML made from text, for tests of QML controls and views:
//
//   test::QmlScene scene;
//   addQmlModuleImportPath(scene.engine);
//   QQuickItem* root = scene.load("import QtQuick\nRectangle { width: 100; height: 50 }");
//   auto* button = scene.find<QQuickItem>("closeButton");
//
// Header-only, for test programs that link Qt Quick.

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace qst::test {

class QmlScene {
public:
    explicit QmlScene(QSize size = QSize(400, 300))
    {
        window.resize(size);
        window.setColor(Qt::white);
    }

    // Declared first so that it outlives the items of the window.
    QQmlEngine engine;
    QQuickWindow window;

    // Makes the item described by `qml`, puts it in the window and shows the window; none (with
    // a test failure) when the QML has errors.
    QQuickItem* load(const QByteArray& qml)
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/tests/Scene.qml")));
        QObject* created = component.create();
        auto* item = qobject_cast<QQuickItem*>(created);
        if (!item) {
            ADD_FAILURE() << component.errorString().toStdString();
            delete created;
            return nullptr;
        }
        item->setParent(window.contentItem());
        item->setParentItem(window.contentItem());
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return item;
    }

    // Lays out and draws the scene now (positioners and layouts place their items when drawn);
    // returns the picture.
    QImage settle() { return window.grabWindow(); }

    // The object named `objectName`: a child of the window's content, or an item anywhere in the
    // scene (delegates of views and repeaters are items of the scene without being children).
    template <typename T = QQuickItem> T* find(const QString& objectName) const
    {
        if (T* child = window.contentItem()->findChild<T*>(objectName)) {
            return child;
        }
        return qobject_cast<T*>(findItem(window.contentItem(), objectName));
    }

    // The item named `objectName` in the item tree below `root` (not `root` itself).
    static QQuickItem* findItem(const QQuickItem* root, const QString& objectName)
    {
        for (QQuickItem* child : root->childItems()) {
            if (child->objectName() == objectName) {
                return child;
            }
            if (QQuickItem* found = findItem(child, objectName)) {
                return found;
            }
        }
        return nullptr;
    }

    // The centre of an item in window coordinates.
    static QPoint centreOf(const QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
};

} // namespace qst::test
