#include <VqFramework/Device/DeviceAttributes.h>

#include <Settings/SettingsTempFolder.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using VqFramework::DeviceAttributeRAM;

    TEST(DeviceAttributeRAM, ReadsTheMemTotalLineInGibibytes)
    {
        struct Case
        {
            const char* m_memInfo;
            float m_gibibytes;
            const char* m_text;
        };
        const Case cases[] = {
            { "MemTotal:        1048576 kB\nMemFree: 12 kB\n", 1.0f, "1.000000" },
            { "MemFree:          524288 kB\nMemTotal:  3145728 kB\n", 3.0f, "3.000000" }, // not the first line
            { "MemTotal:\n", 0.0f, "" },                                                // nothing after the key
            { "MemTotal:      kB\n", 0.0f, "" },                                         // no digits
            { "MemTotal: 99999999999999999999999 kB\n", 0.0f, "" },                     // overflows 64 bits
            { "MemFree: 12 kB\n", 0.0f, "" },                                            // no MemTotal line
        };
        VqTest::SettingsTempFolder folder;
        for (const Case& c : cases)
        {
            folder.Write("meminfo", c.m_memInfo);
            const DeviceAttributeRAM ram(folder.Path("meminfo").c_str());
            EXPECT_EQ(VQStd::any_cast<float>(ram.GetValue()), c.m_gibibytes) << c.m_memInfo;
            EXPECT_EQ(std::string(ram.GetValueText().c_str()), c.m_text) << c.m_memInfo;
        }
        const DeviceAttributeRAM missing(folder.Path("absent").c_str());
        EXPECT_EQ(VQStd::any_cast<float>(missing.GetValue()), 0.0f);
        EXPECT_TRUE(missing.GetValueText().empty());
    }

    TEST(DeviceAttributeRAM, NamesItselfAndEvaluatesRulesOverTheValue)
    {
        VqTest::SettingsTempFolder folder;
        folder.Write("meminfo", "MemTotal: 4194304 kB\n");
        const DeviceAttributeRAM ram(folder.Path("meminfo").c_str());
        EXPECT_EQ(ram.GetName(), "RAM");
        EXPECT_EQ(ram.GetDescription(), "RAM available to OS in GiB, usually less than the physically installed RAM.");
        EXPECT_TRUE(ram.Evaluate("value >= 4"));
        EXPECT_FALSE(ram.Evaluate("value > 4"));
        EXPECT_FALSE(ram.Evaluate("value >")) << "a rule that does not read";
        EXPECT_FALSE(ram.Evaluate("os.exit(1)")) << "the rule has no libraries to reach";
        EXPECT_FALSE(ram.Evaluate("value")) << "a number is no answer";
    }

    TEST(DeviceAttributeDeviceModel, IsTheMachineNameAndMatchesWholeExpressions)
    {
        const VqFramework::DeviceAttributeDeviceModel model;
        EXPECT_EQ(model.GetName(), "DeviceModel");
        EXPECT_EQ(model.GetDescription(), "Device Model");
        const std::string machine = VQStd::any_cast<VQStd::string>(model.GetValue()).c_str();
        ASSERT_FALSE(machine.empty());
        EXPECT_TRUE(model.Evaluate(machine.c_str()));
        EXPECT_TRUE(model.Evaluate(".*"));
        EXPECT_FALSE(model.Evaluate(machine.substr(1).c_str())) << "a part of the name does not match";
        EXPECT_FALSE(model.Evaluate("([")) << "a broken expression";
    }
} // namespace
