// A window for the X11 tests, as another application would show it.
//
//   qst_test_window [--class INSTANCE,CLASS] [--geometry WxH+X+Y] [--type normal|dialog|dock|utility]
//                   [--fullscreen] [--title TEXT]
//
// Prints "window <id>" once the window is on screen, then "key <Qt key code>" for each key
// pressed in it (where the person's typing lands), and quits when its standard input closes (so
// that it never outlives the test that started it).

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

class TestWindow : public QRasterWindow {
public:
    bool announced = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), QColor(40, 120, 200));
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        std::printf("key %d\n", event->key());
        std::fflush(stdout);
    }

    void exposeEvent(QExposeEvent* event) override
    {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !announced) {
            announced = true;
            std::printf("window %llu\n", static_cast<unsigned long long>(winId()));
            std::fflush(stdout);
        }
    }
};

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption classOption("class", "WM_CLASS as instance,class", "class");
    const QCommandLineOption geometryOption("geometry", "WxH+X+Y", "geometry", "320x240+100+100");
    const QCommandLineOption typeOption("type", "window type", "type", "normal");
    const QCommandLineOption fullScreenOption("fullscreen", "full screen");
    const QCommandLineOption titleOption("title", "title", "title", "Test window");
    parser.addOptions({ classOption, geometryOption, typeOption, fullScreenOption, titleOption });
    parser.process(app);

    const QRegularExpression geometryPattern(QStringLiteral("^(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)$"));
    const auto geometry = geometryPattern.match(parser.value(geometryOption));
    if (!geometry.hasMatch()) {
        std::fprintf(stderr, "bad geometry\n");
        return 2;
    }

    TestWindow window;
    window.setTitle(parser.value(titleOption));
    window.setGeometry(geometry.captured(3).toInt(), geometry.captured(4).toInt(), geometry.captured(1).toInt(),
        geometry.captured(2).toInt());
    window.create();

    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) {
        std::fprintf(stderr, "needs the xcb platform\n");
        return 2;
    }
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (parser.isSet(classOption)) {
        QByteArray wmClass = parser.value(classOption).toLatin1();
        wmClass.replace(',', '\0');
        wmClass.append('\0');
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            static_cast<uint32_t>(wmClass.size()), wmClass.constData());
    }
    const QString type = parser.value(typeOption);
    if (type != QLatin1String("normal")) {
        const QByteArray name = "_NET_WM_WINDOW_TYPE_" + type.toUpper().toLatin1();
        const xcb_atom_t value = atom(connection, name.constData());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_WINDOW_TYPE"),
            XCB_ATOM_ATOM, 32, 1, &value);
    }
    xcb_flush(connection);

    if (parser.isSet(fullScreenOption)) {
        window.showFullScreen();
    } else {
        window.show();
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            app.quit();
        }
    });
    return app.exec();
}
