/*
 * Checks the reporter that gathers Lua-visible classes, globals and buses from a script context,
 * along with the text form of its records. A fixture reflects a small class, a function, a
 * property and a bus into a behavior context, binds a script context to it and offers that through
 * a fake script system, where the reporter finds it. The later tests build the same chain by hand,
 * so that they can leave a global list empty, swap the context or supply none. Requests go to the
 * reporter directly, or once over its bus, and a recording trace catches the errors raised on the
 * way.
 */
#include <VqToolsFramework/Script/LuaSymbolsReporterSystemComponent.h>

#include <Common/RecordingTrace.h>
#include <Common/TestScriptSystem.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBusBuilder.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptContextDebug.h>
#include <VqCore/Script/ScriptSystemBus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace LuaSymbolsReporterTests
{
    using namespace VqToolsFramework::Script;
    using Strings = std::vector<std::string>;

    // The reflected class. Get serves both as a script method and as the getter of Level, while
    // Fixed is bound without a setter to give a read-only property.
    struct Gauge
    {
        VQ_RTTI(Gauge, "{0B6D2C1E-8E9A-4F3B-A1C2-D3E4F5A6B7C8}")
        virtual ~Gauge() = default;
        int Get() const { return m_level; }
        void Set(int level) { m_level = level; }
        int Fixed() const { return 9; }
        int m_level = 4;
    };

    // Bound as a global function, and in some tests it is the sole thing reflected, which leaves
    // the global property list empty.
    int Twice(int value) { return value * 2; }
    // Backs the global Counter property through the getter and setter lambdas, which is why it has
    // to live outside the fixture.
    int g_counter = 0;

    // One event is enough: the test on buses expects exactly one sender on SignalBus.
    class Signals : public VQ::EBusTraits
    {
    public:
        virtual ~Signals() = default;
        virtual void Ping(int) = 0;
    };
    using SignalBus = VQ::EBus<Signals>;

    using FakeScriptSystem = VqTest::TestScriptSystem;

    // Works for whichever list of records has a ToString, and returns plain strings so that a
    // failed comparison shows readable text. The result is a fresh copy, separate from the
    // reporter's own list.
    template<class Symbols>
    Strings Printed(const Symbols& symbols)
    {
        Strings printed;
        for (const auto& symbol : symbols)
        {
            printed.push_back(symbol.ToString().c_str());
        }
        return printed;
    }

    TEST(LuaSymbols, RecordsPrintThemselves)
    {
        // The two flags after the name are readable and writable, in that order: true, false
        // prints as R/_, with an underscore standing for the missing right.
        EXPECT_EQ(LuaPropertySymbol({ "pos", true, false }).ToString(), "pos [R/_]");
        EXPECT_EQ(LuaPropertySymbol({ "hidden", false, false }).ToString(), "hidden [_/_]");
        EXPECT_EQ(LuaPropertySymbol({ "level", true, true }).ToString(), "level [R/W]");
        // An empty argument text still prints the parentheses.
        EXPECT_EQ(LuaMethodSymbol({ "Run", "" }).ToString(), "Run()");
        EXPECT_EQ(LuaMethodSymbol({ "Twice", "int" }).ToString(), "Twice(int)");
        LuaClassSymbol gauge;
        gauge.m_name = "Gauge";
        // The id is given in lower case and expected back in upper case, so the record prints the
        // parsed id and not the text it came from.
        gauge.m_typeId = VQ::Uuid::CreateString("{0b6d2c1e-8e9a-4f3b-a1c2-d3e4f5a6b7c8}");
        EXPECT_EQ(gauge.ToString(), "Gauge [{0B6D2C1E-8E9A-4F3B-A1C2-D3E4F5A6B7C8}]");
        EXPECT_EQ(LuaEBusSender({ "Ping", "int", "Signals" }).ToString(), "Ping(int) - [Signals]");
        LuaEBusSymbol tick;
        tick.m_name = "Tick";
        // The two flags left alone are expected to print as false, so the record has to start with
        // them cleared.
        tick.m_canBroadcast = true;
        EXPECT_EQ(tick.ToString(), "Tick: canBroadcast(true), canQueue(false), hasHandler(false)");
    }

    // Member order matters here. The script system takes the address of the script context, so it
    // comes after it, and destruction runs backwards: reporter, script system, script context,
    // behavior context, trace. The script context is thus gone before the behavior context it is
    // bound to.
    class LuaSymbolsReporterTest : public ::testing::Test
    {
    protected:
        LuaSymbolsReporterTest()
        {
            // A null setter makes Fixed read-only, which the class test later expects as "Fixed
            // [R/_]", next to "Level [R/W]".
            m_behavior.Class<Gauge>()->Method("Get", &Gauge::Get)->Property("Level", &Gauge::Get, &Gauge::Set)->Property("Fixed", &Gauge::Fixed, nullptr);
            m_behavior.Method("Twice", &Twice);
            m_behavior.Property("Counter", +[]() { return g_counter; }, +[](const int& value) { g_counter = value; });
            m_behavior.EBus<SignalBus>("SignalBus")->Event("Ping", &Signals::Ping);
            // Binding comes after the reflection above, so the script context is handed a filled
            // behavior context. The reporter is activated last, when the context it will read is
            // complete.
            m_context.BindTo(&m_behavior);
            m_reporter.Activate();
        }
        ~LuaSymbolsReporterTest() override
        {
            // The reporter goes down while the script system and its context still exist. Garbage
            // is then collected before the members are destroyed, with the behavior context still
            // there for what the collector releases.
            m_reporter.Deactivate();
            m_context.GarbageCollect();
        }

        VqTest::RecordingTrace m_trace;
        VQ::BehaviorContext m_behavior;
        VQ::ScriptContext m_context;
        FakeScriptSystem m_system{ &m_context };
        LuaSymbolsReporterSystemComponent m_reporter;
    };

    TEST_F(LuaSymbolsReporterTest, ListsTheClassesOfTheDefaultContextOnce)
    {
        VQStd::vector<LuaClassSymbol> classes;
        // Goes over the bus instead of calling the reporter, so this also shows that Activate
        // connected it. The result lands in a local list whose size is compared with the second
        // answer below.
        LuaSymbolsReporterBus::BroadcastResult(classes, &LuaSymbolsReporterRequests::GetListOfClasses);
        const auto gauge = std::find_if(classes.begin(), classes.end(), [](const LuaClassSymbol& c) { return c.m_name == "Gauge"; });
        // An assertion and not an expectation, because the iterator is dereferenced from here on.
        ASSERT_NE(gauge, classes.end());
        EXPECT_EQ(gauge->m_typeId, VQ::Uuid::CreateString("{0B6D2C1E-8E9A-4F3B-A1C2-D3E4F5A6B7C8}"));
        EXPECT_NE(std::find_if(gauge->m_methods.begin(), gauge->m_methods.end(), [](const LuaMethodSymbol& m) { return m.m_name == "Get"; }),
            gauge->m_methods.end());
        // Sorted before comparing, so the test does not depend on the order in which the
        // properties are gathered.
        Strings properties = Printed(gauge->m_properties);
        std::sort(properties.begin(), properties.end());
        EXPECT_EQ(properties, (Strings{ "Fixed [R/_]", "Level [R/W]" }));
        EXPECT_EQ(m_context.GetDebugContext(), nullptr) << "the debug context is switched off again";

        // A second request answers from the kept list, without switching debugging on.
        m_context.EnableDebug();
        EXPECT_EQ(m_reporter.GetListOfClasses().size(), classes.size());
        EXPECT_NE(m_context.GetDebugContext(), nullptr);
        m_context.DisableDebug();
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(LuaSymbolsReporterTest, ListsGlobalsAndBuses)
    {
        EXPECT_NE(std::find(Printed(m_reporter.GetListOfGlobalProperties()).begin(), Printed(m_reporter.GetListOfGlobalProperties()).end(), "Counter [R/W]"),
            Printed(m_reporter.GetListOfGlobalProperties()).end());
        // Kept in a local, so that both ends of the search below belong to the same vector.
        const Strings functions = Printed(m_reporter.GetListOfGlobalFunctions());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The argument text after the parenthesis is left open.
        EXPECT_NE(std::find_if(functions.begin(), functions.end(), [](const std::string& f) { return f.rfind("Twice(", 0) == 0; }), functions.end());

        const auto& buses = m_reporter.GetListOfEBuses();
        const auto signalBus = std::find_if(buses.begin(), buses.end(), [](const LuaEBusSymbol& b) { return b.m_name == "SignalBus"; });
        ASSERT_NE(signalBus, buses.end());
        EXPECT_TRUE(signalBus->m_canBroadcast);
        // Has to hold before the first sender is read on the next line.
        ASSERT_EQ(signalBus->m_senders.size(), 1u);
        EXPECT_EQ(signalBus->m_senders[0].m_name, "Ping");
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(LuaSymbolsReporterTest, AGatheringLeavesADebugContextThatWasOnBeforeInPlace)
    {
        // As a script debugger that attached before the lists were asked for: its debug context must outlive the request.
        const std::vector<std::pair<const char*, std::function<size_t(LuaSymbolsReporterSystemComponent&)>>> requests = {
            { "classes", [](LuaSymbolsReporterSystemComponent& r) { return r.GetListOfClasses().size(); } },
            { "global properties", [](LuaSymbolsReporterSystemComponent& r) { return r.GetListOfGlobalProperties().size(); } },
            { "global functions", [](LuaSymbolsReporterSystemComponent& r) { return r.GetListOfGlobalFunctions().size(); } },
            { "buses", [](LuaSymbolsReporterSystemComponent& r) { return r.GetListOfEBuses().size(); } },
        };
        // Each round asks for one list from a new reporter. With a shared one, a list kept from an
        // earlier round could answer, and the gathering under test might not run.
        for (const auto& [name, request] : requests)
        {
            LuaSymbolsReporterSystemComponent reporter;
            m_context.EnableDebug();
            VQ::ScriptContextDebug* attached = m_context.GetDebugContext();
            ASSERT_NE(attached, nullptr);
            // The fixture reflects something for each kind of list, namely Gauge, Counter, Twice
            // and SignalBus, so a size of zero would mean that nothing was gathered.
            EXPECT_GT(request(reporter), 0u) << name;
            EXPECT_EQ(m_context.GetDebugContext(), attached) << name;
            // Switches debugging off again, so that the next round starts from its own
            // EnableDebug.
            m_context.DisableDebug();
        }
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // Covers a list that is legitimately empty, where emptiness alone does not tell whether it was
    // gathered already. If asking for properties gathered the functions again and appended them,
    // the three asks below would raise the count of Twice from 1 to as much as 4.
    TEST(LuaSymbolsReporter, AskingForAnEmptyGlobalListAgainNeverRepeatsTheOther)
    {
        VqTest::RecordingTrace trace;
        VQ::BehaviorContext behavior;
        behavior.Method("Twice", &Twice); // a global function and no global property
        VQ::ScriptContext context;
        context.BindTo(&behavior);
        FakeScriptSystem system(&context);
        LuaSymbolsReporterSystemComponent reporter;
        // Asks the reporter afresh on each call, so the second count sees what the property
        // requests did to the function list.
        const auto twices = [&reporter]()
        {
            const auto& functions = reporter.GetListOfGlobalFunctions();
            return std::count_if(functions.begin(), functions.end(), [](const LuaMethodSymbol& f) { return f.m_name == "Twice"; });
        };
        ASSERT_EQ(twices(), 1);
        for (int ask = 0; ask < 3; ++ask)
        {
            EXPECT_TRUE(reporter.GetListOfGlobalProperties().empty());
        }
        EXPECT_EQ(twices(), 1) << "each global function is listed once";
        context.GarbageCollect();
    }

    TEST(LuaSymbolsReporter, AskingForAnEmptyGlobalListLeavesTheOtherListsEntriesInPlace)
    {
        // A completion list holds the functions' entries while it asks for the properties: those entries are kept,
        // not freed and made again, so that what the holder reads is still there.
        VqTest::RecordingTrace trace;
        VQ::BehaviorContext behavior;
        // The name has 47 characters, more than strings commonly hold inside the object itself.
        // Its text then sits in a separate allocation, and the address of that text shows whether
        // the entry was remade.
        behavior.Method("TwiceTheValueGivenToThisRatherLongNamedFunction", &Twice); // no global property
        VQ::ScriptContext context;
        context.BindTo(&behavior);
        FakeScriptSystem system(&context);
        LuaSymbolsReporterSystemComponent reporter;
        // A reference to the reporter's own list, not a copy. The checks after the property
        // request therefore read the list as it is by then.
        const auto& functions = reporter.GetListOfGlobalFunctions();
        ASSERT_FALSE(functions.empty());
        std::vector<const char*> heldTexts;
        // Copies of the names, which stay readable for the comparison and the failure message
        // whatever happens to the entries.
        std::vector<std::string> heldNames;
        for (const LuaMethodSymbol& function : functions)
        {
            heldTexts.push_back(function.m_name.c_str());
            heldNames.emplace_back(function.m_name.c_str());
        }

        EXPECT_TRUE(reporter.GetListOfGlobalProperties().empty());
        // Keeps the index in the loop below within the function list.
        ASSERT_EQ(functions.size(), heldTexts.size());
        for (size_t i = 0; i < heldTexts.size(); ++i)
        {
            // Both sides are character pointers, so this compares addresses and not text. The next
            // line compares the text.
            EXPECT_EQ(functions[i].m_name.c_str(), heldTexts[i]) << heldNames[i] << ": the entry was made again";
            EXPECT_EQ(std::string(heldTexts[i]), heldNames[i]);
        }
        EXPECT_TRUE(trace.Errors().empty());
        context.GarbageCollect();
    }

    TEST(LuaSymbolsReporter, AfterAReactivationTheListsComeFromTheScriptSystemsNewContext)
    {
        // The script system deletes its contexts when it deactivates and makes new ones when it activates again;
        // the reporter, which depends on it, goes down and up around it. The context it used before must not be
        // used again (here the old one is kept alive, so that reading it shows as a wrong list, not as a crash).
        VqTest::RecordingTrace trace;
        VQ::BehaviorContext before;
        before.Method("Twice", &Twice); // no global property: the list stays empty and is gathered again later
        VQ::ScriptContext oldContext;
        oldContext.BindTo(&before);
        VQ::BehaviorContext after;
        after.Property("Counter", +[]() { return g_counter; }, +[](const int& value) { g_counter = value; });
        VQ::ScriptContext newContext;
        newContext.BindTo(&after);

        // Declared outside the inner scope, so one and the same reporter lives through both script
        // systems.
        LuaSymbolsReporterSystemComponent reporter;
        {
            // Destroyed at the closing brace, before the second system is made, so the two never
            // exist side by side. The reporter is deactivated while this one is still there.
            FakeScriptSystem system(&oldContext);
            reporter.Activate();
            EXPECT_TRUE(reporter.GetListOfGlobalProperties().empty());
            reporter.Deactivate();
        }
        FakeScriptSystem system(&newContext);
        reporter.Activate();
        // Counter exists only in the new behavior context. An empty list here would mean that the
        // reporter still reads the old one, which has no global property.
        EXPECT_EQ(Printed(reporter.GetListOfGlobalProperties()), (Strings{ "Counter [R/W]" }));
        reporter.Deactivate();
        EXPECT_TRUE(trace.Errors().empty());
        oldContext.GarbageCollect();
        newContext.GarbageCollect();
    }

    TEST(LuaSymbolsReporter, WithoutAScriptContextTheListsStayEmpty)
    {
        VqTest::RecordingTrace trace;
        // The script system is present but has no context to give, which is a different case from
        // having no script system at all.
        FakeScriptSystem system(nullptr);
        LuaSymbolsReporterSystemComponent reporter;
        EXPECT_TRUE(reporter.GetListOfClasses().empty());
        EXPECT_TRUE(reporter.GetListOfEBuses().empty());
        // Checked before the global lists are requested, because those two do report and would
        // hide an error raised by classes or buses.
        EXPECT_TRUE(trace.Errors().empty()) << "classes and buses are silent";
        EXPECT_TRUE(reporter.GetListOfGlobalProperties().empty());
        EXPECT_TRUE(reporter.GetListOfGlobalFunctions().empty());
        // One error for the properties and one for the functions, both with the same text, so the
        // exact comparison also fixes the number of reports.
        EXPECT_EQ(trace.Errors(), (Strings{ "LuaSymbolsReporter: Invalid scriptContext", "LuaSymbolsReporter: Invalid scriptContext" }));
    }

    TEST(LuaSymbolsReporter, ReflectsTheBusAndTheRecordsForScripts)
    {
        VQ::BehaviorContext behavior;
        // Reflect is static and needs neither an active reporter nor a script context, so the
        // behavior context is inspected directly.
        LuaSymbolsReporterSystemComponent::Reflect(&behavior);
        EXPECT_NE(behavior.m_eBusesByName.find("LuaSymbolsReporterBus"), behavior.m_eBusesByName.end());
        for (const char* name : { "LuaPropertySymbol", "LuaMethodSymbol", "LuaClassSymbol", "LuaEBusSender", "LuaEBusSymbol" })
        {
            const auto found = behavior.m_classesByName.find(name);
            ASSERT_NE(found, behavior.m_classesByName.end()) << name;
            EXPECT_NE(found->second->m_methods.find("ToString"), found->second->m_methods.end()) << name;
        }
        // Fixes the number of reflected properties but not their names, so a field added to the
        // reflection of this record has to be counted here too.
        EXPECT_EQ(behavior.m_classesByName.find("LuaEBusSymbol")->second->m_properties.size(), 5u);
    }
} // namespace LuaSymbolsReporterTests
