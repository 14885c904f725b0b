#pragma once

// The stores' tests talk to the fake service through the real network client and repositories.
// This fixture points the URL tables at the service; the helpers below build the service's
// answers and read back what it received.

#include "QSTNetwork/LazyURL.h"
#include "QSTNetwork/NetworkClient.h"
#include "QSTShared/Json.h"

#include "Async.h"
#include "FakeService.h"
#include "LogCapture.h"

#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qst::test {

class StoreServiceTest : public ::testing::Test {
protected:
    FakeService service; // before the client: its connections close before the server stops
    NetworkClient client;
    LogCapture log;

    void SetUp() override
    {
        qputenv("QUELLSTAY_API_BASE_URL", QByteArray::fromStdString(service.baseUrl()));
        LazyURL::resetAll();
        client.setAuthToken("tok-1");
        client.setDeviceId("device-1");
    }

    void TearDown() override
    {
        // The client's owner ends what is still under way, as the application's owners do: a
        // test may end while a store still refreshes after the step it checked.
        client.cancelAll();
        drainEvents();
        qunsetenv("QUELLSTAY_API_BASE_URL");
        LazyURL::resetAll();
    }

    // "METHOD /path" of every request received since the last clear, in order.
    std::vector<std::string> requestLines() const
    {
        std::vector<std::string> lines;
        for (const auto& request : service.requests()) {
            lines.push_back(request.method + " " + request.path);
        }
        return lines;
    }

    // The body of the only request received to method and path, as JSON.
    nlohmann::json bodyOf(const std::string& method, const std::string& path) const
    {
        std::vector<FakeService::Request> matching;
        for (const auto& request : service.requests()) {
            if (request.method == method && request.path == path) {
                matching.push_back(request);
            }
        }
        EXPECT_EQ(matching.size(), 1u) << method << " " << path;
        if (matching.empty() || matching[0].body.empty()) {
            return nullptr;
        }
        return nlohmann::json::parse(matching[0].body);
    }

    // The log lines that start with `prefix` ("level|message").
    std::vector<std::string> logLinesStartingWith(const std::string& prefix)
    {
        std::vector<std::string> found;
        for (const std::string& line : log.lines()) {
            if (line.rfind(prefix, 0) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }

    static FakeService::Response failure(int status = 500) { return { status, "" }; }
};

// The names of the signals of `object` in the order they are emitted (each signal without its
// leading "2" and argument list), for the signals listed.
class SignalLog {
public:
    template <typename Object, typename... Signals> SignalLog(Object* object, Signals... notifiers)
    {
        (connectOne(object, notifiers), ...);
    }

    std::vector<std::string> names;

private:
    template <typename Object, typename Signal> void connectOne(Object* object, std::pair<const char*, Signal> signal)
    {
        QObject::connect(object, signal.second, [this, name = signal.first] { names.emplace_back(name); });
    }
};

// A rule as the service answers it.
inline std::string ruleJson(const std::string& id, const std::string& triggerId = "t-1",
    const std::string& name = "Social", const std::string& appNames = "[]", const std::string& siteUrls = "[\"x.com\"]")
{
    return R"({"_id":")" + id + R"(","trigger":{"_id":"w-)" + id + R"(","trigger":{"_id":")" + triggerId
        + R"(","name":")" + name + R"(","appNames":)" + appNames + R"(,"siteUrls":)" + siteUrls
        + R"(,"siteUrlAliases":[],"appNameAliases":[]}},"howLong":0,"situation":"openApps","timeframe":"anytime"})";
}

inline std::string interventionJson(const std::string& id, bool blankScreen)
{
    return R"({"_id":")" + id + R"(","dataTemplate":{"_id":"tpl","restrictTime":false,"blankScreen":)"
        + (blankScreen ? std::string("true") : std::string("false"))
        + R"(,"inspireQuote":false,"openAppOrWebsite":false,"showPicture":false,"callOrMessage":false},
        "description":"d","createdAt":"c","updatedAt":"u","type":"default"})";
}

// The answer of the interventions endpoint with these default interventions.
inline std::string interventionsAnswer(const std::vector<std::string>& defaults)
{
    std::string list;
    for (const std::string& item : defaults) {
        list += (list.empty() ? "" : ",") + item;
    }
    return R"({"custom":[)" + interventionJson("custom-1", true) + R"(],"default":[)" + list + "]}";
}

// One entry of the custom-words document.
inline std::string customWordJson(const std::string& id, const std::string& word, const std::string& switches = "")
{
    return R"({"_id":")" + id + R"(",)" + switches + R"("trigger":{"_id":"w-)" + id + R"(","name":")" + word
        + R"(","type":"basic","detectIn":[]}})";
}

inline std::string customWordsDocument(const std::string& id, const std::vector<std::string>& entries)
{
    std::string list;
    for (const std::string& entry : entries) {
        list += (list.empty() ? "" : ",") + entry;
    }
    return R"({"_id":")" + id + R"(","user":"u-1","words":[)" + list + "]}";
}

inline std::string wordsJson(const std::vector<std::string>& words)
{
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i) {
        list += (i ? "," : "") + std::string(R"({"_id":")") + std::to_string(i) + R"(","word":")" + words[i] + "\"}";
    }
    return "[" + list + "]";
}

} // namespace qst::test
