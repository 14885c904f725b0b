#include "QSTNetwork/Bundle.h"

#ifndef QST_SHORT_VERSION
#define QST_SHORT_VERSION ""
#endif
#ifndef QST_BUILD_NUMBER
#define QST_BUILD_NUMBER ""
#endif

namespace qst {

namespace {

constexpr const char* kShortVersionKey = "CFBundleShortVersionString";
constexpr const char* kBuildNumberKey = "CFBundleVersion";

QVariantMap mainInfo()
{
    QVariantMap info;
    if (const QString version = QStringLiteral(QST_SHORT_VERSION); !version.isEmpty()) {
        info.insert(QString::fromLatin1(kShortVersionKey), version);
    }
    if (const QString build = QStringLiteral(QST_BUILD_NUMBER); !build.isEmpty()) {
        info.insert(QString::fromLatin1(kBuildNumberKey), build);
    }
    return info;
}

} // namespace

Bundle::Bundle(QVariantMap info) : info_(std::move(info))
{
}

const Bundle& Bundle::main()
{
    static const Bundle bundle(mainInfo());
    return bundle;
}

std::optional<std::string> Bundle::text(const char* key) const
{
    const auto it = info_.constFind(QString::fromLatin1(key));
    if (it == info_.constEnd() || it->typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return it->toString().toStdString();
}

std::optional<std::string> Bundle::shortVersion() const
{
    return text(kShortVersionKey);
}

std::optional<std::string> Bundle::buildNumber() const
{
    return text(kBuildNumberKey);
}

std::string Bundle::versionString() const
{
    return shortVersion().value_or("0.0.0") + " (" + buildNumber().value_or("0") + ")";
}

std::string Bundle::versionLabel() const
{
    return "Version " + shortVersion().value_or("0.0.0");
}

} // namespace qst
