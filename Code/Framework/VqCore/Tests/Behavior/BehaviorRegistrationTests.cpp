/*
 * Reflects small C++ types, free functions and constants into a behavior context through its
 * builders, then checks the class, method and property records that result. The tests share a
 * fixture holding one context and one trace recorder, so a refused registration is checked twice:
 * by the message it raised and by the records it left alone. Reflected members are also called
 * through type-erased arguments that point at local variables, which shows that the records work
 * as well as exist. Repeating a registration while removal is enabled takes it out again. Loops of
 * wrappings or bases are bound into a script in a separate process, where only the exit code
 * reports back.
 */
#include "BehaviorTestTypes.h"

#include "Common/RecordingTrace.h"
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContextBus.h>
#include <VqCore/RTTI/ChronoReflection.h>
#include <VqCore/Script/ScriptContext.h>

#include <Common/SmallStack.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace VqBehaviorTest;

namespace
{
    // Subject of the constructor, property and attribute tests. The int constructor sets a level
    // that the reflected getter can read back, which ties object creation and property access
    // together in one check.
    struct Gauge
    {
        VQ_RTTI(Gauge, "{E4C2A1B3-5D6F-4789-9ABC-DEF012345601}")
        virtual ~Gauge() = default;
        Gauge() = default;
        explicit Gauge(int level)
            : m_level(level)
        {
        }
        int GetLevel() const { return m_level; }
        void SetLevel(int level) { m_level = level; }
        int m_level = 0;
    };

    // Takes no object, yet is registered as a property getter on Gauge. It is passed with a null
    // setter, so it covers the read-only case too.
    float GetRatio() { return 0.5f; }
    // Takes a float where Gauge::GetLevel returns an int. Pairing the two is what gets the
    // "Broken" property refused, so the parameter type must stay different from int.
    void SetLevelWrongly(Gauge*, float) {}

    int s_global = 0;
    int GetGlobal() { return s_global; }
    void SetGlobal(int value) { s_global = value; }
    int AddTwo(int a, int b) { return a + b; }
    // The parameter type is the point here: registering this function is what brings the class for
    // seconds into the context without any Class call.
    VQ::s64 CountSeconds(VQStd::chrono::seconds duration) { return duration.count(); }

    // Records removals as "method X" or "property X" in arrival order, so a test can compare the
    // whole sequence. It listens for one context, whose address is the bus id. As a local in a
    // test body it is destroyed, and so disconnected, before the fixture's context goes away.
    struct RemovalListener : VQ::BehaviorContextBus::Handler
    {
        explicit RemovalListener(VQ::BehaviorContext& context) { BusConnect(&context); }
        ~RemovalListener() override { BusDisconnect(); }
        void OnRemoveGlobalMethod(const char* name, VQ::BehaviorMethod*) override { m_events.push_back(std::string("method ") + name); }
        void OnRemoveGlobalProperty(const char* name, VQ::BehaviorProperty*) override { m_events.push_back(std::string("property ") + name); }
        std::vector<std::string> m_events;
    };

    // Wraps the caller's int by address, so the variable must outlive the argument. The same
    // wrapper serves as an input, where the callee reads the int, and as a result slot, where the
    // call writes into it.
    VQ::BehaviorArgument IntArgument(int& value)
    {
        VQ::BehaviorArgument argument;
        argument.m_value = &value;
        argument.m_typeId = VQ::VqTypeInfo<int>::Uuid();
        return argument;
    }

    class BehaviorRegistrationTest : public ::testing::Test
    {
    protected:
        // Declared before the context, so it is constructed first and destroyed last, and exists
        // for the context's whole lifetime. Swapping the two members would lose that.
        VqTest::RecordingTrace m_trace;
        VQ::BehaviorContext m_context;
    };
} // namespace

TEST_F(BehaviorRegistrationTest, ClassesGetTheirNameBasesAndLifetimeFunctions)
{
    m_context.Class<Derived>();
    m_context.Class<BaseA>("RenamedBase");
    m_context.Class<VQ::Uuid>();
    VQ::BehaviorClass* derived = m_context.FindClassByReflectedName("Derived");
    ASSERT_NE(derived, nullptr);
    // The vector comparison is ordered: BaseA first, then BaseB. Derived is registered before
    // BaseA, and BaseB is not registered here at all, so the ids come from the type's own
    // declaration and not from classes already in the context.
    EXPECT_EQ(derived->m_baseClasses, (VQStd::vector<VQ::Uuid>{ BaseA::RTTI_Type(), BaseB::RTTI_Type() }));
    ASSERT_NE(m_context.FindClassByReflectedName("RenamedBase"), nullptr);
    // A class without bases gets an empty list, and the explicit name replaces the type name as
    // the lookup key.
    EXPECT_TRUE(m_context.FindClassByReflectedName("RenamedBase")->m_baseClasses.empty());
    EXPECT_FALSE(derived->m_valueHasher);

    VQ::BehaviorClass* uuidClass = m_context.FindClassByTypeId(VQ::VqTypeInfo<VQ::Uuid>::Uuid());
    ASSERT_NE(uuidClass, nullptr);
    ASSERT_TRUE(uuidClass->m_valueHasher);
    VQ::Uuid id = VQ::Uuid::CreateName("behavior");
    // The hasher takes an untyped address, and its result must equal the type's own GetHash.
    // Derived, checked above, gets no hasher.
    EXPECT_EQ(uuidClass->m_valueHasher(&id), id.GetHash());

    VQ::BehaviorObject object = derived->Create();
    ASSERT_TRUE(object.IsValid());
    // Writing 11 after creation separates a real copy from a freshly made object: the clone can
    // only hold 11 if Clone read it from the source.
    static_cast<Derived*>(object.m_address)->m_d = 11;
    VQ::BehaviorObject clone = derived->Clone(object);
    EXPECT_EQ(static_cast<Derived*>(clone.m_address)->m_d, 11);
    // Create and Clone each hand out an object of their own, so each is given back through the
    // class that made it.
    derived->Destroy(clone);
    derived->Destroy(object);
}

TEST_F(BehaviorRegistrationTest, ConstructorsPropertiesAndEnumerations)
{
    m_context.Class<Gauge>()
        ->Constructor<int>()
        ->Property("Level", &Gauge::GetLevel, &Gauge::SetLevel)
        ->Property("Ratio", &GetRatio, nullptr)
        ->Property("Broken", &Gauge::GetLevel, &SetLevelWrongly)
        ->Enum<7>("Seven");
    VQ::BehaviorClass* gauge = m_context.FindClassByReflectedName("Gauge");
    ASSERT_NE(gauge, nullptr);
    // Only the explicitly listed int constructor counts here; Gauge's default constructor does not
    // appear in the list.
    ASSERT_EQ(gauge->m_constructors.size(), 1u);
    EXPECT_EQ(gauge->m_constructors[0]->m_name, "Gauge::Constructor");

    int level = 4;
    VQ::BehaviorArgument arguments[] = { IntArgument(level) };
    // The single int argument selects the reflected constructor, so the new Gauge starts at level
    // 4. The getter call below reads that value back.
    VQ::BehaviorClass::ScopedBehaviorObject scoped = gauge->CreateWithScope(VQStd::span<VQ::BehaviorArgument>(arguments));
    ASSERT_TRUE(scoped.IsValid());

    VQ::BehaviorMethod* getter = gauge->FindGetterByReflectedName("Level");
    VQ::BehaviorMethod* setter = gauge->FindSetterByReflectedName("Level");
    ASSERT_TRUE(getter && setter);
    EXPECT_EQ(getter->m_name, "Gauge::Level::Getter");
    EXPECT_EQ(setter->m_name, "Gauge::Level::Setter");
    int read = 0;
    // Wraps the created object as the argument that supplies the instance for the member getter,
    // hence the argument count of 1 in the call.
    VQ::BehaviorArgument object(&scoped.m_behaviorObject);
    // One slot serves two calls: the Level getter turns read from 0 into 4, and the Seven getter
    // later overwrites it with 7.
    VQ::BehaviorArgument readSlot = IntArgument(read);
    EXPECT_TRUE(getter->Call(&object, 1, &readSlot));
    EXPECT_EQ(read, 4);

    VQ::BehaviorProperty* ratio = gauge->FindPropertyByReflectedName("Ratio");
    ASSERT_NE(ratio, nullptr);
    EXPECT_EQ(ratio->m_setter, nullptr);
    // The getter returns int and the setter takes float, so the whole property is dropped. Its
    // getter is not kept on its own.
    EXPECT_EQ(gauge->FindPropertyByReflectedName("Broken"), nullptr);
    EXPECT_TRUE(m_trace.HasAssert("Getter return type and Setter input argument should be the same type!"));

    // An enumeration value is reflected as a getter without a setter. It needs no object, so it is
    // called with an empty argument span.
    VQ::BehaviorMethod* seven = gauge->FindGetterByReflectedName("Seven");
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(gauge->FindSetterByReflectedName("Seven"), nullptr);
    EXPECT_TRUE(seven->Call(VQStd::span<VQ::BehaviorArgument>(), &readSlot));
    EXPECT_EQ(read, 7);

    // An empty builder takes no constructor; the error only while registering.
    VQ::Internal::ClassBuilderBase empty(&m_context, nullptr);
    empty.ConstructorWithClass<Gauge>();
    m_context.EnableRemoveReflection();
    empty.ConstructorWithClass<Gauge>();
    m_context.DisableRemoveReflection();
    // The exact comparison proves that the two calls produced one message between them.
    EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "BehaviorContext: You can set constructors only on valid classes!" });
}

// The attributes written after a property or method the class refused describe
// that member: they must not land on the member or class named before it.
TEST_F(BehaviorRegistrationTest, AttributesOfARefusedMemberLandOnNoOtherRecord)
{
    using Builder = VQ::Internal::ClassBuilderBase;
    // Three ways to be refused: a property name already taken, a getter and setter that disagree
    // on type, and a method already registered with the same parameters. Each entry must fail
    // against the setup in the loop below, otherwise the trailing attribute would have a
    // legitimate owner.
    const std::function<void(Builder*)> refusals[] = {
        [](Builder* b) { b->Property("Level", &Gauge::GetLevel, &Gauge::SetLevel); },
        [](Builder* b) { b->Property("Broken", &Gauge::GetLevel, &SetLevelWrongly); },
        // An overload with the parameters of the method already there.
        [](Builder* b) { b->Method("Read", &Gauge::GetLevel); },
    };
    for (std::size_t i = 0; i < std::size(refusals); ++i)
    {
        // Each row gets its own context, so no row sees members or attributes left by another.
        VQ::BehaviorContext context;
        // The class builder is held for the whole row: what its arrow hands out lives only as long as it.
        auto gaugeBuilder = context.Class<Gauge>();
        // An attribute goes to whatever was named last: 0xC1 comes before any member and lands on
        // the class, 0xA1 lands on Read, and 0xB1 below lands on Level.
        Builder* builder = gaugeBuilder->Attribute(0xC1u, 1)->Method("Read", &Gauge::GetLevel)->Attribute(0xA1u, 2);
        builder->Property("Level", &Gauge::GetLevel, &Gauge::SetLevel)->Attribute(0xB1u, 3);
        refusals[i](builder);
        // Follows the refused member, so 0xFF must end up nowhere. If the builder still pointed at
        // an earlier record, one of the three id lists below would gain a second entry.
        builder->Attribute(0xFFu, 4);

        VQ::BehaviorClass* gauge = context.FindClassByReflectedName("Gauge");
        ASSERT_NE(gauge, nullptr);
        // Reduces an attribute list to its ids in stored order, so a stray attribute shows up by
        // its id in the failure output.
        const auto ids = [](const VQ::BehaviorAttributeList& attributes)
        {
            std::vector<VQ::u32> found;
            for (const auto& attribute : attributes)
            {
                found.push_back(static_cast<VQ::u32>(attribute.first));
            }
            return found;
        };
        EXPECT_EQ(ids(gauge->m_attributes), std::vector<VQ::u32>{ 0xC1u }) << i;
        EXPECT_EQ(ids(gauge->FindMethodByReflectedName("Read")->m_attributes), std::vector<VQ::u32>{ 0xA1u }) << i;
        EXPECT_EQ(ids(gauge->FindPropertyByReflectedName("Level")->m_attributes), std::vector<VQ::u32>{ 0xB1u }) << i;
    }
}

TEST_F(BehaviorRegistrationTest, GlobalMethodsAndPropertiesAreRegisteredAndRemoved)
{
    RemovalListener listener(m_context);
    // The default value fills the last parameter, b. One argument is then enough: calling with 3
    // gives 3 + 5 = 8.
    m_context.Method("AddTwo", &AddTwo, nullptr, VQ::BehaviorMakeDefaultValues(5));
    // The repeated name is reported and the first registration stays in force. The minimum of one
    // argument below confirms it, since this second call supplies no default.
    m_context.Method("AddTwo", &AddTwo);
    EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Reflection: Method 'AddTwo' is already registered in the global context!" });
    VQ::BehaviorMethod* method = m_context.FindMethodByReflectedName("AddTwo");
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->GetMinNumberOfArguments(), 1u);
    int a = 3;
    int result = 0;
    VQ::BehaviorArgument arguments[] = { IntArgument(a) };
    VQ::BehaviorArgument resultSlot = IntArgument(result);
    EXPECT_TRUE(method->Call(arguments, 1, &resultSlot));
    EXPECT_EQ(result, 8);

    m_context.Property("Global", &GetGlobal, &SetGlobal)->Attribute(0x1234u, 5);
    VQ::BehaviorProperty* property = m_context.FindPropertyByReflectedName("Global");
    ASSERT_NE(property, nullptr);
    // A global property's accessor has no class prefix, unlike "Gauge::Level::Getter" for a class
    // member.
    EXPECT_EQ(property->m_getter->m_name, "Global::Getter");
    EXPECT_EQ(property->m_attributes.size(), 1u);
    m_context.Enum<3>("Three");
    ASSERT_NE(m_context.FindGetterByReflectedName("Three"), nullptr);

    // From here until removal is disabled, the same Method and Property calls take entries out
    // instead of adding them.
    m_context.EnableRemoveReflection();
    // An attribute chained onto a removal has no new record to attach to. It must pass silently,
    // which the check for an empty assert list below confirms.
    m_context.Method("AddTwo", &AddTwo)->Attribute(0x1234u, 1);
    m_context.Property("Global", &GetGlobal, &SetGlobal);
    // Removing a name that was not registered sends no event, so the listener ends up with two
    // entries and not three.
    m_context.Method("NeverRegistered", &AddTwo);
    m_context.DisableRemoveReflection();
    EXPECT_EQ(listener.m_events, (std::vector<std::string>{ "method AddTwo", "property Global" }));
    EXPECT_EQ(m_context.FindMethodByReflectedName("AddTwo"), nullptr);
    EXPECT_EQ(m_context.FindPropertyByReflectedName("Global"), nullptr);
    // Has to run before the empty builder below, which raises an assert on purpose.
    EXPECT_TRUE(m_trace.Asserts().empty());

    VQ::Internal::ClassBuilderBase empty(&m_context, nullptr);
    empty.Attribute(0x1234u, 1);
    EXPECT_TRUE(m_trace.HasAssert("You can attach attributes to Methods, Properties, Classes, EBuses and EBus Events!"));
}

TEST_F(BehaviorRegistrationTest, DurationsAreReflectedWhileAMethodUsesThem)
{
    const VQ::Uuid secondsId = VQ::VqTypeInfo<VQStd::chrono::seconds>::Uuid();
    {
        // A context local to this block, so it is destroyed before the trace checks at the end of
        // the test and those cover its teardown as well.
        VQ::BehaviorContext context;
        context.Method("CountSeconds", &CountSeconds);
        // Nothing here calls Class for seconds. The record exists because CountSeconds takes that
        // type as a parameter.
        VQ::BehaviorClass* seconds = context.FindClassByReflectedName("VQStd::chrono::seconds");
        ASSERT_NE(seconds, nullptr);
        EXPECT_EQ(seconds->m_typeId, secondsId);
        EXPECT_EQ(seconds->m_attributes.size(), 5u);
        EXPECT_TRUE(VQ::Internal::IsInScope(seconds->m_attributes, VQ::Script::Attributes::ScopeFlags::Automation));
        ASSERT_EQ(seconds->m_constructors.size(), 1u);

        VQ::BehaviorMethod* count = seconds->FindMethodByReflectedName("count");
        ASSERT_NE(count, nullptr);
        VQStd::chrono::seconds oneSecond(1);
        // Refers to the local duration by address and type id, so no reflected constructor is
        // involved and oneSecond must stay alive during the call.
        VQ::BehaviorObject object(&oneSecond, secondsId);
        VQ::s64 ticks = 0;
        VQ::BehaviorArgument argument(&object);
        VQ::BehaviorArgument slot;
        // Filled in by hand because the result is an s64. IntArgument would describe the slot as
        // an int.
        slot.m_value = &ticks;
        slot.m_typeId = VQ::VqTypeInfo<VQ::s64>::Uuid();
        EXPECT_TRUE(count->Call(&argument, 1, &slot));
        EXPECT_EQ(ticks, 1);

        // Removing the only method that mentions the type unreflects it.
        context.EnableRemoveReflection();
        context.Method("CountSeconds", &CountSeconds);
        context.DisableRemoveReflection();
        EXPECT_EQ(context.FindClassByTypeId(secondsId), nullptr);
        EXPECT_FALSE(context.IsOnDemandTypeReflected(secondsId));
    }
    EXPECT_TRUE(m_trace.Asserts().empty());
    EXPECT_TRUE(m_trace.Errors().empty());
}

namespace
{
    // Wrapper type for the unwrapping tests. It only points at its target and does not own it.
    // Self exists for its return type, which makes the wrapped type equal to the wrapper type.
    struct Handle
    {
        VQ_RTTI(Handle, "{E4C2A1B3-5D6F-4789-9ABC-DEF012345602}")
        virtual ~Handle() = default;
        Gauge* Get() const { return m_target; }
        Handle* Self() const { return nullptr; }
        int First() { return 1; }
        int Second() { return 2; }
        Gauge* m_target = nullptr;
    };
} // namespace

TEST_F(BehaviorRegistrationTest, WrappingMembersUnwrapToTheWrappedObject)
{
    m_context.Class<Handle>()->WrappingMember<Gauge>(&Handle::Get);
    VQ::BehaviorClass* handleClass = m_context.FindClassByReflectedName("Handle");
    ASSERT_NE(handleClass, nullptr);
    EXPECT_EQ(handleClass->m_wrappedTypeId, Gauge::RTTI_Type());
    ASSERT_NE(handleClass->m_unwrapper, nullptr);
    Gauge gauge;
    Handle handle;
    handle.m_target = &gauge;
    VQ::BehaviorObject unwrapped;
    // The unwrapper is a plain callback: it takes the raw wrapper address, fills the object passed
    // in, and needs the user data stored next to it in the class record.
    handleClass->m_unwrapper(&handle, unwrapped, handleClass->m_unwrapperUserData);
    // The result must be the address of the wrapped gauge itself, not of a copy, along with
    // Gauge's type id and RTTI helper.
    EXPECT_EQ(unwrapped.m_address, &gauge);
    EXPECT_EQ(unwrapped.m_typeId, Gauge::RTTI_Type());
    EXPECT_EQ(unwrapped.m_rttiHelper, VQ::GetRttiHelper<Gauge>());

    // Unwrapping to itself would loop in the script binding: asserted, and the wrapping stays as it was.
    VQ::Internal::ClassBuilderBase again(&m_context, handleClass);
    again.WrappingMember<Handle>(&Handle::Self);
    EXPECT_TRUE(m_trace.HasAssert("A Wrapping member cannot unwrap to the same type as itself."));
    EXPECT_EQ(handleClass->m_wrappedTypeId, Gauge::RTTI_Type());

    VQ::Internal::ClassBuilderBase empty(&m_context, nullptr);
    empty.WrappingMember<Gauge>(&Handle::Get);
    // Wrapping on a builder without a class is an error, while wrapping to itself is an assert.
    // That is why this list holds a single message after both refusals.
    EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "BehaviorContext: You can wrap only valid classes!" });
}

namespace
{
    // Declared ahead because the three types return pointers to one another. The accessors can
    // return null since these tests use only their types, to describe which class unwraps to
    // which.
    struct RingB;
    struct RingC;
    struct RingA
    {
        VQ_RTTI(RingA, "{E4C2A1B3-5D6F-4789-9ABC-DEF012345611}")
        virtual ~RingA() = default;
        RingB* ToB() const { return nullptr; }
        RingC* ToC() const { return nullptr; }
        int Value() const { return 1; }
    };
    struct RingB
    {
        VQ_RTTI(RingB, "{E4C2A1B3-5D6F-4789-9ABC-DEF012345612}")
        virtual ~RingB() = default;
        RingA* ToA() const { return nullptr; }
        RingC* ToC() const { return nullptr; }
    };
    struct RingC
    {
        VQ_RTTI(RingC, "{E4C2A1B3-5D6F-4789-9ABC-DEF012345613}")
        virtual ~RingC() = default;
        RingA* ToA() const { return nullptr; }
    };
} // namespace

TEST_F(BehaviorRegistrationTest, WrappingThatWouldCloseALoopIsRefused)
{
    // A script context binds a class together with the class it unwraps to: a loop of wrappings
    // would be bound without end. The wrapping that would close the loop is refused as one to
    // the class itself is; the wrappings before it stay.
    struct Case
    {
        const char* m_name;
        // Registers the classes in an order that leaves the loop-closing wrapping for last.
        std::function<void(VQ::BehaviorContext&)> m_reflect;
        // Name of the class whose wrapping closes the loop. It must still be registered, but
        // without an unwrapper.
        const char* m_refused;
    };
    // In the first case RingA to RingB is accepted, so RingB to RingA would lead back and is
    // refused. In the second, RingA to RingB and RingB to RingC are accepted, and RingC to RingA
    // is refused. The longer chain shows that the check follows wrappings further than one step.
    const Case cases[] = {
        { "two classes",
            [](VQ::BehaviorContext& context)
            {
                context.Class<RingA>()->WrappingMember<RingB>(&RingA::ToB)->Method("Value", &RingA::Value);
                context.Class<RingB>()->WrappingMember<RingA>(&RingB::ToA);
            },
            "RingB" },
        { "three classes",
            [](VQ::BehaviorContext& context)
            {
                context.Class<RingA>()->WrappingMember<RingB>(&RingA::ToB)->Method("Value", &RingA::Value);
                context.Class<RingB>()->WrappingMember<RingC>(&RingB::ToC);
                context.Class<RingC>()->WrappingMember<RingA>(&RingC::ToA);
            },
            "RingC" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // A recorder and context for each case, so the assert from the first case cannot satisfy
        // the expectation of the second.
        VqTest::RecordingTrace trace;
        VQ::BehaviorContext context;
        c.m_reflect(context);
        EXPECT_TRUE(trace.HasAssert("A Wrapping member cannot unwrap to a type that unwraps back to it"));
        ASSERT_NE(context.FindClassByReflectedName(c.m_refused), nullptr);
        EXPECT_EQ(context.FindClassByReflectedName(c.m_refused)->m_unwrapper, nullptr);
        EXPECT_EQ(context.FindClassByReflectedName("RingA")->m_wrappedTypeId, RingB::RTTI_Type());

        // Binding the classes ends, and the unwrapped class's methods reach the wrapper.
        ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack(
                        [&context]
                        {
                            VQ::ScriptContext script;
                            script.BindTo(&context);
                            if (!script.Execute("assert(RingA ~= nil)"))
                            {
                                // Ends the child at once with a code other than the expected 0, so
                                // a failed script check cannot pass for success.
                                std::_Exit(1);
                            }
                        }),
            testing::ExitedWithCode(0), "");
    }
}

namespace
{
    // Two pairs of classes whose type ids are declared crosswise: looked up by id, each class's base is the other
    // class, so the reflected bases form a loop.
    struct CrossedBaseA
    {
        VQ_RTTI(CrossedBaseA, "{E4C2A1B3-5D6F-4789-9ABC-DEF012345621}")
        virtual ~CrossedBaseA() = default;
    };
    // Carries the id ending in 622 and names the base whose id ends in 621. That second id is also
    // CrossedClassB's, so a lookup of this class's base finds CrossedClassB. The other pair
    // mirrors this, and changing one id breaks the loop.
    struct CrossedClassA : CrossedBaseA
    {
        VQ_RTTI(CrossedClassA, "{E4C2A1B3-5D6F-4789-9ABC-DEF012345622}", CrossedBaseA)
        int Value() const { return 7; }
    };
    struct CrossedBaseB
    {
        VQ_RTTI(CrossedBaseB, "{E4C2A1B3-5D6F-4789-9ABC-DEF012345622}")
        virtual ~CrossedBaseB() = default;
    };
    struct CrossedClassB : CrossedBaseB
    {
        VQ_RTTI(CrossedClassB, "{E4C2A1B3-5D6F-4789-9ABC-DEF012345621}", CrossedBaseB)
    };
} // namespace

TEST_F(BehaviorRegistrationTest, BasesReflectedInALoopAreBoundOnceIntoAScript)
{
    m_context.Class<CrossedClassA>()->Method("Value", &CrossedClassA::Value);
    m_context.Class<CrossedClassB>();
    // Confirms the setup before the script is bound: each class must list the other's id as its
    // base, or the test would pass without meeting a loop.
    ASSERT_EQ(m_context.FindClassByReflectedName("CrossedClassA")->m_baseClasses, VQStd::vector<VQ::Uuid>{ CrossedClassB::RTTI_Type() });
    ASSERT_EQ(m_context.FindClassByReflectedName("CrossedClassB")->m_baseClasses, VQStd::vector<VQ::Uuid>{ CrossedClassA::RTTI_Type() });
    ASSERT_EXIT(VqTest::ExitAfterRunningOnSmallStack(
                    [this]
                    {
                        VQ::ScriptContext script;
                        script.BindTo(&m_context);
                        // Value is registered on CrossedClassA alone, so finding it on
                        // CrossedClassB shows that base members are still inherited when the bases
                        // form a loop.
                        if (!script.Execute("assert(CrossedClassA ~= nil and CrossedClassB ~= nil and CrossedClassB.Value ~= nil)"))
                        {
                            std::_Exit(1);
                        }
                    }),
        testing::ExitedWithCode(0), "");
}

TEST_F(BehaviorRegistrationTest, ClassMethodsKeepOneDeprecatedNameEach)
{
    m_context.Class<Handle>()
        ->Method("First", &Handle::First, "OldFirst")
        ->Method("Second", &Handle::Second, "OldFirst");
    VQ::BehaviorClass* handleClass = m_context.FindClassByReflectedName("Handle");
    ASSERT_NE(handleClass, nullptr);
    EXPECT_EQ(handleClass->FindMethodByReflectedName("First")->GetDeprecatedName(), "OldFirst");
    EXPECT_TRUE(handleClass->FindMethodByReflectedName("Second")->GetDeprecatedName().empty());
    EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{
                                      "BehaviorContext: Method Second is attempting to use a deprecated name of OldFirst which is already in use for method First! Deprecated name is ignored!" });
}

namespace
{
    bool GlobalIsSafe() { return true; }
    // Registered under several names below. Each name yields a method record of its own, so one
    // function can stand in for the checked, unknown and plain cases.
    int GlobalChecked() { return 1; }
} // namespace

TEST_F(BehaviorRegistrationTest, GlobalMethodsRecordTheirSafetyChecks)
{
    // Registered ahead of the method whose attribute refers to it by name.
    m_context.Method("GlobalIsSafe", &GlobalIsSafe);
    m_context.Method("GlobalChecked", &GlobalChecked)
        ->Attribute(VQ::Script::Attributes::CheckedOperation, VQ::CheckedOperationInfo("GlobalIsSafe", {}, "Out", "Failed"));
    m_context.Method("GlobalUnchecked", &GlobalChecked)
        ->Attribute(VQ::Script::Attributes::CheckedOperation, VQ::CheckedOperationInfo("Nowhere", {}, "Out", "Failed"));
    VQ::BehaviorMethod* checked = m_context.FindMethodByReflectedName("GlobalChecked");
    // Tested with count first, because indexing the map with a missing key would insert an empty
    // entry and hide the failure.
    ASSERT_EQ(m_context.m_safetyChecks.count(checked), 1u);
    // The check name in the attribute is resolved to the method record itself, so the entry must
    // hold the same pointer that a lookup by name returns.
    EXPECT_EQ(m_context.m_safetyChecks[checked].first, m_context.FindMethodByReflectedName("GlobalIsSafe"));
    EXPECT_EQ(m_context.m_safetyChecks[checked].second, nullptr);
    EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
                                    "BehaviorContext: Method GlobalUnchecked declared safety check Nowhere, but it was not found in context.s" });
}

TEST_F(BehaviorRegistrationTest, GlobalBranchingMethodsRecordTheirResultChecks)
{
    // Builds the attribute value with only the check name set and every other field left at its
    // default.
    const auto branchOn = [](const char* check)
    {
        VQ::BranchOnResultInfo info;
        info.m_nonBooleanResultCheckName = check;
        return info;
    };
    m_context.Method("GlobalIsSafe", &GlobalIsSafe);
    m_context.Method("GlobalBranching", &GlobalChecked)->Attribute(VQ::Script::Attributes::BranchOnResult, branchOn("GlobalIsSafe"));
    m_context.Method("GlobalUnknown", &GlobalChecked)->Attribute(VQ::Script::Attributes::BranchOnResult, branchOn("Nowhere"));
    m_context.Method("GlobalPlain", &GlobalChecked)->Attribute(VQ::Script::Attributes::BranchOnResult, branchOn(""));
    VQ::BehaviorMethod* branching = m_context.FindMethodByReflectedName("GlobalBranching");
    ASSERT_EQ(m_context.m_safetyChecks.count(branching), 1u);
    EXPECT_EQ(m_context.m_safetyChecks[branching].first, m_context.FindMethodByReflectedName("GlobalIsSafe"));
    EXPECT_EQ(m_context.m_safetyChecks[branching].second, nullptr);
    // Three methods carry the attribute but only GlobalBranching gains an entry. The indexing
    // above adds none, as its key was already present.
    EXPECT_EQ(m_context.m_safetyChecks.size(), 1u);
    EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{
                                    "BehaviorContext: Method GlobalUnknown declared safety check Nowhere, but it was not found in context." });
}
