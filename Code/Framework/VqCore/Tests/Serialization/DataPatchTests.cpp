/*
 * Checks DataPatch from making to applying: a patch is made from a source and a target, applied to
 * a source, and the resulting object is compared with what the target calls for. The fixture
 * reflects small sample types into a SerializeContext of its own and fills one source object, so a
 * test can add types or change the source without touching another test. A recording trace gathers
 * errors, warnings and asserts, which lets the tests check reports as well as results. Some tests
 * send the patch through an object stream first, or load one from hand-written XML. Types a test
 * brings along must be reflected before the patch is made, loaded or applied.
 */
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Serialization/AnyTypeRegistry.h>
#include <VqCore/Serialization/DataPatch.h>
#include <VqCore/Serialization/DynamicSerializableField.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace DataPatchTests
{
    using VQ::DataPatch;
    using VQ::DataStream;
    using VQ::SerializeContext;
    using ElementType = DataPatch::AddressTypeElement::ElementType;
    using Bytes = VQ::IO::ByteContainerStream::Container;

    // Filled with braces in the order count, ratio, label, so reordering the members or adding a
    // constructor breaks the initialisers in the tests.
    struct Inner
    {
        VQ_TYPE_INFO(Inner, "{6A0E2C51-93B4-4D1F-8E27-1C5B9A3D7F10}")
        VQ_CLASS_ALLOCATOR(Inner, VQ::SystemAllocator)
        int m_count = 0;
        // The tests use values a float holds exactly, such as 0.5, 0.25 and 0.75, so plain
        // equality works even after a trip through a text stream.
        float m_ratio = 0.0f;
        VQStd::string m_label;
    };

    // A container entry with a persistent id. Patches match such entries by m_id and not by
    // position, so an entry can move within the vector without counting as changed.
    struct Item
    {
        VQ_TYPE_INFO(Item, "{6A0E2C51-93B4-4D1F-8E27-1C5B9A3D7F11}")
        VQ_CLASS_ALLOCATOR(Item, VQ::SystemAllocator)
        VQ::u64 m_id = 0;
        int m_value = 0;
    };

    // The static type behind Outer's pointer and Shelf's entries. Both delete through Base*, so
    // the destructor has to stay virtual for a Derived to be destroyed properly.
    class Base
    {
    public:
        VQ_RTTI(Base, "{6A0E2C51-93B4-4D1F-8E27-1C5B9A3D7F12}")
        VQ_CLASS_ALLOCATOR(Base, VQ::SystemAllocator)
        virtual ~Base() = default;
        int m_base = 0;
    };

    // Gives a Base pointer a second concrete class to hold. Its extra value survives a patch only
    // if the concrete class is kept, not just the Base part.
    class Derived : public Base
    {
    public:
        VQ_RTTI(Derived, "{6A0E2C51-93B4-4D1F-8E27-1C5B9A3D7F13}", Base)
        VQ_CLASS_ALLOCATOR(Derived, VQ::SystemAllocator)
        int m_extra = 0;
    };

    // Puts the kinds of member a patch treats differently side by side: a nested struct, a vector
    // of plain values, a vector whose entries have persistent ids, and an owning pointer to a
    // polymorphic class.
    struct Outer
    {
        VQ_TYPE_INFO(Outer, "{6A0E2C51-93B4-4D1F-8E27-1C5B9A3D7F14}")
        VQ_CLASS_ALLOCATOR(Outer, VQ::SystemAllocator)
        Outer() = default;
        // A memberwise copy would leave two objects deleting the same m_pointer, so copying is off
        // and the tests fill a second Outer member by member.
        Outer(const Outer&) = delete;
        Outer& operator=(const Outer&) = delete;
        ~Outer() { delete m_pointer; }

        Inner m_inner;
        VQStd::vector<int> m_numbers;
        VQStd::vector<Item> m_items;
        // Owned by this object. Null is a valid state and is what a target has when the patch is
        // meant to clear the pointer.
        Base* m_pointer = nullptr;
    };

    // Shares no base class with Outer or Inner, so going from one of them to this type cannot be
    // patched member by member.
    struct Other
    {
        VQ_TYPE_INFO(Other, "{6A0E2C51-93B4-4D1F-8E27-1C5B9A3D7F15}")
        VQ_CLASS_ALLOCATOR(Other, VQ::SystemAllocator)
        int m_only = 0;
    };
    //! Reflected, but the context cannot make one of its own to copy into.
    struct WithoutDefault
    {
        VQ_TYPE_INFO(WithoutDefault, "{6A0E2C51-93B4-4D1F-8E27-1C5B9A3D7F16}")
        explicit WithoutDefault(int only)
            : m_only(only)
        {
        }
        int m_only;
    };

    //! Points at a type the context cannot copy into a patch value.
    struct PointsAtWithoutDefault
    {
        VQ_TYPE_INFO(PointsAtWithoutDefault, "{6A0E2C51-93B4-4D1F-8E27-1C5B9A3D7F17}")
        VQ_CLASS_ALLOCATOR(PointsAtWithoutDefault, VQ::SystemAllocator)
        ~PointsAtWithoutDefault() { delete m_pointer; }
        // Null unless a test sets it. With null in the source and an object in the target, the
        // patch has to store the whole object, which is the copy the context cannot make.
        WithoutDefault* m_pointer = nullptr;
    };

    // Persistent id callback for Item. The cast from the untyped pointer is valid only because
    // SetUp registers this function on the Item class and on no other.
    VQ::u64 ItemId(const void* item)
    {
        return static_cast<const Item*>(item)->m_id;
    }

    // Compares by value, following the pointer. The ASSERT checks leave only this helper when they
    // fail, and the calling test carries on after it with the failure recorded.
    void ExpectEqual(const Outer& expected, const Outer& actual)
    {
        EXPECT_EQ(expected.m_inner.m_count, actual.m_inner.m_count);
        EXPECT_EQ(expected.m_inner.m_ratio, actual.m_inner.m_ratio);
        EXPECT_EQ(expected.m_inner.m_label, actual.m_inner.m_label);
        EXPECT_EQ(expected.m_numbers, actual.m_numbers);
        // The sizes must agree before the loop, which indexes both vectors by the expected size.
        ASSERT_EQ(expected.m_items.size(), actual.m_items.size());
        for (std::size_t i = 0; i < expected.m_items.size(); ++i)
        {
            EXPECT_EQ(expected.m_items[i].m_id, actual.m_items[i].m_id) << i;
            EXPECT_EQ(expected.m_items[i].m_value, actual.m_items[i].m_value) << i;
        }
        // Both pointers are null or neither is; this has to hold before the block below reads
        // through both of them.
        ASSERT_EQ(expected.m_pointer == nullptr, actual.m_pointer == nullptr);
        if (expected.m_pointer)
        {
            EXPECT_EQ(expected.m_pointer->m_base, actual.m_pointer->m_base);
            // The cast gives null for a plain Base. Comparing the two null states therefore checks
            // that both objects are Derived or neither is, before m_extra is read from both.
            const auto* expectedDerived = VQ::RttiCast<const Derived>(expected.m_pointer);
            const auto* actualDerived = VQ::RttiCast<const Derived>(actual.m_pointer);
            ASSERT_EQ(expectedDerived == nullptr, actualDerived == nullptr);
            if (expectedDerived)
            {
                EXPECT_EQ(expectedDerived->m_extra, actualDerived->m_extra);
            }
        }
    }

    // GoogleTest builds a new fixture for each test, so classes reflected, handlers installed or
    // messages recorded in one test are gone in the next.
    class DataPatchTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The patch type itself has to be known to the context, because several tests save and
            // load a DataPatch as an ordinary reflected object.
            DataPatch::Reflect(&m_context);
            // The field names are part of the tests' contract: patch addresses are built from
            // their checksums, and the XML tests spell them out. Renaming one here means changing
            // the addresses there.
            m_context.Class<Inner>()->Field("count", &Inner::m_count)->Field("ratio", &Inner::m_ratio)->Field("label", &Inner::m_label);
            // Registering the id callback makes container addresses use m_id. Without it the tests
            // that look up entries 10 and 20 would find nothing under those numbers.
            m_context.Class<Item>()->PersistentId(&ItemId)->Field("id", &Item::m_id)->Field("value", &Item::m_value);
            m_context.Class<Base>()->Field("base", &Base::m_base);
            // Naming Base as the parent brings the "base" field along, so a Derived stored in a
            // patch carries m_base as well as m_extra.
            m_context.Class<Derived, Base>()->Field("extra", &Derived::m_extra);
            m_context.Class<Outer>()
                ->Field("inner", &Outer::m_inner)
                ->Field("numbers", &Outer::m_numbers)
                ->Field("items", &Outer::m_items)
                ->Field("pointer", &Outer::m_pointer);
            m_context.Class<Other>()->Field("only", &Other::m_only);

            m_source.m_inner = { 1, 0.5f, "source" };
            m_source.m_numbers = { 1, 2, 3 };
            // The ids 10, 20 and 30 lie well away from the positions 0 to 2, so an address by id
            // cannot be confused with one by index.
            m_source.m_items = { { 10, 100 }, { 20, 200 }, { 30, 300 } };
            // Owned by m_source from here on and deleted by its destructor.
            m_source.m_pointer = new Base();
            m_source.m_pointer->m_base = 7;
        }

        // Takes ownership of the raw object Apply returns. A refused patch gives null, so callers
        // check the pointer before reading it. Source flags come before target flags, in the same
        // order as in Create.
        std::unique_ptr<Outer> ApplyTo(const DataPatch& patch, const Outer& source, const DataPatch::FlagsMap& sourceFlags = {},
            const DataPatch::FlagsMap& targetFlags = {})
        {
            return std::unique_ptr<Outer>(patch.Apply(&source, &m_context, {}, sourceFlags, targetFlags));
        }

        // Builds the address of a member from the outermost name inwards: { "inner", "ratio" }
        // gives two elements, the checksum of "inner" and then that of "ratio". The null arguments
        // do not stop such an address from matching one in a patch map. Container entries are not
        // member names, so tests append those elements themselves.
        DataPatch::AddressType AddressOf(std::initializer_list<const char*> members)
        {
            DataPatch::AddressType address;
            for (const char* member : members)
            {
                address.emplace_back(VQ::Crc32(std::string_view(member)), nullptr, nullptr, ElementType::Member);
            }
            return address;
        }

        // Declared first, so it is constructed before the context and the source and destroyed
        // after them.
        VqTest::RecordingTrace m_trace;
        SerializeContext m_context{ true, false };
        Outer m_source;
    };

    // Two objects equal by value but with separate pointees must count as equal: the patch
    // compares what m_pointer refers to, not the pointer itself.
    TEST_F(DataPatchTest, EqualObjectsGiveAnEmptyPatchThatClonesTheSource)
    {
        Outer target;
        target.m_inner = m_source.m_inner;
        target.m_numbers = m_source.m_numbers;
        target.m_items = m_source.m_items;
        target.m_pointer = new Base(*m_source.m_pointer);

        DataPatch patch;
        ASSERT_TRUE(patch.Create(&m_source, &target, {}, {}, &m_context));
        EXPECT_TRUE(patch.IsEmpty());
        // Even a patch without entries records which class it is for, and Apply can then build the
        // clone.
        EXPECT_EQ(VQ::VqTypeInfo<Outer>::Uuid(), patch.GetTargetClassId());
        auto result = ApplyTo(patch, m_source);
        ASSERT_TRUE(result);
        ExpectEqual(m_source, *result);
        // The clone needs a Base of its own. If it shared the source's, both Outer objects would
        // delete it.
        EXPECT_NE(m_source.m_pointer, result->m_pointer);
    }

    // Changes every member of Outer at once, then looks at single patch entries before applying
    // the whole. The entries show how a change is recorded, the applied object shows that the
    // records are enough.
    TEST_F(DataPatchTest, ApplyingThePatchToTheSourceGivesTheTarget)
    {
        Outer target;
        target.m_inner = { 4, 0.25f, "target" }; // nested members changed
        target.m_numbers = { 1, 5 }; // one changed, one removed from the end
        target.m_items = { { 30, 333 }, { 10, 100 }, { 40, 400 } }; // reordered by id, one removed, one added
        auto* derived = new Derived(); // a pointer to another class
        derived->m_base = 8;
        derived->m_extra = 9;
        target.m_pointer = derived;

        DataPatch patch;
        ASSERT_TRUE(patch.Create(&m_source, &target, {}, {}, &m_context));
        const DataPatch::PatchMap& entries = patch.GetPatchMap();

        // Matched by persistent id, the unchanged item 10 is not in the patch; item 20 is removed.
        DataPatch::AddressType removed = AddressOf({ "items" });
        // The number is the persistent id of the entry, not its position; item 20 sits at index 1
        // in the source.
        removed.emplace_back(20u, nullptr, nullptr, ElementType::ContainerEntry);
        ASSERT_EQ(1u, entries.count(removed));
        // An address present in the map with no value means "removed", which is different from an
        // address missing from the map, which means "unchanged".
        EXPECT_FALSE(entries.at(removed).has_value());
        DataPatch::AddressType unchanged = AddressOf({ "items" });
        unchanged.emplace_back(10u, nullptr, nullptr, ElementType::ContainerEntry);
        // Goes down to the leaf below item 10, since a change within a matched entry is recorded
        // at the member and not at the entry.
        unchanged.emplace_back(VQ::Crc32("value"), nullptr, nullptr, ElementType::Member);
        EXPECT_EQ(0u, entries.count(unchanged));
        const DataPatch::AddressType pointer = AddressOf({ "pointer" });
        ASSERT_EQ(1u, entries.count(pointer));
        // Base and Derived are different classes, so the object is replaced whole: the value sits
        // at the pointer's own address and keeps the concrete type.
        EXPECT_EQ(VQ::VqTypeInfo<Derived>::Uuid(), VQ::Serialize::GetAnyTypeId(entries.at(pointer)));

        auto result = ApplyTo(patch, m_source);
        ASSERT_TRUE(result);
        // The container keeps the source's order for matched entries and adds new ones by key.
        Outer expected;
        expected.m_inner = target.m_inner;
        expected.m_numbers = target.m_numbers;
        // Worked through: the source order is 10, 20, 30; 20 is dropped, 30 takes the value 333 in
        // its place, and 40 is appended. The target's own order, 30 before 10, is not reproduced.
        expected.m_items = { { 10, 100 }, { 30, 333 }, { 40, 400 } };
        // The object behind "derived" belongs to target, so the expected Outer gets a copy it can
        // delete.
        expected.m_pointer = new Derived(*derived);
        ExpectEqual(expected, *result);
        ExpectEqual(m_source, m_source); // the source is untouched
        EXPECT_EQ(7, m_source.m_pointer->m_base);
        EXPECT_TRUE(m_trace.Errors().empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DataPatchTest, EntriesAddedUnderAPersistentIdAreAddedWhateverItsValue)
    {
        // Entries with a persistent id are told apart by it alone: an added entry whose id happens to be
        // below the source's entry count is not mistaken for a source entry at that position.
        struct Case
        {
            std::vector<VQ::u64> m_source;
            std::vector<VQ::u64> m_target;
        };
        // In the first case the source has two entries and the added id is 1. Read as a position,
        // 1 would mean the source entry with id 2, which would be changed instead of a new one
        // being added. The third case removes four entries and adds one; the last adds three ids
        // at once.
        const Case cases[] = {
            { { 6, 2 }, { 6, 2, 1 } },
            { { 6, 2 }, { 6, 0 } },
            { { 5, 4, 2, 6 }, { 1 } },
            { { 9 }, { 9, 0, 1, 2 } },
        };
        for (const Case& entry : cases)
        {
            SCOPED_TRACE(::testing::PrintToString(entry.m_target));
            Outer source;
            Outer target;
            for (VQ::u64 id : entry.m_source)
            {
                // Source entries all have the value 1 while target entries get id + 10, so an
                // entry found on both sides changes too: id 6 goes from 1 to 16.
                source.m_items.push_back({ id, 1 });
            }
            for (VQ::u64 id : entry.m_target)
            {
                target.m_items.push_back({ id, static_cast<int>(id) + 10 });
            }
            DataPatch patch;
            ASSERT_TRUE(patch.Create(&source, &target, {}, {}, &m_context));
            auto result = ApplyTo(patch, source);
            ASSERT_TRUE(result);
            std::vector<std::pair<VQ::u64, int>> expected;
            std::vector<std::pair<VQ::u64, int>> actual;
            for (const Item& item : target.m_items)
            {
                expected.emplace_back(item.m_id, item.m_value);
            }
            for (const Item& item : result->m_items)
            {
                actual.emplace_back(item.m_id, item.m_value);
            }
            // Only the set of entries is compared here. Apply keeps the source's order, which need
            // not be the target's, so both sides are sorted by id first.
            std::sort(expected.begin(), expected.end());
            std::sort(actual.begin(), actual.end());
            EXPECT_EQ(expected, actual);
        }
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    // The vector has a fixed capacity of two, so one entry leaves room for the patch to add
    // another and two entries leave none.
    struct FewItems
    {
        VQ_TYPE_INFO(FewItems, "{6A0E2C51-93B4-4D1F-8E27-1C5B9A3D7F16}")
        VQ_CLASS_ALLOCATOR(FewItems, VQ::SystemAllocator)
        VQStd::fixed_vector<Item, 2> m_items;
    };

    // A patch that adds an entry to a container already full where it is applied is refused whole: the
    // entry would be dropped, and the object handed out would not be what the patch makes.
    TEST_F(DataPatchTest, AnEntryAddedToAFullContainerAbortsTheApply)
    {
        m_context.Class<FewItems>()->Field("items", &FewItems::m_items);
        FewItems source;
        source.m_items.push_back({ 1, 10 });
        FewItems target;
        target.m_items.push_back({ 1, 10 });
        target.m_items.push_back({ 2, 20 });
        DataPatch patch;
        // Item 1 is equal on both sides, so what the patch has to do is add item 2.
        ASSERT_TRUE(patch.Create(&source, &target, {}, {}, &m_context));

        // Applied to the source it was made from, the patch finds one free slot. This shows that
        // the later refusal comes from the full container and not from the patch itself.
        std::unique_ptr<FewItems> fits(patch.Apply(&source, &m_context));
        ASSERT_TRUE(fits);
        ASSERT_EQ(fits->m_items.size(), 2u);
        EXPECT_EQ(fits->m_items[1].m_id, 2u);
        EXPECT_TRUE(m_trace.Errors().empty());

        // Ids 3 and 4 have no counterpart in the patch, so they stay and fill both slots, and item
        // 2 would be the third entry.
        FewItems full;
        full.m_items.push_back({ 3, 30 });
        full.m_items.push_back({ 4, 40 });
        std::unique_ptr<FewItems> patched(patch.Apply(&full, &m_context));
        EXPECT_FALSE(patched) << "with " << (patched ? patched->m_items.size() : 0) << " entries";
        // The trace was still empty after the first apply, so this one error belongs to the
        // second.
        ASSERT_EQ(m_trace.Errors().size(), 1u) << ::testing::PrintToString(m_trace.Errors());
        EXPECT_NE(m_trace.Errors()[0].find("is full: element 2 does not fit"), std::string::npos) << m_trace.Errors()[0];
    }

    // Goes both ways between the filled source and a default Outer. Clearing has to empty the
    // containers, null the pointer and reset the nested values; setting has to create all of them
    // from nothing.
    TEST_F(DataPatchTest, PointersSetOrClearedArePatched)
    {
        Outer empty;
        DataPatch clear;
        ASSERT_TRUE(clear.Create(&m_source, &empty, {}, {}, &m_context));
        auto cleared = ApplyTo(clear, m_source);
        ASSERT_TRUE(cleared);
        ExpectEqual(empty, *cleared);

        DataPatch set;
        ASSERT_TRUE(set.Create(&empty, &m_source, {}, {}, &m_context));
        auto filled = ApplyTo(set, empty);
        ASSERT_TRUE(filled);
        ExpectEqual(m_source, *filled);
    }

    TEST_F(DataPatchTest, DifferentTypesStoreTheWholeTarget)
    {
        Other other;
        other.m_only = 42;
        DataPatch patch;
        // This overload takes the type ids explicitly, which lets source and target be of
        // different classes.
        ASSERT_TRUE(patch.Create(&m_source, VQ::VqTypeInfo<Outer>::Uuid(), &other, VQ::VqTypeInfo<Other>::Uuid(), {}, {}, &m_context));
        ASSERT_EQ(1u, patch.GetPatchMap().size());
        // The empty address stands for the root object, so the single entry is the complete
        // target.
        EXPECT_TRUE(patch.GetPatchMap().begin()->first.empty());
        // The untyped result is an object of the patch's target class, not of the source's class,
        // which is why it is cast to Other.
        std::unique_ptr<Other> result(static_cast<Other*>(patch.Apply(&m_source, VQ::VqTypeInfo<Outer>::Uuid(), &m_context)));
        ASSERT_TRUE(result);
        EXPECT_EQ(42, result->m_only);
    }

    //! Removes a class from its context when a patch begins on an object it handles.
    class RemovingPatchHandler : public VQ::Serialize::IEventHandler
    {
    public:
        void OnPatchBegin(void*, const VQ::DataPatchNodeInfo&) override
        {
            // While removal is enabled, a Class call takes the type out of the context instead of
            // adding it. The mode is switched back at once so that later reflection registers
            // types again.
            m_context->EnableRemoveReflection();
            m_context->Class<Inner>();
            m_context->DisableRemoveReflection();
        }
        // Borrowed; the test sets it before the patch is applied, since OnPatchBegin uses it
        // without a check.
        VQ::SerializeContext* m_context = nullptr;
    };

    // The applied patch walks a tree of the source that points into the class data of every class in
    // it; an event handler removing one of them (here a member's class) mid-apply would leave the walk
    // on freed data. Removals are refused and reported while a patch is applied.
    TEST_F(DataPatchTest, AnEventHandlerRemovingAClassWhileThePatchAppliesIsRefused)
    {
        // m_pointer is left null, so the patch clears the pointer besides changing the nested
        // values.
        Outer target;
        target.m_inner = { 4, 0.25f, "target" };
        target.m_numbers = m_source.m_numbers;
        target.m_items = m_source.m_items;
        DataPatch patch;
        ASSERT_TRUE(patch.Create(&m_source, &target, {}, {}, &m_context));
        RemovingPatchHandler handler;
        handler.m_context = &m_context;
        // The class is already reflected and FindClassData hands out a const pointer, so the
        // handler is attached by casting that away. Outer is the root of the patch, so the
        // callback runs while its members, Inner among them, are still to be built.
        const_cast<VQ::Serialize::ClassData*>(m_context.FindClassData(VQ::VqTypeInfo<Outer>::Uuid()))->m_eventHandler = &handler;
        auto result = ApplyTo(patch, m_source);
        ASSERT_TRUE(result);
        // The nested values arrive although the handler tried to remove their class, so the walk
        // still had Inner's class data to work with.
        EXPECT_EQ(result->m_inner.m_count, 4);
        EXPECT_EQ(result->m_inner.m_label, "target");
        EXPECT_FALSE(m_trace.Asserts().empty()) << "the removal went unreported";
        EXPECT_NE(m_context.FindClassData(VQ::VqTypeInfo<Inner>::Uuid()), nullptr);
        // The handler is a local while the class data lives in the fixture's context, so it is
        // detached before the handler goes out of scope.
        const_cast<VQ::Serialize::ClassData*>(m_context.FindClassData(VQ::VqTypeInfo<Outer>::Uuid()))->m_eventHandler = nullptr;
    }

    // A target of another type is stored whole; one the context cannot copy is not stored at all,
    // and a patch that would hold nothing in its place is refused rather than reported made.
    TEST_F(DataPatchTest, ATargetOfAnotherTypeThatCannotBeStoredIsRefused)
    {
        m_context.Class<WithoutDefault>()->Field("only", &WithoutDefault::m_only);
        // The class can only be built from an int, so the context has no way to create the empty
        // object it would copy this one into.
        const WithoutDefault target(42);
        DataPatch patch;
        EXPECT_FALSE(patch.Create(&m_source, VQ::VqTypeInfo<Outer>::Uuid(), &target, VQ::VqTypeInfo<WithoutDefault>::Uuid(), {}, {}, &m_context));
        EXPECT_TRUE(patch.IsEmpty()) << "the patch keeps an empty value in place of the target";
        EXPECT_EQ(m_trace.Asserts().size(), 1u);
    }

    // The same deeper down: a value that cannot be stored would stay in the patch as an empty
    // one, which applies as "removed", and the target's value would be lost.
    TEST_F(DataPatchTest, AMemberValueThatCannotBeStoredIsRefused)
    {
        m_context.Class<WithoutDefault>()->Field("only", &WithoutDefault::m_only);
        m_context.Class<PointsAtWithoutDefault>()->Field("pointer", &PointsAtWithoutDefault::m_pointer);
        const PointsAtWithoutDefault source;
        PointsAtWithoutDefault target;
        // Deleted by the destructor of target, whether or not the patch is made.
        target.m_pointer = new WithoutDefault(42);
        DataPatch patch;
        // The source pointer is null, so there is no object to compare with and the target's one
        // would have to be stored whole. That copy fails, and the failure of this one member fails
        // the entire Create.
        EXPECT_FALSE(patch.Create(&source, VQ::VqTypeInfo<PointsAtWithoutDefault>::Uuid(), &target,
            VQ::VqTypeInfo<PointsAtWithoutDefault>::Uuid(), {}, {}, &m_context));
        EXPECT_TRUE(patch.IsEmpty());
        EXPECT_EQ(m_trace.Asserts().size(), 1u);
    }

    // Uses the same address-to-flags map in two roles: as source flags for locking, in both Create
    // and Apply, and as target flags for forcing a value to be stored.
    TEST_F(DataPatchTest, FlagsForceAndLockValues)
    {
        Outer target;
        // Within inner only the count differs from the source, 9 against 1; ratio and label are
        // equal.
        target.m_inner = { 9, 0.5f, "source" };
        target.m_numbers = m_source.m_numbers;
        target.m_items = m_source.m_items;

        // Forced: an equal leaf is stored all the same.
        DataPatch::FlagsMap force{ { AddressOf({ "inner", "ratio" }), DataPatch::ForceStoreSet } };
        DataPatch forced;
        ASSERT_TRUE(forced.Create(&m_source, &target, {}, force, &m_context));
        EXPECT_EQ(1u, forced.GetPatchMap().count(AddressOf({ "inner", "ratio" })));
        // Forcing one leaf does not displace the ordinary difference beside it.
        EXPECT_EQ(1u, forced.GetPatchMap().count(AddressOf({ "inner", "count" })));

        // Locked when creating: nothing at or below the address enters the patch.
        DataPatch::FlagsMap lock{ { AddressOf({ "inner" }), DataPatch::LockSet } };
        DataPatch locked;
        ASSERT_TRUE(locked.Create(&m_source, &target, lock, {}, &m_context));
        // The lock sits on "inner", one level above the changed leaf, so this shows that it
        // reaches down to the members.
        EXPECT_EQ(0u, locked.GetPatchMap().count(AddressOf({ "inner", "count" })));

        // Locked when applying: the part is rebuilt from the source.
        DataPatch full;
        ASSERT_TRUE(full.Create(&m_source, &target, {}, {}, &m_context));
        // The patch holds a count of 9, but the lock on "inner" makes Apply take that part from
        // the source, which gives 1. Applying the same patch without the lock, below, gives 9.
        auto result = ApplyTo(full, m_source, lock);
        ASSERT_TRUE(result);
        EXPECT_EQ(1, result->m_inner.m_count);
        EXPECT_EQ(nullptr, result->m_pointer); // patched outside the lock
        auto unlocked = ApplyTo(full, m_source);
        EXPECT_EQ(9, unlocked->m_inner.m_count);
    }

    TEST_F(DataPatchTest, PatchesTravelThroughObjectStreams)
    {
        Outer target;
        target.m_inner = { 3, 2.0f, "streamed" };
        target.m_numbers = { 4 };
        // Against the source's 10, 20, 30 this changes item 20, removes 10 and 30 and adds 50. The
        // result comes out as 20, 50, the target's own order, so it can be compared with the
        // target directly.
        target.m_items = { { 20, 222 }, { 50, 500 } };
        auto* derived = new Derived();
        derived->m_extra = 11;
        target.m_pointer = derived;
        DataPatch patch;
        ASSERT_TRUE(patch.Create(&m_source, &target, {}, {}, &m_context));

        for (DataStream::StreamType type : { DataStream::StreamBinary, DataStream::StreamXml, DataStream::StreamJson })
        {
            Bytes bytes;
            // The stream writes into "bytes", which has to stay alive until the patch has been
            // loaded back.
            VQ::IO::ByteContainerStream stream(&bytes);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(stream, type, &patch, VQ::VqTypeInfo<DataPatch>::Uuid(), &m_context)) << type;
            // Saving leaves the position behind the last byte written, so loading has to go back
            // to the start first.
            stream.Seek(0, VQ::IO::GenericStream::SeekMode::Begin);
            // The loader is not told which of the three formats it gets; it has to recognise that
            // from the data.
            std::unique_ptr<DataPatch> loaded(VQ::Utils::LoadObjectFromStream<DataPatch>(stream, &m_context));
            ASSERT_TRUE(loaded) << type;
            EXPECT_EQ(patch.GetPatchMap().size(), loaded->GetPatchMap().size()) << type;
            EXPECT_EQ(patch.GetTargetClassId(), loaded->GetTargetClassId()) << type;
            // Applies the loaded patch and not the original, so a value lost or altered on the way
            // through the stream shows up in the comparison.
            auto result = ApplyTo(*loaded, m_source);
            ASSERT_TRUE(result) << type;
            ExpectEqual(target, *result);
        }
        EXPECT_TRUE(m_trace.Errors().empty());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Edits the text of a saved patch to get addresses that Create would not produce, then checks
    // that Apply refuses them.
    TEST_F(DataPatchTest, BadAddressesAbortTheApply)
    {
        Outer target;
        // Count and label differ and ratio does not. Everything else equals the source, so the
        // patch has exactly two entries, both below "inner".
        target.m_inner = { 5, 0.5f, "other" };
        target.m_numbers = m_source.m_numbers;
        target.m_items = m_source.m_items;
        target.m_pointer = new Base(*m_source.m_pointer);
        DataPatch patch;
        ASSERT_TRUE(patch.Create(&m_source, &target, {}, {}, &m_context));
        Bytes bytes;
        VQ::IO::ByteContainerStream stream(&bytes);
        // XML keeps the addresses as readable attribute text, which is what makes the string
        // editing below possible.
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(stream, DataStream::StreamXml, &patch, VQ::VqTypeInfo<DataPatch>::Uuid(), &m_context));
        const std::string text(bytes.begin(), bytes.end());

        // The first of the two addresses is rewritten: once to nothing, once to a corrupt path.
        const std::string inner = "Inner({6A0E2C51-93B4-4D1F-8E27-1C5B9A3D7F10})::inner";
        // Different first and last positions prove the path occurs at least twice, so replacing
        // the first occurrence still leaves an intact address.
        ASSERT_NE(text.find(inner), text.rfind(inner)) << "the patch holds count and label of inner";
        const struct
        {
            const char* m_replacement;
            const char* m_message;
        } cases[] = {
            { "", "The Patch contains an empty address so there is nothing to patch" },
            { "Inner(nonsense)::inner/", "The Patch contains an invalid address to the patch data" },
        };
        for (const auto& c : cases)
        {
            std::string edited = text;
            const std::size_t at = edited.find(inner);
            // Cuts from the start of the path up to the closing quote of its attribute, so the
            // rest of that address goes too and the XML around it stays well formed.
            edited.replace(at, edited.find('"', at) - at, c.m_replacement);
            // Drops the messages of the case before, so that an error found below belongs to this
            // one.
            m_trace.Clear();
            Bytes editedBytes(edited.begin(), edited.end());
            VQ::IO::ByteContainerStream editedStream(&editedBytes);
            std::unique_ptr<DataPatch> loaded(VQ::Utils::LoadObjectFromStream<DataPatch>(editedStream, &m_context));
            ASSERT_TRUE(loaded);
            // Loading accepts the bad address and keeps both entries; it is the apply that rejects
            // it.
            ASSERT_EQ(2u, loaded->GetPatchMap().size());
            // One bad address refuses the whole patch, although the other entry could be applied.
            EXPECT_EQ(nullptr, ApplyTo(*loaded, m_source)) << c.m_message;
            bool reported = false;
            for (const std::string& error : m_trace.Errors())
            {
                // Searches all errors, so further messages beside the expected one do not matter.
                reported = reported || error.find(c.m_message) != std::string::npos;
            }
            EXPECT_TRUE(reported) << c.m_message;
        }
    }

    TEST_F(DataPatchTest, InvalidInputIsRefused)
    {
        DataPatch patch;
        EXPECT_FALSE(patch.Create(nullptr, VQ::VqTypeInfo<Outer>::Uuid(), &m_source, VQ::VqTypeInfo<Outer>::Uuid(), {}, {}, &m_context));
        // Well formed, but not the id of a class reflected in this context, so the lookup of the
        // source class fails although the object pointer is valid.
        const VQ::Uuid unknown = VQ::Uuid::CreateString("{00000000-0000-0000-0000-0000000000AB}");
        EXPECT_FALSE(patch.Create(&m_source, unknown, &m_source, VQ::VqTypeInfo<Outer>::Uuid(), {}, {}, &m_context));
        EXPECT_EQ(nullptr, patch.Apply(nullptr, VQ::VqTypeInfo<Outer>::Uuid(), &m_context));
        EXPECT_FALSE(patch.Create(&m_source, &m_source)); // no context here nor an application
        const auto errors = m_trace.Errors();
        // Each of the four refused calls reports one error, and they are recorded in call order,
        // so the indices below follow the calls above.
        ASSERT_EQ(4u, errors.size());
        EXPECT_NE(std::string::npos, errors[0].find("Can't generate a patch with invalid input source"));
        EXPECT_NE(std::string::npos, errors[1].find("Can't find class data for the source type Uuid {00000000-0000-0000-0000-0000000000AB}."));
        EXPECT_NE(std::string::npos, errors[2].find("Can't apply patch to invalid source"));
        EXPECT_NE(std::string::npos, errors[3].find("Not serialize context provided!"));
    }

    //! "Inner" as a later program has it: "count" became a float.
    struct InnerRetyped
    {
        // The same type id as Inner, so a patch made for Inner is accepted for this class. The two
        // must therefore live in different contexts.
        VQ_TYPE_INFO(InnerRetyped, "{6A0E2C51-93B4-4D1F-8E27-1C5B9A3D7F10}")
        VQ_CLASS_ALLOCATOR(InnerRetyped, VQ::SystemAllocator)
        float m_count = 0.5f;
        float m_ratio = 0.0f;
        VQStd::string m_label;
    };

    TEST_F(DataPatchTest, AValueOfAnotherTypeLeavesTheMemberAsConstructed)
    {
        Inner source;
        // The label equals the source's, so the patch carries count as an int and ratio as a
        // float.
        Inner target{ 4, 0.75f, "" };
        DataPatch patch;
        ASSERT_TRUE(patch.Create(&source, &target, {}, {}, &m_context));

        // A second context stands in for the later program; the fixture's own already has this
        // type id registered as Inner.
        SerializeContext later{ true, false };
        later.Class<InnerRetyped>()
            ->Field("count", &InnerRetyped::m_count)
            ->Field("ratio", &InnerRetyped::m_ratio)
            ->Field("label", &InnerRetyped::m_label);
        const InnerRetyped laterSource;
        // The patch is matched by type id and field name. "count" is found, but the stored int
        // does not fit the float member, so that entry is passed over with a warning instead of
        // failing the apply.
        std::unique_ptr<InnerRetyped> result(patch.Apply(&laterSource, &later));
        ASSERT_TRUE(result);
        EXPECT_EQ(0.5f, result->m_count);
        EXPECT_EQ(0.75f, result->m_ratio); // the rest still applies
        ASSERT_EQ(1u, m_trace.Warnings().size());
        EXPECT_NE(std::string::npos,
            m_trace.Warnings()[0].find("Patch element with Type: int (Type Id: {72039442-EB38-4D42-A1AD-CB68F7E0EEF6}) does not match the "
                                       "source element with Name: 'count' of Type: float"));
    }

    // Number of Part objects alive, BigPart included. It must be back at zero when all owners of a
    // case are gone: above zero means a leak, below zero an object destroyed twice.
    int g_liveParts = 0;

    class Part
    {
    public:
        VQ_RTTI(Part, "{6A0E2C51-93B4-4D1F-8E27-1C5B9A3D7F18}")
        VQ_CLASS_ALLOCATOR(Part, VQ::SystemAllocator)
        Part() { ++g_liveParts; }
        // Written out because a compiler-generated copy would not raise the count while the
        // destructor still lowers it, which would push the balance below zero.
        Part(const Part& other)
            : m_size(other.m_size)
        {
            ++g_liveParts;
        }
        virtual ~Part() { --g_liveParts; }
        int m_size = 0;
    };

    // Counted through the constructors and the destructor of Part, so it needs no bookkeeping of
    // its own.
    class BigPart : public Part
    {
    public:
        VQ_RTTI(BigPart, "{6A0E2C51-93B4-4D1F-8E27-1C5B9A3D7F19}", Part)
        VQ_CLASS_ALLOCATOR(BigPart, VQ::SystemAllocator)
        int m_extra = 0;
    };

    //! Its construction gives the pointer member an object of its own.
    struct OwnsPart
    {
        VQ_TYPE_INFO(OwnsPart, "{6A0E2C51-93B4-4D1F-8E27-1C5B9A3D7F1A}")
        VQ_CLASS_ALLOCATOR(OwnsPart, VQ::SystemAllocator)
        OwnsPart() = default;
        OwnsPart(const OwnsPart&) = delete;
        OwnsPart& operator=(const OwnsPart&) = delete;
        ~OwnsPart() { delete m_part; }
        // A newly built OwnsPart already holds a Part before a patch touches it. Apply has to
        // release that object when it puts another in its place, or the live count stays above
        // zero.
        Part* m_part = new Part;
        int m_count = 0;
    };

    TEST_F(DataPatchTest, APointerMemberHoldingAnObjectFromConstructionGetsANewOneWithoutLeaks)
    {
        m_context.Class<Part>()->Field("size", &Part::m_size);
        m_context.Class<BigPart, Part>()->Field("extra", &BigPart::m_extra);
        m_context.Class<OwnsPart>()->Field("part", &OwnsPart::m_part)->Field("count", &OwnsPart::m_count);
        struct Case
        {
            const char* m_name;
            void (*m_change)(OwnsPart& target);
            bool m_bigPart;
        };
        // In the first case only the count changes, so the part has to be rebuilt from the source.
        // In the second the part is of another class, so it has to come whole from the patch. The
        // second change deletes the constructed part before replacing it, or the test itself would
        // leak.
        const Case cases[] = {
            { "rebuilt from the source", [](OwnsPart& target) { target.m_count = 5; }, false },
            { "taken from the patch", [](OwnsPart& target) { delete target.m_part; target.m_part = new BigPart; }, true },
        };
        for (const Case& c : cases)
        {
            {
                // This inner block ends the life of source, target, patch and result, so the count
                // checked after it includes none of them.
                OwnsPart source;
                source.m_part->m_size = 3;
                OwnsPart target;
                c.m_change(target);
                // Set after the change, since the change may have replaced the part. Size 3 then
                // equals the source's, and in the first case the part does not enter the patch.
                target.m_part->m_size = 3;
                DataPatch patch;
                ASSERT_TRUE(patch.Create(&source, &target, {}, {}, &m_context)) << c.m_name;
                std::unique_ptr<OwnsPart> result(patch.Apply(&source, &m_context));
                ASSERT_TRUE(result) << c.m_name;
                ASSERT_NE(result->m_part, nullptr) << c.m_name;
                // A part left over from construction would have size 0, so 3 shows the value was
                // really carried over.
                EXPECT_EQ(3, result->m_part->m_size) << c.m_name;
                EXPECT_EQ(c.m_bigPart, VQ::RttiCast<BigPart>(result->m_part) != nullptr) << c.m_name;
                EXPECT_EQ(target.m_count, result->m_count) << c.m_name;
            }
            EXPECT_EQ(0, g_liveParts) << c.m_name;
            // Starts the next case from zero, so one leak is not reported again for the cases
            // after it.
            g_liveParts = 0;
        }
    }

    // Writes two uppercase digits per byte, high half first, so 0xB7 becomes "B7". This is how the
    // hand-written XML spells a byte stream value.
    std::string Hex(const Bytes& bytes)
    {
        static const char digits[] = "0123456789ABCDEF";
        std::string text;
        for (VQ::u8 byte : bytes)
        {
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }
        return text;
    }

    //! An object stream holding one patch of the oldest form: values stored as object streams of their own.
    std::string OldDataPatchStream(const std::vector<std::pair<std::string, std::string>>& entries, bool withValues = true)
    {
        // The target class id written here is Inner's, so entries passed in have to be addresses
        // within Inner.
        std::string xml = "<ObjectStream version=\"3\">\n"
                          "<Class name=\"OldDataPatch\" type=\"{3A8D5EC9-D70E-41CB-879C-DEF6A6D6ED03}\">\n"
                          "<Class name=\"VQ::Uuid\" field=\"m_targetClassId\" value=\"{6A0E2C51-93B4-4D1F-8E27-1C5B9A3D7F10}\" "
                          "type=\"{E152C105-A133-4D03-BBF8-3D4B2FBA3E2A}\"/>\n"
                          "<Class name=\"LegacyPatchMap\" field=\"m_patch\" type=\"{8233ACE2-6F36-5F27-94DE-E21A73ED37F8}\">\n";
        // Asked from the type instead of spelled out, so the XML names the id this build uses for
        // a byte vector.
        const std::string byteStream = VQ::VqTypeInfo<VQStd::vector<VQ::u8>>::Uuid().ToString<std::string>();
        for (const auto& [address, value] : entries)
        {
            xml += "<Class name=\"pair\" field=\"element\" type=\"{5CA82B97-2F11-5782-A157-299EFC2FBA25}\">\n"
                   "<Class name=\"AddressType\" field=\"value1\" value=\"" + address + "\" version=\"1\" type=\"{90752F2D-CBD3-4EE9-9CDD-447E797C8408}\"/>\n";
            // Without values each pair keeps only its address, which is a malformed entry and not
            // the same as a value that is present but empty.
            if (withValues)
            {
                xml += "<Class name=\"ByteStream\" field=\"value2\" value=\"" + value + "\" type=\"" + byteStream + "\"/>\n";
            }
            xml += "</Class>\n";
        }
        return xml + "</Class>\n</Class>\n</ObjectStream>\n";
    }

    TEST_F(DataPatchTest, TheOldestPatchFormIsConvertedAndItsStoredBoolBecomesAnInteger)
    {
        bool stored = true;
        Bytes boolStream;
        VQ::IO::ByteContainerStream boolOut(&boolStream);
        // In the oldest form a value is a complete object stream of its own, so the bool is saved
        // as one and then embedded as hex.
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(boolOut, DataStream::StreamBinary, &stored, VQ::VqTypeInfo<bool>::Uuid(), &m_context));

        // The address says the value is a bool while Inner's count is an int, so the stored value
        // has to be converted on apply. The two escapes are the UTF-8 bytes of a middle dot. The
        // literal is split after them because a hex escape takes every hex digit that follows, so
        // a directly attached 0 would become part of it.
        const std::string count = "bool({A0CA880C-AFE4-43CB-926C-59AC48496112})::count\xC2\xB7" "0/";
        const std::string label = "VQStd::string({03AAAB3F-5C47-5A66-9EBC-D5FA4DB353C9})::label\xC2\xB7" "0/";
        const std::string xml = OldDataPatchStream({ { count, Hex(boolStream) }, { label, "" } });
        Bytes bytes(xml.begin(), xml.end());
        VQ::IO::ByteContainerStream stream(&bytes);
        std::unique_ptr<DataPatch> patch(VQ::Utils::LoadObjectFromStream<DataPatch>(stream, &m_context));
        ASSERT_TRUE(patch);
        // The XML gives no version for the target class, and this is the value a converted patch
        // then reports.
        EXPECT_EQ(0xFFFFFFFFu, patch->GetTargetClassVersion());
        EXPECT_EQ(VQ::VqTypeInfo<Inner>::Uuid(), patch->GetTargetClassId());
        // The label entry counts although its value is empty: it is kept as a removal, not
        // dropped.
        ASSERT_EQ(2u, patch->GetPatchMap().size());

        // Ratio is not in the patch, so 0.25 has to come from here. The label is named by the
        // patch as removed, so this text must not show up in the result.
        const Inner source{ 0, 0.25f, "kept by the source" };
        std::unique_ptr<Inner> result(patch->Apply(&source, &m_context));
        ASSERT_TRUE(result);
        // The stored true arrives in the int member as 1.
        EXPECT_EQ(1, result->m_count);
        EXPECT_EQ(0.25f, result->m_ratio);
        EXPECT_EQ("", result->m_label); // removed: left as constructed
    }

    TEST_F(DataPatchTest, AnOldPatchEntryWithoutItsValueFailsTheConversion)
    {
        const std::string xml = OldDataPatchStream({ { "12/", "" } }, false);
        Bytes bytes(xml.begin(), xml.end());
        VQ::IO::ByteContainerStream stream(&bytes);
        std::unique_ptr<DataPatch> patch(VQ::Utils::LoadObjectFromStream<DataPatch>(stream, &m_context));
        bool reported = false;
        for (const std::string& error : m_trace.Errors())
        {
            // The first text must open the message, while the reason may stand anywhere after it;
            // both have to be in the same error.
            reported = reported ||
                (error.find("DataPatch::VersionConverter: Failed to convert legacy patch with version") == 0 &&
                    error.find("ConvertByteStreamMapToAnyMap: Unable to find both first and second values") != std::string::npos);
        }
        EXPECT_TRUE(reported);
        // Either no patch or an empty one is accepted. What must not come back is a patch holding
        // part of the entries.
        EXPECT_TRUE(!patch || patch->IsEmpty());
    }

    struct DynamicHolder
    {
        VQ_TYPE_INFO(DynamicHolder, "{6A0E2C51-93B4-4D1F-8E27-1C5B9A3D7F16}")
        VQ_CLASS_ALLOCATOR(DynamicHolder, VQ::SystemAllocator)
        VQ::DynamicSerializableField m_field;
    };

    // The field's type is known only at run time through its type id, so the patch has to look
    // inside the held object to find the one member that changed.
    TEST_F(DataPatchTest, DynamicFieldsArePatchedThroughTheirHeldObject)
    {
        m_context.Class<DynamicHolder>()->Field("field", &DynamicHolder::m_field);
        DynamicHolder source;
        source.m_field.Set(new Inner{ 1, 0.5f, "held" });
        DynamicHolder target;
        target.m_field.Set(new Inner{ 2, 0.5f, "held" });

        DataPatch patch;
        ASSERT_TRUE(patch.Create(&source, &target, {}, {}, &m_context));
        // Both fields hold an Inner, so the type id is equal and the changed count is the one
        // entry. The held object is not stored whole.
        EXPECT_EQ(1u, patch.GetPatchMap().size());
        std::unique_ptr<DynamicHolder> result(patch.Apply(&source, &m_context));
        ASSERT_TRUE(result);
        const Inner* held = result->m_field.Get<Inner>();
        ASSERT_NE(nullptr, held);
        EXPECT_EQ(2, held->m_count);
        EXPECT_EQ("held", held->m_label);
        // The result holds a copy of its own; the loop below destroys the objects of all three
        // holders and would otherwise destroy one twice.
        EXPECT_NE(static_cast<void*>(source.m_field.m_data), static_cast<const void*>(held));
        for (DynamicHolder* holder : { &source, &target, result.get() })
        {
            holder->m_field.DestroyData(&m_context);
        }
    }

    // A value the walk of the target cannot read (of a type the context does not know) would be missing from the
    // patch, which then applies as if whole: the patch is refused, named, and one made before is not kept half old.
    TEST_F(DataPatchTest, ATargetValueOfAnUnreflectedTypeFailsThePatch)
    {
        struct Unreflected
        {
            int m_value = 5;
        };
        m_context.Class<DynamicHolder>()->Field("field", &DynamicHolder::m_field);
        const DynamicHolder source;
        Inner inner{ 2, 0.5f, "held" };
        DynamicHolder reflected;
        // Points the field at a local object, so this test must not call DestroyData on its
        // holders.
        reflected.m_field.Set(&inner);
        Unreflected unreflected;
        DynamicHolder target;
        // Pointer and type id are set by hand, because the type has no type information of its own
        // and its id is not registered in the context.
        target.m_field.m_data = &unreflected;
        target.m_field.m_typeId = VQ::Uuid::CreateString("{0D6F3A92-5B17-4C8E-9E41-7A2C6B8D1F35}");

        DataPatch patch;
        // A successful Create first gives the patch some content, so the empty patch after the
        // refusal shows that the old content was discarded.
        ASSERT_TRUE(patch.Create(&source, &reflected, {}, {}, &m_context));
        ASSERT_FALSE(patch.IsEmpty());
        m_trace.Clear();
        EXPECT_FALSE(patch.Create(&source, &target, {}, {}, &m_context));
        EXPECT_TRUE(patch.IsEmpty()) << patch.GetPatchMap().size() << " values kept";
        const std::vector<std::string> errors = m_trace.Errors();
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
            [](const std::string& error) { return error.find("Can't generate a patch for class DynamicHolder") != std::string::npos; }))
            << ::testing::PrintToString(errors);
        EXPECT_FALSE(patch.Create(&source, &target, {}, {}, &m_context)) << "a second call answers alike";
        EXPECT_TRUE(patch.IsEmpty());
        // The same target with a readable value: an earlier refusal leaves nothing behind in the
        // patch object that would stop it from being made again.
        target.m_field.m_data = &inner;
        target.m_field.m_typeId = VQ::VqTypeInfo<Inner>::Uuid();
        EXPECT_TRUE(patch.Create(&source, &target, {}, {}, &m_context)) << "and one whose values can be read is made again";
        EXPECT_FALSE(patch.IsEmpty());
    }

    //! What a holder's dynamic field holds, as text the cases compare: "empty", "Inner 2 0.5 held" or "Other 7".
    std::string DescribeHeld(const DynamicHolder& holder)
    {
        if (!holder.m_field.IsValid())
        {
            // Not valid while the pointer or the type id is still set means the field was only
            // partly emptied. Its own text keeps that from passing as "empty".
            return holder.m_field.m_data || !holder.m_field.m_typeId.IsNull() ? "half set" : "empty";
        }
        if (const Inner* inner = holder.m_field.Get<Inner>())
        {
            // The ratio is written as whole tenths, so 0.5 appears as 5 and the text for that
            // object reads "Inner 2 5 held".
            return "Inner " + std::to_string(inner->m_count) + " " + std::to_string(static_cast<int>(inner->m_ratio * 10)) + " " +
                std::string(inner->m_label.c_str());
        }
        if (const Other* other = holder.m_field.Get<Other>())
        {
            return "Other " + std::to_string(other->m_only);
        }
        return "unknown type";
    }

    // Setting, emptying or retyping what a dynamic field holds is a change the patch must carry whole: applied to the
    // source it gives the target, again on a second apply, and once more applied to its own result.
    TEST_F(DataPatchTest, ADynamicFieldSetEmptiedOrRetypedIsPatched)
    {
        m_context.Class<DynamicHolder>()->Field("field", &DynamicHolder::m_field);
        enum class Held
        {
            Nothing,
            AnInner,
            AnOther
        };
        // Held::Nothing leaves the field as constructed. In the other cases the object comes from
        // new and is released at the end of the case through DestroyData.
        auto fill = [](DynamicHolder& holder, Held held)
        {
            if (held == Held::AnInner)
            {
                holder.m_field.Set(new Inner{ 2, 0.5f, "held" });
            }
            else if (held == Held::AnOther)
            {
                holder.m_field.Set(new Other{ 7 });
            }
        };
        struct Case
        {
            const char* m_name;
            Held m_source;
            Held m_target;
        };
        const Case cases[] = {
            { "empty to held", Held::Nothing, Held::AnInner },
            { "held to empty", Held::AnInner, Held::Nothing },
            { "held to another type", Held::AnInner, Held::AnOther },
            { "another type to held", Held::AnOther, Held::AnInner },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            m_trace.Clear();
            std::vector<std::unique_ptr<DynamicHolder>> holders;
            // Puts a holder into the list and returns the plain pointer for use. A null from a
            // refused apply is listed too, but the ASSERT after each call ends the test before the
            // clean-up loop would read it.
            auto own = [&](DynamicHolder* holder) -> DynamicHolder*
            {
                holders.emplace_back(holder);
                return holder;
            };
            DynamicHolder* source = own(new DynamicHolder());
            DynamicHolder* target = own(new DynamicHolder());
            fill(*source, c.m_source);
            fill(*target, c.m_target);
            // Taken before the patch is made, so the later check on the target notices if Create
            // or an apply changed it.
            const std::string expected = DescribeHeld(*target);

            DataPatch patch;
            ASSERT_TRUE(patch.Create(source, target, {}, {}, &m_context));
            // Each case changes what kind of object is held, so the type id has to travel together
            // with the object; either one alone would leave the field half set.
            EXPECT_EQ(2u, patch.GetPatchMap().size()) << "the type id and the held object";
            DynamicHolder* first = own(patch.Apply(source, &m_context));
            ASSERT_NE(nullptr, first);
            EXPECT_EQ(expected, DescribeHeld(*first));
            DynamicHolder* second = own(patch.Apply(source, &m_context));
            ASSERT_NE(nullptr, second);
            EXPECT_EQ(expected, DescribeHeld(*second)) << "a second apply";
            // Two results sharing one object would have it destroyed twice in the loop below. An
            // empty field has nothing to share, so it passes.
            EXPECT_TRUE(!first->m_field.IsValid() || first->m_field.m_data != second->m_field.m_data) << "each apply holds its own copy";
            // "first" is already in the target's state, so the patch finds a field that is filled,
            // emptied or retyped beforehand and has to leave it with the same content.
            DynamicHolder* again = own(patch.Apply(first, &m_context));
            ASSERT_NE(nullptr, again);
            EXPECT_EQ(expected, DescribeHeld(*again)) << "applied to its own result";
            EXPECT_EQ(expected, DescribeHeld(*target)) << "the target is left as it was";
            EXPECT_TRUE(m_trace.Errors().empty()) << ::testing::PrintToString(m_trace.Errors());
            EXPECT_TRUE(m_trace.Warnings().empty()) << ::testing::PrintToString(m_trace.Warnings());
            EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
            // Destroys the held objects of the source, the target and all three results; deleting
            // the holders comes after that, when the list goes out of scope.
            for (const auto& holder : holders)
            {
                holder->m_field.DestroyData(&m_context);
            }
        }
    }

    // Owns polymorphic entries through Base pointers. Base has no persistent id, so a patch
    // matches these entries by position.
    struct Shelf
    {
        VQ_TYPE_INFO(Shelf, "{6A0E2C51-93B4-4D1F-8E27-1C5B9A3D7F17}")
        VQ_CLASS_ALLOCATOR(Shelf, VQ::SystemAllocator)
        Shelf() = default;
        Shelf(const Shelf&) = delete;
        Shelf& operator=(const Shelf&) = delete;
        ~Shelf()
        {
            for (Base* entry : m_entries)
            {
                delete entry;
            }
        }
        // A negative extra makes a plain Base, zero or more makes a Derived: Add(1) gives a Base
        // with 1, Add(2, 3) a Derived with 2 and 3.
        void Add(int base, int extra = -1)
        {
            Base* entry = extra < 0 ? new Base() : new Derived();
            entry->m_base = base;
            // The cast gives null for a plain Base, which has no extra to set.
            if (auto* derived = VQ::RttiCast<Derived>(entry))
            {
                derived->m_extra = extra;
            }
            m_entries.push_back(entry);
        }
        //! "base" or "base:extra" per entry.
        std::string Describe() const
        {
            std::string text;
            for (const Base* entry : m_entries)
            {
                text += std::to_string(entry->m_base);
                if (const auto* derived = VQ::RttiCast<const Derived>(entry))
                {
                    text += ":" + std::to_string(derived->m_extra);
                }
                // Every entry is followed by a space, the last one too, so expected texts end in a
                // space and an empty shelf gives an empty text.
                text += " ";
            }
            return text;
        }
        VQStd::vector<Base*> m_entries;
    };

    TEST_F(DataPatchTest, ContainersOfPointersKeepTheConcreteClasses)
    {
        m_context.Class<Shelf>()->Field("entries", &Shelf::m_entries);
        Shelf source;
        source.Add(1);
        source.Add(2, 3);
        source.Add(4);
        // The source reads "1 2:3 4 ". The first case changes the extra of the second entry and
        // appends a Derived. The second changes both values of that entry and removes the last.
        // The third removes everything. In each a Derived must come back as a Derived, or its
        // ":extra" part would be missing from the text.
        const struct
        {
            std::vector<std::pair<int, int>> m_target;
            const char* m_expected;
        } cases[] = {
            { { { 1, -1 }, { 2, 4 }, { 4, -1 }, { 5, 6 } }, "1 2:4 4 5:6 " },
            { { { 1, -1 }, { 7, 8 } }, "1 7:8 " },
            { {}, "" },
        };
        for (const auto& c : cases)
        {
            Shelf target;
            for (const auto& [base, extra] : c.m_target)
            {
                target.Add(base, extra);
            }
            DataPatch patch;
            ASSERT_TRUE(patch.Create(&source, &target, {}, {}, &m_context));
            std::unique_ptr<Shelf> result(patch.Apply(&source, &m_context));
            ASSERT_TRUE(result);
            EXPECT_EQ(c.m_expected, result->Describe());
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(DataPatchTest, FlagEffects)
    {
        // Of 0x37 the bits 0x30 stay and the lower 0x07 are dropped, so a child address does not
        // take over all the flags of its parent.
        EXPECT_EQ(0x30, DataPatch::GetEffectOfParentFlagsOnThisAddress(0x37));
        // On the source side the result holds the effects alone, without the set flags that caused
        // them. Forcing a store has no effect from that side, as the next check shows.
        EXPECT_EQ(DataPatch::LockEffect | DataPatch::MarkEffect, DataPatch::GetEffectOfSourceFlagsOnThisAddress(DataPatch::LockSet | DataPatch::MarkSet));
        EXPECT_EQ(0, DataPatch::GetEffectOfSourceFlagsOnThisAddress(DataPatch::ForceStoreSet));
        // On the target side the set flag is kept and its effect is added, so the result has both.
        EXPECT_EQ(DataPatch::ForceStoreSet | DataPatch::ForceStoreEffect, DataPatch::GetEffectOfTargetFlagsOnThisAddress(DataPatch::ForceStoreSet));
    }
} // namespace DataPatchTests
