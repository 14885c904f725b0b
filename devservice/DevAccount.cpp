#include "devservice/DevAccount.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace qst::dev {

namespace {

std::string hashOf(std::string_view salt, std::string_view password)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(salt.data(), static_cast<qsizetype>(salt.size())));
    hash.addData(QByteArrayView(password.data(), static_cast<qsizetype>(password.size())));
    return hash.result().toHex().toStdString();
}

} // namespace

void DevAccount::setPassword(std::string_view password)
{
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    passwordSalt_ = salt.toHex().toStdString();
    passwordHash_ = hashOf(passwordSalt_, password);
}

bool DevAccount::checkPassword(std::string_view password) const
{
    const std::string candidate = hashOf(passwordSalt_, password);
    // Compared without an early exit, as passwords are.
    unsigned char difference = candidate.size() == passwordHash_.size() ? 0 : 1;
    for (std::size_t i = 0; i < candidate.size() && i < passwordHash_.size(); ++i) {
        difference |= static_cast<unsigned char>(candidate[i] ^ passwordHash_[i]);
    }
    return difference == 0;
}

const std::string& DevAccount::id() const
{
    return user.at("_id").get_ref<const std::string&>();
}

const std::string& DevAccount::email() const
{
    return user.at("email").get_ref<const std::string&>();
}

} // namespace qst::dev
