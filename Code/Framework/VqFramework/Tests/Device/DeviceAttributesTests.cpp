/*
 * Checks how the memory, GPU and device model attributes get their values and match rules against
 * them. The memory size is read from a file in the meminfo format, so the tests write their own
 * file and pass its path. Rules are regular expressions that have to cover the whole value text;
 * broken or overlong ones give false, which the memory attribute also reports with a warning. The
 * longest tests make sure that no accepted rule, however nested, exhausts the stack or runs
 * without end.
 */
#include <VqFramework/Device/DeviceAttributes.h>

#include <Common/DecimalCommaLocale.h>
#include <Common/RecordingTrace.h>
#include <Common/SmallStack.h>
#include <Settings/SettingsTempFolder.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        // The file gives kB, and 1048576 kB make one GiB, so 3145728 kB become 3.0 and the text
        // "3.000000". When no number can be read, the size is 0 and the text stays empty instead
        // of "0.000000".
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
            // Exact comparison is fine here, because the whole numbers of GiB in the table are
            // represented exactly in a float.
            EXPECT_EQ(VQStd::any_cast<float>(ram.GetValue()), c.m_gibibytes) << c.m_memInfo;
            EXPECT_EQ(std::string(ram.GetValueText().c_str()), c.m_text) << c.m_memInfo;
        }
        // A file that cannot be opened gives the same result as one without a usable line.
        const DeviceAttributeRAM missing(folder.Path("absent").c_str());
        EXPECT_EQ(VQStd::any_cast<float>(missing.GetValue()), 0.0f);
        EXPECT_TRUE(missing.GetValueText().empty());
    }

    TEST(DeviceAttributeRAM, TheSizeTextAndItsRulesDoNotDependOnTheLocale)
    {
        VqTest::SettingsTempFolder folder;
        folder.Write("meminfo", "MemTotal: 1572864 kB\n");
        // In force before the attribute is made, so it covers both the forming of the text and the
        // matching. A conversion that follows the locale would give "1,500000".
        VqTest::ScopedDecimalCommaLocale comma;
        ASSERT_TRUE(comma.Active()) << comma.WhyNot();
        const DeviceAttributeRAM ram(folder.Path("meminfo").c_str());
        // 1572864 kB divided by 1048576 is 1.5, a value whose decimal point is visible in the
        // text.
        EXPECT_EQ(std::string(ram.GetValueText().c_str()), "1.500000");
        EXPECT_TRUE(ram.Evaluate("1\\.5\\d*"));
    }

    TEST(DeviceAttributeRAM, RulesAreExpressionsMatchedAgainstTheWholeSizeText)
    {
        VqTest::SettingsTempFolder folder;
        folder.Write("meminfo", "MemTotal: 1048576 kB\n");
        const DeviceAttributeRAM ram(folder.Path("meminfo").c_str());
        EXPECT_EQ(ram.GetName(), "RAM");
        EXPECT_EQ(ram.GetDescription(), "RAM available to OS in GiB, usually less than the physically installed RAM.");
        ASSERT_EQ(std::string(ram.GetValueText().c_str()), "1.000000");

        struct Case
        {
            const char* m_rule;
            bool m_matches;
            bool m_reported; //!< warned about as no regular expression
        };
        // The rules meet the text "1.000000". The empty rule is a valid expression that matches
        // only empty text, so it fails without a warning, whereas "(" and "[0-9" cannot be
        // compiled and are reported.
        const Case cases[] = {
            { "1\\.000000", true, false },
            { ".*", true, false },
            { "\\d+\\.0{6}", true, false },
            { "1", false, false }, // the beginning only: a full match is needed
            { "2\\.000000", false, false },
            { "value >= 1", false, false }, // once a script expression over the size, now plain text
            { "(function() while true do end end)()", false, false }, // once an endless script, now a pattern
            { "os.exit(1)", false, false },
            { "(", false, true },
            { "[0-9", false, true },
            { "(1)\\1", false, true }, // back-references would need the backtracking matcher
            { "", false, false },
        };
        for (const Case& c : cases)
        {
            // A new recorder for each case, so the count of warnings belongs to this rule alone.
            VqTest::RecordingTrace trace;
            EXPECT_EQ(ram.Evaluate(c.m_rule), c.m_matches) << c.m_rule;
            const std::vector<std::string> warnings = trace.Warnings();
            if (c.m_reported)
            {
                ASSERT_EQ(warnings.size(), 1u) << c.m_rule;
                EXPECT_NE(warnings[0].find(std::string("The rule '") + c.m_rule + "' of device attribute 'RAM' is not a regular expression"),
                    std::string::npos)
                    << warnings[0];
            }
            else
            {
                EXPECT_TRUE(warnings.empty()) << c.m_rule << ": " << (warnings.empty() ? "" : warnings[0]);
            }
        }

        VqTest::RecordingTrace trace;
        // 5000 characters exceed the limit of 1024, and the warning names the length as the
        // reason, not the unclosed brackets.
        EXPECT_FALSE(ram.Evaluate(std::string(5000, '(').c_str())) << "a rule too long to compile safely";
        ASSERT_EQ(trace.Warnings().size(), 1u);
        EXPECT_NE(trace.Warnings()[0].find("is longer than 1024 characters"), std::string::npos) << trace.Warnings()[0];
    }

    TEST(DeviceAttributeGPUModel, LongNamesAndNestedRepetitionsMatchWithoutBacktracking)
    {
        // A backtracking matcher recurses once per character of the text and takes exponential
        // time on a nested repetition that fails; neither may stall the start-up.
        const std::string longName(200000, 'a');
        // The view is given its length explicitly. One long and one short name of the same letter
        // are held, and a rule matches if it covers either of them.
        const VqFramework::DeviceAttributeGPUModel gpus({ VQStd::string_view(longName.data(), longName.size()), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" });
        EXPECT_TRUE(gpus.Evaluate("a*"));
        // No name contains a "b", so the match must fail, and a backtracking matcher would first
        // try every way of splitting the letters between the repetitions.
        EXPECT_FALSE(gpus.Evaluate("(a|a)*b"));
        EXPECT_FALSE(gpus.Evaluate("(a*)*b"));
    }

    // Rules up to the length that is still compiled, in the forms that make the compiler and the matcher go
    // deepest or grow largest: on a thread with half a framework thread's stack each is answered, quickly.
    TEST(DeviceAttributeGPUModel, TheDeepestAndLargestRulesOfTheAllowedLengthAreAnsweredOnASmallStack)
    {
        // The first three rules are 1024 characters long: 512 nested groups, 256 nested "(?:"
        // groups of four characters each, and 512 empty-looking alternatives. The short ones grow
        // when expanded: four nested repetitions of up to 99 allow about 96 million letters.
        std::vector<std::string> rules = {
            std::string(512, '(') + std::string(512, ')'),
            [] { std::string rule; while (rule.size() + 4 <= 1024) { rule = "(?:" + rule + ")"; } return rule; }(),
            std::string(511, 'a') + std::string(512, '|') + "b",
            "a{65535}",
            "((((a{0,99}){0,99}){0,99}){0,99})",
            "(a*)*(b*)*(c*)*(d*)*(e*)*(f*)*(g*)*(h*)*x",
            std::string(1024, 'a'),
        };
        std::string alternation;
        while (alternation.size() + 3 <= 1024)
        {
            // Each round adds four characters and one level around the previous rule, so the
            // result has 256 levels and 1024 characters.
            alternation = "(" + alternation + "|a)";
        }
        rules.push_back(alternation);
        // The rules run in a child process, so a stack overflow ends only that process and shows
        // up here as an exit code other than 0.
        EXPECT_EXIT(VqTest::ExitAfterRunningOnSmallStack(
                        [&rules]()
                        {
                            const std::string name(4000, 'a');
                            const VqFramework::DeviceAttributeGPUModel gpus({ VQStd::string_view(name.data(), name.size()), "GeForce" });
                            for (const std::string& rule : rules)
                            {
                                // A rule over the limit would be refused before it is compiled and
                                // would prove nothing, so exit code 2 makes the test fail.
                                if (rule.size() > 1024)
                                {
                                    std::_Exit(2);
                                }
                                // The answer is ignored; what counts is that the call returns.
                                gpus.Evaluate(VQStd::string_view(rule.data(), rule.size()));
                            }
                        }),
            ::testing::ExitedWithCode(0), "")
            << "a rule the length allows overflowed the stack or did not end";
    }

    TEST(DeviceAttributeDeviceModel, IsTheMachineNameAndMatchesWholeExpressions)
    {
        const VqFramework::DeviceAttributeDeviceModel model;
        EXPECT_EQ(model.GetName(), "DeviceModel");
        EXPECT_EQ(model.GetDescription(), "Device Model");
        const std::string machine = VQStd::any_cast<VQStd::string>(model.GetValue()).c_str();
        // Stops here on an empty name, since substr(1) below throws on an empty string.
        ASSERT_FALSE(machine.empty());
        EXPECT_TRUE(model.Evaluate(machine.c_str()));
        EXPECT_TRUE(model.Evaluate(".*"));
        // The name without its first character would be found inside the name by a search, but it
        // does not cover the whole of it.
        EXPECT_FALSE(model.Evaluate(machine.substr(1).c_str())) << "a part of the name does not match";
        EXPECT_FALSE(model.Evaluate("([")) << "a broken expression";
    }
} // namespace
