#pragma once

#include <QCoro/QCoroTask>

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

class QNetworkAccessManager;

namespace qst {

// Asks the service which environment the application should use: fetches the environment
// document from the staging host and answers with its name, or with "new_prod" whenever anything
// goes wrong. It does not go through the NetworkClient and changes no environment; it prints the
// request and the answer (secrets masked) to standard output.
class EnvFetcher {
public:
    static constexpr std::string_view kFallbackEnvironment = "new_prod";
    static constexpr std::string_view kPath = "/versions/environment";
    static constexpr int kTimeoutMs = 60'000;

    // Sends through `session` when given (not owned), otherwise through a manager of its own.
    explicit EnvFetcher(QNetworkAccessManager* session = nullptr);
    EnvFetcher(QNetworkAccessManager* session, std::ostream& out);
    ~EnvFetcher();

    EnvFetcher(const EnvFetcher&) = delete;
    EnvFetcher& operator=(const EnvFetcher&) = delete;

    // The instance of the process, made on first use (on the main thread).
    static EnvFetcher& shared();

    // Never fails.
    QCoro::Task<std::string> fetchEnvironment();

private:
    std::unique_ptr<QNetworkAccessManager> ownedSession_;
    QNetworkAccessManager* session_;
    std::ostream& out_;
};

} // namespace qst
