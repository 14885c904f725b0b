#include "QSTNetwork/LazyURL.h"

#include "QSTNetwork/NetworkClient.h"

#include <atomic>

namespace qst {

namespace {

// Entries made in an older generation are made again on their next read.
std::atomic<std::uint64_t> currentGeneration { 1 };

} // namespace

LazyURL::LazyURL(std::string path) : path_(std::move(path))
{
}

std::string LazyURL::text() const
{
    const std::lock_guard lock(mutex_);
    const auto generation = currentGeneration.load();
    if (generation_ != generation) {
        text_ = apiEnvBaseUrl(NetworkClient::apiEnv()) + path_;
        generation_ = generation;
    }
    return text_;
}

void LazyURL::resetAll()
{
    currentGeneration.fetch_add(1);
}

} // namespace qst
