/*
 * Exercises a BehaviorContext as a registry. Classes, buses and methods go in through ClassImpl,
 * BuildBehaviorEBus and MethodImpl, and between EnableRemoveReflection and DisableRemoveReflection
 * the first two calls take records out instead. The fixture owns a trace and a context, and tests
 * compare the warnings and errors that were reported as well as the state left behind. Listeners
 * connected to the context's bus write down its notifications, which shows what was announced and
 * in which order. Class and global builders do their checks and announcements when they are
 * destroyed, so they stand in blocks of their own and the results are read after the block.
 */
#include "BehaviorTestTypes.h"

#include "Common/RecordingTrace.h"
#include <Tests/Support/CallbackMatrix.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContextBus.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace VqBehaviorTest;
using VQ::Internal::BehaviorMethodImpl;

namespace
{
    //! Records every notification with whether the record was still registered.
    struct Listener : VQ::BehaviorContextBus::Handler
    {
        // Connects with the address of the context as bus id, so notifications of other contexts
        // do not end up in m_events.
        explicit Listener(VQ::BehaviorContext& context)
            : m_context(context)
        {
            BusConnect(&context);
        }
        // The handler must leave the bus before its members go. Tests declare the listener after
        // the context, so the context is still alive here.
        ~Listener() override { BusDisconnect(); }

        void OnAddGlobalMethod(const char* name, VQ::BehaviorMethod*) override { m_events.push_back(std::string("add method ") + name); }
        void OnAddGlobalProperty(const char* name, VQ::BehaviorProperty*) override { m_events.push_back(std::string("add property ") + name); }
        // Also keeps the number of safety checks at this moment, which shows whether the checks
        // were recorded before the class was announced.
        void OnAddClass(const char* name, VQ::BehaviorClass* behaviorClass) override
        {
            m_events.push_back(std::string("add class ") + name);
            m_safetyChecksAtAdd = m_context.m_safetyChecks.size();
            (void)behaviorClass;
        }
        // Reads m_name from the record itself, so the class must still be alive during the
        // notification. The event holds the announced name first and the record's own name second.
        void OnRemoveClass(const char* name, VQ::BehaviorClass* behaviorClass) override
        {
            m_events.push_back(std::string("remove class ") + name + " " + behaviorClass->m_name.c_str());
        }
        // The two names differ when a bus is removed by its deprecated name: the event is then
        // "remove bus OldBus NewBus".
        void OnRemoveEBus(const char* name, VQ::BehaviorEBus* bus) override
        {
            m_events.push_back(std::string("remove bus ") + name + " " + bus->m_name.c_str());
        }

        VQ::BehaviorContext& m_context;
        std::vector<std::string> m_events;
        // Overwritten by each add notification, so it holds the count seen at the last one.
        std::size_t m_safetyChecksAtAdd = 0;
    };

    // Stands in for a bus's handler reflector. The reflector goes with its bus, so counting its
    // destructor calls counts destroyed buses, and a bus destroyed twice would show.
    struct CountingReflector : VQ::ScopedBehaviorOnDemandReflector
    {
        using ScopedBehaviorOnDemandReflector::ScopedBehaviorOnDemandReflector;
        ~CountingReflector() override { ++s_destroyed; }
        // Static, so the count carries over from test to test; a test sets it to zero before
        // relying on it.
        static inline int s_destroyed = 0;
    };

    // Takes no arguments, so it serves wherever only the name or the attributes of a method
    // matter.
    int Method0() { return 0; }
    bool IsSafe() { return true; }
    int Plus(int a, int b) { return a + b; }
    // Has one parameter more than Plus, so the two can be told apart when they join one overload
    // group.
    int Three(int a, int b, int c) { return a + b + c; }

    // The type registered most often here. Mostly its type id counts, but Scale also gives a
    // member method, whose argument 0 is the object.
    struct Holder
    {
        VQ_RTTI(Holder, "{7D1E3F52-6A4B-4C8D-9E0F-1A2B3C4D5E01}")
        virtual ~Holder() = default;
        int Scale(int v) { return v * m_factor; }
        int m_factor = 2;
    };

    // Carries nothing but type information. The tests use its id and the way a function returns
    // it.
    template<class T>
    struct TestEvent
    {
        VQ_TYPE_INFO_TEMPLATE(TestEvent, "{B7388760-18BF-486A-BE96-D5765791C53C}", T)
    };
    // Lives for the whole program, so EventByReference can hand out a reference that stays valid.
    TestEvent<int> s_event;
    TestEvent<int>& EventByReference() { return s_event; }
    TestEvent<int> EventByValue() { return {}; }

    class BehaviorContextTest : public ::testing::Test
    {
    protected:
        // Gives no RTTI helper and a fixed 8, 8 for the layout, which is enough for bookkeeping
        // tests. While removal is enabled the same call removes the class and returns null, so a
        // null result alone does not mean a refusal.
        VQ::BehaviorClass* AddClass(const char* name, const VQ::Uuid& typeId)
        {
            return m_context.ClassImpl(name, typeId, nullptr, 8, 8);
        }

        // Declared before the context: members are destroyed in reverse order, so reports made
        // while the context is destroyed still find the trace.
        VqTest::RecordingTrace m_trace;
        VQ::BehaviorContext m_context;
    };
} // namespace

TEST_F(BehaviorContextTest, ClassRegistrationRefusesDuplicates)
{
    const VQ::Uuid first = Holder::RTTI_Type();
    const VQ::Uuid second = Derived::RTTI_Type();
    VQ::BehaviorClass* registered = AddClass("Holder", first);
    ASSERT_NE(registered, nullptr);
    // The type id is already taken, so the new name does not help.
    EXPECT_EQ(AddClass("Other", first), nullptr);
    // A new id under a taken name. The name is checked too, and the refused id must not stay
    // behind in the map by id, which the last check of this test covers.
    EXPECT_EQ(AddClass("Holder", second), nullptr);
    // Without a type id the call raises an assert instead of an error, and the text shows a
    // placeholder for the null name. The error list below therefore has two entries, not three.
    EXPECT_EQ(AddClass(nullptr, VQ::Uuid()), nullptr);
    EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{
                                    "Reflection: Class 'Other' is already registered using Uuid: " + first.ToString<std::string>() + "!",
                                    "Reflection: A class with name 'Holder' is already registered!" }));
    EXPECT_TRUE(m_trace.HasAssert("Type <Unknown class> has no VQ_TYPE_INFO or VQ_RTTI."));
    // The refusals leave the first record in place under both its keys.
    EXPECT_EQ(m_context.FindClassByReflectedName("Holder"), registered);
    EXPECT_EQ(m_context.FindClassByTypeId(first), registered);
    EXPECT_TRUE(m_context.IsTypeReflected(first));
    EXPECT_FALSE(m_context.IsTypeReflected(second));
}

TEST_F(BehaviorContextTest, RemovingAClassNotifiesBeforeDestroying)
{
    Listener listener(m_context);
    AddClass("Holder", Holder::RTTI_Type());
    // From here until DisableRemoveReflection, ClassImpl looks for the class and removes it.
    m_context.EnableRemoveReflection();
    // Returns null although the removal succeeds; the record is gone, so there is nothing to hand
    // out.
    EXPECT_EQ(AddClass("Holder", Holder::RTTI_Type()), nullptr);
    EXPECT_EQ(AddClass("Derived", Derived::RTTI_Type()), nullptr); // never registered
    {
        // A null class is what ClassImpl returns while removing, so a builder gets one in this
        // mode. Its destructor has to cope with that and announce nothing; an extra event would
        // break the comparison below.
        VQ::Internal::ClassBuilderBase finishedWhileRemoving(&m_context, nullptr);
    }
    m_context.DisableRemoveReflection();
    // Exactly one event: the unknown class and the empty builder add none. The second "Holder" was
    // read from the record, so the class was still alive when the listener was told.
    EXPECT_EQ(listener.m_events, std::vector<std::string>{ "remove class Holder Holder" });
    EXPECT_EQ(m_context.FindClassByTypeId(Holder::RTTI_Type()), nullptr);
    EXPECT_EQ(m_context.FindClassByReflectedName("Holder"), nullptr);
    EXPECT_FALSE(m_context.IsTypeReflected(Holder::RTTI_Type()));
}

// A second reflection of a type under another name is refused while registering, but the same
// call still removes the type when its module unreflects: the class goes from both maps,
// whatever name that call carries, and no other class loses its entry.
TEST_F(BehaviorContextTest, RemovingAClassUnderAnotherNameLeavesNoStaleEntry)
{
    // "Alias" belongs to no class, while "Derived" is the name of another registered class.
    // Erasing by the name in the call would leave "Holder" behind in the first case and also drop
    // the wrong entry in the second.
    const char* const removalNames[] = { "Alias", "Derived" };
    for (const char* removalName : removalNames)
    {
        SCOPED_TRACE(removalName);
        // A fresh context for each name, because the removal changes it; the context of the
        // fixture is not used here.
        VQ::BehaviorContext context;
        VQ::BehaviorClass* holder = context.ClassImpl("Holder", Holder::RTTI_Type(), nullptr, 8, 8);
        VQ::BehaviorClass* derived = context.ClassImpl("Derived", Derived::RTTI_Type(), nullptr, 8, 8);
        ASSERT_NE(holder, nullptr);
        ASSERT_NE(derived, nullptr);
        context.EnableRemoveReflection();
        // The type id picks the class: Holder's id removes Holder even when the call says
        // "Derived".
        EXPECT_EQ(context.ClassImpl(removalName, Holder::RTTI_Type(), nullptr, 8, 8), nullptr);
        context.DisableRemoveReflection();
        EXPECT_EQ(context.FindClassByTypeId(Holder::RTTI_Type()), nullptr);
        EXPECT_EQ(context.FindClassByReflectedName("Holder"), nullptr);
        // The other class must be found under both its name and its id after either pass.
        EXPECT_EQ(context.FindClassByReflectedName("Derived"), derived);
        EXPECT_EQ(context.FindClassByTypeId(Derived::RTTI_Type()), derived);
    }
}

TEST_F(BehaviorContextTest, BusesWithDeprecatedNamesAreDestroyedOnce)
{
    // Other tests may have raised the shared count already.
    CountingReflector::s_destroyed = 0;
    // Puts the bus into the map by hand, under its own name and, if it kept one, its deprecated
    // name. One object then has two entries, so code that destroys buses while walking the map has
    // to recognise the second one.
    auto enter = [this](VQ::BehaviorEBus* bus)
    {
        bus->m_handlerReflector = new CountingReflector(m_context);
        m_context.m_eBusesByName[bus->m_name] = bus;
        if (!bus->m_deprecatedName.empty())
        {
            m_context.m_eBusesByName[bus->m_deprecatedName] = bus;
        }
    };
    VQ::BehaviorEBus* bus = m_context.BuildBehaviorEBus("NewBus", "OldBus", "tip");
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->m_toolTip, "tip");
    // Nothing here sets an id type; the name and the reference trait come from BuildBehaviorEBus
    // itself.
    EXPECT_STREQ(bus->m_idParam.m_name, "BusIdType");
    EXPECT_EQ(bus->m_idParam.m_traits, static_cast<VQ::u32>(VQ::BehaviorParameter::Reference));
    enter(bus);
    EXPECT_EQ(m_context.FindEBusByReflectedName("OldBus"), bus);

    // An empty deprecated name is dropped with a warning, whereas null means that there is none
    // and is accepted silently.
    VQ::BehaviorEBus* empty = m_context.BuildBehaviorEBus("Second", "", nullptr);
    // "NewBus" is the name of a registered bus, so it cannot also be a deprecated one. Only the
    // deprecated name is refused; the bus itself is still built.
    VQ::BehaviorEBus* taken = m_context.BuildBehaviorEBus("Third", "NewBus", nullptr);
    EXPECT_TRUE(empty->m_deprecatedName.empty());
    EXPECT_TRUE(taken->m_deprecatedName.empty());
    enter(empty);
    enter(taken);
    // A taken name is reported, yet the call still returns a new bus. The map keeps the old one,
    // so the new one belongs to the caller and has to be deleted here.
    VQ::BehaviorEBus* again = m_context.BuildBehaviorEBus("Third", nullptr, nullptr);
    EXPECT_NE(again, taken);
    delete again; // never registered
    EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{ "BehaviorContext: Deprecated name can't be a empty string!",
                                      "BehaviorContext: EBus Third is attempting to use the deprecated name (NewBus) that is already used! Ignored!" }));
    EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
                                    "BehaviorContext: You shouldn't reflect an EBus multiple times (Third), subsequent reflections will not be registered!" });

    Listener listener(m_context);
    m_context.EnableRemoveReflection();
    EXPECT_EQ(m_context.BuildBehaviorEBus("NewBus", nullptr, nullptr), nullptr);
    // An unknown name removes nothing and announces nothing.
    EXPECT_EQ(m_context.BuildBehaviorEBus("Unknown", nullptr, nullptr), nullptr);
    m_context.DisableRemoveReflection();
    // One event for a bus that had two entries in the map.
    EXPECT_EQ(listener.m_events, std::vector<std::string>{ "remove bus NewBus NewBus" });
    // Only "NewBus" is gone. "Second" and "Third" are still in the context, and the deleted
    // duplicate never had a counting reflector.
    EXPECT_EQ(CountingReflector::s_destroyed, 1);
    EXPECT_EQ(m_context.FindEBusByReflectedName("OldBus"), nullptr);
    EXPECT_EQ(m_context.FindEBusByReflectedName("NewBus"), nullptr);

    {
        // The same double entry, now cleaned up by the destructor of the context at the end of
        // this block. The count must go from 1 to 2, not to 3.
        VQ::BehaviorContext context;
        VQ::BehaviorEBus* owned = context.BuildBehaviorEBus("Owned", "Older", nullptr);
        owned->m_handlerReflector = new CountingReflector(context);
        context.m_eBusesByName["Owned"] = owned;
        context.m_eBusesByName["Older"] = owned;
    }
    EXPECT_EQ(CountingReflector::s_destroyed, 2);
}

// A removal may name a bus by its deprecated name (a second reflection under that name, refused when registering):
// the bus goes with both its entries, and is destroyed once.
TEST_F(BehaviorContextTest, RemovingABusUnderEitherOfItsNamesLeavesNoStaleEntry)
{
    for (const char* removalName : { "NewBus", "OldBus" })
    {
        SCOPED_TRACE(removalName);
        CountingReflector::s_destroyed = 0;
        {
            // The inner block ends the life of the context before the last check, so that check
            // also covers what its destructor does.
            VQ::BehaviorContext context;
            VQ::BehaviorEBus* bus = context.BuildBehaviorEBus("NewBus", "OldBus", nullptr);
            ASSERT_NE(bus, nullptr);
            bus->m_handlerReflector = new CountingReflector(context);
            // Enters the bus under both names, unlike the tests that fill the map by hand.
            ASSERT_TRUE(context.RegisterBehaviorEBus(bus));
            Listener listener(context);
            context.EnableRemoveReflection();
            EXPECT_EQ(context.BuildBehaviorEBus(removalName, nullptr, nullptr), nullptr);
            context.DisableRemoveReflection();
            // The first name is the one the call used, the second the bus's own. The second pass
            // expects "remove bus OldBus NewBus".
            EXPECT_EQ(listener.m_events, std::vector<std::string>{ std::string("remove bus ") + removalName + " NewBus" });
            EXPECT_EQ(context.FindEBusByReflectedName("NewBus"), nullptr);
            EXPECT_EQ(context.FindEBusByReflectedName("OldBus"), nullptr);
            EXPECT_EQ(CountingReflector::s_destroyed, 1);
        }
        // The count was 1 before the context went. A stale entry under the other name would lead
        // its destructor to the bus again.
        EXPECT_EQ(CountingReflector::s_destroyed, 1) << "the context destroys no bus a second time";
    }
}

TEST_F(BehaviorContextTest, GlobalMethodsTakeOverridesAndRefuseTakenNames)
{
    // One override for a method with two arguments, the object and the int.
    const VQ::BehaviorParameterOverrides overrides[] = { VQ::BehaviorParameterOverrides("amount", "how much") };
    BehaviorMethodImpl* member = new BehaviorMethodImpl(&Holder::Scale, &m_context, "Scale");
    ASSERT_TRUE(m_context.MethodImpl(member, "Scale", overrides, 1, nullptr));
    // Overrides skip the object of a member method: override 0 lands on argument 1, and argument 0
    // keeps its empty name.
    EXPECT_EQ(*member->GetArgumentName(1), "amount");
    EXPECT_EQ(*member->GetArgumentToolTip(1), "how much");
    EXPECT_TRUE(member->GetArgumentName(0)->empty());

    // The call refuses the taken name. The test keeps no pointer to the refused method, so
    // disposing of it is left to MethodImpl.
    EXPECT_FALSE(m_context.MethodImpl(new BehaviorMethodImpl(&Method0, &m_context, "Scale"), "Scale", nullptr, 0, nullptr));
    EXPECT_EQ(m_context.FindMethodByReflectedName("Scale"), member);

    // A deprecated name is applied to the registered method of that name, once.
    m_context.MethodImpl(new BehaviorMethodImpl(&Method0, &m_context, "Missing"), "Missing", nullptr, 0, "Gone");
    // "Missing" does get registered by the call above, but its deprecated name is looked up
    // against the methods that were there before, so it is dropped with a warning.
    EXPECT_TRUE(m_context.FindMethodByReflectedName("Missing")->GetDeprecatedName().empty());
    // The new method is refused because "Scale" is taken, but its deprecated name still reaches
    // the method registered first.
    m_context.MethodImpl(new BehaviorMethodImpl(&Method0, &m_context, "Scale"), "Scale", nullptr, 0, "OldScale");
    EXPECT_EQ(member->GetDeprecatedName(), "OldScale");
    // "Missing" exists by now, so this time the lookup succeeds and the name fails for another
    // reason: "OldScale" already belongs to "Scale".
    m_context.MethodImpl(new BehaviorMethodImpl(&Method0, &m_context, "Missing"), "Missing", nullptr, 0, "OldScale");
    EXPECT_EQ(m_trace.Warnings(), (std::vector<std::string>{
                                      "BehaviorContext: Method Missing does not exist, so the deprecated name is ignored!",
                                      "BehaviorContext: Method Missing is attempting to use a deprecated name of OldScale which is already in use for method Scale! Deprecated name is ignored!" }));
}

TEST_F(BehaviorContextTest, DefaultValuesGoToTheLastParameters)
{
    VQ::BehaviorParameterOverrides overrides[3];
    // Two values for three parameters fill from the end: 1 goes to index 1, 2 goes to index 2, and
    // index 0 stays without a default, as C++ default arguments do.
    m_context.InitializeParameterOverrides(VQ::BehaviorMakeDefaultValues(1, 2), overrides, 3);
    EXPECT_FALSE(overrides[0].m_defaultValue);
    ASSERT_TRUE(overrides[1].m_defaultValue && overrides[2].m_defaultValue);
    EXPECT_EQ(*static_cast<int*>(overrides[1].m_defaultValue->GetValue().m_value), 1);
    EXPECT_EQ(*static_cast<int*>(overrides[2].m_defaultValue->GetValue().m_value), 2);

    VQ::BehaviorParameterOverrides one[1];
    // More values than parameters raises an assert, which the trace records so that the test goes
    // on. Filling from the end still holds: the single slot gets 2 and the value 1 is left out.
    m_context.InitializeParameterOverrides(VQ::BehaviorMakeDefaultValues(1, 2), one, 1);
    EXPECT_TRUE(m_trace.HasAssert("You can't have more default values than the number of function arguments"));
    ASSERT_TRUE(one[0].m_defaultValue);
    EXPECT_EQ(*static_cast<int*>(one[0].m_defaultValue->GetValue().m_value), 2);
    // Null default values change nothing, so the value set before is still there.
    m_context.InitializeParameterOverrides(nullptr, one, 1);
    EXPECT_TRUE(one[0].m_defaultValue);
}

TEST_F(BehaviorContextTest, FinishedClassBuildersRecordSafetyChecksAndExplicitOverloads)
{
    Listener listener(m_context);
    VQ::BehaviorClass* behaviorClass = AddClass("Holder", Holder::RTTI_Type());
    {
        // The builder only collects methods and attributes; the checks run and the class is
        // announced when it is destroyed at the end of the block.
        VQ::Internal::ClassBuilderBase builder(&m_context, behaviorClass);
        builder->Method("IsSafe", &IsSafe);
        builder->Method("Checked", &Method0);
        // m_currentAttributes points at the attributes of the method added last, so this must
        // directly follow the Method call it is meant for. Another Method call in between would
        // move the attribute to the wrong method.
        builder.m_currentAttributes->emplace_back(VQ::Script::Attributes::CheckedOperation,
            VQ::Internal::CreateAttribute(VQ::CheckedOperationInfo("IsSafe", {}, "Out", "Failed")));
        // Names a check the class does not have: it is reported as an error and no pair is
        // recorded.
        builder->Method("Unchecked", &Method0);
        builder.m_currentAttributes->emplace_back(VQ::Script::Attributes::CheckedOperation,
            VQ::Internal::CreateAttribute(VQ::CheckedOperationInfo("Nowhere", {}, "Out", "Failed")));
        builder->Method("PlusA", &Plus);
        builder.m_currentAttributes->emplace_back(
            VQ::Script::Attributes::ExplicitOverload, VQ::Internal::CreateAttribute(VQ::ExplicitOverloadInfo("Add", "Math")));
        // The same group name and category as "PlusA", so both methods should land in one group.
        builder->Method("PlusB", &Three);
        builder.m_currentAttributes->emplace_back(
            VQ::Script::Attributes::ExplicitOverload, VQ::Internal::CreateAttribute(VQ::ExplicitOverloadInfo("Add", "Math")));
        // Nothing may be announced while the class is still being built.
        EXPECT_TRUE(listener.m_events.empty());
    }
    EXPECT_EQ(listener.m_events, std::vector<std::string>{ "add class Holder" });
    // The pair for "Checked" was already stored when the listener heard of the class. "Unchecked"
    // adds none, hence 1 and not 2.
    EXPECT_EQ(listener.m_safetyChecksAtAdd, 1u);

    VQ::BehaviorMethod* checked = behaviorClass->FindMethodByReflectedName("Checked");
    // Asks with count first, because operator[] below would insert an empty entry for a missing
    // key.
    ASSERT_EQ(m_context.m_safetyChecks.count(checked), 1u);
    EXPECT_EQ(m_context.m_safetyChecks[checked].first, behaviorClass->FindMethodByReflectedName("IsSafe"));
    // An entry maps the checked method to the pair of its checking method and the class that owns
    // it.
    EXPECT_EQ(m_context.m_safetyChecks[checked].second, behaviorClass);
    EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
                                    "BehaviorContext: Method: Holder::Unchecked, declared safety check: Nowhere, but it was not found in class: Holder" });

    ASSERT_EQ(m_context.m_explicitOverloads.size(), 1u);
    const VQ::ExplicitOverloadInfo& group = *m_context.m_explicitOverloads.begin();
    EXPECT_EQ(group.m_name, "Add");
    EXPECT_EQ(group.m_categoryPath, "Math");
    // The two equal attributes were merged into one group with one pair for each method.
    ASSERT_EQ(group.m_overloads.size(), 2u);
    EXPECT_EQ(group.m_overloads[0].second, behaviorClass);
}

// A branching method may name a method of its class that checks its result: the pair is
// recorded like a safety check; a name the class does not have is reported, an empty one ignored.
TEST_F(BehaviorContextTest, FinishedClassBuildersRecordTheResultChecksOfBranchingMethods)
{
    // Sets only the name of the check and leaves the rest of the info at its defaults.
    const auto branchOn = [](const char* check)
    {
        VQ::BranchOnResultInfo info;
        info.m_nonBooleanResultCheckName = check;
        return VQ::Internal::CreateAttribute(std::move(info));
    };
    VQ::BehaviorClass* behaviorClass = AddClass("Holder", Holder::RTTI_Type());
    {
        VQ::Internal::ClassBuilderBase builder(&m_context, behaviorClass);
        builder->Method("IsSafe", &IsSafe);
        builder->Method("Branching", &Method0);
        builder.m_currentAttributes->emplace_back(VQ::Script::Attributes::BranchOnResult, branchOn("IsSafe"));
        builder->Method("Unknown", &Method0);
        builder.m_currentAttributes->emplace_back(VQ::Script::Attributes::BranchOnResult, branchOn("Nowhere"));
        builder->Method("Plain", &Method0);
        // An empty name means that no check was asked for, so it leaves neither an entry nor an
        // error.
        builder.m_currentAttributes->emplace_back(VQ::Script::Attributes::BranchOnResult, branchOn(""));
    }
    VQ::BehaviorMethod* branching = behaviorClass->FindMethodByReflectedName("Branching");
    ASSERT_EQ(m_context.m_safetyChecks.count(branching), 1u);
    EXPECT_EQ(m_context.m_safetyChecks[branching].first, behaviorClass->FindMethodByReflectedName("IsSafe"));
    EXPECT_EQ(m_context.m_safetyChecks[branching].second, behaviorClass);
    // Of the three methods only "Branching" names a check that exists. The lookups above hit an
    // existing key, so they did not add to the size.
    EXPECT_EQ(m_context.m_safetyChecks.size(), 1u);
    EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
                                    "BehaviorContext: safety check declared for method Holder::Unknown but it was not found in the class" });
}

TEST_F(BehaviorContextTest, RemovingAClassDropsItsSafetyChecksAndOverloadPairs)
{
    VQ::BehaviorClass* behaviorClass = AddClass("Holder", Holder::RTTI_Type());
    {
        VQ::Internal::ClassBuilderBase builder(&m_context, behaviorClass);
        builder->Method("IsSafe", &IsSafe);
        builder->Method("Checked", &Method0);
        builder.m_currentAttributes->emplace_back(VQ::Script::Attributes::CheckedOperation,
            VQ::Internal::CreateAttribute(VQ::CheckedOperationInfo("IsSafe", {}, "Out", "Failed")));
        // Goes to "Checked" as well, since no other method was added in between. One method thus
        // has both a safety check and a place in a group.
        builder.m_currentAttributes->emplace_back(
            VQ::Script::Attributes::ExplicitOverload, VQ::Internal::CreateAttribute(VQ::ExplicitOverloadInfo("Add")));
    }
    // Make sure there is something to remove, or the empty checks at the end would prove nothing.
    ASSERT_EQ(m_context.m_safetyChecks.size(), 1u);
    ASSERT_EQ(m_context.m_explicitOverloads.size(), 1u);
    m_context.EnableRemoveReflection();
    // Removes the class, as removal is enabled.
    AddClass("Holder", Holder::RTTI_Type());
    m_context.DisableRemoveReflection();
    // The entries hold raw pointers to the class and its methods, so one left behind would point
    // at destroyed objects.
    EXPECT_TRUE(m_context.m_safetyChecks.empty());
    // The group has lost its only pair, and the empty group goes with it.
    EXPECT_TRUE(m_context.m_explicitOverloads.empty());
}

TEST_F(BehaviorContextTest, MethodsReturningEventsByReferenceAreValidated)
{
    // Both methods live on the stack and are never given to MethodImpl, so the context does not
    // own them.
    BehaviorMethodImpl byValue(&EventByValue, &m_context, "ByValue");
    BehaviorMethodImpl byReference(&EventByReference, &m_context, "ByReference");
    EXPECT_FALSE(VQ::MethodReturnsVqEventByReferenceOrPointer(&byValue));
    EXPECT_TRUE(VQ::MethodReturnsVqEventByReferenceOrPointer(&byReference));
    // Returns false without any report: a method that returns its event by value is not one to
    // validate. The result alone does not tell this from a failure; the trace does.
    EXPECT_FALSE(VQ::ValidateVqEventDescription(&m_context, &byValue));
    EXPECT_TRUE(m_trace.Reports().empty());

    // The event comes by reference, so a description is required, and its absence is an error.
    EXPECT_FALSE(VQ::ValidateVqEventDescription(&m_context, &byReference));
    EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
                                    "BehaviorContext: Unable to read VqEventDescription attribute of method ByReference that returns an VQ::Event" });

    // The event class lists one parameter; the description names two, one of them empty.
    VQ::BehaviorClass* eventClass = AddClass("TestEvent", VQ::VqTypeInfo<TestEvent<int>>::Uuid());
    // One parameter with default content; its number is what the description is compared with.
    VQStd::vector<VQ::BehaviorParameter> parameters(1);
    eventClass->m_attributes.emplace_back(VQ::Script::Attributes::EventParameterTypes, VQ::Internal::CreateAttribute(parameters));
    VQ::BehaviorVqEventDescription description;
    description.m_eventName = "Changed";
    description.m_parameterNames = { "value", "" };
    byReference.m_attributes.emplace_back(VQ::BehaviorVqEventDescriptionAttributeId, VQ::Internal::CreateAttribute(description));
    // Drops the earlier error so that the next comparison sees only what the following call
    // reports.
    m_trace.Clear();
    // Both problems are reported by one call, so the wrong count does not end the validation. The
    // parameter number counts from zero: entry 1 is the empty name.
    EXPECT_FALSE(VQ::ValidateVqEventDescription(&m_context, &byReference));
    EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{
                                    "BehaviorContext: VqEventDescription only contains names for 2 parameters, while the VQ::Event(Changed) accepts 1 parameters",
                                    "BehaviorContext: VqEventDescription parameter 1 contains an empty name parameter for VQ::Event(Changed)" }));
}

TEST_F(BehaviorContextTest, GlobalBuildersAnnounceTheirRecords)
{
    Listener listener(m_context);
    BehaviorMethodImpl* method = new BehaviorMethodImpl(&Method0, &m_context, "Zero");
    ASSERT_TRUE(m_context.MethodImpl(method, "Zero", nullptr, 0, nullptr));
    {
        // The method is registered already; the builder gives access to its attributes and
        // announces it when destroyed.
        VQ::BehaviorContext::GlobalMethodBuilder builder(&m_context, "Zero", method);
        EXPECT_EQ(builder->m_currentAttributes, &method->m_attributes);
    }
    VQ::BehaviorProperty* property = new VQ::BehaviorProperty(&m_context);
    property->m_name = "Value";
    // Entered by hand, because the property builder is used here only to announce a property that
    // exists.
    m_context.m_globalProperties["Value"] = property;
    {
        VQ::BehaviorContext::GlobalPropertyBuilder builder(&m_context, property);
        // A builder without a property has to finish quietly; the expected events have a single
        // property.
        VQ::BehaviorContext::GlobalPropertyBuilder empty(&m_context, nullptr);
    }
    EXPECT_EQ(listener.m_events, (std::vector<std::string>{ "add method Zero", "add property Value" }));
}

namespace
{
    //! Runs its callback when a class is removed from the context.
    struct RemovalListener : VQ::BehaviorContextBus::Handler
    {
        // Takes the callback by value and moves it into the member, which keeps it alive as long
        // as the listener.
        RemovalListener(VQ::BehaviorContext& context, std::function<void()> callback)
            : m_callback(std::move(callback))
        {
            BusConnect(&context);
        }
        ~RemovalListener() override { BusDisconnect(); }
        // The callback runs inside the notification, so whatever it does to the context happens in
        // the middle of the removal.
        void OnRemoveClass(const char*, VQ::BehaviorClass*) override { m_callback(); }
        std::function<void()> m_callback;
    };

    //! Registers "Holder" and removes it again.
    void AddAndRemoveHolder(VQ::BehaviorContext& context)
    {
        // The same call appears twice with different effects: here it registers the class, and
        // between the two switches below it removes it.
        context.ClassImpl("Holder", Holder::RTTI_Type(), nullptr, 8, 8);
        context.EnableRemoveReflection();
        context.ClassImpl("Holder", Holder::RTTI_Type(), nullptr, 8, 8);
        context.DisableRemoveReflection();
    }
} // namespace

// A listener told that a class goes may remove it again itself (an unreflection that runs
// the same reflection a second time), ask the context, or disconnect: the class is destroyed
// once. The context may not be destroyed from inside its own notifications.
TEST(BehaviorContextNotifications, WhatAListenerDoesFromInsideARemovalLeavesTheContextWorking)
{
    VqTest::RecordingTrace trace;
    VqTest::CallbackCalls<VQ::BehaviorContext> calls;
    calls.make = [] { return std::make_unique<VQ::BehaviorContext>(); };
    // The shared_ptr<void> hides the listener type but keeps its deleter, so dropping the pointer
    // still runs ~RemovalListener and disconnects it.
    calls.subscribe = [](VQ::BehaviorContext& context, std::function<void()> callback) -> std::shared_ptr<void>
    { return std::make_shared<RemovalListener>(context, std::move(callback)); };
    calls.trigger = &AddAndRemoveHolder;
    // Asked from inside the notification, the class must still be found by its id: listeners are
    // told before the entry is erased.
    calls.ask = [](VQ::BehaviorContext& context) { EXPECT_NE(context.FindClassByTypeId(Holder::RTTI_Type()), nullptr); };
    calls.destroyableFromInside = false;
    VqTest::RunCallbackMatrix(calls);
    // The reports are streamed into the message, so a failure shows their text and not just that
    // there were some.
    EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
    EXPECT_TRUE(trace.Errors().empty()) << ::testing::PrintToString(trace.Errors());
}

// The same for the other records a context announces removing: a listener that removes the
// bus or the global property again from inside its notification leaves it destroyed once.
TEST(BehaviorContextNotifications, AListenerRemovingABusOrPropertyAgainDestroysItOnce)
{
    VqTest::RecordingTrace trace;
    // Answers a removal by removing the same record again, from inside the notification.
    struct Again : VQ::BehaviorContextBus::Handler
    {
        explicit Again(VQ::BehaviorContext& context)
            : m_context(context)
        {
            BusConnect(&context);
        }
        ~Again() override { BusDisconnect(); }
        // Only the outer notification removes again; the inner one is just counted.
        void OnRemoveEBus(const char* name, VQ::BehaviorEBus*) override
        {
            // The outer call makes the count odd and removes again; the nested notification makes
            // it even and stops there. Without this the listener would call itself forever.
            if (++m_calls % 2 == 1)
            {
                m_context.BuildBehaviorEBus(name, nullptr, nullptr);
            }
        }
        void OnRemoveGlobalProperty(const char* name, VQ::BehaviorProperty*) override
        {
            if (++m_calls % 2 == 1)
            {
                VQ::Internal::RemoveGlobalProperty(&m_context, name);
            }
        }
        VQ::BehaviorContext& m_context;
        // Shared by both handlers. That works because each removal adds exactly two, which leaves
        // the count even for the next one.
        int m_calls = 0;
    };
    VQ::BehaviorContext context;
    // Entered straight into the maps, under one name each.
    context.m_eBusesByName["Bus"] = context.BuildBehaviorEBus("Bus", nullptr, nullptr);
    context.m_globalProperties["Value"] = new VQ::BehaviorProperty(&context);
    Again listener(context);
    context.EnableRemoveReflection();
    EXPECT_EQ(context.BuildBehaviorEBus("Bus", nullptr, nullptr), nullptr);
    // Global properties are removed through a function of their own that takes the name.
    VQ::Internal::RemoveGlobalProperty(&context, "Value");
    context.DisableRemoveReflection();
    // The bus accounts for calls 1 and 2, the property for calls 3 and 4.
    EXPECT_EQ(listener.m_calls, 4) << "each removal, the outer and the inner, is announced once";
    EXPECT_EQ(context.FindEBusByReflectedName("Bus"), nullptr);
    EXPECT_TRUE(context.m_globalProperties.empty());
    EXPECT_TRUE(trace.Asserts().empty()) << ::testing::PrintToString(trace.Asserts());
}
