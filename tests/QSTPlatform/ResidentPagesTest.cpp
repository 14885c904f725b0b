#include "QSTPlatform/ResidentPages.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace qst {
namespace {

struct SmapsFields {
    std::string rss = "24";
    std::string anonymous = "0";
    std::string swap = "0";
    std::string locked = "0";
    std::string flags = "rd ex mr mw me";
};

// One mapping's record as the kernel writes it.
std::string smapsRecord(const std::string& header, const SmapsFields& fields = {})
{
    return header + "\nSize:                 24 kB\nKernelPageSize:        4 kB\nRss:                  " + fields.rss
        + " kB\nPss:                  12 kB\nShared_Clean:         24 kB\nPrivate_Dirty:         0 kB\n"
          "Anonymous:            "
        + fields.anonymous + " kB\nLazyFree:              0 kB\nSwap:                  " + fields.swap
        + " kB\nSwapPss:               0 kB\nLocked:                " + fields.locked
        + " kB\nTHPeligible:           0\nVmFlags: " + fields.flags + "\n";
}

const std::string quickCode
    = "7f0e5c010000-7f0e5c016000 r-xp 00002000 fe:00 1234                       /usr/lib/libQt6Quick.so.6.4.2";

std::vector<std::string> releasablePaths(const std::string& smaps)
{
    std::vector<std::string> paths;
    for (const auto& mapping : releasableMappings(smaps)) {
        paths.push_back(mapping.path);
    }
    return paths;
}

TEST(ResidentPages, OnlyReadOnlyFileMappingsWithoutPrivatePagesAreChosen)
{
    const std::string quick = "/usr/lib/libQt6Quick.so.6.4.2";
    struct Case {
        const char* what;
        std::string smaps;
        std::vector<std::string> chosen;
    };
    const std::vector<Case> cases {
        { "code", smapsRecord(quickCode), { quick } },
        { "read-only data",
            smapsRecord("7f0e5c000000-7f0e5c002000 r--p 00000000 fe:00 1234 /usr/lib/libQt6Quick.so.6.4.2"),
            { quick } },
        { "a shared read-only file",
            smapsRecord("7f0e5d000000-7f0e5d100000 r--s 00000000 fe:00 77 /usr/share/fonts/DejaVuSans.ttf"),
            { "/usr/share/fonts/DejaVuSans.ttf" } },
        { "a path with blanks", smapsRecord("7f0e5d000000-7f0e5d100000 r-xp 00000000 fe:00 77 /opt/My Apps/lib x.so"),
            { "/opt/My Apps/lib x.so" } },
        { "writable data",
            smapsRecord("7f0e5c020000-7f0e5c022000 rw-p 00012000 fe:00 1234 /usr/lib/libQt6Quick.so.6.4.2"), {} },
        { "relocated read-only data (RELRO), written by the loader",
            smapsRecord("7f0e5c016000-7f0e5c020000 r--p 00008000 fe:00 1234 /usr/lib/libQt6Quick.so.6.4.2",
                { .anonymous = "8" }),
            {} },
        { "a private page swapped out", smapsRecord(quickCode, { .swap = "4" }), {} },
        { "locked pages", smapsRecord(quickCode, { .locked = "24" }), {} },
        { "locked, by its flags", smapsRecord(quickCode, { .flags = "rd ex mr mw me lo" }), {} },
        { "device memory", smapsRecord(quickCode, { .flags = "rd ex mr mw me io pf" }), {} },
        { "nothing resident", smapsRecord(quickCode, { .rss = "0" }), {} },
        { "special and anonymous mappings",
            smapsRecord("55d0c2a4b000-55d0c2a6c000 r--p 00000000 00:00 0 [heap]")
                + smapsRecord("7ffd5c000000-7ffd5c021000 r--p 00000000 00:00 0                          [stack]")
                + smapsRecord("7ffd5c1f0000-7ffd5c1f2000 r-xp 00000000 00:00 0 [vdso]")
                + smapsRecord("7ffd5c1ec000-7ffd5c1f0000 r--p 00000000 00:00 0 [vvar]")
                + smapsRecord("ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0 [vsyscall]")
                + smapsRecord("7f0e5b000000-7f0e5b100000 r--p 00000000 00:00 0 "),
            {} },
        { "deleted files, memfds, shared memory and devices",
            smapsRecord("7f0e5c010000-7f0e5c016000 r-xp 00002000 fe:00 1234 /usr/lib/libold.so.1 (deleted)")
                + smapsRecord("7f0e5c020000-7f0e5c021000 r--s 00000000 00:01 9 /memfd:wayland-cursor (deleted)")
                + smapsRecord("7f0e5c030000-7f0e5c031000 r--s 00000000 00:01 10 /SYSV00000000 (deleted)")
                + smapsRecord("7f0e5c040000-7f0e5c041000 r--s 00000000 00:05 11 /dev/dri/renderD128"),
            {} },
        { "a record cut short", quickCode + "\nSize: 24 kB\nRss: 24 kB\nAnonymous: 0 kB\n", {} },
        { "an unreadable figure", smapsRecord(quickCode, { .anonymous = "O" }), {} },
        { "a figure in another unit", smapsRecord(quickCode, { .rss = "24 MB" }), {} },
        { "an upside-down range",
            smapsRecord("7f0e5c016000-7f0e5c010000 r-xp 00002000 fe:00 1234 /usr/lib/libQt6Quick.so.6.4.2"), {} },
        { "no text", "", {} },
        { "a damaged header: its fields belong to no mapping, the next record counts",
            "Rss: 24 kB\n" + smapsRecord("garbage r-xp 00000000 fe:00 1 /usr/lib/libbad.so")
                + smapsRecord("7f0e5c010000 r-xp 00002000 fe:00 1234 /usr/lib/libnoend.so") + smapsRecord(quickCode),
            { quick } },
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(releasablePaths(testCase.smaps), testCase.chosen) << testCase.what;
    }

    // Where and how much.
    const auto chosen = releasableMappings(smapsRecord(quickCode) + smapsRecord("garbage"));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen.front(), (ReleasableMapping { 0x7f0e5c010000, 0x7f0e5c016000, 24 * 1024, quick }));
}

// Changed while the test runs: its page is written by the process.
int writtenCounter = 41;

TEST(ResidentPages, CodeAndDataWorkAsBeforeOnceTheirPagesWereGivenBack)
{
    ++writtenCounter;

    // A private copy of a file's page, written and then made read-only: it must keep what was
    // written, not go back to the file's content.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    ASSERT_EQ(file.write(QByteArray(2 * pageSize, 'f')), 2 * pageSize);
    ASSERT_TRUE(file.flush());
    void* mapped = ::mmap(nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE, file.handle(), 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* bytes = static_cast<char*>(mapped);
    bytes[0] = 'p';
    ASSERT_EQ(::mprotect(mapped, 2 * pageSize, PROT_READ), 0);

    // Objects whose calls go through the libraries' relocated tables (vtables, GOT).
    QBuffer buffer;
    QIODevice& device = buffer;
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));

    // Twice: the second call finds the pages that the first one's own work touched again.
    EXPECT_GT(releaseCleanFilePages(), 0u) << "nothing was given back";
    releaseCleanFilePages();

    EXPECT_EQ(QString::number(3.25, 'f', 2) + QStringLiteral(" ok"), QStringLiteral("3.25 ok"));
    const auto document = QJsonDocument::fromJson(R"({"rules":[1,2,3],"name":"sample"})");
    ASSERT_TRUE(document.isObject());
    EXPECT_EQ(document.object().value(QStringLiteral("rules")).toArray().size(), 3);
    EXPECT_EQ(document.object().value(QStringLiteral("name")).toString(), QStringLiteral("sample"));

    EXPECT_EQ(device.write("written"), 7);
    EXPECT_EQ(device.size(), 7);
    EXPECT_STREQ(static_cast<QObject&>(buffer).metaObject()->className(), "QBuffer");
    EXPECT_EQ(writtenCounter, 42);
    EXPECT_EQ(bytes[0], 'p');
    EXPECT_EQ(bytes[1], 'f');
    EXPECT_EQ(bytes[pageSize], 'f');
    ASSERT_EQ(::munmap(mapped, 2 * pageSize), 0);
}

// Pages are given back while the loader holds its lock: a library loaded and unloaded on another
// thread meanwhile waits for that, and then works, its relocated table intact.
TEST(ResidentPages, LibrariesLoadedOnAnotherThreadMeanwhileNeitherWaitForeverNorBreak)
{
    std::atomic<bool> releasing { true };
    std::atomic<int> loads { 0 };
    std::atomic<int> failures { 0 };
    std::thread loader([&] {
        constexpr int maximumLoads = 100000;
        while ((releasing || loads == 0) && loads < maximumLoads) {
            ++loads;
            void* library = ::dlopen(QST_RELOCATED_TABLE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
            if (library == nullptr) {
                ++failures;
                continue;
            }
            const auto sum = reinterpret_cast<int (*)()>(::dlsym(library, "qstSumOfRelocatedTable"));
            if (sum == nullptr || sum() != 3) {
                ++failures;
            }
            ::dlclose(library);
        }
    });
    for (int round = 0; round < 20; ++round) {
        releaseCleanFilePages();
    }
    releasing = false;
    loader.join();
    EXPECT_GT(loads, 0);
    EXPECT_EQ(failures, 0);
}

} // namespace
} // namespace qst
