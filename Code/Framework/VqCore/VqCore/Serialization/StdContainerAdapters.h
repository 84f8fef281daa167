#pragma once
// The element adapters (IDataContainer) of the container layer's templates:
// sequences, arrays, sets and maps, smart pointers, pairs and tuples,
// optionals, variants and the map-key wrapper. An adapter keeps no state about
// instances; each operation gets the container's address. Each template only
// says how to reach its elements; descriptions, address lists, the array write
// index and the member tables are handled in StdContainerAdapters.cpp.
// Included by SerializeContext.h; not meant to be included on its own.

#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace VQ
{
    template<class T>
    struct SerializeGenericTypeInfo;

    namespace Internal
    {
        //! Container elements have no fixed offset inside their container.
        inline constexpr std::size_t ContainerElementOffsetMarker = 0xbad0ffe0;

        void InitElementDescription(Serialize::ClassElement& element, const char* name, const Uuid& typeId, std::size_t dataSize,
            std::size_t offset, const IRttiHelper* rttiHelper, GenericClassInfo* genericClassInfo, bool isPointer);

        //! The description of an element of type E (a pointer element describes its pointee).
        template<class E>
        void DescribeElement(Serialize::ClassElement& element, const char* name, std::size_t offset)
        {
            using ValueType = std::remove_pointer_t<E>;
            GenericClassInfo* info = SerializeGenericTypeInfo<ValueType>::GetGenericInfo();
            const Uuid typeId = info && info->GetClassData() ? info->GetClassData()->m_typeId
                                                             : SerializeGenericTypeInfo<ValueType>::GetClassTypeId();
            InitElementDescription(element, name, typeId, sizeof(E), offset, GetRttiHelperOrNull<ValueType>(), info, std::is_pointer_v<E>);
        }

        //! The class data of a generic element type, else null.
        const Serialize::ClassData* ElementClassData(const Serialize::ClassElement& element);

        //! Adapters with one kind of element, named "element".
        class SingleElementContainer : public Serialize::IDataContainer
        {
        public:
            const Serialize::ClassElement* GetElementByNameCrc(u32 nameCrc) const override;
            bool GetElementFromDataElement(const Serialize::DataElement& dataElement, Serialize::ClassElement& classElement) const override;
            void EnumTypes(const ElementTypeCB& callback) override;

        protected:
            Serialize::ClassElement m_classElement;
        };

        //! RemoveElement for each address in the order given; the number of successes.
        std::size_t RemoveElementsInOrder(Serialize::IDataContainer& container, void* instance, const void** elements,
            std::size_t numElements, SerializeContext* context);
        //! From the last address to the first, after checking that they ascend.
        std::size_t RemoveElementsFromBack(Serialize::IDataContainer& container, void* instance, const void** elements,
            std::size_t numElements, SerializeContext* context);

        //! The element at `it`, moved out of the container, which no longer holds it. A map's
        //! element comes out as a pair with a mutable key, the form its description gives.
        template<class C>
        auto TakeOutElement(C& container, typename C::iterator it)
        {
            if constexpr (requires { typename C::node_type; })
            {
                auto node = container.extract(it);
                if constexpr (requires { node.mapped(); })
                {
                    return std::pair<typename C::key_type, typename C::mapped_type>(std::move(node.key()), std::move(node.mapped()));
                }
                else
                {
                    return typename C::value_type(std::move(node.value()));
                }
            }
            else
            {
                typename C::value_type taken(std::move(*it));
                container.erase(it);
                return taken;
            }
        }

        //! Whether elements can be taken out of the container before what they own is freed.
        template<class C>
        inline constexpr bool CanTakeOutElements = requires { typename C::node_type; } || std::is_move_constructible_v<typename C::value_type>;

        //! Erases the element at that address among [first, last) and frees what it owned; false when
        //! no element of the range is at that address. The element leaves the container first: an
        //! object being destroyed may take itself out of this very container (a component leaves its
        //! entity's list), which would leave the iterator pointing at another element or past the end.
        template<class C, class It>
        bool EraseElementAt(C& container, It first, It last, const void* element, const Serialize::ClassElement& classElement,
            SerializeContext* context)
        {
            for (auto it = first; it != last; ++it)
            {
                if (static_cast<const void*>(&*it) != element)
                {
                    continue;
                }
                if (!context)
                {
                    container.erase(it);
                }
                else if constexpr (CanTakeOutElements<C>)
                {
                    auto taken = TakeOutElement(container, it);
                    Serialize::IDataContainer::DeletePointerData(context, &classElement, &taken);
                }
                else
                {
                    Serialize::IDataContainer::DeletePointerData(context, &classElement, element);
                    container.erase(it);
                }
                return true;
            }
            return false;
        }

        //! Empties the container and frees what each element owned, in order. As in EraseElementAt,
        //! the elements leave the container before anything they own is destroyed.
        template<class C>
        void ClearOwnedElements(C& container, const Serialize::ClassElement& classElement, SerializeContext* context)
        {
            if (!context)
            {
                container.clear();
            }
            else if constexpr (requires { typename C::node_type; })
            {
                while (!container.empty())
                {
                    auto taken = TakeOutElement(container, container.begin());
                    Serialize::IDataContainer::DeletePointerData(context, &classElement, &taken);
                }
            }
            else if constexpr (std::is_move_constructible_v<typename C::value_type>)
            {
                VQStd::vector<typename C::value_type> taken;
                taken.reserve(container.size());
                for (auto& element : container)
                {
                    taken.push_back(std::move(element));
                }
                container.clear();
                for (auto& element : taken)
                {
                    Serialize::IDataContainer::DeletePointerData(context, &classElement, &element);
                }
            }
            else
            {
                for (auto& element : container)
                {
                    Serialize::IDataContainer::DeletePointerData(context, &classElement, &element);
                }
                container.clear();
            }
        }

        //! Keys a walk may keep copies of: a copy is a plain value, independent of the entry it was taken from.
        template<class T>
        struct IsIndependentKeyCopy : std::bool_constant<std::is_trivially_copyable_v<T>>
        {
        };
        template<class Element, class Traits, class Allocator>
        struct IsIndependentKeyCopy<VQStd::basic_string<Element, Traits, Allocator>> : std::true_type
        {
        };
        template<class Element, class Traits, class Allocator>
        struct IsIndependentKeyCopy<std::basic_string<Element, Traits, Allocator>> : std::true_type
        {
        };

        //! Walks a container whose elements stay where they are while others come and go (a list, or a map or set
        //! whose keys cannot be copied safely), while the callback may erase or add elements. The walk remembers
        //! the addresses there when it began and visits only those still there, never reading a remembered one
        //! that is gone: after each callback the container's elements are compared with the ones last seen, and
        //! looked up afresh only when they differ. An element added where a removed one was may be visited in its
        //! place, as a vector's walk visits what is at the next index.
        template<class C, class Visit>
        void WalkStableElements(C& container, const Visit& visit)
        {
            std::vector<const void*> seen;
            seen.reserve(container.size());
            for (const auto& element : container)
            {
                seen.push_back(&element);
            }
            const std::vector<const void*> walked = seen;
            std::vector<const void*> present; // sorted, filled once the container changed
            bool changed = false;
            for (const void* address : walked)
            {
                if (changed && !std::binary_search(present.begin(), present.end(), address))
                {
                    continue;
                }
                if (!visit(address))
                {
                    return;
                }
                std::size_t index = 0;
                bool same = container.size() == seen.size();
                for (auto it = container.begin(); same && it != container.end(); ++it, ++index)
                {
                    same = static_cast<const void*>(&*it) == seen[index];
                }
                if (!same)
                {
                    seen.clear();
                    for (const auto& element : container)
                    {
                        seen.push_back(&element);
                    }
                    present = seen;
                    std::sort(present.begin(), present.end());
                    changed = true;
                }
            }
        }

        //! Sequences appended at the end: list (Stable) and the common part of the vectors.
        template<class C, bool Stable>
        class VQStdBasicContainer : public SingleElementContainer
        {
        public:
            using ValueType = typename C::value_type;
            static_assert(!std::is_same_v<ValueType, bool>, "A vector of bool has no addressable elements");

            VQStdBasicContainer() { DescribeElement<ValueType>(m_classElement, "element", ContainerElementOffsetMarker); }

            //! The callback may erase or add elements of the list it is handed an element of.
            void EnumElements(void* instance, const ElementCB& callback) override
            {
                const Serialize::ClassData* classData = ElementClassData(m_classElement);
                WalkStableElements(Get(instance),
                    [&](const void* element)
                    { return callback(const_cast<void*>(element), m_classElement.m_typeId, classData, &m_classElement); });
            }
            std::size_t Size(void* instance) const override { return Get(instance).size(); }
            std::size_t Capacity(void*) const override { return 0; }
            bool IsStableElements() const override { return Stable; }
            bool IsFixedSize() const override { return false; }
            bool IsFixedCapacity() const override { return false; }
            bool IsSmartPointer() const override { return false; }
            bool CanAccessElementsByIndex() const override { return false; }
            bool IsSequenceContainer() const override { return true; }
            void* ReserveElement(void* instance, const Serialize::ClassElement*) override
            {
                C& container = Get(instance);
                container.emplace_back();
                return &container.back();
            }
            void* GetElementByIndex(void*, const Serialize::ClassElement*, std::size_t) override { return nullptr; }
            void StoreElement(void*, void*) override {}
            bool RemoveElement(void* instance, const void* element, SerializeContext* context) override
            {
                C& container = Get(instance);
                return EraseElementAt(container, container.begin(), container.end(), element, m_classElement, context);
            }
            std::size_t RemoveElements(void* instance, const void** elements, std::size_t numElements, SerializeContext* context) override
            {
                return RemoveElementsInOrder(*this, instance, elements, numElements, context);
            }
            void ClearElements(void* instance, SerializeContext* context) override { ClearOwnedElements(Get(instance), m_classElement, context); }
            bool SwapElements(void* instance, std::size_t firstIndex, std::size_t secondIndex) override
            {
                C& container = Get(instance);
                if (firstIndex >= container.size() || secondIndex >= container.size())
                {
                    return false;
                }
                auto first = std::next(container.begin(), static_cast<std::ptrdiff_t>(firstIndex));
                auto second = std::next(container.begin(), static_cast<std::ptrdiff_t>(secondIndex));
                std::swap(*first, *second);
                return true;
            }

        protected:
            static C& Get(void* instance) { return *static_cast<C*>(instance); }
        };

        template<class C, bool Stable = false>
        class VQStdRandomAccessContainer : public VQStdBasicContainer<C, Stable>
        {
        public:
            //! By index, not by iterator: the callback may clear, shrink or grow the vector it is handed an element
            //! of, which would leave an iterator on freed storage. Elements appended after the walk began are not
            //! visited.
            void EnumElements(void* instance, const Serialize::IDataContainer::ElementCB& callback) override
            {
                C& container = this->Get(instance);
                const Serialize::ClassData* classData = ElementClassData(this->m_classElement);
                const std::size_t count = container.size();
                for (std::size_t index = 0; index < count && index < container.size(); ++index)
                {
                    if (!callback(&container[index], this->m_classElement.m_typeId, classData, &this->m_classElement))
                    {
                        return;
                    }
                }
            }
            bool CanAccessElementsByIndex() const override { return true; }
            void* GetElementByIndex(void* instance, const Serialize::ClassElement*, std::size_t index) override
            {
                C& container = this->Get(instance);
                return index < container.size() ? &container[index] : nullptr;
            }
            std::size_t RemoveElements(void* instance, const void** elements, std::size_t numElements, SerializeContext* context) override
            {
                return RemoveElementsFromBack(*this, instance, elements, numElements, context);
            }
        };

        //! A fixed vector: indexable, its elements never move while it grows, and it refuses
        //! an element beyond its capacity.
        template<class C>
        class VQStdFixedCapacityRandomAccessContainer : public VQStdRandomAccessContainer<C, true>
        {
        public:
            std::size_t Capacity(void*) const override { return C::capacity(); }
            bool IsFixedCapacity() const override { return true; }
            void* ReserveElement(void* instance, const Serialize::ClassElement*) override
            {
                C& container = this->Get(instance);
                return container.full() ? nullptr : container.emplace_back();
            }
        };

        //! A vector of bool packs its elements into bits, so no element has an address. Each one is
        //! handed out as a bool of its own and written back after the callback; a loaded element is
        //! read into a detached bool and appended when it is stored. Elements cannot be removed by
        //! address, since the addresses handed out do not outlive the callback.
        template<class C>
        class VQStdBitVectorContainer : public SingleElementContainer
        {
        public:
            VQStdBitVectorContainer() { DescribeElement<bool>(m_classElement, "element", ContainerElementOffsetMarker); }

            void EnumElements(void* instance, const ElementCB& callback) override
            {
                C& container = Get(instance);
                const Serialize::ClassData* classData = ElementClassData(m_classElement);
                for (std::size_t index = 0; index < container.size(); ++index)
                {
                    bool value = container[index];
                    const bool goOn = callback(&value, m_classElement.m_typeId, classData, &m_classElement);
                    if (index < container.size())
                    {
                        container[index] = value;
                    }
                    if (!goOn)
                    {
                        return;
                    }
                }
            }
            std::size_t Size(void* instance) const override { return Get(instance).size(); }
            std::size_t Capacity(void*) const override { return 0; }
            bool IsStableElements() const override { return false; }
            bool IsFixedSize() const override { return false; }
            bool IsFixedCapacity() const override { return false; }
            bool IsSmartPointer() const override { return false; }
            bool CanAccessElementsByIndex() const override { return false; }
            bool IsSequenceContainer() const override { return true; }
            void* ReserveElement(void*, const Serialize::ClassElement*) override { return new bool(false); }
            void* GetElementByIndex(void*, const Serialize::ClassElement*, std::size_t) override { return nullptr; }
            void StoreElement(void* instance, void* element) override
            {
                auto* detached = static_cast<bool*>(element);
                Get(instance).push_back(*detached);
                delete detached;
            }
            void FreeReservedElement(void*, void* element, SerializeContext*) override { delete static_cast<bool*>(element); }
            bool RemoveElement(void*, const void*, SerializeContext*) override { return false; }
            std::size_t RemoveElements(void*, const void**, std::size_t, SerializeContext*) override { return 0; }
            void ClearElements(void* instance, SerializeContext*) override { Get(instance).clear(); }
            bool SwapElements(void* instance, std::size_t firstIndex, std::size_t secondIndex) override
            {
                C& container = Get(instance);
                if (firstIndex >= container.size() || secondIndex >= container.size())
                {
                    return false;
                }
                const bool first = container[firstIndex];
                container[firstIndex] = static_cast<bool>(container[secondIndex]);
                container[secondIndex] = first;
                return true;
            }

        private:
            static C& Get(void* instance) { return *static_cast<C*>(instance); }
        };

        //! The slot the array's write index points to, advancing the index; null when all are in use.
        void* ReserveArraySlot(GenericClassInfo* arrayInfo, void* first, std::size_t elementSize, std::size_t count);
        //! Releases a slot's pointer data and steps the index back when it was the last one reserved.
        void ReleaseArraySlot(GenericClassInfo* arrayInfo, const Serialize::ClassElement& element, void* first, const void* slot,
            std::size_t elementSize, std::size_t elementAlignment, std::size_t count, SerializeContext* context);
        //! Reports that keys changed in place collide, so the container could not be rebuilt.
        void ReportCollidingKeys();

        template<class A>
        class VQStdArrayContainer : public SingleElementContainer
        {
        public:
            using ValueType = typename A::value_type;
            static constexpr std::size_t Count = std::tuple_size_v<A>;

            VQStdArrayContainer() { DescribeElement<ValueType>(m_classElement, "element", ContainerElementOffsetMarker); }

            void EnumElements(void* instance, const ElementCB& callback) override
            {
                const Serialize::ClassData* classData = ElementClassData(m_classElement);
                for (ValueType& element : Get(instance))
                {
                    if (!callback(&element, m_classElement.m_typeId, classData, &m_classElement))
                    {
                        return;
                    }
                }
            }
            std::size_t Size(void*) const override { return Count; }
            std::size_t Capacity(void*) const override { return Count; }
            bool IsStableElements() const override { return true; }
            bool IsFixedSize() const override { return true; }
            bool IsFixedCapacity() const override { return true; }
            bool IsSmartPointer() const override { return false; }
            bool CanAccessElementsByIndex() const override { return true; }
            void* ReserveElement(void* instance, const Serialize::ClassElement*) override
            {
                return ReserveArraySlot(SerializeGenericTypeInfo<A>::GetGenericInfo(), Get(instance).data(), sizeof(ValueType), Count);
            }
            void* GetElementByIndex(void* instance, const Serialize::ClassElement*, std::size_t index) override
            {
                return index < Count ? &Get(instance)[index] : nullptr;
            }
            void StoreElement(void*, void*) override {}
            bool RemoveElement(void* instance, const void* element, SerializeContext* context) override
            {
                ReleaseArraySlot(SerializeGenericTypeInfo<A>::GetGenericInfo(), m_classElement, Get(instance).data(), element,
                    sizeof(ValueType), alignof(ValueType), Count, context);
                return false;
            }
            std::size_t RemoveElements(void*, const void**, std::size_t, SerializeContext*) override { return 0; }
            void ClearElements(void*, SerializeContext*) override {}

        private:
            static A& Get(void* instance) { return *static_cast<A*>(instance); }
        };

        template<class C, bool IsMap>
        struct AssociativeElement
        {
            using Type = typename C::key_type;
        };
        template<class C>
        struct AssociativeElement<C, true>
        {
            using Type = std::pair<typename C::key_type, typename C::mapped_type>;
        };

        template<class C, Serialize::IDataContainer::IAssociativeDataContainer::AssociativeType Kind>
        class VQStdAssociativeContainer
            : public SingleElementContainer
            , public Serialize::IDataContainer::IAssociativeDataContainer
        {
        public:
            using KeyType = typename C::key_type;
            static constexpr bool IsMap =
                Kind == AssociativeType::Map || Kind == AssociativeType::UnorderedMap || Kind == AssociativeType::UnorderedMultiMap;
            //! What a loader fills: the key, or the key and value pair with a mutable key.
            using ElementType = typename AssociativeElement<C, IsMap>::Type;
            using ElementAllocator = typename std::allocator_traits<typename C::allocator_type>::template rebind_alloc<ElementType>;
            using KeyAllocator = typename std::allocator_traits<typename C::allocator_type>::template rebind_alloc<KeyType>;

            VQStdAssociativeContainer()
            {
                DescribeElement<ElementType>(m_classElement, "element", ContainerElementOffsetMarker);
                // Editors that add an element first ask for its key, by the key's type.
                m_classElement.m_attributes.emplace_back(
                    AttributeId(0x15BC5303), VQStd::make_shared<AttributeData<Uuid>>(VqTypeInfo<KeyType>::Uuid()));
            }

            void EnumElements(void* instance, const ElementCB& callback) override
            {
                const Serialize::ClassData* classData = ElementClassData(m_classElement);
                C& container = Get(instance);
                if constexpr (IsIndependentKeyCopy<KeyType>::value)
                {
                    // The callback may erase entries or add enough to rehash the table, either of which ends an
                    // iterator held across it. Entries stay where they are while others come and go, so each is
                    // remembered by its key and address and visited only while its key still leads to it. Only
                    // keys whose copy is a plain value are remembered: a set's key may own what it points to (a
                    // slice instance), and a copy of it let go would free what the original still holds.
                    std::vector<std::pair<KeyType, const void*>> walked;
                    walked.reserve(container.size());
                    for (const auto& element : container)
                    {
                        walked.emplace_back(KeyOf(&element), &element);
                    }
                    for (const auto& [key, address] : walked)
                    {
                        const auto [first, last] = container.equal_range(key);
                        const bool present = std::any_of(first, last, [address](const auto& element) { return &element == address; });
                        if (present && !callback(const_cast<void*>(address), m_classElement.m_typeId, classData, &m_classElement))
                        {
                            return;
                        }
                    }
                }
                else
                {
                    WalkStableElements(container,
                        [&](const void* element)
                        { return callback(const_cast<void*>(element), m_classElement.m_typeId, classData, &m_classElement); });
                }
            }
            std::size_t Size(void* instance) const override { return Get(instance).size(); }
            std::size_t Capacity(void*) const override { return 0; }
            bool IsStableElements() const override { return true; }
            bool IsFixedSize() const override { return false; }
            bool IsFixedCapacity() const override { return false; }
            bool IsSmartPointer() const override { return false; }
            bool CanAccessElementsByIndex() const override { return false; }
            Serialize::IDataContainer::IAssociativeDataContainer* GetAssociativeContainerInterface() override { return this; }
            const Serialize::IDataContainer::IAssociativeDataContainer* GetAssociativeContainerInterface() const override { return this; }

            void* ReserveElement(void* instance, const Serialize::ClassElement*) override
            {
                ElementAllocator allocator(Get(instance).get_allocator());
                ElementType* element = std::allocator_traits<ElementAllocator>::allocate(allocator, 1);
                std::allocator_traits<ElementAllocator>::construct(allocator, element);
                return element;
            }
            void* GetElementByIndex(void* instance, const Serialize::ClassElement*, std::size_t index) override
            {
                C& container = Get(instance);
                if (index >= container.size())
                {
                    return nullptr;
                }
                return const_cast<void*>(static_cast<const void*>(&*std::next(container.begin(), static_cast<std::ptrdiff_t>(index))));
            }
            void StoreElement(void* instance, void* element) override
            {
                C& container = Get(instance);
                auto* detached = static_cast<ElementType*>(element);
                container.insert(std::move(*detached));
                Destroy(container, detached);
            }
            void FreeReservedElement(void* instance, void* element, SerializeContext* context) override
            {
                if (context)
                {
                    DeletePointerData(context, &m_classElement, element);
                }
                Destroy(Get(instance), static_cast<ElementType*>(element));
            }
            bool RemoveElement(void* instance, const void* element, SerializeContext* context) override
            {
                C& container = Get(instance);
                auto [first, last] = container.equal_range(KeyOf(element));
                return EraseElementAt(container, first, last, element, m_classElement, context);
            }
            std::size_t RemoveElements(void* instance, const void** elements, std::size_t numElements, SerializeContext* context) override
            {
                return RemoveElementsInOrder(*this, instance, elements, numElements, context);
            }
            void ClearElements(void* instance, SerializeContext* context) override { ClearOwnedElements(Get(instance), m_classElement, context); }
            void ElementsUpdated(void* instance) override
            {
                // Keys changed in place: insert every element into a fresh container so that it is hashed or
                // ordered again. Nodes cannot be extracted: finding a node's bucket would hash its new key.
                C& container = Get(instance);
                if (KeysCollide(container))
                {
                    // A rebuilt container would keep one of the entries and destroy the other without freeing what
                    // it owns; left as it is, every entry stays for the caller, who set the keys, to tell apart.
                    ReportCollidingKeys();
                    return;
                }
                C rebuilt(container.get_allocator());
                for (auto& element : container)
                {
                    if constexpr (IsMap)
                    {
                        rebuilt.emplace(std::move(const_cast<KeyType&>(element.first)), std::move(element.second));
                    }
                    else
                    {
                        rebuilt.insert(std::move(const_cast<KeyType&>(element)));
                    }
                }
                container.swap(rebuilt);
            }

            void* AllocateKey() override
            {
                KeyAllocator allocator;
                KeyType* key = std::allocator_traits<KeyAllocator>::allocate(allocator, 1);
                std::allocator_traits<KeyAllocator>::construct(allocator, key);
                return key;
            }
            void FreeKey(void* key) override
            {
                if (key)
                {
                    KeyAllocator allocator;
                    std::allocator_traits<KeyAllocator>::destroy(allocator, static_cast<KeyType*>(key));
                    std::allocator_traits<KeyAllocator>::deallocate(allocator, static_cast<KeyType*>(key), 1);
                }
            }
            void* GetElementByKey(void* instance, const Serialize::ClassElement*, const void* key) override
            {
                C& container = Get(instance);
                auto found = container.find(*static_cast<const KeyType*>(key));
                return found == container.end() ? nullptr : const_cast<void*>(static_cast<const void*>(&*found));
            }
            void SetElementKey(void* element, void* key) override
            {
                if constexpr (IsMap)
                {
                    static_cast<ElementType*>(element)->first = *static_cast<const KeyType*>(key);
                }
                else
                {
                    *static_cast<ElementType*>(element) = *static_cast<const KeyType*>(key);
                }
            }
            void* GetValueByKey(void* instance, const void* key) override
            {
                C& container = Get(instance);
                auto found = container.find(*static_cast<const KeyType*>(key));
                if (found == container.end())
                {
                    return nullptr;
                }
                if constexpr (IsMap)
                {
                    return &found->second;
                }
                else
                {
                    return const_cast<KeyType*>(&*found);
                }
            }
            AssociativeType GetAssociativeType() const override { return Kind; }

        private:
            static C& Get(void* instance) { return *static_cast<C*>(instance); }
            //! Whether two keys are now equal in a container whose keys must be unique.
            static bool KeysCollide(const C& container)
            {
                if constexpr (Kind == AssociativeType::UnorderedMultiMap)
                {
                    return false;
                }
                else
                {
                    std::vector<const KeyType*> keys;
                    keys.reserve(container.size());
                    for (const auto& element : container)
                    {
                        keys.push_back(&KeyOf(&element));
                    }
                    if constexpr (requires { container.key_comp(); })
                    {
                        const auto less = container.key_comp();
                        std::sort(keys.begin(), keys.end(), [&less](const KeyType* a, const KeyType* b) { return less(*a, *b); });
                        return std::adjacent_find(keys.begin(), keys.end(),
                                   [&less](const KeyType* a, const KeyType* b) { return !less(*a, *b) && !less(*b, *a); }) != keys.end();
                    }
                    else
                    {
                        // Equal keys hash alike: only keys of one hash are compared with each other.
                        const auto hash = container.hash_function();
                        const auto equal = container.key_eq();
                        std::vector<std::pair<std::size_t, const KeyType*>> hashed;
                        hashed.reserve(keys.size());
                        for (const KeyType* key : keys)
                        {
                            hashed.emplace_back(hash(*key), key);
                        }
                        std::sort(hashed.begin(), hashed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
                        for (std::size_t first = 0; first < hashed.size(); ++first)
                        {
                            for (std::size_t other = first + 1; other < hashed.size() && hashed[other].first == hashed[first].first; ++other)
                            {
                                if (equal(*hashed[first].second, *hashed[other].second))
                                {
                                    return true;
                                }
                            }
                        }
                        return false;
                    }
                }
            }
            static const KeyType& KeyOf(const void* element)
            {
                if constexpr (IsMap)
                {
                    return static_cast<const ElementType*>(element)->first;
                }
                else
                {
                    return *static_cast<const KeyType*>(element);
                }
            }
            static void Destroy(C& container, ElementType* element)
            {
                ElementAllocator allocator(container.get_allocator());
                std::allocator_traits<ElementAllocator>::destroy(allocator, element);
                std::allocator_traits<ElementAllocator>::deallocate(allocator, element, 1);
            }
        };

        //! Asserts once per pointer type that the raw pointer is the pointer object's first word.
        void CheckRawPointerSlot(const void* pointerObject, const void* rawPointer);

        //! Smart pointers and optionals hold at most one element: removing any element, or all of
        //! them, empties the holder.
        template<class H>
        class VQStdSingleHolderContainer : public SingleElementContainer
        {
        public:
            bool RemoveElement(void* instance, const void*, SerializeContext*) override
            {
                Get(instance).reset();
                return false;
            }
            std::size_t RemoveElements(void* instance, const void**, std::size_t, SerializeContext*) override
            {
                Get(instance).reset();
                return 0;
            }
            void ClearElements(void* instance, SerializeContext*) override { Get(instance).reset(); }

        protected:
            static H& Get(void* instance) { return *static_cast<H*>(instance); }
        };

        //! shared_ptr and unique_ptr: one raw-pointer slot that the loader writes into.
        template<class P>
        class VQStdSmartPtrContainer : public VQStdSingleHolderContainer<P>
        {
            using Holder = VQStdSingleHolderContainer<P>;
            using Holder::Get;
            using Holder::m_classElement;

        public:
            using ElementCB = typename Holder::ElementCB;
            using Holder::RemoveElement;
            using ValueType = typename P::element_type;
            static constexpr bool IsShared = std::is_same_v<P, std::shared_ptr<ValueType>>;
            static constexpr bool IsIntrusive = std::is_same_v<P, VQStd::intrusive_ptr<ValueType>>;

            VQStdSmartPtrContainer()
            {
                DescribeElement<ValueType*>(m_classElement, "element", 0);
                P probe;
                CheckRawPointerSlot(&probe, probe.get());
            }

            void EnumElements(void* instance, const ElementCB& callback) override
            {
                callback(instance, m_classElement.m_typeId, ElementClassData(m_classElement), &m_classElement);
            }
            std::size_t Size(void*) const override { return 1; }
            std::size_t Capacity(void*) const override { return 1; }
            bool IsStableElements() const override { return true; }
            bool IsFixedSize() const override { return true; }
            bool IsFixedCapacity() const override { return true; }
            bool IsSmartPointer() const override { return true; }
            bool CanAccessElementsByIndex() const override { return false; }
            void* ReserveElement(void* instance, const Serialize::ClassElement*) override
            {
                Get(instance).reset();
                return instance;
            }
            void* GetElementByIndex(void* instance, const Serialize::ClassElement*, std::size_t) override { return instance; }
            void StoreElement(void* instance, void*) override
            {
                if constexpr (IsShared)
                {
                    // The loader wrote a raw pointer over the empty pointer's first word; give it an owner.
                    ValueType*& slot = *static_cast<ValueType**>(instance);
                    ValueType* object = slot;
                    slot = nullptr;
                    if (object)
                    {
                        Get(instance) = P(object, std::default_delete<ValueType>(), VQStd::allocator_adapter<ValueType>());
                    }
                }
                else if constexpr (IsIntrusive)
                {
                    // The object keeps its own count, which the raw write did not take.
                    ValueType*& slot = *static_cast<ValueType**>(instance);
                    ValueType* object = slot;
                    slot = nullptr;
                    Get(instance) = P(object);
                }
            }
            void FreeReservedElement(void* instance, void* element, SerializeContext* context) override
            {
                StoreElement(instance, element);
                RemoveElement(instance, element, context);
            }
        };

        template<class O>
        class VQStdOptionalContainer : public VQStdSingleHolderContainer<O>
        {
            using Holder = VQStdSingleHolderContainer<O>;
            using Holder::Get;
            using Holder::m_classElement;

        public:
            using ElementCB = typename Holder::ElementCB;
            using ValueType = typename O::value_type;

            VQStdOptionalContainer() { DescribeElement<ValueType>(m_classElement, "element", 0); }

            void EnumElements(void* instance, const ElementCB& callback) override
            {
                O& optional = Get(instance);
                if (optional.has_value())
                {
                    callback(&*optional, m_classElement.m_typeId, ElementClassData(m_classElement), &m_classElement);
                }
            }
            std::size_t Size(void* instance) const override { return Get(instance).has_value() ? 1 : 0; }
            std::size_t Capacity(void*) const override { return 1; }
            bool IsStableElements() const override { return true; }
            bool IsFixedSize() const override { return false; }
            bool IsFixedCapacity() const override { return true; }
            bool IsSmartPointer() const override { return true; }
            bool CanAccessElementsByIndex() const override { return false; }
            void* ReserveElement(void* instance, const Serialize::ClassElement*) override { return &Get(instance).emplace(); }
            void* GetElementByIndex(void* instance, const Serialize::ClassElement*, std::size_t) override
            {
                O& optional = Get(instance);
                return optional.has_value() ? &*optional : nullptr;
            }
            void StoreElement(void*, void*) override {}
            bool RemoveElement(void* instance, const void*, SerializeContext* context) override
            {
                Empty(instance, context);
                return false;
            }
            std::size_t RemoveElements(void* instance, const void**, std::size_t, SerializeContext* context) override
            {
                Empty(instance, context);
                return 0;
            }
            void ClearElements(void* instance, SerializeContext* context) override { Empty(instance, context); }

        private:
            //! The held value owns what it points at as a sequence's element does: with a context, that is freed
            //! too. The value leaves the optional first, so nothing it owns is reached through it while it goes.
            void Empty(void* instance, SerializeContext* context)
            {
                O& optional = Get(instance);
                if (!context || !optional.has_value())
                {
                    optional.reset();
                    return;
                }
                if constexpr (std::is_move_constructible_v<ValueType>)
                {
                    ValueType taken = std::move(*optional);
                    optional.reset();
                    Serialize::IDataContainer::DeletePointerData(context, &m_classElement, &taken);
                }
                else
                {
                    Serialize::IDataContainer::DeletePointerData(context, &m_classElement, &*optional);
                    optional.reset();
                }
            }
        };

        //! Pairs and tuples: a fixed list of members, each with its description and two
        //! functions (its address in an instance, reset to its default value).
        class MemberListContainer : public Serialize::IDataContainer
        {
        public:
            using MemberAddress = void* (*)(void* instance);
            using MemberReset = void (*)(void* instance);

            const Serialize::ClassElement* GetElementByNameCrc(u32 nameCrc) const override;
            bool GetElementFromDataElement(const Serialize::DataElement& dataElement, Serialize::ClassElement& classElement) const override;
            void EnumElements(void* instance, const ElementCB& callback) override;
            void EnumTypes(const ElementTypeCB& callback) override;
            std::size_t Size(void*) const override { return m_members.size(); }
            std::size_t Capacity(void*) const override { return m_members.size(); }
            bool IsStableElements() const override { return true; }
            bool IsFixedSize() const override { return true; }
            bool IsFixedCapacity() const override { return true; }
            bool IsSmartPointer() const override { return false; }
            bool CanAccessElementsByIndex() const override { return true; }
            void* ReserveElement(void* instance, const Serialize::ClassElement* classElement) override;
            void* GetElementByIndex(void* instance, const Serialize::ClassElement* classElement, std::size_t index) override;
            void StoreElement(void*, void*) override {}
            bool RemoveElement(void* instance, const void* element, SerializeContext* context) override;
            std::size_t RemoveElements(void* instance, const void** elements, std::size_t numElements, SerializeContext* context) override;
            void ClearElements(void* instance, SerializeContext* context) override;

            //! The type id of the member's description; null past the last member.
            Uuid MemberTypeId(std::size_t index) const;

        protected:
            struct Member
            {
                Serialize::ClassElement m_element;
                MemberAddress m_address = nullptr;
                MemberReset m_reset = nullptr;
            };
            VQStd::vector<Member> m_members;
        };

        //! "value1", "value2" for pairs; "Value1", "Value2", ... for tuples and variants.
        const char* MemberElementName(std::size_t index, bool pairStyle);

        template<class P>
        class VQStdPairContainer : public MemberListContainer
        {
        public:
            VQStdPairContainer()
            {
                m_members.resize(2);
                DescribeElement<typename P::first_type>(m_members[0].m_element, MemberElementName(0, true), MemberOffset(&P::first));
                DescribeElement<typename P::second_type>(m_members[1].m_element, MemberElementName(1, true), MemberOffset(&P::second));
                m_members[0].m_address = [](void* instance) -> void* { return &static_cast<P*>(instance)->first; };
                m_members[1].m_address = [](void* instance) -> void* { return &static_cast<P*>(instance)->second; };
                m_members[0].m_reset = [](void* instance) { static_cast<P*>(instance)->first = typename P::first_type{}; };
                m_members[1].m_reset = [](void* instance) { static_cast<P*>(instance)->second = typename P::second_type{}; };
            }
        };

        template<class T>
        class VQStdTupleContainer : public MemberListContainer
        {
        public:
            VQStdTupleContainer()
            {
                m_members.resize(std::tuple_size_v<T>);
                Fill(std::make_index_sequence<std::tuple_size_v<T>>{});
            }

        private:
            template<std::size_t... I>
            void Fill(std::index_sequence<I...>)
            {
                // Members are described at their real offsets (the standard tuple orders its storage freely).
                alignas(T) static unsigned char probe[sizeof(T)];
                T* object = reinterpret_cast<T*>(probe);
                (DescribeElement<std::tuple_element_t<I, T>>(m_members[I].m_element, MemberElementName(I, false),
                     static_cast<std::size_t>(reinterpret_cast<unsigned char*>(&std::get<I>(*object)) - probe)),
                    ...);
                ((m_members[I].m_address = [](void* instance) -> void* { return &std::get<I>(*static_cast<T*>(instance)); }), ...);
                ((m_members[I].m_reset = [](void* instance) { std::get<I>(*static_cast<T*>(instance)) = std::tuple_element_t<I, T>{}; }), ...);
            }
        };
    } // namespace Internal

    namespace VariantSerializationInternal
    {
        //! The held alternative only; one description per alternative.
        class VariantContainerBase : public Serialize::IDataContainer
        {
        public:
            using HeldIndex = std::size_t (*)(const void* instance);
            using HeldAddress = void* (*)(void* instance);
            using Emplace = void* (*)(void* instance);

            const Serialize::ClassElement* GetElementByNameCrc(u32 nameCrc) const override;
            bool GetElementFromDataElement(const Serialize::DataElement& dataElement, Serialize::ClassElement& classElement) const override;
            void EnumElements(void* instance, const ElementCB& callback) override;
            void EnumTypes(const ElementTypeCB& callback) override;
            std::size_t Size(void*) const override { return 1; }
            std::size_t Capacity(void*) const override { return 1; }
            bool IsStableElements() const override { return true; }
            bool IsFixedSize() const override { return true; }
            bool IsFixedCapacity() const override { return true; }
            bool IsSmartPointer() const override { return false; }
            bool CanAccessElementsByIndex() const override { return false; }
            void* ReserveElement(void* instance, const Serialize::ClassElement* classElement) override;
            void* GetElementByIndex(void*, const Serialize::ClassElement*, std::size_t) override { return nullptr; }
            void StoreElement(void*, void*) override {}
            bool RemoveElement(void* instance, const void* element, SerializeContext* context) override;
            std::size_t RemoveElements(void* instance, const void** elements, std::size_t numElements, SerializeContext* context) override;
            void ClearElements(void* instance, SerializeContext* context) override;

        protected:
            struct Alternative
            {
                Serialize::ClassElement m_element;
                Emplace m_emplace = nullptr;
            };
            VQStd::vector<Alternative> m_alternatives;
            HeldIndex m_heldIndex = nullptr;
            HeldAddress m_heldAddress = nullptr;
        };

        template<class V>
        class VQStdVariantContainer : public VariantContainerBase
        {
        public:
            VQStdVariantContainer()
            {
                m_alternatives.resize(std::variant_size_v<V>);
                Fill(std::make_index_sequence<std::variant_size_v<V>>{});
                m_heldIndex = [](const void* instance) { return static_cast<const V*>(instance)->index(); };
                m_heldAddress = [](void* instance) -> void* {
                    return std::visit([](auto& value) -> void* { return &value; }, *static_cast<V*>(instance));
                };
            }

        private:
            template<std::size_t... I>
            void Fill(std::index_sequence<I...>)
            {
                (Internal::DescribeElement<std::variant_alternative_t<I, V>>(m_alternatives[I].m_element, Internal::MemberElementName(I, false), 0),
                    ...);
                ((m_alternatives[I].m_emplace = [](void* instance) -> void* { return &static_cast<V*>(instance)->template emplace<I>(); }), ...);
            }
        };
    } // namespace VariantSerializationInternal

    namespace Internal
    {
        //! Gives a key of a set or map an addressable home while it is loaded.
        template<class T>
        struct RValueToLValueWrapper
        {
            VQ_TYPE_INFO_TEMPLATE(RValueToLValueWrapper, "{642ABA5E-BB70-40EF-A986-933420D89F85}", T)
            T m_value{};
        };

        template<class W>
        class VQRValueContainer : public SingleElementContainer
        {
        public:
            using ValueType = decltype(W::m_value);

            VQRValueContainer() { DescribeElement<ValueType>(m_classElement, "value", 0); }

            void EnumElements(void* instance, const ElementCB& callback) override
            {
                callback(&Get(instance), m_classElement.m_typeId, ElementClassData(m_classElement), &m_classElement);
            }
            std::size_t Size(void*) const override { return 1; }
            std::size_t Capacity(void*) const override { return 1; }
            bool IsStableElements() const override { return true; }
            bool IsFixedSize() const override { return true; }
            bool IsFixedCapacity() const override { return true; }
            bool IsSmartPointer() const override { return false; }
            bool CanAccessElementsByIndex() const override { return true; }
            void* ReserveElement(void* instance, const Serialize::ClassElement* classElement) override
            {
                return classElement && classElement->m_nameCrc == m_classElement.m_nameCrc ? &Get(instance) : nullptr;
            }
            void* GetElementByIndex(void* instance, const Serialize::ClassElement*, std::size_t index) override
            {
                return index == 0 ? &Get(instance) : nullptr;
            }
            void StoreElement(void*, void*) override {}
            bool RemoveElement(void* instance, const void* element, SerializeContext* context) override
            {
                if (context && element == &Get(instance))
                {
                    Release(instance, context);
                }
                return false;
            }
            std::size_t RemoveElements(void* instance, const void** elements, std::size_t numElements, SerializeContext* context) override
            {
                if (context)
                {
                    for (std::size_t i = 0; i < numElements; ++i)
                    {
                        RemoveElement(instance, elements[i], context);
                    }
                }
                return 0;
            }
            void ClearElements(void* instance, SerializeContext* context) override
            {
                if (context)
                {
                    Release(instance, context);
                }
            }

        private:
            static ValueType& Get(void* instance) { return static_cast<W*>(instance)->m_value; }
            //! What the value owned is gone: it goes back to its default (a null pointer), or it would be freed
            //! again, or read, through the wrapper.
            void Release(void* instance, SerializeContext* context)
            {
                DeletePointerData(context, &m_classElement, &Get(instance));
                if constexpr (std::is_move_assignable_v<ValueType>)
                {
                    Get(instance) = ValueType{};
                }
            }
        };
    } // namespace Internal
} // namespace VQ
