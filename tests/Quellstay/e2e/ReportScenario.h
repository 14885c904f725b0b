#pragma once

// A scenario that follows the engine's reports: those that reached the service, and those the
// application still keeps on disk for it.

#include "ScenarioFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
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

    // When a ruled window was asked for: the engine detects it, and dates its report, after that.
    // The report is dated as it is queued, once the shield has gone to the X server, so the shield
    // may be seen before it is dated.
    struct Detection {
        std::int64_t after = 0;
    };

    // The pad under its shield (shieldedPad), with when it was asked for added to `detections`.
    std::unique_ptr<X11TestClient> detectedPad(
        std::vector<Detection>& detections, const QString& geometry = QStringLiteral("520x420+180+140"))
    {
        detections.push_back({ QDateTime::currentMSecsSinceEpoch() });
        return shieldedPad(geometry);
    }

    // Checks `dates`, those of the reports that reached the service of the ruled windows asked for
    // at `windows`, one after the other, all open until the last report: each report reached it
    // once, in the order of the detections, dated with its detection rather than its sending.
    // Every window was reported after it was asked for, each with a report of its own, and an open
    // window is reported again only when the minute turns: in each minute no more reports than
    // windows. A report names its rule, not its window, so each minute's reports are matched to the
    // windows by their dates: the n-th report of a minute comes after n windows were asked for, or
    // some window had two in that minute.
    static void expectOncePerWindowAndMinute(
        const std::vector<std::int64_t>& dates, const std::vector<Detection>& windows)
    {
        EXPECT_EQ(std::adjacent_find(dates.begin(), dates.end(), std::greater_equal<>()), dates.end())
            << "a report reached the service twice, or out of order";
        // Each window in turn takes the first report not taken yet that is dated after it was asked
        // for: a window is detected at a later tick than the one before it.
        auto next = dates.begin();
        for (std::size_t window = 0; window < windows.size(); ++window) {
            next = std::find_if(next, dates.end(), [&](std::int64_t date) { return date >= windows[window].after; });
            EXPECT_NE(next, dates.end()) << "window " << window + 1 << " of " << windows.size()
                                         << " was not reported after it was asked for";
            if (next == dates.end()) {
                break;
            }
            ++next;
        }
        std::map<std::int64_t, std::vector<std::int64_t>> byMinute;
        for (const std::int64_t date : dates) {
            byMinute[date / 60'000].push_back(date);
        }
        for (auto& [minute, reports] : byMinute) {
            std::sort(reports.begin(), reports.end());
            for (std::size_t n = 1; n <= reports.size(); ++n) {
                const std::int64_t date = reports[n - 1];
                const auto asked = std::count_if(
                    windows.begin(), windows.end(), [&](const Detection& window) { return window.after <= date; });
                EXPECT_LE(n, std::size_t(asked))
                    << "report " << n << " of minute " << minute << " (dated " << date << ") came when " << asked
                    << " window(s) had been asked for: a window was reported more than once in one minute";
            }
        }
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
