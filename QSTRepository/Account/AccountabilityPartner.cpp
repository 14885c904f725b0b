#include "QSTRepository/Account/AccountabilityPartner.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace qst {

namespace {

// The first character of a word, a surrogate pair kept whole.
QString firstCharacter(const QString& word)
{
    if (word.size() > 1 && word.at(0).isHighSurrogate() && word.at(1).isLowSurrogate()) {
        return word.left(2);
    }
    return word.left(1);
}

} // namespace

std::string AccountabilityPartner::initials() const
{
    static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
    const QStringList words = QString::fromStdString(fullName).split(kBlanks, Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        return {};
    }
    QString result = firstCharacter(words.front());
    if (words.size() > 1) {
        result += firstCharacter(words.back());
    }
    return result.toStdString();
}

void from_json(const Json& json, AccountabilityPartner& value)
{
    value.color = std::string(AccountabilityPartner::kDefaultColor);
    value.id = required<std::string>(json, "_id");
    value.email = required<std::string>(json, "email");
    value.fullName = required<std::string>(json, "fullName");
    value.phoneModel = optional<PhoneModel>(json, "phoneModel");
}

void to_json(Json& json, const AccountabilityPartner& value)
{
    json = JsonWriter()
               .put("_id", value.id)
               .put("email", value.email)
               .put("fullName", value.fullName)
               .put("phoneModel", value.phoneModel)
               .take();
}

} // namespace qst
