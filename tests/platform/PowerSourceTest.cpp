/*
 * Checks SysfsPowerSource, which reads a folder of supply folders, each holding one-line attribute
 * files, and answers onBattery(). Each case writes such a tree into a fresh folder and compares
 * the answer. As the expectations show, only a discharging battery with no online mains or USB
 * supply counts as battery power. A battery of Device scope is ignored.
 */
#include "platform/PowerSource.h"

#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

using Attributes = std::map<QString, QByteArray>;

struct PowerCase
{
    const char* what;
    // Each supply is a folder name with its attribute files by name.
    std::vector<std::pair<QString, Attributes>> supplies;
    bool onBattery;
};

// Supplies as the kernel lists them, each a folder of one-line attribute files.
TEST(PowerSourceTest, TellsBatteryFromMainsByTheKernelsSupplies)
{
    const Attributes mainsOnline{{"type", "Mains\n"}, {"online", "1\n"}};
    const Attributes mainsOffline{{"type", "Mains\n"}, {"online", "0\n"}};
    const Attributes discharging{{"type", "Battery\n"}, {"status", "Discharging\n"}};
    const Attributes full{{"type", "Battery\n"}, {"status", "Full\n"}};
    const Attributes mouse{
        {"type", "Battery\n"}, {"scope", "Device\n"}, {"status", "Discharging\n"}};
    const Attributes usbCharger{{"type", "USB\n"}, {"online", "1\n"}};
    // The last case writes its type without a newline and gives no status at all, which must read
    // as not on battery.
    const std::vector<PowerCase> cases = {
        {"a desktop without supplies", {}, false},
        {"a laptop on mains", {{"AC", mainsOnline}, {"BAT0", discharging}}, false},
        {"a laptop unplugged", {{"AC", mainsOffline}, {"BAT0", discharging}}, true},
        {"unplugged with a full battery", {{"AC", mainsOffline}, {"BAT0", full}}, false},
        {"a battery without an adapter listed", {{"BAT1", discharging}}, true},
        {"a desktop with a wireless mouse", {{"hid-mouse", mouse}}, false},
        {"charged over USB", {{"BAT0", discharging}, {"ucsi-source", usbCharger}}, false},
        {"a battery saying nothing", {{"BAT0", {{"type", "Battery"}}}}, false},
    };
    for (const PowerCase& powerCase : cases) {
        // A fresh folder per case, so no supply carries over into the next.
        TestFolder folder;
        for (const auto& [name, attributes] : powerCase.supplies) {
            QDir().mkpath(folder.filePath(name));
            for (const auto& [attribute, value] : attributes)
                folder.write(name + u'/' + attribute, value);
        }
        EXPECT_EQ(SysfsPowerSource(folder.path()).onBattery(), powerCase.onBattery)
            << powerCase.what;
    }
    // A supply folder that does not exist reads as not on battery rather than failing.
    EXPECT_FALSE(SysfsPowerSource(QStringLiteral("/nonexistent/power_supply")).onBattery());
}

} // namespace
