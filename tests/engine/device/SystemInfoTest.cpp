/*
 * Checks the identity and hardware facts reported for the device. The identifier is tied to
 * whichever Prefs store is open, so that test clears, closes and switches stores to see when it
 * changes. The model name is resolved from layers of overrides, and the machine facts only get
 * loose bounds because they differ between computers.
 */
#include <gtest/gtest.h>

#include "engine/core/Settings.hpp"
#include "engine/device/SystemInfo.hpp"
#include "engine/storage/Prefs.hpp"
#include "support/TempDir.hpp"
#include "support/TestWorld.hpp"

using eng::Prefs;
using eng::SystemInfo;

TEST(SystemInfoTest, DeviceIdIsMadeOnceAndKeptInTheStore) {
    test::LogCapture logs;
    test::TempDir dir;
    ASSERT_TRUE(Prefs::Open(dir / "a.db"));
    std::string id = SystemInfo::deviceUniqueIdentifier();
    // The identifier is 32 characters long, all of them lower-case hexadecimal digits.
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), id);

    // The game's own keys never see it, and clearing them keeps it.
    Prefs::DeleteAll();
    EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), id);

    // Reopening the same file shows that the identifier was saved there and not merely remembered.
    Prefs::Close();
    ASSERT_TRUE(Prefs::Open(dir / "a.db"));
    EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), id);

    // Another installation (another store) gets its own.
    ASSERT_TRUE(Prefs::Open(dir / "b.db"));
    EXPECT_NE(SystemInfo::deviceUniqueIdentifier(), id);
    Prefs::Close();
}

TEST(SystemInfoTest, DeviceModelComesFromOverrideThenSettingThenDefault) {
    auto& settings = eng::Settings::Instance();
    settings.Set("device_model", "");
    // rfind with position 0 can only match at the start, so this is a prefix test; the rest of the
    // name depends on the machine.
    EXPECT_EQ(SystemInfo::deviceModel().rfind("Desktop (", 0), 0u) << SystemInfo::deviceModel();

    settings.Set("device_model", "Pixel 7");
    EXPECT_EQ(SystemInfo::deviceModel(), "Pixel 7");

    SystemInfo::SetDeviceModel("TestPhone");
    EXPECT_EQ(SystemInfo::deviceModel(), "TestPhone");
    // An empty override counts as none, so the setting shows through again.
    SystemInfo::SetDeviceModel("");
    EXPECT_EQ(SystemInfo::deviceModel(), "Pixel 7");
    // Settings is shared by the whole process, so the value is emptied for later tests.
    settings.Set("device_model", "");
}

TEST(SystemInfoTest, MachineFactsArePlausible) {
    EXPECT_GE(SystemInfo::processorCount(), 1);
    EXPECT_GT(SystemInfo::systemMemorySize(), 0);
    EXPECT_FALSE(SystemInfo::operatingSystem().empty());
}
