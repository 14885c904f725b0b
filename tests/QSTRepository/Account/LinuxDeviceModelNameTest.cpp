#include "QSTPlatform/linux/LinuxDeviceModelName.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace qst {
namespace {

class LinuxDeviceModelNameTest : public ::testing::Test {
protected:
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(LinuxDeviceModelNameTest, NameFromTheFirstFileThatGivesOne)
{
    const struct {
        const char* name;
        QByteArray bytes;
        std::string model;
    } table[] = {
        { "device tree: cut at the NUL", QByteArray("Mac14,2\0", 8), "Mac14,2" },
        { "DMI: cut at the line end", "ThinkPad X1 Carbon Gen 9\n", "ThinkPad X1 Carbon Gen 9" },
        { "text after the NUL is dropped", QByteArray("Pi 4\0junk", 9), "Pi 4" },
        { "UTF-8 is kept", "Ordinateur \xC3\xA9t\xC3\xA9\n", "Ordinateur \xC3\xA9t\xC3\xA9" },
        { "not UTF-8", "Model \xFF\xFE\n", "Unknown Linux device" },
        { "empty", "", "Unknown Linux device" },
        { "only blanks and a NUL", QByteArray(" \n\0", 3), "Unknown Linux device" },
    };
    for (const auto& row : table) {
        const LinuxDeviceModelName model({ file("model", row.bytes) });
        EXPECT_EQ(model.modelName(), row.model) << row.name;
    }

    const LinuxDeviceModelName fallback({ dir.filePath("missing"), file("empty", ""), file("tree", "Board\n") });
    EXPECT_EQ(fallback.modelName(), "Board");
    const LinuxDeviceModelName none({ dir.filePath("missing") });
    EXPECT_EQ(none.modelName(), DeviceModelName::kUnknown);
}

TEST_F(LinuxDeviceModelNameTest, ReadOnceAndKept)
{
    const QString path = file("model", "First\n");
    const LinuxDeviceModelName model({ path });
    EXPECT_EQ(model.modelName(), "First");
    file("model", "Second\n");
    EXPECT_EQ(model.modelName(), "First");
}

TEST_F(LinuxDeviceModelNameTest, ThisMachineNeverFails)
{
    const LinuxDeviceModelName model;
    EXPECT_FALSE(model.modelName().empty());
}

} // namespace
} // namespace qst
