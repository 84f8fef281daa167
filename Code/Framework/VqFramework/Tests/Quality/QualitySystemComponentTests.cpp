/*
 * Checks how the quality system creates groups from the settings registry, applies its default
 * group and the settings of matching device rules, and copes with settings that stop or restart it
 * while they are performed. Console functions append "name=argument" to a shared list, so
 * comparing that list checks both values and order. A test merges JSON, activates a component and
 * loads a level, directly or over the event bus; a fake registrar supplies the attributes the
 * rules are matched against. The recording list and the two control globals outlive a test, so
 * they have to be put back between uses.
 */
#include <VqFramework/Device/DeviceAttribute.h>
#include <VqFramework/Device/DeviceAttributeRegistrarInterface.h>
#include <VqFramework/Quality/QualitySystemComponent.h>

#include <Tests/Console/ConsoleFixture.h>
#include <Tests/Support/LifecycleMatrix.h>
#include <Tests/Support/ScopedSettingsRegistry.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace
{
    // Holds the performed commands in call order. SetUp empties it, and tests that loop over cases
    // or load more than once clear it themselves.
    std::vector<std::string> g_performed;

    // Keeps just the first argument. A call without arguments is recorded as "name=", since
    // front() must not be called on an empty container.
    void Record(const char* name, const VQ::ConsoleCommandContainer& arguments)
    {
        g_performed.push_back(std::string(name) + "=" + (arguments.empty() ? "" : std::string(arguments.front())));
    }
    // The function's name is also the command's name, and therefore the key used under "Settings"
    // in the JSON of the tests.
    void qsys_count(const VQ::ConsoleCommandContainer& arguments) { Record("qsys_count", arguments); }
    void qsys_flag(const VQ::ConsoleCommandContainer& arguments) { Record("qsys_flag", arguments); }
    void qsys_other(const VQ::ConsoleCommandContainer& arguments) { Record("qsys_other", arguments); }

    //! The quality system a setting ends (through qsys_stop), or none.
    VqFramework::QualitySystemComponent* g_stopped = nullptr;
    // Records before it deactivates, so the call shows up even though the group that issued it is
    // gone afterwards. With g_stopped null it does nothing but record.
    void qsys_stop(const VQ::ConsoleCommandContainer& arguments)
    {
        Record("qsys_stop", arguments);
        if (g_stopped)
        {
            g_stopped->Deactivate();
        }
    }
} // namespace

namespace
{
    //! Applies the quality settings again from inside the application of its caller (a command that reloads the
    //! quality settings), up to a few levels deep so that an unguarded recursion stays finite.
    int g_reloadDepth = 0;
    void qsys_reload(const VQ::ConsoleCommandContainer& arguments)
    {
        Record("qsys_reload", arguments);
        // A refused reload leaves a single record. If reloads were followed, this limit would stop
        // the nesting and the extra records would make the comparison fail.
        if (g_reloadDepth < 3)
        {
            // Raised before the broadcast because the broadcast may come back into this function
            // before it returns.
            ++g_reloadDepth;
            // Goes over the bus instead of calling a component, so it has an effect only while an
            // activated component is connected.
            VqFramework::QualitySystemEventBus::Broadcast(
                &VqFramework::QualitySystemEvents::LoadDefaultQualityGroup, VqFramework::QualityLevel::LevelFromDeviceRules);
            --g_reloadDepth;
        }
    }
} // namespace

VQ_CONSOLEFREEFUNC(qsys_reload, VQ::ConsoleFunctorFlags::Null, "records, and applies the quality settings again");
VQ_CONSOLEFREEFUNC(qsys_count, VQ::ConsoleFunctorFlags::Null, "records what the quality system performs");
VQ_CONSOLEFREEFUNC(qsys_flag, VQ::ConsoleFunctorFlags::Null, "records what the quality system performs");
VQ_CONSOLEFREEFUNC(qsys_other, VQ::ConsoleFunctorFlags::Null, "records what the quality system performs");
VQ_CONSOLEFREEFUNC(qsys_stop, VQ::ConsoleFunctorFlags::Null, "records, and deactivates the quality system under test");

namespace
{
    using VqFramework::DeviceRuleResolution;
    using VqFramework::QualityLevel;
    using VqFramework::QualitySystemComponent;

    //! An attribute whose rule text is true when it equals the attribute's value.
    struct FixedAttribute : VqFramework::DeviceAttribute
    {
        FixedAttribute(std::string name, std::string value) : m_name(std::move(name)), m_value(std::move(value)) {}
        VQStd::string_view GetName() const override { return m_name; }
        VQStd::string_view GetDescription() const override { return "test attribute"; }
        // Plain equality: with the value "acme", the rule "acme" holds and "other" does not.
        bool Evaluate(VQStd::string_view rule) const override { return rule == m_value; }
        VQStd::any GetValue() const override { return m_value; }
        std::string m_name;
        std::string m_value;
    };

    // Makes itself the registrar the component finds through VQ::Interface for as long as it
    // exists. Its attributes are fixed, so registering and unregistering are refused and rules can
    // be resolved by name alone.
    struct FakeRegistrar : VqFramework::DeviceAttributeRegistrarInterface
    {
        FakeRegistrar() { VQ::Interface<VqFramework::DeviceAttributeRegistrarInterface>::Register(this); }
        ~FakeRegistrar() override { VQ::Interface<VqFramework::DeviceAttributeRegistrarInterface>::Unregister(this); }
        // The pointer stays owned by the map and must not be deleted by the caller. An unknown
        // name, such as "unknownAttribute" in the rules below, gives null.
        VqFramework::DeviceAttribute* FindDeviceAttribute(VQStd::string_view name) const override
        {
            const auto found = m_attributes.find(std::string(name));
            return found == m_attributes.end() ? nullptr : found->second.get();
        }
        bool RegisterDeviceAttribute(VQStd::shared_ptr<VqFramework::DeviceAttribute>) override { return false; }
        bool UnregisterDeviceAttribute(VQStd::string_view) override { return false; }
        void VisitDeviceAttributes(const VisitInterfaceCallback&) const override {}
        std::map<std::string, std::shared_ptr<FixedAttribute>> m_attributes{
            { "gpuVendor", std::make_shared<FixedAttribute>("gpuVendor", "acme") },
            { "deviceModel", std::make_shared<FixedAttribute>("deviceModel", "box") },
        };
    };

    struct QualitySystem : VqTests::ConsoleFixture
    {
        void SetUp() override
        {
            ConsoleFixture::SetUp();
            g_performed.clear();
        }

        // A merge patch adds to what is already stored: members with the same key are replaced,
        // null removes a member, and the rest stays. Tests rely on this to change one entry and
        // keep the others.
        void Merge(const char* json) { m_registry->MergeSettings(json, VQ::SettingsRegistryInterface::Format::JsonMergePatch); }

        //! Two matching device groups setting qsys_count to `first` then `second`.
        void TwoMatchingGroups(const char* resolution, const char* first, const char* second)
        {
            // The two values are pasted without quotes and become JSON numbers or booleans, while
            // the resolution is quoted and arrives as text. A matches, and so does B, whose
            // unknown attribute is ignored beside one that holds. C knows no attribute, D has no
            // rules and E has a different vendor, so none of them may apply; 97 to 99 would tell
            // which one did.
            const std::string json = std::string(R"({ "ZENO": { "Quality": { "DeviceRulesResolution": ")") + resolution +
                R"(", "Devices": {
                    "A": { "Rules": { "r": { "gpuVendor": "acme" } }, "Settings": { "qsys_count": )" + first + R"(, "qsys_other": 1 } },
                    "B": { "Rules": { "r": { "deviceModel": "box", "unknownAttribute": "x" } }, "Settings": { "qsys_count": )" + second +
                R"( } },
                    "C": { "Rules": { "r": { "unknownAttribute": "x" } }, "Settings": { "qsys_count": 99 } },
                    "D": { "Settings": { "qsys_count": 98 } },
                    "E": { "Rules": { "r": { "gpuVendor": "other" } }, "Settings": { "qsys_count": 97 } }
                } } } })";
            Merge(json.c_str());
        }

        // Members are destroyed in reverse order, so the component goes first, while the registrar
        // and the registry it uses still exist.
        VqFrameworkTest::ScopedSettingsRegistry m_registry;
        FakeRegistrar m_registrar;
        QualitySystemComponent m_component;
    };

    TEST_F(QualitySystem, ActivationCreatesAGroupPerObjectMember)
    {
        Merge(R"({ "ZENO": { "Quality": { "DefaultGroup": "q_main", "Groups": {
            "q_main": { "Default": 0, "Levels": ["Low", "High"], "Settings": { "qsys_flag": [false, true] } },
            "q_number": 5,
            "q_second": { "Levels": ["Only"] } } } } })");
        m_component.Activate();
        // Stops the test on a wrong count, because the first group is accessed by index further
        // down.
        ASSERT_EQ(m_component.GetSettingsGroups().size(), 2u);
        EXPECT_EQ(m_trace.Warnings(),
            (std::vector<std::string>{ "QualitySystemComponent: Skipping quality setting group entry 'q_number' that is not an object type." }));
        EXPECT_TRUE(m_console->HasCommand("q_second"));

        // Sent over the bus to show that activation connected the component. Level 1 picks true
        // from the two flag values, and "q_second" is not loaded because it is not the default
        // group.
        VqFramework::QualitySystemEventBus::Broadcast(&VqFramework::QualitySystemEvents::LoadDefaultQualityGroup, QualityLevel(1));
        EXPECT_EQ(g_performed, (std::vector<std::string>{ "qsys_flag=true" }));
        EXPECT_EQ(m_component.GetSettingsGroups()[0]->GetCurrentLevel(), QualityLevel(1));

        m_component.Deactivate();
        EXPECT_FALSE(m_console->HasCommand("q_main"));
        EXPECT_FALSE(VqFramework::QualitySystemEventBus::HasHandlers());
    }

    TEST_F(QualitySystem, ActivateAndDeactivateInEveryOrderLeaveOneGroupPerEntryOrNone)
    {
        Merge(R"({ "ZENO": { "Quality": { "DefaultGroup": "q_main", "Groups": {
            "q_main": { "Default": 0, "Levels": ["Low", "High"], "Settings": { "qsys_flag": [false, true] } } } } } })");
        VqTest::LifecycleCalls<QualitySystemComponent> calls;
        // Works on components of its own and leaves the fixture's m_component inactive. An active
        // second one would also own "q_main" and would answer HasHandlers for the component being
        // examined.
        calls.make = [] { return std::make_unique<QualitySystemComponent>(); };
        calls.start = [](QualitySystemComponent& component)
        {
            // Activate itself reports no result here, so a connected bus handler serves as the
            // sign that the start succeeded.
            component.Activate();
            return VqFramework::QualitySystemEventBus::HasHandlers();
        };
        calls.stop = [](QualitySystemComponent& component) { component.Deactivate(); };
        // Puts group count, console command and bus connection into one text, so that a state in
        // which they disagree, such as a command without its group, stands out.
        calls.state = [this](QualitySystemComponent& component)
        {
            return std::to_string(component.GetSettingsGroups().size()) + " groups, command " +
                (m_console->HasCommand("q_main") ? "known" : "unknown") + ", events " +
                (VqFramework::QualitySystemEventBus::HasHandlers() ? "handled" : "unhandled");
        };
        VqTest::RunLifecycleMatrix(calls);
        EXPECT_FALSE(m_console->HasCommand("q_main")) << "a component destroyed while active takes its groups along";
    }

    // A setting may end the quality system (a command that restarts it): the group being loaded goes
    // with it, and its load stops there without touching it; the settings after it are not performed.
    TEST_F(QualitySystem, ASettingThatDeactivatesTheSystemEndsTheLoadOfItsGroup)
    {
        Merge(R"({ "ZENO": { "Quality": { "DefaultGroup": "q_main", "Groups": {
            "q_main": { "Default": 0, "Levels": ["Low", "High"], "Settings": { "qsys_stop": [0, 1], "qsys_flag": [false, true] } } } } } })");
        m_component.Activate();
        // Set only around this one load. Level 1 performs "qsys_stop" with 1, which deactivates
        // the component, and "qsys_flag" must not follow.
        g_stopped = &m_component;
        m_component.LoadDefaultQualityGroup(QualityLevel(1));
        // Cleared before the fixture destroys the component, as the global would otherwise point
        // to a dead object in later tests.
        g_stopped = nullptr;
        EXPECT_EQ(g_performed, (std::vector<std::string>{ "qsys_stop=1" }));
        EXPECT_TRUE(m_component.GetSettingsGroups().empty());
        EXPECT_FALSE(m_console->HasCommand("q_main"));
    }

    // Started again after its default group was taken out of the settings, it has none: not the one of its last run.
    TEST_F(QualitySystem, AReactivationWithoutADefaultGroupLoadsNoGroupOfAnEarlierRun)
    {
        Merge(R"({ "ZENO": { "Quality": { "DefaultGroup": "q_main", "Groups": {
            "q_main": { "Default": 0, "Levels": ["Low", "High"], "Settings": { "qsys_flag": [false, true] } } } } } })");
        m_component.Activate();
        m_component.Deactivate();
        // Removes only the name of the default group; "q_main" itself stays in the settings and is
        // created again.
        Merge(R"({ "ZENO": { "Quality": { "DefaultGroup": null } } })");
        m_component.Activate();
        m_component.LoadDefaultQualityGroup(QualityLevel(1));
        // Had the name from the first run been kept, this list would hold "qsys_flag=true".
        EXPECT_EQ(g_performed, std::vector<std::string>{});
        ASSERT_EQ(m_component.GetSettingsGroups().size(), 1u);
        // The level is the group's "Default" of 0 and not the requested 1, so the load did not
        // reach this group.
        EXPECT_EQ(m_component.GetSettingsGroups()[0]->GetCurrentLevel(), QualityLevel(0));
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{
            "QualitySystemComponent: No default quality settings loaded because no default group name defined at /ZENO/Quality/DefaultGroup" }));
        m_component.Deactivate();
    }

    TEST_F(QualitySystem, WithoutADefaultGroupTheDeviceRulesStillApply)
    {
        // These settings have no "DefaultGroup", so the load warns about that and must still go on
        // to the device rules.
        TwoMatchingGroups("Last", "2", "5");
        m_component.Activate();
        m_component.LoadDefaultQualityGroup(QualityLevel::LevelFromDeviceRules);
        EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{
            "QualitySystemComponent: No default quality settings loaded because no default group name defined at /ZENO/Quality/DefaultGroup" }));
        // The replaced setting moves behind the one set earlier.
        EXPECT_EQ(g_performed, (std::vector<std::string>{ "qsys_other=1", "qsys_count=5" }));
        m_component.Deactivate();
    }

    TEST_F(QualitySystem, ResolutionsMergeTheSettingsOfMatchingGroups)
    {
        struct Case
        {
            const char* m_resolution;
            const char* m_first;
            const char* m_second;
            std::vector<std::string> m_expected;
        };
        // The order shows whose value won. A value kept from A stays in front of "qsys_other",
        // while one from B is removed and added again behind it. For Max, 2 against 5 gives B's 5
        // at the end, but 5 against 5 is a tie and A's stays in front. The last three rows check
        // the resolution text: "2" acts as Min, "0x1" as Max, and "first" in lower case falls back
        // to Last.
        const Case cases[] = {
            { "Last", "2", "5", { "qsys_other=1", "qsys_count=5" } },
            { "First", "2", "5", { "qsys_count=2", "qsys_other=1" } },
            { "Min", "2", "5", { "qsys_count=2", "qsys_other=1" } },
            { "Max", "2", "5", { "qsys_other=1", "qsys_count=5" } },
            { "Max", "5", "5", { "qsys_count=5", "qsys_other=1" } },
            { "Min", "0.5", "0.25", { "qsys_other=1", "qsys_count=0.25" } },
            { "Min", "1e-7", "0.5", { "qsys_count=1e-07", "qsys_other=1" } },
            { "Min", "true", "false", { "qsys_other=1", "qsys_count=false" } },
            // A whole number after a fraction is compared with it as a number, not with the fraction read as an integer.
            { "Min", "2.5", "2", { "qsys_other=1", "qsys_count=2" } },
            { "Max", "2.5", "2", { "qsys_count=2.5", "qsys_other=1" } },
            { "2", "2", "5", { "qsys_count=2", "qsys_other=1" } },
            { "0x1", "2", "5", { "qsys_other=1", "qsys_count=5" } },
            { "first", "2", "5", { "qsys_other=1", "qsys_count=5" } },
        };
        // Activated once for all cases: the rules and the resolution are read when a level is
        // loaded, so settings merged afterwards still take effect.
        m_component.Activate();
        for (const Case& c : cases)
        {
            g_performed.clear();
            // Reuses the same keys, so each case replaces the resolution and both values of the
            // one before.
            TwoMatchingGroups(c.m_resolution, c.m_first, c.m_second);
            m_component.LoadDefaultQualityGroup(QualityLevel::LevelFromDeviceRules);
            EXPECT_EQ(g_performed, c.m_expected) << c.m_resolution << " " << c.m_first << " " << c.m_second;
        }
        m_component.Deactivate();
    }

    // A setting may name a command that applies the quality settings again: inside an application that would
    // start the same application again, which performs the same setting, without end.
    TEST_F(QualitySystem, ASettingThatAppliesTheQualitySettingsAgainIsNotFollowedFromInside)
    {
        struct Case
        {
            const char* m_name;
            const char* m_settings;
        };
        const Case cases[] = {
            { "a device rule", R"({ "ZENO": { "Quality": { "Devices": {
                "A": { "Rules": { "r": { "gpuVendor": "acme" } }, "Settings": { "qsys_reload": 1, "qsys_count": 2 } } } } } })" },
            { "the default group", R"({ "ZENO": { "Quality": { "DefaultGroup": "q_main", "Groups": {
                "q_main": { "Default": 0, "Levels": ["Low", "High"], "Settings": { "qsys_reload": [0, 1], "qsys_count": [1, 2] } } } } } })" },
        };
        for (const Case& c : cases)
        {
            // Removes what the previous case merged; otherwise the device rule of the first case
            // would still match during the second and add its own records.
            m_registry->MergeSettings(R"({ "ZENO": { "Quality": { "Devices": null, "Groups": null, "DefaultGroup": null } } })",
                VQ::SettingsRegistryInterface::Format::JsonMergePatch);
            Merge(c.m_settings);
            m_component.Activate();
            g_performed.clear();
            m_trace.Clear();
            m_component.LoadDefaultQualityGroup(QualityLevel(1));
            // The reload appears once, and the setting after it is still performed: the inner
            // application is refused while the outer one carries on.
            EXPECT_EQ(g_performed, (std::vector<std::string>{ "qsys_reload=1", "qsys_count=2" })) << c.m_name;
            // Searched instead of compared as a whole, because the device rule case also warns
            // that there is no default group.
            const std::vector<std::string> warnings = m_trace.Warnings();
            EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                          "QualitySystemComponent: The quality settings are being applied already; applying them again from inside is refused."),
                warnings.end())
                << c.m_name;

            // A second load from outside must run in full, which shows that the refusal ends
            // together with the application that caused it.
            g_performed.clear();
            m_component.LoadDefaultQualityGroup(QualityLevel(1));
            EXPECT_EQ(g_performed, (std::vector<std::string>{ "qsys_reload=1", "qsys_count=2" })) << c.m_name << ": the next application runs";
            // Deactivated in every round so that the next Activate creates its groups from the
            // newly merged settings.
            m_component.Deactivate();
        }
    }

    TEST_F(QualitySystem, ResolutionTextsFollowTheConsolesEnumerationForm)
    {
        using VqFramework::Internal::ParseDeviceRuleResolution;
        // Names are case sensitive and an unknown one gives Last. Leading spaces are skipped and
        // anything after the first word is ignored, so "  Min  extra" is Min. Numbers stand for
        // enumerator values and may be hexadecimal: "0x1" is Max and "-1" is Invalid.
        EXPECT_EQ(ParseDeviceRuleResolution("First"), DeviceRuleResolution::First);
        EXPECT_EQ(ParseDeviceRuleResolution("first"), DeviceRuleResolution::Last);
        EXPECT_EQ(ParseDeviceRuleResolution("  Min  extra"), DeviceRuleResolution::Min);
        EXPECT_EQ(ParseDeviceRuleResolution("0x1"), DeviceRuleResolution::Max);
        EXPECT_EQ(ParseDeviceRuleResolution(""), DeviceRuleResolution::Last);
        EXPECT_EQ(ParseDeviceRuleResolution("-1"), DeviceRuleResolution::Invalid);
    }

    TEST(QualitySystemWithoutServices, ActivationReportsAndStaysIdle)
    {
        // Created before the component so that it is already recording when activation raises its
        // asserts.
        VqTest::RecordingTrace trace;
        QualitySystemComponent component;
        component.Activate();
        // Both absent services are reported; the first failure does not hide the second.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "QualitySystemComponent requires a SettingsRegistry but no instance has been created.",
                                       "QualitySystemComponent requires an IConsole interface but no instance has been created." }));
        EXPECT_TRUE(component.GetSettingsGroups().empty());
        EXPECT_FALSE(VqFramework::QualitySystemEventBus::HasHandlers());
        // Deactivating must also work after an activation that created no groups and connected no
        // handler.
        component.Deactivate();
    }
} // namespace
