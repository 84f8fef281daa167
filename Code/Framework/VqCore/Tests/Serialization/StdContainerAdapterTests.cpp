/*
 * Checks the container adapters that let the serializer fill, walk and empty containers through
 * untyped pointers. Each test gets an adapter through one helper, then drives a real container
 * with it and compares the container's state, the returned addresses and the recorded reports.
 * Loading follows one path throughout: reserve a slot, write into it, then store it or give it
 * back. Ownership is followed with a live-object counter shared by the tests, so a test that leaks
 * an object upsets the counts in later ones. Cases that free raw pointers pass a context in which
 * the pointed-at type is registered.
 */
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/IO/GenericStreams.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace StdContainerAdapterTests
{
    using VQ::SerializeGenericTypeInfo;
    using VQ::Serialize::ClassElement;
    using VQ::Serialize::IDataContainer;
    using Associative = IDataContainer::IAssociativeDataContainer;

    // The adapter is reached through the type's generic class info, and neither pointer on the way
    // is checked, so T must be a type that has such info. Callers only borrow the result and do
    // not delete it.
    template<class T>
    IDataContainer* AdapterOf()
    {
        return SerializeGenericTypeInfo<T>::GetGenericInfo()->GetClassData()->m_container;
    }

    // Only the default constructor counts up while every destruction counts down, so an object
    // made by copying would put the balance out by one. Tests therefore create it in place or with
    // new.
    struct Counted
    {
        VQ_TYPE_INFO(Counted, "{3B6E1D20-8C4F-4A55-9E21-7D0C5A1B2C01}")
        Counted() { ++s_alive; }
        ~Counted() { --s_alive; }
        // One counter serves the whole test program. Several tests compare it with plain 0, which
        // holds only if every earlier test has destroyed its objects.
        static inline int s_alive = 0;
        int m_value = 0;
    };

    TEST(StdContainerAdapters, PropertiesByKind)
    {
        struct Case
        {
            const char* m_kind;
            IDataContainer* m_adapter;
            // The rows below fill these flags by position. Since all six are bool, swapping two of
            // them or adding one in the middle still compiles and silently changes what each row
            // claims.
            bool m_stable, m_fixedSize, m_fixedCapacity, m_smartPointer, m_byIndex, m_sequence;
        };
        // The rows show that the properties are independent. An array is reached by index yet is
        // not a sequence, since nothing can be appended. An optional has a fixed capacity but not
        // a fixed size, because it holds zero or one element. A fixed vector keeps its elements
        // stable where a growing vector does not.
        const Case cases[] = {
            { "vector", AdapterOf<VQStd::vector<int>>(), false, false, false, false, true, true },
            { "list", AdapterOf<VQStd::list<int>>(), true, false, false, false, false, true },
            { "fixed vector", AdapterOf<VQStd::fixed_vector<int, 4>>(), true, false, true, false, true, true },
            { "array", AdapterOf<VQStd::array<int, 3>>(), true, true, true, false, true, false },
            { "map", AdapterOf<VQStd::unordered_map<int, float>>(), true, false, false, false, false, false },
            { "shared", AdapterOf<VQStd::shared_ptr<int>>(), true, true, true, true, false, false },
            { "pair", AdapterOf<VQStd::pair<int, float>>(), true, true, true, false, true, false },
            { "optional", AdapterOf<VQStd::optional<int>>(), true, false, true, true, false, false },
            { "variant", AdapterOf<VQStd::variant<int, float>>(), true, true, true, false, false, false },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_kind);
            // The adapter is dereferenced straight after this, so a null one has to end the test
            // here rather than just be noted.
            ASSERT_NE(c.m_adapter, nullptr);
            EXPECT_EQ(c.m_adapter->IsStableElements(), c.m_stable);
            EXPECT_EQ(c.m_adapter->IsFixedSize(), c.m_fixedSize);
            EXPECT_EQ(c.m_adapter->IsFixedCapacity(), c.m_fixedCapacity);
            EXPECT_EQ(c.m_adapter->IsSmartPointer(), c.m_smartPointer);
            EXPECT_EQ(c.m_adapter->CanAccessElementsByIndex(), c.m_byIndex);
            EXPECT_EQ(c.m_adapter->IsSequenceContainer(), c.m_sequence);
            EXPECT_EQ(c.m_adapter->GetDefaultElementNameCrc(), 0x41405e39u);
        }
    }

    // Removing from the front would shift the later elements under the addresses still to be
    // handled. With 1 to 5 and slots 1, 2 and 3 listed, erasing slot 1 first moves 4 into slot 2,
    // so the next erase would take 4 and leave 3 behind.
    TEST(StdContainerAdapters, VectorRemovesAscendingAddressesFromTheBack)
    {
        IDataContainer* adapter = AdapterOf<VQStd::vector<int>>();
        VQStd::vector<int> values{ 1, 2, 3, 4, 5 };
        // C++ has no arrays of length zero, so a single null entry stands in for the empty list.
        // The count of 0 means that it must not be read.
        const void* none[1] = {};
        EXPECT_EQ(adapter->RemoveElements(&values, none, 0, nullptr), 0u);
        EXPECT_EQ(values.size(), 5u);

        const void* middle[] = { &values[1], &values[2], &values[3] };
        EXPECT_EQ(adapter->RemoveElements(&values, middle, 3, nullptr), 3u);
        EXPECT_EQ(values, (VQStd::vector<int>{ 1, 5 }));

        // The address is taken afresh, because the removal above has moved the elements that
        // followed the removed ones.
        const void* one[] = { &values[0] };
        EXPECT_EQ(adapter->RemoveElements(&values, one, 1, nullptr), 1u);
        EXPECT_EQ(values, (VQStd::vector<int>{ 5 }));
        int outside = 0;
        // An address that lies outside the vector's elements is refused with false, and nothing is
        // removed.
        EXPECT_FALSE(adapter->RemoveElement(&values, &outside, nullptr));
    }

    // Addresses listed out of order, or one twice, still remove each listed element once and no other.
    template<class C>
    void RemoveListedElements()
    {
        struct Case
        {
            const char* m_order;
            std::vector<std::size_t> m_indices;
            // The values expected to remain, in their original order.
            std::vector<int> m_left;
            std::size_t m_removed;
        };
        // Indices refer to the values 1 to 5. The mixed row lists slots 3, 0 and 2, which hold 4,
        // 1 and 3, so 2 and 5 remain. The repeated row lists slot 1 twice: only 2 goes and the
        // count is 1, not 2.
        const Case cases[] = {
            { "descending", { 3, 1 }, { 1, 3, 5 }, 2 },
            { "mixed", { 3, 0, 2 }, { 2, 5 }, 3 },
            { "repeated", { 1, 1 }, { 1, 3, 4, 5 }, 1 },
        };
        IDataContainer* adapter = AdapterOf<C>();
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_order);
            C values;
            for (int value : { 1, 2, 3, 4, 5 })
            {
                values.push_back(value);
            }
            // Addresses are collected only after the container has been filled, since a vector may
            // move its elements while it grows.
            std::vector<const void*> addresses;
            for (std::size_t index : c.m_indices)
            {
                addresses.push_back(&values[index]);
            }
            // The return value counts elements actually removed, not addresses passed in.
            EXPECT_EQ(adapter->RemoveElements(&values, addresses.data(), addresses.size(), nullptr), c.m_removed);
            // Copying into a std::vector lets one table of expected values serve both container
            // types.
            EXPECT_EQ(std::vector<int>(values.begin(), values.end()), c.m_left);
        }
    }

    // Both containers keep their elements side by side, so both face the shifting of later
    // elements. The fixed vector's capacity of 8 leaves room for the five values.
    TEST(StdContainerAdapters, VectorsRemoveAddressesListedInAnyOrderOnce)
    {
        {
            SCOPED_TRACE("vector");
            RemoveListedElements<VQStd::vector<int>>();
        }
        {
            SCOPED_TRACE("fixed vector");
            RemoveListedElements<VQStd::fixed_vector<int, 8>>();
        }
    }

    // A reserved element must start from a known value: a pointer slot reads as null until the
    // loader writes to it, not as whatever the memory held before.
    TEST(StdContainerAdapters, VectorReservesValueInitialisedElementsAndSwaps)
    {
        IDataContainer* adapter = AdapterOf<VQStd::vector<int*>>();
        VQStd::vector<int*> pointers;
        void* slot = adapter->ReserveElement(&pointers, nullptr);
        ASSERT_EQ(pointers.size(), 1u);
        // A vector reserves in place. The slot is already an element of the container, so the size
        // has grown before anything is stored.
        EXPECT_EQ(slot, &pointers[0]);
        EXPECT_EQ(pointers[0], nullptr);
        // The element description carries the pointer flag, which tells the serializer that the
        // slot holds an address and not the object itself.
        EXPECT_NE(adapter->GetElementByNameCrc(0x41405e39)->m_flags & ClassElement::FLG_POINTER, 0u);

        IDataContainer* ints = AdapterOf<VQStd::vector<int>>();
        VQStd::vector<int> values{ 7, 8 };
        EXPECT_TRUE(ints->SwapElements(&values, 0, 1));
        EXPECT_EQ(values, (VQStd::vector<int>{ 8, 7 }));
        // Index 2 is one past the last of two elements. Both the swap and the lookup by index must
        // refuse it instead of touching memory beyond the end.
        EXPECT_FALSE(ints->SwapElements(&values, 0, 2));
        EXPECT_EQ(ints->GetElementByIndex(&values, nullptr, 2), nullptr);
    }

    // An array has all its elements from the start, so its size cannot tell how many have been
    // loaded. The adapter keeps a write position instead, and the write events mark the beginning
    // and end of its use.
    TEST(StdContainerAdapters, ArrayWriteIndexFillsSlotsInOrder)
    {
        using Array = VQStd::array<int, 5>;
        IDataContainer* adapter = AdapterOf<Array>();
        VQ::Serialize::IEventHandler* events = SerializeGenericTypeInfo<Array>::GetGenericInfo()->GetClassData()->m_eventHandler;
        // Without the event handler there would be nothing to begin the write, and the calls below
        // go through this pointer.
        ASSERT_NE(events, nullptr);
        Array values{};
        VqTest::RecordingTrace trace;
        // The write has to begin before the first reserve, which then hands out slot 0 and moves
        // on by one slot per call.
        events->OnWriteBegin(&values);
        for (std::size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(adapter->ReserveElement(&values, nullptr), &values[i]);
        }
        // The sixth request finds all five slots taken. It returns null and leaves exactly one
        // report, whose text names the capacity.
        EXPECT_EQ(adapter->ReserveElement(&values, nullptr), nullptr);
        ASSERT_EQ(trace.Reports().size(), 1u);
        EXPECT_EQ(trace.Reports()[0].m_message, "Unable to reserve an element for VQStd::array because all 5 slots are in use.");

        // Giving back the slot reserved last moves the write position back by one, so the next
        // reserve hands out slot 4 again instead of failing.
        adapter->FreeReservedElement(&values, &values[4], nullptr);
        EXPECT_EQ(adapter->ReserveElement(&values, nullptr), &values[4]);
        // An array cannot shrink, so the call returns false even for an address that does belong
        // to it.
        EXPECT_FALSE(adapter->RemoveElement(&values, &values[4], nullptr));

        int outside = 0;
        EXPECT_FALSE(adapter->RemoveElement(&values, &outside, nullptr));
        // For an address outside the array the refusal also leaves an error as the latest report.
        EXPECT_EQ(trace.Reports().back().m_kind, "error");
        events->OnWriteEnd(&values);
    }

    // An array of no elements has no slot to load into, however many elements a document holds for it.
    TEST(StdContainerAdapters, AnEmptyArrayRefusesEveryElement)
    {
        using Array = VQStd::array<int, 0>;
        IDataContainer* adapter = AdapterOf<Array>();
        VQ::Serialize::IEventHandler* events = SerializeGenericTypeInfo<Array>::GetGenericInfo()->GetClassData()->m_eventHandler;
        ASSERT_NE(events, nullptr);
        Array values{};
        VqTest::RecordingTrace trace;
        events->OnWriteBegin(&values);
        // Several attempts show that a refusal does not alter the state: each one returns null and
        // adds its own report, so three attempts give three reports.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            EXPECT_EQ(adapter->ReserveElement(&values, nullptr), nullptr) << "attempt " << attempt;
        }
        EXPECT_EQ(trace.Reports().size(), 3u);
        events->OnWriteEnd(&values);
    }

    // A shared pointer is presented as a container with exactly one slot. During a load the slot
    // is used as a raw pointer, and only storing it turns that pointer into a counted owner.
    TEST(StdContainerAdapters, SharedPointerSlotGetsOneOwner)
    {
        using Pointer = VQStd::shared_ptr<Counted>;
        IDataContainer* adapter = AdapterOf<Pointer>();
        Pointer pointer;
        // The size is 1 although the pointer is null, because the slot is counted and not the
        // object behind it.
        EXPECT_EQ(adapter->Size(&pointer), 1u);
        int visits = 0;
        adapter->EnumElements(&pointer, [&](void* slot, const VQ::Uuid&, const VQ::Serialize::ClassData*, const ClassElement*) {
            // The callback receives the address of the smart pointer itself, even while it is
            // null.
            EXPECT_EQ(slot, &pointer);
            // The expression counts the visit and yields true as well, which tells the enumeration
            // to go on. A second visit would therefore show up in the count.
            return ++visits > 0;
        });
        EXPECT_EQ(visits, 1);

        void* slot = adapter->ReserveElement(&pointer, nullptr);
        *static_cast<Counted**>(slot) = new Counted;
        // Until this call the new object is known only by the raw pointer written into the slot.
        // Storing must create one owner: with none it would leak, and with two it would be deleted
        // twice.
        adapter->StoreElement(&pointer, slot);
        ASSERT_NE(pointer.get(), nullptr);
        EXPECT_EQ(pointer.use_count(), 1);
        EXPECT_EQ(Counted::s_alive, 1);

        // Reserving a slot that is already in use first releases the object it holds. Otherwise
        // the raw pointer written next would overwrite the only owner.
        slot = adapter->ReserveElement(&pointer, nullptr);
        EXPECT_EQ(Counted::s_alive, 0);
        *static_cast<Counted**>(slot) = new Counted;
        // This object was written but not stored, as happens when loading an element fails. Giving
        // the slot back must delete it and leave the pointer null, even though no context is
        // passed.
        adapter->FreeReservedElement(&pointer, slot, nullptr);
        EXPECT_EQ(Counted::s_alive, 0);
        EXPECT_EQ(pointer.get(), nullptr);
    }

    TEST(StdContainerAdapters, FixedVectorRefusesElementsBeyondItsCapacity)
    {
        using Fixed = VQStd::fixed_vector<int, 2>;
        VQ::GenericClassInfo* info = VQ::SerializeGenericTypeInfo<Fixed>::GetGenericInfo();
        ASSERT_NE(info, nullptr);
        // The id and the name are written out literally, so an accidental change to either one
        // fails here.
        EXPECT_EQ(info->GetGenericTypeId(), VQ::Uuid::CreateString("{6C6751B0-392A-4E71-8BF8-179484D7D22F}"));
        EXPECT_EQ(std::string(info->GetClassData()->m_name), "VQStd::fixed_vector<int, 2>");

        VqTest::RecordingTrace trace;
        IDataContainer* adapter = AdapterOf<Fixed>();
        Fixed values;
        EXPECT_EQ(adapter->Capacity(&values), 2u);
        *static_cast<int*>(adapter->ReserveElement(&values, nullptr)) = 7;
        *static_cast<int*>(adapter->ReserveElement(&values, nullptr)) = 8;
        EXPECT_EQ(adapter->ReserveElement(&values, nullptr), nullptr);
        // Being full is an ordinary outcome for this container: the caller learns of it from the
        // null result and no assert is raised.
        EXPECT_TRUE(trace.Asserts().empty()) << "a full vector refuses quietly";
        EXPECT_EQ(*static_cast<int*>(adapter->GetElementByIndex(&values, nullptr, 1)), 8);
        // Removing slot 0, which holds 7, moves 8 down into its place, so the vector ends with
        // size 1 and 8 at the front.
        EXPECT_TRUE(adapter->RemoveElement(&values, &values[0], nullptr));
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0], 8);
    }

    // The reference count lives in the object through its base, which is why the test can read it
    // with use_count on the object itself.
    struct SharedPart : VQStd::intrusive_base
    {
        VQ_TYPE_INFO(SharedPart, "{3B6E1D20-8C4F-4A55-9E21-7D0C5A1B2C02}")
    };

    // Works like the shared pointer slot, except that the count belongs to the object, so storing
    // has to raise that count instead of creating a separate owner.
    TEST(StdContainerAdapters, IntrusivePointerSlotTakesOneCount)
    {
        using Pointer = VQStd::intrusive_ptr<SharedPart>;
        VQ::GenericClassInfo* info = VQ::SerializeGenericTypeInfo<Pointer>::GetGenericInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetGenericTypeId(), VQ::Uuid::CreateString("{C4B5400B-5CDC-4B14-932E-BFA30BC1DE35}"));
        EXPECT_TRUE(info->CanStoreType(VQ::VqTypeInfo<SharedPart>::Uuid()));
        EXPECT_EQ(std::string(info->GetClassData()->m_name), "VQStd::intrusive_ptr<SharedPart>");

        IDataContainer* adapter = AdapterOf<Pointer>();
        EXPECT_TRUE(adapter->IsSmartPointer());
        Pointer pointer;
        void* slot = adapter->ReserveElement(&pointer, nullptr);
        EXPECT_EQ(slot, &pointer);
        *static_cast<SharedPart**>(slot) = new SharedPart;
        // The raw write above does not touch the count. Storing takes the single count that this
        // pointer will later give back.
        adapter->StoreElement(&pointer, slot);
        ASSERT_NE(pointer.get(), nullptr);
        EXPECT_EQ(pointer->use_count(), 1u);
        Pointer copy = pointer;
        EXPECT_EQ(pointer->use_count(), 2u);
        // Clearing gives up this pointer's count only. The count drops from 2 to 1 and the object
        // lives on through the copy, which frees it at the end of the test.
        adapter->ClearElements(&pointer, nullptr);
        EXPECT_EQ(pointer.get(), nullptr);
        EXPECT_EQ(copy->use_count(), 1u);
    }

    // These three types choose their slot differently: the optional has just one, the pair picks a
    // member by the element's name, and the variant picks an alternative by its type id and flags.
    TEST(StdContainerAdapters, OptionalPairAndVariantReserveByDescription)
    {
        IDataContainer* optional = AdapterOf<VQStd::optional<int>>();
        VQStd::optional<int> maybe;
        EXPECT_EQ(optional->Size(&maybe), 0u);
        EXPECT_EQ(optional->ReserveElement(&maybe, nullptr), &*maybe);
        // Reserving has given the optional a value, so its size goes from 0 to 1 without a store.
        EXPECT_EQ(optional->Size(&maybe), 1u);

        IDataContainer* pair = AdapterOf<VQStd::pair<int, float>>();
        VQStd::pair<int, float> both{};
        const ClassElement* first = pair->GetElementByNameCrc(0xa2756c5a);
        const ClassElement* second = pair->GetElementByNameCrc(0x3b7c3de0);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(pair->ReserveElement(&both, first), &both.first);
        EXPECT_EQ(pair->ReserveElement(&both, second), &both.second);
        ClassElement other;
        // Neither member of the pair has this name, so there is no slot to hand out and the result
        // is null.
        other.m_nameCrc = VQ::Serialize::NameCrc("value3");
        EXPECT_EQ(pair->ReserveElement(&both, &other), nullptr);

        using Variant = VQStd::variant<int, float>;
        IDataContainer* variant = AdapterOf<Variant>();
        Variant held;
        ClassElement wanted;
        // A default variant holds its first alternative, the int. Asking for the float's type id
        // makes the reserve switch it to index 1 and return the address of the new value.
        wanted.m_typeId = VQ::VqTypeInfo<float>::Uuid();
        void* alternative = variant->ReserveElement(&held, &wanted);
        ASSERT_EQ(held.index(), 1u);
        EXPECT_EQ(alternative, &std::get<float>(held));
        // The type id is still that of float, but the flag now asks for a pointer to one. No
        // alternative matches that, so the request is refused.
        wanted.m_flags = ClassElement::FLG_POINTER;
        EXPECT_EQ(variant->ReserveElement(&held, &wanted), nullptr);
        std::vector<VQ::Uuid> visited;
        variant->EnumElements(&held, [&](void*, const VQ::Uuid& typeId, const VQ::Serialize::ClassData*, const ClassElement*) {
            visited.push_back(typeId);
            return true;
        });
        // Only the alternative currently held is visited. That it is still the float shows that
        // the refused request left the variant as it was.
        EXPECT_EQ(visited, (std::vector<VQ::Uuid>{ VQ::VqTypeInfo<float>::Uuid() }));
    }

    // Elements of maps and sets are placed by key, and the key is unknown until it has been
    // loaded. Reserving therefore returns an element outside the container, and storing it puts it
    // in.
    TEST(StdContainerAdapters, AssociativeTypesAndDetachedElements)
    {
        struct Case
        {
            IDataContainer* m_adapter;
            Associative::AssociativeType m_type;
        };
        const Case cases[] = {
            { AdapterOf<VQStd::set<int>>(), Associative::AssociativeType::Set },
            { AdapterOf<VQStd::map<int, int>>(), Associative::AssociativeType::Map },
            { AdapterOf<VQStd::unordered_set<int>>(), Associative::AssociativeType::UnorderedSet },
            { AdapterOf<VQStd::unordered_map<int, int>>(), Associative::AssociativeType::UnorderedMap },
        };
        for (const Case& c : cases)
        {
            ASSERT_NE(c.m_adapter->GetAssociativeContainerInterface(), nullptr);
            EXPECT_EQ(c.m_adapter->GetAssociativeContainerInterface()->GetAssociativeType(), c.m_type);
        }

        using Map = VQStd::unordered_map<int, int>;
        IDataContainer* adapter = AdapterOf<Map>();
        Associative* keys = adapter->GetAssociativeContainerInterface();
        Map map;
        // The detached element is a pair with a key that can be written, unlike the const key of
        // an element already inside the map.
        auto* element = static_cast<std::pair<int, int>*>(adapter->ReserveElement(&map, nullptr));
        element->first = 3;
        element->second = 30;
        // Writing key and value does not yet affect the map. The entry appears only with the store
        // that follows.
        EXPECT_TRUE(map.empty());
        adapter->StoreElement(&map, element);
        ASSERT_EQ(map.size(), 1u);
        EXPECT_EQ(map.at(3), 30);
        // A detached element that is given back leaves no trace in the map, which keeps its one
        // entry.
        adapter->FreeReservedElement(&map, adapter->ReserveElement(&map, nullptr), nullptr);
        EXPECT_EQ(map.size(), 1u);

        // A key changed in place is found again after the container is rebuilt.
        const_cast<int&>(map.begin()->first) = 9;
        // The entry still sits where its old key, 3, put it. The rebuild files it under 9, and
        // lookups are dependable again only after that.
        adapter->ElementsUpdated(&map);
        // The key comes back in a shared pointer, which frees it when the last owner goes, though
        // the caller sees only void.
        VQStd::shared_ptr<void> key = keys->CreateKey();
        *static_cast<int*>(key.get()) = 9;
        ASSERT_NE(keys->GetValueByKey(&map, key.get()), nullptr);
        EXPECT_EQ(*static_cast<int*>(keys->GetValueByKey(&map, key.get())), 30);

        void* stored = keys->GetElementByKey(&map, nullptr, key.get());
        // This int equals the stored key but is not part of the map. Refusing it proves that
        // removal goes by address and not by value.
        int elsewhere = 9;
        EXPECT_FALSE(adapter->RemoveElement(&map, &elsewhere, nullptr));
        EXPECT_TRUE(adapter->RemoveElement(&map, stored, nullptr));
        EXPECT_TRUE(map.empty());
    }

    // Two keys edited in place to the same value cannot both stay in a map or set: neither is dropped (with
    // whatever its value owns), the collision is reported, and once a key is told apart the rebuild goes ahead.
    template<class Map>
    void ExpectCollidingKeysKeepTheirEntries()
    {
        // Clearing with this context is what frees the pointed-at objects, so their type is
        // registered in it first.
        VQ::SerializeContext context;
        context.Class<Counted>()->Field("value", &Counted::m_value);
        IDataContainer* adapter = AdapterOf<Map>();
        // The count is compared with its value at the start instead of with 0, so the check
        // concerns only the objects made here.
        const int aliveBefore = Counted::s_alive;
        Map map;
        map.emplace(1, new Counted());
        map.emplace(2, new Counted());
        // Both keys become 5, which neither kind of map can hold after a rebuild. The map itself
        // does not notice the change until it is told about it.
        for (auto& element : map)
        {
            const_cast<int&>(element.first) = 5;
        }
        VqTest::RecordingTrace trace;
        adapter->ElementsUpdated(&map);
        EXPECT_EQ(map.size(), 2u) << "no entry is dropped";
        EXPECT_EQ(trace.Errors().size(), 1u) << "the collision is reported";
        // Reporting the collision must not mark it as settled: a second update meets the same two
        // equal keys and adds a second error.
        adapter->ElementsUpdated(&map);
        EXPECT_EQ(trace.Errors().size(), 2u) << "again while the keys still collide";

        // With keys 6 and 5 the rebuild succeeds. The error count stays at 2, and both keys can be
        // found by lookup.
        const_cast<int&>(map.begin()->first) = 6;
        adapter->ElementsUpdated(&map);
        EXPECT_EQ(trace.Errors().size(), 2u);
        ASSERT_EQ(map.size(), 2u);
        EXPECT_EQ(map.count(5), 1u);
        EXPECT_EQ(map.count(6), 1u);
        // A map does not delete what its raw pointers refer to. The adapter does so because it is
        // given a context.
        adapter->ClearElements(&map, &context);
        EXPECT_TRUE(map.empty());
        EXPECT_EQ(Counted::s_alive, aliveBefore) << "every value's object is freed, none leaked";
    }

    TEST(StdContainerAdapters, KeysEditedToCollideKeepTheirEntries)
    {
        {
            SCOPED_TRACE("map");
            ExpectCollidingKeysKeepTheirEntries<VQStd::map<int, Counted*>>();
        }
        {
            SCOPED_TRACE("unordered map");
            ExpectCollidingKeysKeepTheirEntries<VQStd::unordered_map<int, Counted*>>();
        }
    }

    // Combines three shapes a deep copy must handle: a plain sequence, a map whose values are
    // containers themselves, and a pointer that owns an object.
    struct Holder
    {
        VQ_TYPE_INFO(Holder, "{3B6E1D20-8C4F-4A55-9E21-7D0C5A1B2C02}")
        VQStd::vector<int> m_numbers;
        VQStd::unordered_map<int, VQStd::vector<float>> m_table;
        VQStd::shared_ptr<Counted> m_shared;
    };

    TEST(StdContainerAdapters, CloneCopiesContainersDeeply)
    {
        VQ::SerializeContext context;
        context.Class<Counted>()->Field("value", &Counted::m_value);
        context.Class<Holder>()->Field("numbers", &Holder::m_numbers)->Field("table", &Holder::m_table)->Field("shared", &Holder::m_shared);
        Holder source;
        source.m_numbers = { 4, 5, 6 };
        source.m_table[2] = { 1.5f, 2.5f };
        source.m_shared = VQStd::make_shared<Counted>();
        source.m_shared->m_value = 11;

        Holder copy;
        context.CloneObjectInplace(&copy, &source, VQ::VqTypeInfo<Holder>::Uuid());
        EXPECT_EQ(copy.m_numbers, source.m_numbers);
        // Checked before the subscript below, which would insert an empty vector if the key were
        // missing.
        ASSERT_EQ(copy.m_table.count(2), 1u);
        EXPECT_EQ(copy.m_table[2], (VQStd::vector<float>{ 1.5f, 2.5f }));
        ASSERT_NE(copy.m_shared, nullptr);
        // The copy must have an object of its own: a different address with the same value, and a
        // single owner.
        EXPECT_NE(copy.m_shared, source.m_shared);
        EXPECT_EQ(copy.m_shared->m_value, 11);
        EXPECT_EQ(copy.m_shared.use_count(), 1);
    }

    struct Flags
    {
        VQ_TYPE_INFO(Flags, "{3B6E1D20-8C4F-4A55-9E21-7D0C5A1B2C03}")
        VQStd::vector<bool> m_flags;
        // Saved after the flags, this value shows that reading them stopped at the right place. If
        // too much or too little were consumed, it would not come back as 42.
        int m_after = 0;
    };

    TEST(StdContainerAdapters, AVectorOfBoolIsStoredLoadedAndClonedElementByElement)
    {
        VQ::SerializeContext context;
        context.Class<Flags>()->Field("flags", &Flags::m_flags)->Field("after", &Flags::m_after);
        // The vector of bool is not registered on its own. Registering a class with such a field
        // is enough to make its class data available in the context.
        const VQ::Serialize::ClassData* vectorData = context.FindClassData(VQ::VqTypeInfo<VQStd::vector<bool>>::Uuid());
        ASSERT_NE(vectorData, nullptr);
        ASSERT_NE(vectorData->m_container, nullptr);
        EXPECT_TRUE(vectorData->m_container->IsSequenceContainer());

        // The lengths cover an empty vector, a single bit, nine bits, which do not fit in one
        // byte, and seventy, which do not fit in one 64-bit word.
        const VQStd::vector<bool> cases[] = { {}, { true }, { false, true, true, false, true, false, false, false, true },
            VQStd::vector<bool>(70, true) };
        for (const VQStd::vector<bool>& bits : cases)
        {
            Flags source;
            source.m_flags = bits;
            source.m_after = 42;
            for (VQ::DataStream::StreamType type : { VQ::DataStream::StreamXml, VQ::DataStream::StreamBinary })
            {
                SCOPED_TRACE(::testing::Message() << bits.size() << " bits, stream " << static_cast<int>(type));
                VQ::IO::ByteContainerStream::Container bytes;
                VQ::IO::ByteContainerStream out(&bytes);
                ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, type, &source, VQ::VqTypeInfo<Flags>::Uuid(), &context));
                Flags loaded;
                // The target starts with two elements so that loading has to replace them. If it
                // appended, the empty case would end with two elements instead of none.
                loaded.m_flags = { true, true };
                VQ::IO::MemoryStream in(bytes.data(), bytes.size());
                ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &context, VQ::VqTypeInfo<Flags>::Uuid(), &loaded));
                EXPECT_EQ(loaded.m_flags, bits);
                EXPECT_EQ(loaded.m_after, 42);
            }
            Flags copy;
            context.CloneObjectInplace(&copy, &source, VQ::VqTypeInfo<Flags>::Uuid());
            EXPECT_EQ(copy.m_flags, bits);
        }
    }

    // A vector of bool packs its elements as bits, so there is no bool whose address could be
    // handed out. The adapter must offer one for each bit and carry back what is written to it.
    TEST(StdContainerAdapters, AVectorOfBoolHandsOutEachBitAndKeepsWhatTheCallbackWrites)
    {
        IDataContainer* adapter = AdapterOf<VQStd::vector<bool>>();
        ASSERT_NE(adapter, nullptr);
        VQStd::vector<bool> bits{ true, false, true };
        std::string seen;
        adapter->EnumElements(&bits,
            [&](void* element, const VQ::Uuid& typeId, const VQ::Serialize::ClassData*, const ClassElement*)
            {
                EXPECT_EQ(typeId, VQ::VqTypeInfo<bool>::Uuid());
                bool& bit = *static_cast<bool*>(element);
                seen += bit ? '1' : '0';
                // Each element is inverted through the pointer. Seeing 1, 0, 1 and ending with 0,
                // 1, 0 proves that every write reached its own bit.
                bit = !bit;
                return true;
            });
        EXPECT_EQ(seen, "101");
        EXPECT_EQ(bits, (VQStd::vector<bool>{ false, true, false }));
        EXPECT_EQ(adapter->Size(&bits), 3u);

        void* reserved = adapter->ReserveElement(&bits, nullptr);
        ASSERT_NE(reserved, nullptr);
        *static_cast<bool*>(reserved) = true;
        // The value written to the reserved bool must end up as the last bit of the vector once it
        // is stored.
        adapter->StoreElement(&bits, reserved);
        // Reserving and giving back at once must leave no extra bit, so the vector has four
        // elements and not five.
        adapter->FreeReservedElement(&bits, adapter->ReserveElement(&bits, nullptr), nullptr);
        EXPECT_EQ(bits, (VQStd::vector<bool>{ false, true, false, true }));

        EXPECT_TRUE(adapter->SwapElements(&bits, 0, 1));
        // With four bits the highest index is 3, so 4 is refused and the order left by the
        // previous swap stays.
        EXPECT_FALSE(adapter->SwapElements(&bits, 0, 4));
        EXPECT_EQ(bits, (VQStd::vector<bool>{ true, false, false, true }));
        adapter->ClearElements(&bits, nullptr);
        EXPECT_TRUE(bits.empty());
    }

    //! Leaves its owner's list when destroyed, as a component leaves its entity.
    struct Member
    {
        VQ_TYPE_INFO(Member, "{3B6E1D20-8C4F-4A55-9E21-7D0C5A1B2C04}")
        Member() = default;
        // The object enters itself in the owner's list. The list and the record of destroyed ids
        // must outlive it, because its destructor uses both.
        Member(VQStd::vector<Member*>* owner, std::vector<int>* destroyed, int id)
            : m_owner(owner)
            , m_destroyed(destroyed)
            , m_id(id)
        {
            owner->push_back(this);
        }
        ~Member()
        {
            // A default-constructed member has neither pointer set, and then its destructor
            // touches nothing.
            if (m_owner)
            {
                // If the object has already been taken out of the list, nothing matches and the
                // erase covers an empty range. That makes it harmless for the adapter to remove
                // the entry first.
                m_owner->erase(std::remove(m_owner->begin(), m_owner->end(), this), m_owner->end());
            }
            if (m_destroyed)
            {
                m_destroyed->push_back(m_id);
            }
        }
        VQStd::vector<Member*>* m_owner = nullptr;
        std::vector<int>* m_destroyed = nullptr;
        int m_id = 0;
    };

    // Freeing an element here changes the very vector the adapter is working on, so the entry has
    // to leave the vector before its object is deleted.
    TEST(StdContainerAdapters, AnElementThatLeavesTheContainerWhenFreedIsTakenOutFirst)
    {
        VQ::SerializeContext context;
        context.Class<Member>();
        IDataContainer* adapter = AdapterOf<VQStd::vector<Member*>>();
        std::vector<int> destroyed;
        VQStd::vector<Member*> members;
        for (int id = 1; id <= 4; ++id)
        {
            // The result of new is not kept, because the constructor has already put the object in
            // the list, from which the adapter later frees it.
            new Member(&members, &destroyed, id);
        }
        Member* last = members[3];

        // Were the object with id 2 deleted first, its destructor would close the gap, and the
        // adapter's own erase would then drop id 3 as well, leaving two members instead of three.
        EXPECT_TRUE(adapter->RemoveElement(&members, &members[1], &context));
        EXPECT_EQ(destroyed, (std::vector<int>{ 2 }));
        EXPECT_EQ(members.size(), 3u);
        EXPECT_EQ(members.back(), last) << "the element after the removed one stays";

        adapter->ClearElements(&members, &context);
        // Walking the live vector while destructors shorten it would skip entries: once id 1 is
        // freed, id 3 slides into slot 0 and the walk goes on to id 4. The exact order shows that
        // none was skipped.
        EXPECT_EQ(destroyed, (std::vector<int>{ 2, 1, 3, 4 })) << "each freed once, in order";
        EXPECT_TRUE(members.empty());
    }
    //! Owns the objects its maps point at.
    struct PointerTables
    {
        VQ_TYPE_INFO(PointerTables, "{3B6E1D20-8C4F-4A55-9E21-7D0C5A1B2C05}")
        PointerTables() = default;
        // A copy would hold the same raw pointers, and both destructors would delete them.
        PointerTables(const PointerTables&) = delete;
        ~PointerTables()
        {
            for (auto& [key, object] : m_ordered)
            {
                delete object;
            }
            for (auto& [key, object] : m_hashed)
            {
                delete object;
            }
        }
        VQStd::map<int, Counted*> m_ordered;
        VQStd::unordered_map<int, Counted*> m_hashed;
    };

    // A repeated key means that a loaded element cannot be stored. The object already created for
    // it then has no place in the map, and the adapter has to free it.
    TEST(StdContainerAdapters, AMapOfPointersLoadedWithARepeatedKeyKeepsTheFirstAndFreesTheSecond)
    {
        VQ::SerializeContext context;
        context.Class<Counted>()->Field("value", &Counted::m_value);
        context.Class<PointerTables>()->Field("ordered", &PointerTables::m_ordered)->Field("hashed", &PointerTables::m_hashed);
        std::string xml;
        {
            // The inner scope destroys the source before anything is loaded, so the later counts
            // cover loaded objects only.
            PointerTables source;
            for (int key : { 1, 2 })
            {
                source.m_ordered[key] = new Counted();
                source.m_ordered[key]->m_value = key * 10;
                source.m_hashed[key] = new Counted();
                source.m_hashed[key]->m_value = key * 10;
            }
            VQ::IO::ByteContainerStream::Container bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &source, VQ::VqTypeInfo<PointerTables>::Uuid(), &context));
            xml.assign(bytes.begin(), bytes.end());
        }
        ASSERT_EQ(Counted::s_alive, 0);
        // Each map's second key is written as its first.
        std::size_t replaced = 0;
        // The closing quote is part of the search, so the stored value 20 is not taken for key 2.
        // The search can resume at the same position, because the replaced text no longer matches.
        for (std::size_t at = xml.find("value=\"2\""); at != std::string::npos; at = xml.find("value=\"2\"", at))
        {
            xml.replace(at, 9, "value=\"1\"");
            ++replaced;
        }
        // One replacement is expected per map. On failure the document is printed, since its
        // layout is what the search depends on.
        ASSERT_EQ(replaced, 2u) << xml;
        {
            PointerTables loaded;
            VQ::IO::MemoryStream in(xml.data(), xml.size());
            VQ::Utils::LoadObjectFromStreamInPlace(in, &context, VQ::VqTypeInfo<PointerTables>::Uuid(), &loaded);
            ASSERT_EQ(loaded.m_ordered.size(), 1u);
            ASSERT_EQ(loaded.m_hashed.size(), 1u);
            ASSERT_NE(loaded.m_ordered.at(1), nullptr);
            // Both elements now carry key 1, with values 10 and 20. Getting 10 shows that the
            // later one did not overwrite the earlier.
            EXPECT_EQ(loaded.m_ordered.at(1)->m_value, 10) << "the first element read for the key stays";
            // The value is not compared for the hashed map: the order in which it was saved is
            // unspecified, so either object may come first.
            ASSERT_NE(loaded.m_hashed.at(1), nullptr);
            // Four objects are described in the document. One from each map stays, and the two
            // that could not be stored must be gone.
            EXPECT_EQ(Counted::s_alive, 2) << "the objects of the repeated keys are freed";
        }
        EXPECT_EQ(Counted::s_alive, 0);
    }

    // An optional holding a pointer owns what it points at as a vector of pointers does: emptied with a context,
    // whether a load gives its element back or the element is removed or cleared, the object goes with it.
    TEST(StdContainerAdapters, AnOptionalPointerEmptiedWithAContextFreesWhatItPointsAt)
    {
        VQ::SerializeContext context;
        context.Class<Counted>()->Field("value", &Counted::m_value);
        IDataContainer* adapter = AdapterOf<VQStd::optional<Counted*>>();
        ASSERT_NE(adapter, nullptr);
        using Empty = void (*)(IDataContainer&, VQStd::optional<Counted*>&, void*, VQ::SerializeContext*);
        // Lambdas without captures convert to plain function pointers, so four calls with
        // different parameters can share one signature and run through the same checks.
        const struct
        {
            const char* m_way;
            Empty m_empty;
        } ways[] = {
            { "FreeReservedElement", [](IDataContainer& a, VQStd::optional<Counted*>& o, void* e, VQ::SerializeContext* c) { a.FreeReservedElement(&o, e, c); } },
            { "RemoveElement", [](IDataContainer& a, VQStd::optional<Counted*>& o, void* e, VQ::SerializeContext* c) { a.RemoveElement(&o, e, c); } },
            { "RemoveElements",
                [](IDataContainer& a, VQStd::optional<Counted*>& o, void* e, VQ::SerializeContext* c)
                {
                    const void* elements[] = { e };
                    a.RemoveElements(&o, elements, 1, c);
                } },
            { "ClearElements", [](IDataContainer& a, VQStd::optional<Counted*>& o, void*, VQ::SerializeContext* c) { a.ClearElements(&o, c); } },
        };
        for (const auto& way : ways)
        {
            SCOPED_TRACE(way.m_way);
            VqTest::RecordingTrace trace;
            VQStd::optional<Counted*> maybe;
            void* slot = adapter->ReserveElement(&maybe, nullptr);
            ASSERT_NE(slot, nullptr);
            *static_cast<Counted**>(slot) = new Counted();
            way.m_empty(*adapter, maybe, slot, &context);
            // An emptied optional holds no value at all, not a null pointer.
            EXPECT_FALSE(maybe.has_value());
            EXPECT_EQ(Counted::s_alive, 0);
            // The message after the check is built only if the check fails, so the first warning
            // is read only when there is one.
            EXPECT_TRUE(trace.Warnings().empty()) << trace.Warnings()[0];

            // Without a context the object is not the adapter's to free.
            Counted kept;
            // This object is a local variable, so deleting it would be an error. Without a context
            // each of the four ways may drop the pointer but must leave the object alone.
            maybe = &kept;
            way.m_empty(*adapter, maybe, &*maybe, nullptr);
            EXPECT_FALSE(maybe.has_value());
            // The one live object is the local itself. It goes at the end of the pass, so the next
            // way starts from 0 again.
            EXPECT_EQ(Counted::s_alive, 1);
        }
    }

    // A variant that held a pointer freed with a context held on to it: freed a second time, or read, it was an
    // object already gone. Freed, the variant holds a null pointer of that alternative.
    TEST(StdContainerAdapters, AVariantPointerFreedWithAContextIsLeftNull)
    {
        VQ::SerializeContext context;
        context.Class<Counted>()->Field("value", &Counted::m_value);
        using Variant = VQStd::variant<int, Counted*>;
        IDataContainer* adapter = AdapterOf<Variant>();
        ASSERT_NE(adapter, nullptr);
        // A pointer alternative is described by the type id of the object it points at, together
        // with the pointer flag.
        ClassElement pointer;
        pointer.m_typeId = VQ::VqTypeInfo<Counted>::Uuid();
        pointer.m_flags = ClassElement::FLG_POINTER;
        using Free = void (*)(IDataContainer&, Variant&, void*, VQ::SerializeContext&);
        const struct
        {
            const char* m_way;
            Free m_free;
        } ways[] = {
            { "FreeReservedElement", [](IDataContainer& a, Variant& v, void* e, VQ::SerializeContext& c) { a.FreeReservedElement(&v, e, &c); } },
            { "RemoveElement", [](IDataContainer& a, Variant& v, void* e, VQ::SerializeContext& c) { a.RemoveElement(&v, e, &c); } },
            { "RemoveElements",
                [](IDataContainer& a, Variant& v, void* e, VQ::SerializeContext& c)
                {
                    const void* elements[] = { e };
                    a.RemoveElements(&v, elements, 1, &c);
                } },
            { "ClearElements", [](IDataContainer& a, Variant& v, void*, VQ::SerializeContext& c) { a.ClearElements(&v, &c); } },
        };
        for (const auto& way : ways)
        {
            SCOPED_TRACE(way.m_way);
            Variant held;
            // Reserving switches the variant from its default int to the pointer alternative and
            // returns the address of that pointer.
            void* slot = adapter->ReserveElement(&held, &pointer);
            ASSERT_NE(slot, nullptr);
            *static_cast<Counted**>(slot) = new Counted();
            way.m_free(*adapter, held, slot, context);
            EXPECT_EQ(Counted::s_alive, 0);
            // Unlike an optional, a variant must go on holding something. It keeps the pointer
            // alternative and does not fall back to the int.
            ASSERT_EQ(held.index(), 1u);
            ASSERT_EQ(std::get<Counted*>(held), nullptr) << "the variant still points at the freed object";
            // Clearing again goes over the same pointer. Being null, it leaves nothing to free,
            // whereas a second run of the destructor would take the count to -1.
            adapter->ClearElements(&held, &context);
            EXPECT_EQ(Counted::s_alive, 0);
        }
    }

    // The same holds for the wrapper of a key: a pointer it freed is not kept to be freed again.
    TEST(StdContainerAdapters, AWrappedPointerFreedWithAContextIsLeftNull)
    {
        VQ::SerializeContext context;
        context.Class<Counted>()->Field("value", &Counted::m_value);
        using Wrapper = VQ::Internal::RValueToLValueWrapper<Counted*>;
        IDataContainer* adapter = AdapterOf<Wrapper>();
        ASSERT_NE(adapter, nullptr);
        // Runs once for each of the two ways of emptying the wrapper, with a new wrapper and a new
        // object each time.
        for (const bool clear : { false, true })
        {
            SCOPED_TRACE(clear ? "ClearElements" : "RemoveElement");
            Wrapper wrapped;
            wrapped.m_value = new Counted();
            if (clear)
            {
                adapter->ClearElements(&wrapped, &context);
            }
            else
            {
                adapter->RemoveElement(&wrapped, &wrapped.m_value, &context);
            }
            EXPECT_EQ(Counted::s_alive, 0);
            // Ends the test if the pointer was kept, because the clear that follows would
            // otherwise free the same object again.
            ASSERT_EQ(wrapped.m_value, nullptr) << "the wrapper still points at the freed object";
            adapter->ClearElements(&wrapped, &context);
        }
    }
} // namespace StdContainerAdapterTests
