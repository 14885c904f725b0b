#pragma once

// A scenario that follows the engine's reports: those that reached the service, and those the
// application still keeps on disk for it.

#include "ScenarioFixture.h"

#include <QDir>
#include <QFile>

#include <cstdint>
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
