/*
 * Checks how functions wrapped in a BehaviorMethodImpl are called through untyped BehaviorArgument
 * slots: how defaults fill missing arguments, how objects convert to base types, where results
 * land and which calls are refused. Small free functions and the Counter class are the targets.
 * Tests build slots that borrow the address of a local, run Call or IsCallable, then read the
 * local back and compare the messages caught by RecordingTrace. GetDerived returns the shared
 * pointer s_lastDerived, so a test that needs a real object from it sets that first. Two tests
 * reach their methods through a class record filled by ClassBuilderBase.
 */
#include "BehaviorTestTypes.h"

#include "Common/RecordingTrace.h"
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContextBus.h>

#include <gtest/gtest.h>

using namespace VqBehaviorTest;
using VQ::Internal::BehaviorMethodImpl;

namespace
{
    // Gives each argument its own decimal digit, so a swapped or misplaced argument shows in the
    // result: 1, 5 and 6 give 156.
    int Sum3(int a, int b, int c)
    {
        return a * 100 + b * 10 + c;
    }

    // Answers -1 for a null object, which keeps a null pointer that arrived apart from the m_b of
    // 2 that the tests expect from a real Derived.
    int ReadB(BaseB* object)
    {
        return object ? object->m_b : -1;
    }

    // Lets a test choose the object GetDerived returns. It borrows the address of a test's local,
    // so it must go back to null before that local ends.
    Derived* s_lastDerived = nullptr;
    Derived* GetDerived()
    {
        return s_lastDerived;
    }

    Derived MakeDerived()
    {
        Derived d;
        d.m_d = 42;
        return d;
    }

    void Nothing() {}

    int Bump(int& value)
    {
        return ++value;
    }

    int Lengthen(VQStd::string& text)
    {
        text += "!";
        return static_cast<int>(text.size());
    }

    struct Counter
    {
        VQ_RTTI(Counter, "{3A8E6C1B-2F4D-4B7A-8C9E-0D1F2A3B4C01}")
        virtual ~Counter() = default;
        int Add(int amount)
        {
            m_total += amount;
            return m_total;
        }
        int Get() const { return m_total; }
        int m_total = 0;
    };

    // Builds a by-value int slot that borrows the address of the given variable. The same shape
    // serves for input and for results: Call reads from or writes to that address, so the variable
    // must outlive the slot's use.
    VQ::BehaviorArgument ValueArgument(int& value)
    {
        VQ::BehaviorArgument argument;
        argument.m_value = &value;
        argument.m_typeId = VQ::VqTypeInfo<int>::Uuid();
        argument.m_name = "int";
        return argument;
    }

    struct SignalCounter : VQ::BehaviorObjectSignals::Handler
    {
        void OnMemberMethodCalled(const VQ::BehaviorMethod* method) override
        {
            ++m_calls;
            m_method = method;
        }
        int m_calls = 0;
        const VQ::BehaviorMethod* m_method = nullptr;
    };

    class BehaviorMethodImplTest : public ::testing::Test
    {
    protected:
        // Declared before the context, so it is built first and destroyed last and exists for the
        // whole life of the context. Methods made as locals in a test body end before both.
        VqTest::RecordingTrace m_trace;
        VQ::BehaviorContext m_context;
    };
} // namespace

TEST_F(BehaviorMethodImplTest, TrailingDefaultsFillMissingArguments)
{
    BehaviorMethodImpl method(&Sum3, &m_context, "Sum3");
    // Defaults on the last two parameters lower the minimum from 3 to 1. The call with a = 1 is
    // then completed to Sum3(1, 5, 6) = 156.
    method.SetDefaultValue(1, new VQ::BehaviorDefaultValue(5));
    method.SetDefaultValue(2, new VQ::BehaviorDefaultValue(6));
    EXPECT_EQ(method.GetNumArguments(), 3u);
    EXPECT_EQ(method.GetMinNumberOfArguments(), 1u);

    int a = 1;
    int result = 0;
    VQ::BehaviorArgument arguments[] = { ValueArgument(a) };
    VQ::BehaviorArgument resultSlot = ValueArgument(result);
    EXPECT_TRUE(method.Call(arguments, 1, &resultSlot));
    EXPECT_EQ(result, 156);

    // Parameter 0 has no default, so an empty list is refused. Call reports this as a traced
    // warning, IsCallable as the error of its outcome; both messages give the full count of 3
    // parameters, not the minimum of 1.
    EXPECT_FALSE(method.Call(VQStd::span<VQ::BehaviorArgument>(), &resultSlot));
    EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ "Behavior: Not enough arguments to make a call! 0 needed 3" });
    auto outcome = method.IsCallable(VQStd::span<VQ::BehaviorArgument>(), nullptr);
    ASSERT_FALSE(outcome.IsSuccess());
    EXPECT_EQ(outcome.GetError(), "Not enough arguments to make call to method Sum3. 0 supplied, needed 3");

    // A default only in the middle does not lower the minimum.
    BehaviorMethodImpl middle(&Sum3, &m_context, "Sum3");
    middle.SetDefaultValue(1, new VQ::BehaviorDefaultValue(5));
    EXPECT_EQ(middle.GetMinNumberOfArguments(), 3u);
}

TEST_F(BehaviorMethodImplTest, ACallCannotChangeTheDefaultValueItWasGiven)
{
    // A function that writes through its reference parameter must not rewrite the method's
    // default: every later call that leaves the argument out would get another value.
    BehaviorMethodImpl method(&Bump, &m_context, "Bump");
    method.SetDefaultValue(0, new VQ::BehaviorDefaultValue(5));
    int result = 0;
    VQ::BehaviorArgument resultSlot = ValueArgument(result);
    // Two calls are needed: the first would give 6 even if it changed the stored default, but the
    // second would then give 7.
    for (int call = 0; call < 2; ++call)
    {
        ASSERT_TRUE(method.Call(VQStd::span<VQ::BehaviorArgument>(), &resultSlot)) << call;
        EXPECT_EQ(result, 6) << call;
    }
    ASSERT_TRUE(method.GetDefaultValue(0));
    EXPECT_EQ(*static_cast<int*>(method.GetDefaultValue(0)->GetValue().m_value), 5);

    // A value that owns memory: each call's copy is ended with the call, the default keeps its text.
    BehaviorMethodImpl lengthen(&Lengthen, &m_context, "Lengthen");
    // The text has 35 characters, so one added mark gives 36 on both calls; a default lengthened
    // by the first call would give 37 on the second.
    lengthen.SetDefaultValue(0, new VQ::BehaviorDefaultValue(VQStd::string("a text too long to be stored inline")));
    for (int call = 0; call < 2; ++call)
    {
        ASSERT_TRUE(lengthen.Call(VQStd::span<VQ::BehaviorArgument>(), &resultSlot)) << call;
        EXPECT_EQ(result, 36) << call;
    }
    EXPECT_EQ(*static_cast<VQStd::string*>(lengthen.GetDefaultValue(0)->GetValue().m_value), "a text too long to be stored inline");
}

TEST_F(BehaviorMethodImplTest, ExtraArgumentsAndShapeMismatches)
{
    BehaviorMethodImpl method(&ReadB, &m_context, "ReadB");
    Derived derived;
    // The object slot names its type as Derived, so the call has to convert it to BaseB and shift
    // the pointer before ReadB can read m_b.
    VQ::BehaviorObject object(&derived, VQ::GetRttiHelper<Derived>());
    int result = 0;
    int extra = 9;
    VQ::BehaviorArgument resultSlot = ValueArgument(result);

    // A derived object by pointer converts to its base at a non-zero offset.
    VQ::BehaviorArgument two[] = { VQ::BehaviorArgument(&object), ValueArgument(extra) };
    // Call ignores the surplus second argument, since the function takes one; IsCallable below is
    // stricter and refuses a list of the same shape.
    EXPECT_TRUE(method.Call(two, 2, &resultSlot));
    EXPECT_EQ(result, 2);

    // Checking first leaves the caller's argument as it was, so the call converts it once.
    VQ::BehaviorArgument checked[] = { VQ::BehaviorArgument(&object) };
    EXPECT_TRUE(method.IsCallable(checked, &resultSlot).IsSuccess());
    // For a pointer argument m_value is the address of the variable that holds the pointer, here
    // the object's m_address. Were the check to leave the shifted pointer behind, the call would
    // apply the base offset a second time and read the wrong place.
    EXPECT_EQ(checked[0].m_value, &object.m_address);
    result = 0;
    EXPECT_TRUE(method.Call(checked, 1, &resultSlot));
    EXPECT_EQ(result, 2);

    VQ::BehaviorArgument again[] = { VQ::BehaviorArgument(&object), ValueArgument(extra) };
    auto tooMany = method.IsCallable(again, &resultSlot);
    ASSERT_FALSE(tooMany.IsSuccess());
    EXPECT_EQ(tooMany.GetError(), "Too many arguments supplied to method 'ReadB'. Expects 1 arguments, provided 2");

    VQ::BehaviorArgument byValue[] = { VQ::BehaviorArgument(VQ::BehaviorArgumentValueTypeTag, &object) };
    auto shape = method.IsCallable(byValue, nullptr);
    ASSERT_FALSE(shape.IsSuccess());
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // message is left unchecked.
    EXPECT_EQ(shape.GetError().rfind("Argument is a \"value\" type of Derived, while parameter accepts a \"pointer\" type of BaseB*", 0), 0u);
    EXPECT_FALSE(method.Call(byValue, 1, &resultSlot));
    // The one warning comes from the refused Call. The accepted call with a surplus argument and
    // the failed IsCallable checks trace none.
    EXPECT_EQ(m_trace.Warnings().size(), 1u);

    Unrelated unrelated;
    VQ::BehaviorObject unrelatedObject(&unrelated, VQ::GetRttiHelper<Unrelated>());
    VQ::BehaviorArgument wrong[] = { VQ::BehaviorArgument(&unrelatedObject) };
    auto conversion = method.IsCallable(wrong, nullptr);
    ASSERT_FALSE(conversion.IsSuccess());
    EXPECT_NE(conversion.GetError().find("Can not convert method parameter 0 from Unrelated("), VQStd::string::npos);
}

TEST_F(BehaviorMethodImplTest, IsCallableChecksTheResultSlot)
{
    BehaviorMethodImpl method(&GetDerived, &m_context, "GetDerived");
    struct Case
    {
        VQ::Uuid m_slotType;
        bool m_accepted;
    };
    // A slot that names no type accepts the result, as do the exact type and a base of it. Derived
    // converts to BaseB but not to Unrelated, so the last slot cannot store it.
    const Case cases[] = {
        { VQ::Uuid(), true },
        { Derived::RTTI_Type(), true },
        { BaseB::RTTI_Type(), true },
        { Unrelated::RTTI_Type(), false },
    };
    for (const Case& c : cases)
    {
        VQ::BehaviorArgument slot;
        slot.m_typeId = c.m_slotType;
        auto outcome = method.IsCallable(VQStd::span<VQ::BehaviorArgument>(), &slot);
        EXPECT_EQ(outcome.IsSuccess(), c.m_accepted) << c.m_slotType.ToString<std::string>();
        if (!c.m_accepted)
        {
            EXPECT_EQ(outcome.GetError(), VQStd::string("The behavior argument for the return value cannot store the return type ") +
                          Derived::RTTI_Type().ToString<VQStd::string>());
        }
    }
    // Refusals reach the caller through the outcome alone, so asking whether a method can be
    // called leaves no trace output.
    EXPECT_TRUE(m_trace.Reports().empty());
}

TEST_F(BehaviorMethodImplTest, ResultsAreStoredByTheSlotsTraits)
{
    Derived derived;
    s_lastDerived = &derived;
    BehaviorMethodImpl pointerResult(&GetDerived, &m_context, "GetDerived");

    // Pointer slot of a base type: the caller's pointer gets the base sub-object.
    BaseB* base = nullptr;
    VQ::BehaviorArgument pointerSlot;
    pointerSlot.m_typeId = BaseB::RTTI_Type();
    pointerSlot.m_traits = VQ::BehaviorParameter::Pointer;
    pointerSlot.m_value = &base;
    int assigned = 0;
    pointerSlot.m_resultAssigned = [&assigned] { ++assigned; };
    EXPECT_TRUE(pointerResult.Call(VQStd::span<VQ::BehaviorArgument>(), &pointerSlot));
    EXPECT_EQ(base, static_cast<BaseB*>(&derived));
    EXPECT_EQ(assigned, 1);

    // Reference slot: m_value becomes the result object.
    VQ::BehaviorArgument referenceSlot;
    referenceSlot.m_typeId = Derived::RTTI_Type();
    referenceSlot.m_traits = VQ::BehaviorParameter::Reference;
    // m_value is unset before the call, since for a reference slot the call itself supplies the
    // address. The slot then points at derived, which stays the test's own object.
    EXPECT_TRUE(pointerResult.Call(VQStd::span<VQ::BehaviorArgument>(), &referenceSlot));
    EXPECT_EQ(referenceSlot.m_value, &derived);

    // Value slot: the pointee is copied; unrelated slot types store nothing and skip the callback.
    BehaviorMethodImpl valueResult(&MakeDerived, &m_context, "MakeDerived");
    Derived target;
    VQ::BehaviorArgument valueSlot;
    valueSlot.m_typeId = Derived::RTTI_Type();
    valueSlot.m_value = &target;
    EXPECT_TRUE(valueResult.Call(VQStd::span<VQ::BehaviorArgument>(), &valueSlot));
    EXPECT_EQ(target.m_d, 42);

    Unrelated unrelated;
    VQ::BehaviorArgument unrelatedSlot;
    unrelatedSlot.m_typeId = Unrelated::RTTI_Type();
    unrelatedSlot.m_value = &unrelated;
    unrelatedSlot.m_resultAssigned = [&assigned] { ++assigned; };
    // Call still returns true: the function ran, and true does not promise that the result was
    // stored. The callback is what tells, and assigned stays at 1.
    EXPECT_TRUE(valueResult.Call(VQStd::span<VQ::BehaviorArgument>(), &unrelatedSlot));
    EXPECT_EQ(assigned, 1);
    s_lastDerived = nullptr;
}

TEST_F(BehaviorMethodImplTest, MemberCallsSignalTheObjectAndFreeCallsDoNot)
{
    Counter counter;
    SignalCounter signals;
    signals.BusConnect(&counter);

    BehaviorMethodImpl add(&Counter::Add, &m_context, "Counter::Add");
    BehaviorMethodImpl get(&Counter::Get, &m_context, "Counter::Get");
    EXPECT_TRUE(add.IsMember());
    EXPECT_FALSE(add.m_isConst);
    EXPECT_TRUE(get.m_isConst);
    // The object counts as argument 0, so Add(int) has 2 arguments and amount sits at index 1.
    EXPECT_EQ(add.GetNumArguments(), 2u);
    EXPECT_EQ(add.GetArgument(0)->m_traits, VQ::BehaviorParameter::Pointer | VQ::BehaviorParameter::ThisPointer);

    VQ::BehaviorObject object(&counter, VQ::GetRttiHelper<Counter>());
    int amount = 4;
    VQ::BehaviorArgument arguments[] = { VQ::BehaviorArgument(&object), ValueArgument(amount) };
    EXPECT_TRUE(add.Call(arguments, 2, nullptr));
    EXPECT_EQ(counter.m_total, 4);
    EXPECT_EQ(signals.m_calls, 1);
    EXPECT_EQ(signals.m_method, &add);

    BehaviorMethodImpl free(&Nothing, &m_context, "Nothing");
    EXPECT_TRUE(free.Invoke());
    EXPECT_EQ(signals.m_calls, 1);
    EXPECT_FALSE(free.HasResult());
    EXPECT_EQ(free.GetResult()->m_typeId, VQ::VqTypeInfo<void>::Uuid());

    Unrelated unrelated;
    VQ::BehaviorObject wrongObject(&unrelated, VQ::GetRttiHelper<Unrelated>());
    VQ::BehaviorArgument wrong[] = { VQ::BehaviorArgument(&wrongObject), ValueArgument(amount) };
    EXPECT_FALSE(add.Call(wrong, 2, nullptr));
    EXPECT_EQ(m_trace.Warnings(),
        std::vector<std::string>{ "Behavior: First parameter should be the 'this' pointer for the member function! Counter::Add" });
    signals.BusDisconnect();
}

TEST_F(BehaviorMethodImplTest, DefaultValuesOfAnotherTypeAreRefused)
{
    BehaviorMethodImpl method(&Sum3, &m_context, "Sum3");
    method.SetDefaultValue(2, new VQ::BehaviorDefaultValue(3));
    // The float is refused with an assert, and the int 3 set before stays in place: a failed
    // replacement does not clear the default.
    method.SetDefaultValue(2, new VQ::BehaviorDefaultValue(2.5f));
    EXPECT_TRUE(m_trace.HasAssert("Argument 2 default value type, doesn't match! Default value should be the same type! Current type float!"));
    ASSERT_TRUE(method.GetDefaultValue(2));
    EXPECT_EQ(*static_cast<int*>(method.GetDefaultValue(2)->GetValue().m_value), 3);
    method.SetDefaultValue(2, nullptr);
    EXPECT_FALSE(method.GetDefaultValue(2));
    // Sum3 has the indices 0 to 2, so 3 is one past the end; both lookups with it answer null.
    EXPECT_FALSE(method.GetDefaultValue(3));
    EXPECT_EQ(method.GetArgumentName(3), nullptr);
    method.OverrideParameterTraits(0, VQ::BehaviorParameter::Index, 0);
    EXPECT_EQ(method.GetArgument(0)->m_traits, static_cast<VQ::u32>(VQ::BehaviorParameter::Index));
}

namespace
{
    int Twice(int a, int b)
    {
        return a * 10 + b;
    }
    int Once(int a)
    {
        return a;
    }
    int OnceFloat(float a)
    {
        return static_cast<int>(a);
    }
} // namespace

TEST_F(BehaviorMethodImplTest, ClassBuilderMethodsNameOverloadAndDefault)
{
    VQ::BehaviorClass* behaviorClass =
        m_context.ClassImpl("Counter", Counter::RTTI_Type(), VQ::GetRttiHelper<Counter>(), alignof(Counter), sizeof(Counter));
    ASSERT_NE(behaviorClass, nullptr);
    {
        VQ::Internal::ClassBuilderBase builder(&m_context, behaviorClass);
        // The single default is lined up with the end of the parameter list: for Twice(a, b) the 7
        // belongs to b, and a stays required.
        builder->Method("Twice", &Twice, nullptr, VQ::BehaviorMakeDefaultValues(7));
        builder->Method("Once", &Once)->Method("Once", &OnceFloat);
        builder->Method("Once", &Once); // same parameters: refused
        // What follows the refused overload describes it, not the overload before.
        EXPECT_EQ(builder.m_currentAttributes, nullptr);
    }
    VQ::BehaviorMethod* twice = behaviorClass->FindMethodByReflectedName("Twice");
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->m_name, "Counter::Twice");
    EXPECT_FALSE(twice->GetDefaultValue(0));
    ASSERT_TRUE(twice->GetDefaultValue(1));
    EXPECT_EQ(*static_cast<int*>(twice->GetDefaultValue(1)->GetValue().m_value), 7);

    EXPECT_EQ(behaviorClass->GetOverloads("Once").size(), 2u);
    EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "Reflection: Overload failure, all methods must report different parameters",
                                    "BehaviorContext: Method incorrectly reflected as C++ overload" }));
}

TEST_F(BehaviorMethodImplTest, ValueResultsForPointerSlotsOutliveTheCall)
{
    BehaviorMethodImpl method(&Sum3, &m_context, "Sum3");
    int a = 1, b = 2, c = 3;
    VQ::BehaviorArgument arguments[] = { ValueArgument(a), ValueArgument(b), ValueArgument(c) };
    int* resultPointer = nullptr;
    VQ::BehaviorArgument pointerSlot;
    pointerSlot.m_typeId = VQ::VqTypeInfo<int>::Uuid();
    pointerSlot.m_traits = VQ::BehaviorParameter::Pointer;
    pointerSlot.m_value = &resultPointer;
    ASSERT_TRUE(method.Call(arguments, 3, &pointerSlot));
    ASSERT_NE(resultPointer, nullptr);
    EXPECT_EQ(*resultPointer, 123);
    // The returned int lives in the slot's own conversion buffer, so the pointer is good as long
    // as pointerSlot is. The check accepts an address within the first 32 bytes of the buffer.
    const auto* buffer = static_cast<const unsigned char*>(pointerSlot.m_conversionBuffer.data());
    EXPECT_TRUE(reinterpret_cast<unsigned char*>(resultPointer) >= buffer && reinterpret_cast<unsigned char*>(resultPointer) < buffer + 32);
}

TEST_F(BehaviorMethodImplTest, ClassMetadataNamesTheObjectArgument)
{
    VQ::BehaviorClass* behaviorClass =
        m_context.ClassImpl("Counter", Counter::RTTI_Type(), VQ::GetRttiHelper<Counter>(), alignof(Counter), sizeof(Counter));
    {
        VQ::Internal::ClassBuilderBase builder(&m_context, behaviorClass);
        // The first override describes the object argument; the array describes the parameters
        // after it, so amount is argument 1 although it is element 0 of the array.
        builder.Method("Add", &Counter::Add, VQ::BehaviorParameterOverrides("self", "the counter"),
            VQStd::array<VQ::BehaviorParameterOverrides, 1>{ VQ::BehaviorParameterOverrides("amount", {}, new VQ::BehaviorDefaultValue(2)) });
    }
    VQ::BehaviorMethod* add = behaviorClass->FindMethodByReflectedName("Add");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(*add->GetArgumentName(0), "self");
    EXPECT_EQ(*add->GetArgumentToolTip(0), "the counter");
    EXPECT_EQ(*add->GetArgumentName(1), "amount");
    EXPECT_EQ(add->GetMinNumberOfArguments(), 1u);

    Counter counter;
    VQ::BehaviorObject object(&counter, VQ::GetRttiHelper<Counter>());
    VQ::BehaviorArgument objectArgument(&object);
    EXPECT_TRUE(add->Call(&objectArgument, 1, nullptr));
    EXPECT_EQ(counter.m_total, 2);
}

// A call through an argument that addresses nothing, or on no object, is refused: the
// invoker reads every argument through its address and calls the member on the object.
TEST_F(BehaviorMethodImplTest, ArgumentsThatAddressNothingAreRefused)
{
    BehaviorMethodImpl add(&Counter::Add, &m_context, "Counter::Add");
    BehaviorMethodImpl sum(&Sum3, &m_context, "Sum3");
    BehaviorMethodImpl bump(&Bump, &m_context, "Bump");
    BehaviorMethodImpl readB(&ReadB, &m_context, "ReadB");
    VQ::BehaviorObject noObject(nullptr, VQ::GetRttiHelper<Counter>());
    int one = 1;
    VQ::BehaviorArgument missing = ValueArgument(one);
    missing.m_value = nullptr;
    VQ::BehaviorArgument missingPointer;
    missingPointer.m_typeId = VQ::VqTypeInfo<BaseB>::Uuid();
    missingPointer.m_traits = VQ::BehaviorParameter::Pointer;
    missingPointer.m_name = "BaseB*";

    struct Case
    {
        const BehaviorMethodImpl* m_method;
        std::vector<VQ::BehaviorArgument> m_arguments;
        const char* m_warning;
    };
    // In the sum case the gap is in the middle, which shows that arguments after the first are
    // checked too and that the warning names the right index.
    const Case cases[] = {
        { &add, { VQ::BehaviorArgument(&noObject), ValueArgument(one) },
            "Behavior: First parameter should be the 'this' pointer for the member function! Counter::Add" },
        { &sum, { ValueArgument(one), missing, ValueArgument(one) }, "Behavior: Argument 1 of method 'Sum3' has no value to read" },
        { &bump, { missing }, "Behavior: Argument 0 of method 'Bump' has no value to read" },
        { &readB, { missingPointer }, "Behavior: Argument 0 of method 'ReadB' has no value to read" },
    };
    for (const Case& c : cases)
    {
        m_trace.Clear();
        // Call may convert slots in place, so each check works on a fresh copy of the case's
        // arguments.
        std::vector<VQ::BehaviorArgument> arguments = c.m_arguments;
        // A mark that none of the functions returns for these inputs, so an unchanged -7 shows
        // that the result was not written.
        int result = -7;
        VQ::BehaviorArgument resultSlot = ValueArgument(result);
        EXPECT_FALSE(c.m_method->Call(VQStd::span<VQ::BehaviorArgument>(arguments.data(), arguments.size()), &resultSlot)) << c.m_warning;
        EXPECT_EQ(result, -7) << c.m_warning;
        EXPECT_EQ(m_trace.Warnings(), std::vector<std::string>{ c.m_warning });
        arguments = c.m_arguments;
        const auto outcome = c.m_method->IsCallable(VQStd::span<VQ::BehaviorArgument>(arguments.data(), arguments.size()), nullptr);
        ASSERT_FALSE(outcome.IsSuccess()) << c.m_warning;
        EXPECT_EQ("Behavior: " + std::string(outcome.GetError().c_str()), c.m_warning);
    }

    // A null pointer passed for a pointer parameter is a value like any other.
    BaseB* none = nullptr;
    VQ::BehaviorArgument nullPointer = missingPointer;
    // Here m_value is the address of a variable that holds null, so there is something to read;
    // ReadB gets the null and answers -1.
    nullPointer.m_value = &none;
    int result = 0;
    VQ::BehaviorArgument resultSlot = ValueArgument(result);
    EXPECT_TRUE(readB.Call(&nullPointer, 1, &resultSlot));
    EXPECT_EQ(result, -1);
}
#include <atomic>
#include <stdexcept>
#include <thread>

namespace
{
    // Throws for a text longer than 3 characters, which the 35-character default in the test is,
    // so the call ends by exception while its copy of the default exists.
    int ThrowWith(VQStd::string& text)
    {
        if (text.size() > 3)
        {
            throw std::runtime_error("no");
        }
        return 0;
    }
}
// Calls on several threads at once each run with a copy of the default of their own, and a function that throws
// leaves the default as it was.
TEST_F(BehaviorMethodImplTest, DefaultsServeCallsOnManyThreadsAndCallsThatThrow)
{
    BehaviorMethodImpl lengthen(&Lengthen, &m_context, "Lengthen");
    lengthen.SetDefaultValue(0, new VQ::BehaviorDefaultValue(VQStd::string("a text too long to be stored inline")));
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                // Result and slot are local to the thread, so the method with its default is what
                // the threads share. Failures are counted in the atomic and judged after the join.
                int result = 0;
                VQ::BehaviorArgument resultSlot = ValueArgument(result);
                if (!lengthen.Call(VQStd::span<VQ::BehaviorArgument>(), &resultSlot) || result != 36)
                {
                    ++bad;
                }
            }
        });
    }
    for (std::thread& thread : threads)
    {
        // The threads use lengthen and bad by reference, so they have to end before bad is read
        // and before lengthen goes out of scope.
        thread.join();
    }
    EXPECT_EQ(bad.load(), 0);
    BehaviorMethodImpl thrower(&ThrowWith, &m_context, "ThrowWith");
    thrower.SetDefaultValue(0, new VQ::BehaviorDefaultValue(VQStd::string("a text too long to be stored inline")));
    int result = 0;
    VQ::BehaviorArgument resultSlot = ValueArgument(result);
    // The exception passes through Call to the caller with its type intact; the stored default
    // must survive with its text, not be destroyed along with the copy.
    EXPECT_THROW(thrower.Call(VQStd::span<VQ::BehaviorArgument>(), &resultSlot), std::runtime_error);
    EXPECT_EQ(*static_cast<VQStd::string*>(thrower.GetDefaultValue(0)->GetValue().m_value), "a text too long to be stored inline");
}
