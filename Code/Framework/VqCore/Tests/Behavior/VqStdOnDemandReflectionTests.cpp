#include "BehaviorCallTestUtils.h"
#include "Common/RecordingTrace.h"
#include "Script/ScriptTestUtils.h"

#include <VqCore/RTTI/BehaviorAttributeReader.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
    using IntVector = VQStd::vector<int>;
    using IntMap = VQStd::unordered_map<int, float>;
    using IntSet = VQStd::unordered_set<int>;
    using IntArray = VQStd::array<int, 8>;

    using VqBehaviorTest::BehaviorArgs;

    // Holds the trace, context and owner that one test works with, plus short wrappers around the
    // call helpers. Each test gets a new instance, so the context starts without the classes of
    // earlier tests.
    class VqStdOnDemandReflectionTest : public ::testing::Test
    {
    protected:
        //! Reflects the container the way a method that mentions it does.
        template<class C>
        VQ::BehaviorClass* Reflect()
        {
            // Reflecting one container can bring further classes along, such as its iterator or
            // the outcomes its methods return. Tests look those up by type id after this call, so
            // the queue has to be drained here.
            m_owner.AddReflectFunction(VQ::VqTypeInfo<C>::Uuid(), &VQ::OnDemandReflection<C>::Reflect);
            m_context.ExecuteQueuedOnDemandReflections();
            return m_context.FindClassByTypeId(VQ::VqTypeInfo<C>::Uuid());
        }

        // Answers null for an unknown name, which lets a test prove that a method is absent as
        // well as present.
        VQ::BehaviorMethod* Method(VQ::BehaviorClass* behaviorClass, const char* name)
        {
            auto found = behaviorClass->m_methods.find(name);
            return found == behaviorClass->m_methods.end() ? nullptr : found->second;
        }

        // Takes its values as non-const lvalue references, so a method that modifies its container
        // modifies the test's own object. Literals do not bind to them, which is why the tests
        // keep indexes and values in named variables.
        template<class R, class... Values>
        R Call(VQ::BehaviorClass* behaviorClass, const char* name, Values&... values)
        {
            return VqBehaviorTest::CallForValue<R>(Method(behaviorClass, name), values...);
        }

        // For methods that return a reference: the caller gets the address, so it can check which
        // object came back and not just an equal value.
        template<class R, class... Values>
        R* CallReference(VQ::BehaviorClass* behaviorClass, const char* name, Values&... values)
        {
            return VqBehaviorTest::CallForReference<R>(Method(behaviorClass, name), values...);
        }

        // With no result to compare, the success of the call itself is checked; the method name
        // labels a failure.
        template<class... Values>
        void CallVoid(VQ::BehaviorClass* behaviorClass, const char* name, Values&... values)
        {
            EXPECT_TRUE(VqBehaviorTest::CallWithoutResult(Method(behaviorClass, name), values...)) << name;
        }

        // The outcome of the read is not checked here; the caller's comparison with the expected
        // text has to reveal an attribute that is absent or of another type.
        static VQStd::string Text(VQ::BehaviorClass* behaviorClass, VQ::u32 id)
        {
            VQStd::string text;
            VQ::Internal::ReadBehaviorAttribute(behaviorClass->FindAttribute(id), text);
            return text;
        }

        // The order matters: the trace is in place before the context is built, and the owner,
        // which is built from the context, is destroyed before it.
        VqTest::RecordingTrace m_trace;
        VQ::BehaviorContext m_context;
        VQ::OnDemandReflectionOwner m_owner{ m_context };
    };
} // namespace

TEST_F(VqStdOnDemandReflectionTest, ArrayMethodsGrowEraseAndInsert)
{
    VQ::BehaviorClass* array = Reflect<IntVector>();
    ASSERT_NE(array, nullptr);
    // An exact count, so adding or removing a reflected method for vectors means updating it here.
    EXPECT_EQ(array->m_methods.size(), 26u);

    IntVector values;
    // Assigning at 3 in an empty vector grows it to four elements: positions 0 to 2 are filled
    // with zeros and 7 lands at 3.
    std::size_t index = 3;
    int value = 7;
    int* assigned = CallReference<int>(array, "AssignAt", values, index, value);
    EXPECT_EQ(values, (IntVector{ 0, 0, 0, 7 }));
    // The result must refer to the element inside the grown vector, not to a copy or to storage
    // from before the growth.
    EXPECT_EQ(assigned, &values[3]);

    // Insert at the count appends; two past it pads with value-initialised elements.
    index = 4;
    value = 8;
    EXPECT_EQ(CallReference<IntVector>(array, "Insert", values, index, value), &values);
    // The size is 5 now, so inserting at 7 first adds zeros at 5 and 6, then places the 9.
    index = 7;
    value = 9;
    CallReference<IntVector>(array, "Insert", values, index, value);
    EXPECT_EQ(values, (IntVector{ 0, 0, 0, 7, 8, 0, 0, 9 }));
    // An index inside the vector shifts the later elements up by one and pads nothing.
    index = 1;
    value = 5;
    CallReference<IntVector>(array, "Insert", values, index, value);
    EXPECT_EQ(values, (IntVector{ 0, 5, 0, 0, 7, 8, 0, 0, 9 }));

    // One past the last element: both checks answer false, and the erase changes nothing and
    // reports nothing, as the empty trace further down confirms.
    index = values.size();
    EXPECT_FALSE(Call<bool>(array, "EraseCheck_VM", values, index));
    EXPECT_FALSE(Call<bool>(array, "Has Key", values, index));
    CallReference<IntVector>(array, "Erase_VM", values, index);
    EXPECT_EQ(values.size(), 9u);
    index = 0;
    EXPECT_TRUE(Call<bool>(array, "Has Key", values, index));
    // This check also performs the erase. It removes the leading 0, which takes the size from 9 to
    // 8, so calling it just to ask a question would lose an element.
    EXPECT_TRUE(Call<bool>(array, "EraseCheck_VM", values, index));
    EXPECT_EQ(values, (IntVector{ 5, 0, 0, 7, 8, 0, 0, 9 }));
    EXPECT_EQ(Call<std::size_t>(array, "GetSize", values), 8u);
    EXPECT_EQ(*CallReference<int>(array, "Back", values), 9);
    EXPECT_EQ(*CallReference<int>(array, "Front", values), 5);

    // Shrinking to two leaves 5 and 0, which the swap then moves into the other vector.
    std::size_t count = 2;
    CallVoid(array, "Resize", values, count);
    IntVector other{ 1 };
    CallVoid(array, "Swap", values, other);
    EXPECT_EQ(values, (IntVector{ 1 }));
    EXPECT_EQ(other, (IntVector{ 5, 0 }));
    CallReference<IntVector>(array, "Clear", other);
    EXPECT_TRUE(Call<bool>(array, "Empty", other));
    // Has to come before the refused calls below, which add their reports to the same trace.
    EXPECT_TRUE(m_trace.Asserts().empty());

    // Refused accesses are reported; the checks that guard them answer false.
    EXPECT_FALSE(Call<bool>(array, "NotEmpty", other));
    // The results of these calls are ignored on purpose; what counts is that each one returns and
    // leaves one report, in call order.
    CallReference<int>(array, "Back", other);
    CallReference<int>(array, "Front", other);
    CallVoid(array, "pop_back", other);
    index = 0;
    CallReference<int>(array, "at", other, index);
    EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "VQStd::vector<>::back - container is empty!",
                                     "VQStd::vector<>::front - container is empty!", "VQStd::vector<>::pop_back - no element to pop!",
                                     "VQStd::vector<>::at - position is out of range" }));
}

TEST_F(VqStdOnDemandReflectionTest, ArrayGrowthToAnUnreachableIndexOrCountIsRefused)
{
    // A script hands any number over: an index one below zero arrives as the largest size, whose "index + 1"
    // wraps to 0, and an index or count past what a vector can hold cannot be reached at all.
    VQ::BehaviorClass* array = Reflect<IntVector>();
    ASSERT_NE(array, nullptr);
    const std::size_t largest = std::numeric_limits<std::size_t>::max();
    // An index equal to max_size() is out of reach too, since holding it would take max_size() + 1
    // elements.
    for (std::size_t hostile : { largest, IntVector().max_size() })
    {
        SCOPED_TRACE(hostile);
        IntVector values{ 1, 2 };
        std::size_t index = hostile;
        int value = 7;
        // The trace is compared as a whole list below, so reports of the previous round must not
        // remain in it.
        m_trace.Clear();
        CallReference<int>(array, "AssignAt", values, index, value);
        CallReference<IntVector>(array, "Insert", values, index, value);
        // The refusal has to come before any growth: neither padding nor the value 7 may have
        // reached the vector.
        EXPECT_EQ(values, (IntVector{ 1, 2 }));
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "VQStd::vector<>::at - position is out of range",
                                         "VQStd::vector<>::at - position is out of range" }));
    }
    // Starts one higher than the index test: a count of max_size() is within the limit, while an
    // index of max_size() is not.
    for (std::size_t hostile : { largest, IntVector().max_size() + 1 })
    {
        SCOPED_TRACE(hostile);
        IntVector values{ 1, 2 };
        std::size_t count = hostile;
        m_trace.Clear();
        CallVoid(array, "Resize", values, count);
        CallVoid(array, "Reserve", values, count);
        EXPECT_EQ(values, (IntVector{ 1, 2 }));
        EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "VQStd::vector<>::resize - count is out of range",
                                         "VQStd::vector<>::reserve - count is out of range" }));
    }
}

TEST_F(VqStdOnDemandReflectionTest, ArrayMetadataNamesIndexesAndChecks)
{
    VQ::BehaviorClass* strings = Reflect<VQStd::vector<VQStd::string>>();
    ASSERT_NE(strings, nullptr);
    // The display name is built from the element's display name, so the string type appears as
    // "String".
    EXPECT_EQ(Text(strings, VQ::Script::Attributes::NameOverride), "Array<String>");
    EXPECT_EQ(Text(strings, VQ::Script::Attributes::Category), "Array");
    EXPECT_EQ(Text(strings, VQ::Script::Attributes::ToolTip), "A dynamically sized container of elements.");

    VQ::BehaviorMethod* assignAt = Method(strings, "AssignAt");
    // Arguments count from 0 with the container first, so 1 is the index. The checked access marks
    // it as an index; the unchecked one must not.
    EXPECT_NE(assignAt->GetArgument(1)->m_traits & VQ::BehaviorParameter::Index, 0u);
    EXPECT_EQ(Method(strings, "AtUnchecked")->GetArgument(1)->m_traits & VQ::BehaviorParameter::Index, 0u);
    EXPECT_EQ(*Method(strings, "Insert")->GetArgumentName(2), "Value");
    EXPECT_EQ(*Method(strings, "Erase_VM")->GetArgumentToolTip(0), "The container from which to delete");

    // Each checked operation's guard is entered as its safety check.
    const auto check = m_context.m_safetyChecks.find(Method(strings, "Erase_VM"));
    // Asserted because the next line dereferences the iterator.
    ASSERT_NE(check, m_context.m_safetyChecks.end());
    // The first member of the entry is the guard method. Comparing pointers proves that it is the
    // reflected method itself and not one with the same name.
    EXPECT_EQ(check->second.first, Method(strings, "EraseCheck_VM"));
    EXPECT_EQ(m_context.m_safetyChecks.at(Method(strings, "Back")).first, Method(strings, "NotEmpty"));
    EXPECT_EQ(m_context.m_safetyChecks.at(Method(strings, "AtUnchecked")).first, Method(strings, "Has Key"));

    VQ::BranchOnResultInfo branch;
    ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(
        VQ::Internal::FindBehaviorAttribute(Method(strings, "NotEmpty")->m_attributes, VQ::Script::Attributes::BranchOnResult), branch));
    EXPECT_EQ(branch.m_trueToolTip, "The container has elements");
    // The guard already returns a bool, so no further method is named to turn its result into one.
    EXPECT_TRUE(branch.m_nonBooleanResultCheckName.empty());
    // Nothing here reflects the iterator directly; it has to come in along with the vector.
    EXPECT_NE(m_context.FindClassByTypeId(VQ::VqTypeInfo<VQ::Iterator_VM<VQStd::vector<VQStd::string>>>::Uuid()), nullptr);
}

TEST_F(VqStdOnDemandReflectionTest, IteratorsWalkTheContainerInPlace)
{
    VQ::BehaviorClass* array = Reflect<IntVector>();
    VQ::BehaviorClass* iteratorClass = m_context.FindClassByTypeId(VQ::VqTypeInfo<VQ::Iterator_VM<IntVector>>::Uuid());
    ASSERT_NE(iteratorClass, nullptr);
    IntVector values{ 1, 2, 3 };
    // The iterator walks the test's own vector, so the vector must outlive it and must not
    // reallocate during the walk.
    auto iterator = Call<VQ::Iterator_VM<IntVector>>(array, "Iterate_VM", values);
    // The iterator's methods take it by address, so that Next advances this object and not a copy.
    VQ::Iterator_VM<IntVector>* walking = &iterator;
    int sum = 0;
    while (Call<bool>(iteratorClass, "IsNotAtEnd", walking))
    {
        // Points at the element itself. The sum takes the old value before the scaling, so it ends
        // at 1 + 2 + 3 = 6 while the vector becomes 10, 20, 30.
        int* element = CallReference<int>(iteratorClass, "ModValueUnchecked", walking);
        sum += *element;
        *element *= 10;
        CallVoid(iteratorClass, "Next", walking);
    }
    EXPECT_EQ(sum, 6);
    EXPECT_EQ(values, (IntVector{ 10, 20, 30 }));

    VQ::BehaviorClass* map = Reflect<IntMap>();
    IntMap empty;
    // An iterator over an empty map starts at the end, so a loop guarded by IsNotAtEnd does not
    // run its body.
    auto none = Call<VQ::Iterator_VM<IntMap>>(map, "Iterate_VM", empty);
    VQ::Iterator_VM<IntMap>* noneAddress = &none;
    EXPECT_FALSE(Call<bool>(m_context.FindClassByTypeId(VQ::VqTypeInfo<VQ::Iterator_VM<IntMap>>::Uuid()), "IsNotAtEnd", noneAddress));
}

// A script may read an iterator once it has passed the end: the end of a hashed container is no node
// at all, and the end of an array is past its last element, so the read is refused instead.
TEST_F(VqStdOnDemandReflectionTest, IteratorsAtTheEndReachNoElement)
{
    const std::string refused = "VQStd::Iterator_VM - the iterator is at the end";
    // A generic lambda, so the same steps run for each container type; hasKeys tells whether the
    // iterator also offers a key to read.
    auto readAtEnd = [&](auto& container, bool hasKeys) {
        using C = std::decay_t<decltype(container)>;
        VQ::BehaviorClass* containerClass = Reflect<C>();
        VQ::BehaviorClass* iteratorClass = m_context.FindClassByTypeId(VQ::VqTypeInfo<VQ::Iterator_VM<C>>::Uuid());
        // An assertion that fails inside the lambda leaves the lambda, not the test, so the
        // remaining containers are still tried.
        ASSERT_NE(containerClass, nullptr);
        ASSERT_NE(iteratorClass, nullptr);
        auto iterator = Call<VQ::Iterator_VM<C>>(containerClass, "Iterate_VM", container);
        VQ::Iterator_VM<C>* walking = &iterator;
        while (Call<bool>(iteratorClass, "IsNotAtEnd", walking))
        {
            CallVoid(iteratorClass, "Next", walking);
        }
        // A copy to compare with at the end, showing that the refused reads did not insert or
        // change an element.
        const C before = container;
        // Cleared after the walk, so that the list below holds just the reports of reads made at
        // the end.
        m_trace.Clear();
        using Value = std::remove_reference_t<decltype(VQ::Internal::IteratorScript<C>::ModValue(walking))>;
        // The script reads what it was handed: a value-initialised stand-in, not memory past the container.
        Value* value = CallReference<Value>(iteratorClass, "ModValueUnchecked", walking);
        ASSERT_NE(value, nullptr);
        // The pointer must be usable even though the read was refused, and what it points to has
        // to equal a value-initialised element.
        EXPECT_EQ(*value, Value{});
        std::vector<std::string> expected{ refused };
        if (hasKeys)
        {
            const int* key = CallReference<const int>(iteratorClass, "GetKeyUnchecked", walking);
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(*key, 0);
            expected.push_back(refused);
        }
        EXPECT_EQ(m_trace.Asserts(), expected);
        EXPECT_EQ(container, before);
    };
    IntMap map{ { 1, 1.5f } };
    readAtEnd(map, true);
    // Left empty, so its iterator is at the end from the start, while the map's gets there after
    // one step.
    IntSet set;
    readAtEnd(set, true);
    IntVector array{ 1, 2 };
    // Leaves spare capacity behind the two elements, so the end position lies in allocated storage
    // that holds no element; the refusal cannot depend on the memory being unreachable.
    array.reserve(8);
    readAtEnd(array, false);
}

TEST_F(VqStdOnDemandReflectionTest, MapsAndSetsKeepTheFirstValueAndAnswerChecks)
{
    VQ::BehaviorClass* map = Reflect<IntMap>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Text(map, VQ::Script::Attributes::NameOverride), "Map<Number:s32, Number:float>");
    EXPECT_EQ(Text(map, VQ::Script::Attributes::Category), "Map");
    IntMap entries;
    // An empty map gives an empty key list and must not count as an error.
    EXPECT_TRUE(Call<VQStd::vector<int>>(map, "GetKeys", entries).empty());
    int key = 4;
    float value = 1.5f;
    EXPECT_EQ(CallReference<IntMap>(map, "Insert", entries, key, value), &entries);
    // The second insert uses the same key, 4. It must leave the stored 1.5 alone, so this is no
    // way to overwrite a value.
    value = 2.5f;
    CallReference<IntMap>(map, "Insert", entries, key, value);
    EXPECT_EQ(entries.at(4), 1.5f);
    EXPECT_EQ(Call<float>(map, "At", entries, key), 1.5f);
    EXPECT_TRUE(Call<bool>(map, "contains", entries, key));
    EXPECT_EQ(Call<VQStd::vector<int>>(map, "GetKeys", entries), (VQStd::vector<int>{ 4 }));
    // Reserving for 100 entries must raise the bucket count to at least 100; the exact number is
    // up to the container.
    std::size_t reserve = 100;
    CallVoid(map, "Reserve", entries, reserve);
    EXPECT_GE(Call<std::size_t>(map, "BucketCount", entries), 100u);
    // Erases when the key is present, so the first call answers true and the second, with the key
    // gone, answers false.
    EXPECT_TRUE(Call<bool>(map, "EraseCheck_VM", entries, key));
    EXPECT_FALSE(Call<bool>(map, "EraseCheck_VM", entries, key));
    EXPECT_FALSE(Call<bool>(map, "contains", entries, key));
    // Checked before the next call, which asks for the erased key and has to leave a report.
    EXPECT_TRUE(m_trace.Asserts().empty());
    Call<float>(map, "At", entries, key);
    EXPECT_TRUE(m_trace.HasAssert("unchecked map access, key not in map"));

    VQ::BehaviorClass* set = Reflect<IntSet>();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Text(set, VQ::Script::Attributes::NameOverride), "Set<Number:s32>");
    IntSet members;
    EXPECT_TRUE(Call<VQStd::vector<int>>(set, "GetKeys", members).empty());
    CallReference<IntSet>(set, "Insert", members, key);
    // The key is still 4, and inserting it twice leaves one member.
    CallReference<IntSet>(set, "Insert", members, key);
    EXPECT_EQ(Call<int>(set, "Size", members), 1);
    EXPECT_TRUE(Call<bool>(set, "contains", members, key));
    EXPECT_TRUE(Call<bool>(set, "EraseCheck_VM", members, key));
    EXPECT_TRUE(Call<bool>(set, "Empty", members));

    // Element containers show their own display names.
    VQ::BehaviorClass* nested = Reflect<VQStd::unordered_map<int, VQStd::unordered_map<VQStd::string, float>>>();
    // The inner map contributes its own display name, so the name nests to the same depth as the
    // type.
    EXPECT_EQ(Text(nested, VQ::Script::Attributes::NameOverride), "Map<Number:s32, Map<String, Number:float>>");
}

// A script may ask for room for any count: one past what a hashed container can hold is refused
// before it becomes a bucket count (in a float, the largest size has no integer value at all).
TEST_F(VqStdOnDemandReflectionTest, HashedReservesBeyondWhatFitsAreRefused)
{
    // Takes the container by value, which gives each call its own copy and makes C the plain
    // container type.
    auto reserve = [&](auto container) {
        using C = decltype(container);
        VQ::BehaviorClass* hashed = Reflect<C>();
        ASSERT_NE(hashed, nullptr);
        const std::size_t buckets = container.bucket_count();
        // The third value is a power of two, which a float holds exactly, so refusing it cannot
        // depend on a rounding error. The shift needs a size type of 64 bits.
        for (std::size_t hostile : { std::numeric_limits<std::size_t>::max(), container.max_size() + 1, std::size_t(1) << 62 })
        {
            SCOPED_TRACE(hostile);
            m_trace.Clear();
            std::size_t count = hostile;
            CallVoid(hashed, "Reserve", container, count);
            // An unchanged bucket count shows that the refusal came before any rehash.
            EXPECT_EQ(container.bucket_count(), buckets);
            EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "VQStd::unordered container reserve - count is out of range" });
        }
    };
    reserve(IntMap{ { 1, 1.5f } });
    reserve(IntSet{ 1, 2 });
}

// An array of no elements has no first or last element to hand a script.
TEST_F(VqStdOnDemandReflectionTest, AnEmptyFixedSizeArrayHasNoEnds)
{
    using EmptyArray = VQStd::array<int, 0>;
    VQ::BehaviorClass* array = Reflect<EmptyArray>();
    ASSERT_NE(array, nullptr);
    EmptyArray values{};
    // Pairs each method with the report it must leave, so one loop covers both ends.
    const std::pair<const char*, const char*> ends[] = { { "Back", "VQStd::array<>::back - container is empty!" },
                                                          { "Front", "VQStd::array<>::front - container is empty!" } };
    for (const auto& [name, refusal] : ends)
    {
        m_trace.Clear();
        // The method has to return a reference even though there is no element, so the result is a
        // usable address of a zero, not null.
        const int* element = CallReference<int>(array, name, values);
        ASSERT_NE(element, nullptr) << name;
        EXPECT_EQ(*element, 0) << name;
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ refusal });
    }
}

TEST_F(VqStdOnDemandReflectionTest, FixedSizeArraysReportOutOfBoundsAsOutcomes)
{
    VQ::BehaviorClass* array = Reflect<IntArray>();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(Text(array, VQ::Script::Attributes::NameOverride), "Fixed Size Array<Number:s32, 8>");
    EXPECT_EQ(Text(array, VQ::Script::Attributes::Category), "Fixed Size Array");
    IntArray values{};
    // Every element becomes 3, so a write that slipped through later would stand out.
    int fill = 3;
    CallVoid(array, "Fill", values, fill);
    // One past the last valid index, 7, which makes it the smallest index that has to be refused.
    std::size_t index = 8;
    using AtOutcome = VQ::Outcome<int, VQStd::string>;
    VQ::BehaviorMethod* at = Method(array, "At");
    BehaviorArgs<IntArray, std::size_t> arguments(values, index);
    // Starts as a success, so the error read below must have been written by the call.
    AtOutcome outcome = AtOutcome::Success(0);
    VQ::BehaviorArgument slot;
    slot.Set(VQ::Internal::DescribeBehaviorParameter<AtOutcome>());
    // The caller supplies the storage for the result: the slot describes the type and points at
    // the local outcome.
    slot.m_value = &outcome;
    // Call still answers true here: the method ran, and the bad index is reported inside the
    // outcome it returned.
    ASSERT_TRUE(at->Call(arguments.Span(), &slot));
    ASSERT_FALSE(outcome.IsSuccess());
    EXPECT_EQ(outcome.GetError(), "Index out of bounds: 8 (size: 8)");

    int value = 9;
    VQ::Outcome<void, void> replaced = VQ::Outcome<void, void>::Success();
    BehaviorArgs<IntArray, std::size_t, int> replaceArguments(values, index, value);
    VQ::BehaviorArgument replaceSlot;
    replaceSlot.Set(VQ::Internal::DescribeBehaviorParameter<VQ::Outcome<void, void>>());
    replaceSlot.m_value = &replaced;
    ASSERT_TRUE(Method(array, "Replace")->Call(replaceArguments.Span(), &replaceSlot));
    EXPECT_FALSE(replaced.IsSuccess());
    // The refused replace must not have touched an element, so all eight are still 3.
    EXPECT_EQ(values, (IntArray{ 3, 3, 3, 3, 3, 3, 3, 3 }));
    // The packed arguments refer to this variable, so changing it is enough for the second call to
    // replace the element at 7 with 9.
    index = 7;
    ASSERT_TRUE(Method(array, "Replace")->Call(replaceArguments.Span(), &replaceSlot));
    EXPECT_TRUE(replaced.IsSuccess());
    EXPECT_EQ(values[7], 9);

    // The outcome types the methods return were reflected on demand with them.
    VQ::BehaviorClass* outcomeClass = m_context.FindClassByTypeId(VQ::VqTypeInfo<AtOutcome>::Uuid());
    ASSERT_NE(outcomeClass, nullptr);
    EXPECT_NE(Method(outcomeClass, "GetError"), nullptr);
    VQ::BehaviorClass* voidOutcome = m_context.FindClassByTypeId(VQ::VqTypeInfo<VQ::Outcome<void, void>>::Uuid());
    ASSERT_NE(voidOutcome, nullptr);
    EXPECT_EQ(voidOutcome->m_name, "Outcome<void, void>");
    // With void on both sides there is no value and no error to hand out, so neither accessor may
    // exist.
    EXPECT_EQ(Method(voidOutcome, "GetValue"), nullptr);
    EXPECT_EQ(Method(voidOutcome, "GetError"), nullptr);
    EXPECT_EQ(Text(voidOutcome, VQ::Script::Attributes::NameOverride), "Outcome<void, void>");
    // The void outcome is one of the common reflections, whose category is its whole name.
    EXPECT_EQ(Text(voidOutcome, VQ::Script::Attributes::Category), "Outcome<void, void>");
    // Outcomes that carry values share the general category, unlike the void one above.
    EXPECT_EQ(Text(outcomeClass, VQ::Script::Attributes::Category), "Outcome");
}

TEST_F(VqStdOnDemandReflectionTest, TuplesAndOptionalsExposeTheirElements)
{
    using Pair = std::tuple<int, float>;
    VQ::BehaviorClass* tuple = Reflect<Pair>();
    ASSERT_NE(tuple, nullptr);
    EXPECT_EQ(Text(tuple, VQ::Script::Attributes::NameOverride), "Tuple<Number:s32, Number:float>");
    EXPECT_EQ(Text(tuple, VQ::Script::Attributes::Module), "std");
    EXPECT_EQ(tuple->m_constructors.size(), 1u);
    Pair value{ 3, 0.5f };
    EXPECT_EQ(Call<int>(tuple, "Get0", value), 3);
    EXPECT_EQ(Call<float>(tuple, "Get1", value), 0.5f);
    EXPECT_EQ(Call<std::size_t>(tuple, "GetSize", value), 2u);
    // A start value that is not a valid position, so a read that left it alone could not pass for
    // the expected 1.
    VQ::u64 index = 99;
    ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(
        VQ::Internal::FindBehaviorAttribute(Method(tuple, "Get1")->m_attributes, VQ::Internal::ContainerAttribute_50020C16), index));
    EXPECT_EQ(index, 1u);
    // The property name joins the position with the element's display name, here 1 and
    // "Number:float".
    ASSERT_EQ(tuple->m_properties.count("element_1_Number:float"), 1u);
    Pair* address = &value;
    float written = 2.5f;
    // The setter takes the tuple by address and writes into it, which the direct std::get
    // afterwards confirms.
    EXPECT_TRUE(VqBehaviorTest::CallWithoutResult(tuple->m_properties.at("element_1_Number:float")->m_setter, address, written));
    EXPECT_EQ(std::get<1>(value), 2.5f);
    VQStd::vector<VQ::Uuid> ids;
    ASSERT_TRUE(VQ::Internal::ReadBehaviorAttribute(tuple->FindAttribute(VQ::Internal::ContainerAttribute_557E7ED1), ids));
    // The ids follow the order of the elements, int before float, so a reader can match them by
    // position.
    EXPECT_EQ(ids, (VQStd::vector<VQ::Uuid>{ VQ::VqTypeInfo<int>::Uuid(), VQ::VqTypeInfo<float>::Uuid() }));

    using Maybe = std::optional<int>;
    VQ::BehaviorClass* optional = Reflect<Maybe>();
    ASSERT_NE(optional, nullptr);
    EXPECT_EQ(VQ::OnDemandReflection<Maybe>::DisplayName(m_context), "optional<Number:s32>");
    Maybe empty;
    // The reflected methods take the optional by pointer to const, so they can read it but not
    // fill it.
    const Maybe* emptyAddress = &empty;
    int otherwise = 7;
    EXPECT_FALSE(Call<bool>(optional, "has_value", emptyAddress));
    EXPECT_FALSE(Call<bool>(optional, "__bool__", emptyAddress));
    EXPECT_EQ(Call<int>(optional, "value_or", emptyAddress, otherwise), 7);
    Maybe five = 5;
    const Maybe* fiveAddress = &five;
    EXPECT_EQ(Call<int>(optional, "value", fiveAddress), 5);
    // Has to stay ahead of the next call: the value_or above falls back without a report, while
    // asking an empty optional for its value leaves exactly one.
    EXPECT_TRUE(m_trace.Asserts().empty());
    EXPECT_EQ(Call<int>(optional, "value", emptyAddress), 0);
    EXPECT_EQ(m_trace.Asserts().size(), 1u);
}

TEST_F(VqStdOnDemandReflectionTest, OnlyABehaviorContextIsFilled)
{
    VQ::SerializeContext serialize;
    VQ::OnDemandReflection<IntVector>::Reflect(&serialize);
    VQ::OnDemandReflection<IntVector>::Reflect(nullptr);
    // Reflecting into a foreign or null context must not fall back to this one.
    EXPECT_EQ(m_context.FindClassByTypeId(VQ::VqTypeInfo<IntVector>::Uuid()), nullptr);

    // A method that mentions a container reflects it on demand, and removing the method takes it out.
    m_context.Method("Sum", +[](const IntVector& values) {
        int sum = 0;
        for (int v : values)
        {
            sum += v;
        }
        return sum;
    });
    // The queue is not run by hand here: registering the method is enough to bring the container
    // in.
    EXPECT_NE(m_context.FindClassByTypeId(VQ::VqTypeInfo<IntVector>::Uuid()), nullptr);
    // With removal on, repeating the registration takes the method out, so the body of the second
    // lambda does not matter. Its parameter mentions the same container type. The queue runs
    // before removal is switched off, so that queued reflections are removed and not added again.
    m_context.EnableRemoveReflection();
    m_context.Method("Sum", +[](const IntVector&) { return 0; });
    m_context.ExecuteQueuedOnDemandReflections();
    m_context.DisableRemoveReflection();
    EXPECT_EQ(m_context.FindClassByTypeId(VQ::VqTypeInfo<IntVector>::Uuid()), nullptr);
    // The iterator class came in with the vector, so it has to leave with it.
    EXPECT_EQ(m_context.FindClassByTypeId(VQ::VqTypeInfo<VQ::Iterator_VM<IntVector>>::Uuid()), nullptr);
    EXPECT_TRUE(m_trace.Errors().empty());
    EXPECT_TRUE(m_trace.Asserts().empty());
}

// A script can ask a failure for its value and a success for its error: that is reported and answered
// with a stand-in, as an optional without a value is, instead of reading the state the outcome lacks.
TEST_F(VqStdOnDemandReflectionTest, ScriptsAskingAnOutcomeForThePartItLacksGetAStandIn)
{
    // Destroyed before the fixture's context, because locals end before the fixture's members do.
    VQ::ScriptContext script;
    VqScriptTest::ErrorLog errors(script);
    script.BindTo(&m_context);
    m_context.Method("Checked", +[](int value) {
        using Checked = VQ::Outcome<int, VQStd::string>;
        // Negative input gives a failure with the text "negative", other input a success with
        // twice the number, so Checked(4) carries 8.
        return value < 0 ? Checked::Failure("negative") : Checked::Success(value * 2);
    });
    // The third line shows that the script goes on after two refused reads and still gets a real
    // value.
    ASSERT_TRUE(script.Execute(R"(
        missingValue = Checked(-1):GetValue()
        missingError = Checked(4):GetError()
        after = Checked(4):GetValue()
    )")) << errors.First();
    // Starts at -1, so the 0 expected below must come from the script.
    int missingValue = -1;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "missingValue", missingValue));
    EXPECT_EQ(missingValue, 0);
    const char* missingError = nullptr;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "missingError", missingError));
    EXPECT_STREQ(missingError, "");
    int after = 0;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "after", after));
    EXPECT_EQ(after, 8);
    // Two reports, in script order, and none for the valid read that follows them.
    EXPECT_EQ(m_trace.Asserts(), (std::vector<std::string>{ "Outcome::GetValue - the outcome is a failure",
                                                            "Outcome::GetError - the outcome is a success" }));
    script.GarbageCollect();
}

TEST_F(VqStdOnDemandReflectionTest, ScriptsUseContainersThroughTheirMethods)
{
    VQ::ScriptContext script;
    VqScriptTest::ErrorLog errors(script);
    script.BindTo(&m_context);
    // Returns a temporary vector, so the script works on an object that outlives the call; the
    // push and the walk below act on that same object.
    m_context.Method("MakeNumbers", +[]() { return IntVector{ 4, 5, 6 }; });
    m_context.Method("Checked", +[](int value) {
        using Checked = VQ::Outcome<int, VQStd::string>;
        return value < 0 ? Checked::Failure("negative") : Checked::Success(value * 2);
    });
    // The and/or line works as a conditional in Lua: a failure would yield -1, a success yields
    // its value. Numbers, zero included, count as true there, so a successful value is not
    // replaced by -1.
    ASSERT_TRUE(script.Execute(R"(
        local numbers = MakeNumbers()
        numbers:PushBack(7)
        sum = 0
        local it = numbers:Iterate_VM()
        while it:IsNotAtEnd() do
            sum = sum + it:ModValueUnchecked()
            it:Next()
        end
        size = #numbers
        local good = Checked(4)
        doubled = good:IsSuccess() and good:GetValue() or -1
        refused = Checked(-1):IsSuccess()
        reason = Checked(-1):GetError()
    )")) << errors.First();
    int doubled = 0;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "doubled", doubled));
    EXPECT_EQ(doubled, 8);
    // Starts as true because false is the expected answer, so a read that wrote nothing would
    // fail.
    bool refused = true;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "refused", refused));
    EXPECT_FALSE(refused);
    const char* reason = nullptr;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "reason", reason));
    EXPECT_STREQ(reason, "negative");
    int sum = 0;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "sum", sum));
    // 4 + 5 + 6 from C++ plus the pushed 7 make 22, so the walk saw the element the script added.
    EXPECT_EQ(sum, 22);
    int size = 0;
    ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "size", size));
    // The length operator has to count the pushed element as well: three from C++ and one from the
    // script.
    EXPECT_EQ(size, 4);
    // Collects while the script, the bound context and the trace all still exist, so that
    // script-held containers and outcomes can be released through them.
    script.GarbageCollect();
}
