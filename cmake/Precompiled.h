// The headers that most of the project's sources include, compiled once per target instead of
// once per source (QST_PCH). Each group only where the target can see it: a target that does not
// link Qt's GUI or QML modules, QCoro or the JSON library leaves them out.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if __has_include(<QObject>)
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#endif

#if __has_include(<QNetworkReply>)
#include <QNetworkAccessManager>
#include <QNetworkReply>
#endif

#if __has_include(<QQuickItem>)
#include <QQmlEngine>
#include <QQuickItem>
#endif

#if __has_include(<QCoro/QCoroTask>)
#include <QCoro/QCoroTask>
#endif

#if __has_include(<nlohmann/json.hpp>)
#include <nlohmann/json.hpp>
#endif

#if __has_include(<spdlog/spdlog.h>)
#include <spdlog/spdlog.h>
#endif
