#include "QSTShared/LogHub.h"

#include "QSTShared/ManualClock.h"
#include "QSTShared/RollingFileSink.h"
#include <spdlog/spdlog.h>

#include "Async.h"
#include "RecordingSink.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <sstream>

namespace qst {
namespace {

using namespace std::chrono_literals;

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class RollingFileSinkTest : public ::testing::Test {
protected:
    std::filesystem::path folder() const { return std::filesystem::path(dir.path().toStdString()) / "Logs"; }

    std::shared_ptr<RollingFileSink> makeSink()
    {
        auto sink = std::make_shared<RollingFileSink>(std::make_shared<LogFileManager>(folder()), clock);
        sink->set_pattern("%v");
        return sink;
    }

    static void write(RollingFileSink& sink, const std::string& text)
    {
        sink.log(spdlog::details::log_msg("test", spdlog::level::info, text));
        sink.flush();
    }

    std::vector<std::string> fileNames() const
    {
        std::vector<std::string> names;
        for (const auto& file : LogFileManager(folder()).sortedLogFiles()) {
            names.push_back(file.path.filename().string());
        }
        return names;
    }

    QTemporaryDir dir;
    // 2024-05-01 13:45:07.250 UTC
    ManualClock clock { Clock::TimePoint(std::chrono::milliseconds(1714571107250)) };
};

TEST_F(RollingFileSinkTest, StartsANewFileEvery86400Seconds)
{
    auto sink = makeSink();
    EXPECT_EQ(sink->rollingFrequency(), 86400s);
    EXPECT_FALSE(sink->currentLogFile().has_value());

    write(*sink, "one");
    clock.advance(86399s);
    write(*sink, "two");
    EXPECT_EQ(fileNames(), (std::vector<std::string> { "quellstay-20240501-134507-250.log" }));

    clock.advance(1s);
    write(*sink, "three");
    ASSERT_EQ(fileNames(),
        (std::vector<std::string> { "quellstay-20240501-134507-250.log", "quellstay-20240502-134507-250.log" }));
    EXPECT_EQ(readFile(folder() / "quellstay-20240501-134507-250.log"), "one\ntwo\n");
    EXPECT_EQ(readFile(folder() / "quellstay-20240502-134507-250.log"), "three\n");
    EXPECT_EQ(sink->currentLogFile(), folder() / "quellstay-20240502-134507-250.log");
}

TEST_F(RollingFileSinkTest, KeepsAtMostSevenFilesAndLeavesOtherFilesAlone)
{
    std::filesystem::create_directories(folder());
    std::ofstream(folder() / "notes.txt") << "mine";
    std::ofstream(folder() / "quellstay.log") << "not ours either";

    auto sink = makeSink();
    EXPECT_EQ(sink->fileManager().maximumNumberOfLogFiles(), 7u);
    for (int day = 0; day < 10; ++day) {
        write(*sink, "day " + std::to_string(day));
        clock.advance(24h);
    }
    const auto files = LogFileManager(folder()).sortedLogFiles();
    ASSERT_EQ(files.size(), 7u);
    EXPECT_EQ(readFile(files.front().path), "day 3\n");
    EXPECT_EQ(readFile(files.back().path), "day 9\n");
    EXPECT_EQ(readFile(folder() / "notes.txt"), "mine");
    EXPECT_TRUE(std::filesystem::exists(folder() / "quellstay.log"));
}

TEST_F(RollingFileSinkTest, ASmallerMaximumTakesEffectAtTheNextFile)
{
    auto sink = makeSink();
    for (int day = 0; day < 4; ++day) {
        write(*sink, "day " + std::to_string(day));
        clock.advance(24h);
    }
    sink->fileManager().setMaximumNumberOfLogFiles(2);
    write(*sink, "day 4");
    EXPECT_EQ(fileNames().size(), 2u);
}

TEST_F(RollingFileSinkTest, ARestartGoesOnWithAYoungFileAndStartsANewOneAfterThePeriod)
{
    write(*makeSink(), "first launch");
    clock.advance(3h);
    write(*makeSink(), "second launch");
    EXPECT_EQ(fileNames().size(), 1u);
    EXPECT_EQ(readFile(folder() / fileNames().front()), "first launch\nsecond launch\n");

    clock.advance(21h);
    write(*makeSink(), "next day");
    EXPECT_EQ(fileNames().size(), 2u);
}

TEST_F(RollingFileSinkTest, AClockSetBackNeverDeletesTheNewFile)
{
    auto sink = makeSink();
    for (int day = 0; day < 7; ++day) {
        write(*sink, "day " + std::to_string(day));
        clock.advance(24h);
    }
    // A file dated in the future is not continued; the new one, though older by name, stays.
    clock.advance(-30 * 24h);
    auto restarted = makeSink();
    write(*restarted, "after the clock moved");
    ASSERT_TRUE(restarted->currentLogFile().has_value());
    EXPECT_EQ(readFile(*restarted->currentLogFile()), "after the clock moved\n");
    EXPECT_EQ(fileNames().size(), 7u);
}

TEST_F(RollingFileSinkTest, RecordsThroughTheHubCarryTheirSource)
{
    LogHub hub;
    auto sink = std::make_shared<RollingFileSink>(std::make_shared<LogFileManager>(folder()), clock);
    hub.addSink(sink);
    const int line = __LINE__ + 1;
    SPDLOG_LOGGER_CALL((&hub.logger()), spdlog::level::err, "could not {}", "save");
    const std::string text = readFile(*sink->currentLogFile());
    EXPECT_NE(text.find("[error] [RollingFileSinkTest.cpp:" + std::to_string(line) + " TestBody] could not save"),
        std::string::npos)
        << text;
}

TEST_F(RollingFileSinkTest, AFolderThatCannotBeMadeFailsOnlyThisSink)
{
    std::ofstream(std::filesystem::path(dir.path().toStdString()) / "blocker") << "a file, not a folder";
    LogHub hub;
    auto broken = std::make_shared<RollingFileSink>(
        std::make_shared<LogFileManager>(std::filesystem::path(dir.path().toStdString()) / "blocker" / "Logs"), clock);
    auto other = std::make_shared<test::RecordingSink>("%v");
    hub.addSink(broken);
    hub.addSink(other);
    SPDLOG_LOGGER_CALL((&hub.logger()), spdlog::level::err, "still logged");
    EXPECT_FALSE(broken->currentLogFile().has_value());
    ASSERT_EQ(other->entries().size(), 1u);
}

TEST_F(RollingFileSinkTest, AFullFileSaysSoOnceAndDropsTheRestOfItsPeriod)
{
    const std::string record(9, 'r'); // 10 bytes with its line end
    {
        auto sink = makeSink();
        sink->setMaximumFileSize(100);
        for (int i = 0; i < 15; ++i) {
            write(*sink, record);
        }
        const std::string text = readFile(*sink->currentLogFile());
        const std::string notice = "The log file has reached its limit of 100 bytes: the records until the next log "
                                   "file starts are dropped\n";
        EXPECT_EQ(text, [&] {
            std::string expected;
            for (int i = 0; i < 10; ++i) {
                expected += record + "\n";
            }
            return expected + notice;
        }());
    }
    // After a restart within the period the file stays full, without a second notice.
    const auto full = readFile(LogFileManager(folder()).sortedLogFiles().back().path);
    {
        auto sink = makeSink();
        sink->setMaximumFileSize(100);
        write(*sink, record);
        EXPECT_EQ(readFile(*sink->currentLogFile()), full);

        // The next file takes records again.
        clock.advance(86'400s);
        write(*sink, "a new day");
        EXPECT_EQ(readFile(*sink->currentLogFile()), "a new day\n");
    }
}

TEST_F(RollingFileSinkTest, RecordsReachTheFileWithoutAFlushAndDetailsStayOut)
{
    LogHub hub;
    auto sink = std::make_shared<RollingFileSink>(std::make_shared<LogFileManager>(folder()), clock);
    sink->set_pattern("%v");
    hub.addSink(sink);
    SPDLOG_LOGGER_CALL((&hub.logger()), spdlog::level::debug, "per-tick detail");
    SPDLOG_LOGGER_CALL((&hub.logger()), spdlog::level::info, "observation started");
    // As a process that dies now would leave it: nobody flushes.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const auto file = sink->currentLogFile();
            return file && readFile(*file) == "observation started\n";
        },
        std::chrono::seconds(20)));
}

TEST(LogFileManager, DefaultFolderIsInTheUsersDataFolder)
{
    const auto folder = LogFileManager::defaultLogsDirectory();
    EXPECT_EQ(folder.filename(), "Logs");
    EXPECT_EQ(folder.parent_path().filename(), "Quellstay");
    EXPECT_TRUE(folder.is_absolute());
}

} // namespace
} // namespace qst
