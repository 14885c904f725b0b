#pragma once

// A scenario that follows the engine's reports: those that reached the service, and those the
// application still keeps on disk for it.

#include "ScenarioFixture.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace qst::test {

class ReportScenario : public Scenario {
protected:
    // The folder of the application's data.
    QString dataFolder() const { return app.dataHome() + QStringLiteral("/Quellstay"); }

    // The dates of the reports of `ruleId` that reached the service, of detections up to `until`
    // (a later refresh of the rules may detect the same windows again).
    std::vector<std::int64_t> reportsOf(
        const std::string& ruleId, std::int64_t until = std::numeric_limits<std::int64_t>::max()) const
    {
        std::vector<std::int64_t> dates;
        for (const auto& request : requestsTo("POST", "/v1/trigger-statistics/OpenApps")) {
            const Json body = Json::parse(request.body, nullptr, false);
            if (body.is_object() && body.contains("models")) {
                for (const Json& model : body.at("models")) {
                    if (model.value("resourceId", std::string()) == ruleId
                        && model.value("date", std::int64_t { 0 }) <= until) {
                        dates.push_back(model.value("date", std::int64_t { 0 }));
                    }
                }
            }
        }
        return dates;
    }

    // Checks `dates`, those of the reports that reached the service of `windows` ruled windows
    // detected from `from` and open up to `to`: each report reached it once, in the order of the
    // detections, dated with its detection rather than its sending. An open window is reported
    // again when the minute turns: one report each when no minute turned, at most two each when
    // one did (the checks take well under a minute).
    static void expectOncePerWindowAndMinute(
        const std::vector<std::int64_t>& dates, std::size_t windows, std::int64_t from, std::int64_t to)
    {
        EXPECT_EQ(std::adjacent_find(dates.begin(), dates.end(), std::greater_equal<>()), dates.end())
            << "a report reached the service twice, or out of order";
        if (!dates.empty()) {
            EXPECT_GE(dates.front(), from);
        }
        const bool minuteTurned = from / 60'000 != to / 60'000;
        EXPECT_GE(dates.size(), windows);
        EXPECT_LE(dates.size(), minuteTurned ? 2 * windows : windows)
            << (minuteTurned ? "a minute turned, and a window was reported more than once in one" : "");
    }

    // What the application keeps of the reports that the service has not taken: the queue and
    // the journal of its changes since.
    QByteArray keptReports() const
    {
        const QDir folder(dataFolder());
        QByteArray kept;
        for (const QString& name :
            folder.entryList({ QStringLiteral("activity-reports.json"), QStringLiteral("activity-reports.journal.*") },
                QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly)) {
                kept += file.readAll();
            }
        }
        return kept;
    }

    bool keeps(const std::string& ruleId) const { return keptReports().contains(QByteArray::fromStdString(ruleId)); }
};

} // namespace qst::test
