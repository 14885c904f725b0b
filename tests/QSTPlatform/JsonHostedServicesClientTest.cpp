#include "QSTPlatform/linux/JsonHostedServicesClient.h"

#include "LogCapture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qst {
namespace {

TEST(JsonHostedServicesClient, TakesTheClientIdOfAWellFormedFileAndStaysUnconfiguredOtherwise)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("hosted-services.json"));
    struct Case {
        const char* name;
        const char* content; // nullptr: no file
        std::optional<std::string> clientId;
        const char* level; // the level of the line that says so
    };
    const std::vector<Case> cases {
        { "absent", nullptr, std::nullopt, "info" },
        { "well formed", R"({"clientId": " 1234-abc.apps.example.com ", "other": 1})", "1234-abc.apps.example.com",
            "info" },
        { "without a client id", R"({"projectId": "p"})", std::nullopt, "info" },
        { "a number", R"({"clientId": 12})", std::nullopt, "error" },
        { "blank", R"({"clientId": "  "})", std::nullopt, "error" },
        { "not an object", R"(["clientId"])", std::nullopt, "error" },
        { "broken", R"({"clientId": )", std::nullopt, "error" },
    };
    for (const Case& item : cases) {
        QFile::remove(path);
        if (item.content) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(item.content);
        }
        test::LogCapture log;
        JsonHostedServicesClient client(path);
        EXPECT_EQ(client.defaultClientId(), std::nullopt);
        client.configure();
        EXPECT_EQ(client.defaultClientId(), item.clientId) << item.name;
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << item.name;
        EXPECT_EQ(lines[0].substr(0, lines[0].find('|')), item.level) << item.name;
    }
}

} // namespace
} // namespace qst
