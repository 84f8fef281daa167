// The object, array and node operations of a value, and the lookup of
// children by path entry and path.

#include <VqCore/DOM/DomArray.h>
#include <VqCore/DOM/DomNode.h>
#include <VqCore/DOM/DomObject.h>
#include <VqCore/DOM/DomPath.h>
#include <VqCore/DOM/DomValue.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <functional>

namespace VQ::Dom
{
    namespace
    {
        constexpr const char* ObjectMismatch = "VQ::Dom::Value: attempted to retrieve an object from a value that isn't an object or a node";
        // The const and the mutable array text differ by one word, so the report itself tells
        // which kind of access failed.
        constexpr const char* ConstArrayMismatch = "VQ::Dom::Value: attempted to retrieve an array from a value that isn't an array or a node";
        constexpr const char* MutableArrayMismatch = "VQ::Dom::Value: attempted to retrieve an array from a value that isn't an array or node";
        constexpr const char* NodeMismatch = "VQ::Dom::Value: attempted to retrieve a node from a non-node value";

        // Handed back after a reported mismatch, so that callers never touch
        // storage of another kind. The mutable ones are emptied on every use.
        ObjectContainer& ScratchObject()
        {
            // One scratch per thread, so two threads that both hit a mismatch never share it. The
            // reference keeps its content only until the next object mismatch on the same thread
            // clears it.
            thread_local ObjectContainer s_scratch;
            s_scratch.clear();
            return s_scratch;
        }
        ArrayContainer& ScratchArray()
        {
            thread_local ArrayContainer s_scratch;
            s_scratch.clear();
            return s_scratch;
        }
        Node& ScratchNode()
        {
            thread_local Node s_scratch;
            // Assigning a new node drops the name, properties and children an earlier mismatch may
            // have left behind.
            s_scratch = Node();
            return s_scratch;
        }
        Value& ScratchValue()
        {
            thread_local Value s_scratch;
            // Whatever a caller wrote into the scratch value is dropped here, so nothing written
            // after a mismatch shows up in a later one.
            s_scratch.SetNull();
            return s_scratch;
        }

        //! Gives the holder its own copy of a shared container (copy on write).
        template<class T>
        T* Detach(std::shared_ptr<T>& held)
        {
            if (!held)
            {
                return nullptr;
            }
            // A count of one means this holder is the sole owner and may write in place. After b =
            // a both hold the same container with a count of two: the first write to b makes a
            // copy for b, and a keeps the old one. Only this level is copied; the elements of the
            // copy still share their own containers until those are changed in turn.
            if (held.use_count() != 1)
            {
                held = MakeDomShared<T>(*held);
            }
            return held.get();
        }

        //! Whether the value lies in the container's storage, as one of its elements or pairs.
        template<class Container>
        bool LiesIn(const Container& container, const Value* value)
        {
            // The address may belong to quite different storage, and the built-in comparison gives
            // no dependable order between unrelated pointers; std::less does. The range is half
            // open, so the address just past the last element is not inside. For an object the
            // value sits within a pair, which is still inside the range. Values deeper down live
            // in other storage and do not count.
            const std::less<const void*> before;
            const void* at = value;
            return !container.empty() && !before(at, container.data()) && before(at, container.data() + container.size());
        }

        //! Room for `needed` elements: the larger of that and one and a half times the old capacity.
        template<class Container>
        void GrowFor(Container& container, std::size_t needed)
        {
            const std::size_t capacity = container.capacity();
            if (needed > capacity)
            {
                // Started empty and filled one by one, the capacity runs 1, 2, 3, 4, 6, 9. The
                // reserve moves the elements, so references and iterators taken before are void;
                // callers that need a position keep it as an offset.
                container.reserve(std::max({ needed, capacity + capacity / 2, capacity + 1 }));
            }
        }

        //! Room for one more element in whole steps, at least doubling the room: growing by one step at a
        //! time would move every element once per step, and building a large container would take quadratic time.
        template<class Container>
        void GrowInSteps(Container& container, std::size_t step)
        {
            const std::size_t needed = container.size() + 1;
            const std::size_t capacity = container.capacity();
            if (needed > capacity)
            {
                // With a step of 8, an empty container gets room for 8, and a full one of 8 gets
                // 16. A full one of 5, left by a reserve, wants 10, which is rounded up to 16.
                // Nothing happens while there is still a free place.
                const std::size_t wanted = std::max(needed, capacity * 2);
                container.reserve((wanted + step - 1) / step * step);
            }
        }

        // These overloads let one walk serve object members and array elements alike. The name of
        // a member is left out, since it cannot hold a container.
        Value& ElementValue(std::pair<VQ::Name, Value>& member) { return member.second; }
        const Value& ElementValue(const std::pair<VQ::Name, Value>& member) { return member.second; }
        Value& ElementValue(Value& element) { return element; }
        const Value& ElementValue(const Value& element) { return element; }

        // Declared ahead because CutCycleIn and CutCycle call each other, once per level of
        // nesting.
        template<class Holds>
        bool CutCycle(Value& value, const Holds& holds);

        //! CutCycle over one of the value's storages; `mutableStorage` gives the value its own copy of it.
        template<class Storage, class Holds, class MutableStorage>
        bool CutCycleIn(Value& value, const Storage& storage, const Holds& holds, const MutableStorage& mutableStorage)
        {
            // The storage itself is tested before its elements. The accessor is then called just
            // for its side effect: the value shares this container with another holder, so asking
            // for mutable access makes it take a copy, and the other holder's container stays as
            // it was.
            if (holds(storage))
            {
                mutableStorage(value);
                return true;
            }
            for (std::size_t index = 0; index < storage.size(); ++index)
            {
                // Working on a copy of the element raises the count of its container to at least
                // two. A change further down therefore detaches the copy and cannot reach into the
                // container that is still shared.
                Value element = ElementValue(storage[index]);
                if (CutCycle(element, holds))
                {
                    ElementValue(mutableStorage(value)[index]).Swap(element);
                    return true;
                }
            }
            return false;
        }

        //! When the value, which shares its containers with another, holds the storage `holds` picks, directly
        //! or through containers inside it, gives it its own copy of every container on the way there, the
        //! last one as it is now. Placed into that storage, it then holds a copy of what is there, never itself:
        //! a container holding itself is never freed, and every walk of it runs for ever.
        template<class Holds>
        bool CutCycle(Value& value, const Holds& holds)
        {
            // The value must share its containers with another holder when this is called. Were it
            // the sole owner, the mutable accessors would find a count of one, copy nothing, and
            // the value would go on holding the very storage it was to be separated from.
            const auto& held = value.GetInternalValue();
            if (const auto* object = std::get_if<std::shared_ptr<Object>>(&held); object && *object)
            {
                return CutCycleIn(value, (*object)->GetValues(), holds, [](Value& v) -> ObjectContainer& { return v.GetMutableObject(); });
            }
            if (const auto* array = std::get_if<std::shared_ptr<Array>>(&held); array && *array)
            {
                return CutCycleIn(value, (*array)->GetValues(), holds, [](Value& v) -> ArrayContainer& { return v.GetMutableArray(); });
            }
            if (const auto* node = std::get_if<std::shared_ptr<Node>>(&held); node && *node)
            {
                // A node has two storages, properties and children, and both can lead to the one
                // looked for. This reference stays good even after the value detaches, because the
                // other holder keeps the old node alive.
                const Node& shared = **node;
                return CutCycleIn(value, shared.GetProperties(), holds, [](Value& v) -> ObjectContainer& { return v.GetMutableNode().GetProperties(); }) ||
                    CutCycleIn(value, shared.GetChildren(), holds, [](Value& v) -> ArrayContainer& { return v.GetMutableNode().GetChildren(); });
            }
            // Scalars, strings and opaque payloads end the walk: nothing in them is searched.
            return false;
        }

        //! The predicate of CutCycle for a value about to be placed into `target`.
        auto IsStorage(const void* target)
        {
            // This compares the address of the container object, not of its elements, so it still
            // matches after the container has grown and moved its elements. LiesIn asks the other
            // question, whether a given value is among the elements.
            return [target](const auto& storage) { return static_cast<const void*>(&storage) == target; };
        }

        //! What to place into `storage`: `value` itself, or when it holds that storage, `copy` made free of it.
        //! `copy` also keeps what `value` held alive while it is placed: moved out of, that may be the only hold
        //! on the storage.
        template<class Storage>
        Value&& PlaceableInto(const Storage& storage, Value& value, Value& copy)
        {
            // Swapped in instead of assigned: assignment would run a cycle search of its own and
            // send a string view through SetString, while here just a second hold on the same
            // content is wanted.
            Value shared(value);
            copy.Swap(shared);
            // The result refers to one of the caller's two variables, so both must live until it
            // has been placed. When the copy is chosen, the value has not been moved from and
            // keeps its content.
            return CutCycle(copy, IsStorage(&storage)) ? std::move(copy) : std::move(value);
        }

        template<class Container>
        auto ToMutable(Container& container, typename Container::const_iterator pos)
        {
            // A vector offers no direct way from a const iterator to a mutable one, so the
            // distance from the start is applied again.
            return container.begin() + (pos - container.cbegin());
        }

        template<class Container>
        bool Owns(const Container& container, typename Container::const_iterator pos)
        {
            // The end position passes, because it is a valid place to insert and a valid end of a
            // range. Callers that remove the single element at a position reject it separately.
            return pos >= container.cbegin() && pos <= container.cend();
        }

        auto FindIn(const ObjectContainer& members, const VQ::Name& name)
        {
            // Members are a plain list of pairs without an index, so a lookup takes time in
            // proportion to their number and the first of several equal names wins.
            return std::find_if(members.begin(), members.end(), [&name](const auto& member) { return member.first == name; });
        }
        auto FindIn(ObjectContainer& members, const VQ::Name& name)
        {
            return std::find_if(members.begin(), members.end(), [&name](const auto& member) { return member.first == name; });
        }
    } // namespace

    Value& Value::operator=(const Value& other)
    {
        if (this == &other)
        {
            return *this;
        }
        // A view may be of text this value owns, which the assignment lets go: SetString copies such a view.
        if (const auto* view = std::get_if<VQStd::string_view>(&other.m_value))
        {
            // A view holds no container, so the cycle search below does not apply to it.
            SetString(*view);
            return *this;
        }
        // The source may hold the container this value lies in, at any depth (obj["a"]["b"] = obj).
        Value copy(other);
        // The copy shares its containers with the source, as CutCycle requires, so the source is
        // not changed. With obj = {a: {b: 1}} and obj["a"]["b"] = obj, the outer storage does not
        // contain this value but the storage of "a" does. The copy gets its own "a" and its own
        // outer level, and obj ends as {a: {b: {a: {b: 1}}}}.
        CutCycle(copy, [this](const auto& storage) { return LiesIn(storage, this); });
        // The old content is released here, and the source may lie inside it, as in value =
        // value["child"]. The copy already holds what is needed, so the source is not touched from
        // here on.
        m_value = std::move(copy.m_value);
        return *this;
    }

    Value& Value::operator=(Value&& other) noexcept
    {
        if (this == &other)
        {
            return *this;
        }
        if (const auto* view = std::get_if<VQStd::string_view>(&other.m_value))
        {
            SetString(*view); // as the copy does
            return *this;
        }
        // The source may hold the container this value lies in (obj["a"]["b"] = std::move(obj)): moved
        // there, the container would hold itself, and nothing else would hold it.
        Value copy(other);
        // The search runs on a copy for the same reason as in the copying assignment. When it
        // finds the container, the source is left unmoved, which is why it keeps what it held.
        if (CutCycle(copy, [this](const auto& storage) { return LiesIn(storage, this); }))
        {
            m_value = std::move(copy.m_value);
            return *this;
        }
        // Taken out before the old content goes: the source may lie in the container this value releases
        // (value = std::move(value["child"])).
        ValueType taken = std::move(other.m_value);
        // A variant that was moved from keeps its kind, but a shared pointer in it is left empty.
        // That is why the container lookups test the pointer as well as the kind.
        m_value = std::move(taken);
        return *this;
    }

    void Value::Swap(Value& other) noexcept
    {
        if (this == &other)
        {
            return;
        }
        // Exchanged as they are, the inner place would take the container it lies in: that container would
        // then hold itself, and nothing would ever free it.
        const auto within = [](const Value& outer, const Value* inner)
        {
            // The probe is a throwaway: any copies CutCycle makes go into it, and just the answer
            // is used, so the outer value keeps sharing its containers as before.
            Value probe(outer);
            return CutCycle(probe, [inner](const auto& storage) { return LiesIn(storage, inner); });
        };
        if (within(*this, &other))
        {
            // The inner content is taken first, because the assignment releases the containers the
            // inner value lies in. After that the inner value may no longer exist, so the method
            // returns without touching it.
            Value content(other);
            m_value = std::move(content.m_value);
            return;
        }
        if (within(other, this))
        {
            // Here this value is the inner one and the assignment may destroy it. No member may be
            // used after that line.
            Value content(*this);
            other.m_value = std::move(content.m_value);
            return;
        }
        m_value.swap(other.m_value);
    }

    // These accessors report no mismatch: std::get throws for another kind, and an empty pointer
    // would be dereferenced. Call them once the kind is known. The non-const forms detach first,
    // so even a read through them copies a shared container.
    const Object& Value::GetObjectInternal() const { return *std::get<std::shared_ptr<Object>>(m_value); }
    Object& Value::GetObjectInternal() { return *Detach(std::get<std::shared_ptr<Object>>(m_value)); }
    const Array& Value::GetArrayInternal() const { return *std::get<std::shared_ptr<Array>>(m_value); }
    Array& Value::GetArrayInternal() { return *Detach(std::get<std::shared_ptr<Array>>(m_value)); }
    const Node& Value::GetNodeInternal() const { return *std::get<std::shared_ptr<Node>>(m_value); }
    Node& Value::GetNodeInternal() { return *Detach(std::get<std::shared_ptr<Node>>(m_value)); }

    const ObjectContainer* Value::GetObjectContainer() const
    {
        // A null result means the mismatch has already been reported; callers pick their own
        // neutral answer and need not assert again. On a node the object operations work on its
        // properties.
        if (const auto* object = std::get_if<std::shared_ptr<Object>>(&m_value); object && *object)
        {
            return &(*object)->m_values;
        }
        if (const auto* node = std::get_if<std::shared_ptr<Node>>(&m_value); node && *node)
        {
            return &(*node)->GetProperties();
        }
        VQ_Assert(false, "%s", ObjectMismatch);
        return nullptr;
    }

    ObjectContainer* Value::GetMutableObjectContainer()
    {
        if (auto* object = std::get_if<std::shared_ptr<Object>>(&m_value); object && *object)
        {
            // The pointer is good for this value alone and until its container is replaced. If the
            // value is copied afterwards, the next mutable access detaches again and leads to
            // other storage.
            return &Detach(*object)->m_values;
        }
        if (auto* node = std::get_if<std::shared_ptr<Node>>(&m_value); node && *node)
        {
            return &Detach(*node)->GetProperties();
        }
        VQ_Assert(false, "%s", ObjectMismatch);
        return nullptr;
    }

    const ArrayContainer* Value::GetArrayContainer() const
    {
        if (const auto* array = std::get_if<std::shared_ptr<Array>>(&m_value); array && *array)
        {
            return &(*array)->m_values;
        }
        if (const auto* node = std::get_if<std::shared_ptr<Node>>(&m_value); node && *node)
        {
            return &(*node)->GetChildren();
        }
        VQ_Assert(false, "%s", ConstArrayMismatch);
        return nullptr;
    }

    ArrayContainer* Value::GetMutableArrayContainer(const char* mismatchText)
    {
        if (auto* array = std::get_if<std::shared_ptr<Array>>(&m_value); array && *array)
        {
            return &Detach(*array)->m_values;
        }
        if (auto* node = std::get_if<std::shared_ptr<Node>>(&m_value); node && *node)
        {
            return &Detach(*node)->GetChildren();
        }
        // A null text selects the default one; a caller may pass its own to name the operation
        // that failed.
        VQ_Assert(false, "%s", mismatchText ? mismatchText : MutableArrayMismatch);
        return nullptr;
    }

    // ---- Object ----

    const ObjectContainer& Value::GetObject() const
    {
        // One constant empty container answers all mismatches, so MemberBegin and MemberEnd on a
        // value of another kind still come from the same container and a loop over them does
        // nothing.
        static const ObjectContainer s_empty;
        const ObjectContainer* members = GetObjectContainer();
        return members ? *members : s_empty;
    }

    ObjectContainer& Value::GetMutableObject()
    {
        ObjectContainer* members = GetMutableObjectContainer();
        return members ? *members : ScratchObject();
    }

    std::size_t Value::MemberCount() const { return GetObject().size(); }
    std::size_t Value::MemberCapacity() const { return GetObject().capacity(); }
    bool Value::ObjectEmpty() const { return GetObject().empty(); }
    ObjectContainer::const_iterator Value::MemberBegin() const { return GetObject().begin(); }
    ObjectContainer::const_iterator Value::MemberEnd() const { return GetObject().end(); }
    // The first mutable call detaches and the second then finds a count of one, so begin and end
    // belong together. Copying the value between the two calls would break the pair, since the
    // second would detach again.
    ObjectContainer::iterator Value::MutableMemberBegin() { return GetMutableObject().begin(); }
    ObjectContainer::iterator Value::MutableMemberEnd() { return GetMutableObject().end(); }

    ObjectContainer::const_iterator Value::FindMember(VQ::Name name) const
    {
        const ObjectContainer& members = GetObject();
        return FindIn(members, name);
    }
    ObjectContainer::const_iterator Value::FindMember(VQStd::string_view name) const { return FindMember(VQ::Name(name)); }

    ObjectContainer::iterator Value::FindMutableMember(VQ::Name name)
    {
        // The value detaches even if the name turns out to be missing. Compare the result with an
        // end taken after this call; one taken before may belong to the storage that was shared.
        ObjectContainer& members = GetMutableObject();
        return FindIn(members, name);
    }
    ObjectContainer::iterator Value::FindMutableMember(VQStd::string_view name) { return FindMutableMember(VQ::Name(name)); }

    bool Value::HasMember(VQ::Name name) const
    {
        const ObjectContainer& members = GetObject();
        return FindIn(members, name) != members.end();
    }
    bool Value::HasMember(VQStd::string_view name) const { return HasMember(VQ::Name(name)); }

    Value& Value::operator[](VQ::Name name)
    {
        ObjectContainer* members = GetMutableObjectContainer();
        if (!members)
        {
            return ScratchValue();
        }
        auto found = FindIn(*members, name);
        if (found != members->end())
        {
            return found->second;
        }
        // A missing name is added as a null member, so merely reading through a non-const value
        // can change it; the const form and FindMember do not. The growth may move the members,
        // which voids references returned earlier for other names.
        GrowFor(*members, members->size() + 1);
        members->emplace_back(std::move(name), Value());
        return members->back().second;
    }
    Value& Value::operator[](VQStd::string_view name) { return (*this)[VQ::Name(name)]; }

    const Value& Value::operator[](VQ::Name name) const
    {
        // All missing names and mismatches share this one null value, so its address says nothing
        // about where the lookup ended.
        static const Value s_null;
        const ObjectContainer& members = GetObject();
        auto found = FindIn(members, name);
        return found != members.end() ? found->second : s_null;
    }
    const Value& Value::operator[](VQStd::string_view name) const { return (*this)[VQ::Name(name)]; }

    Value& Value::AddMember(VQ::Name name, Value&& value)
    {
        ObjectContainer* members = GetMutableObjectContainer();
        if (!members)
        {
            return *this;
        }
        // Kept until the member is in place, because PlaceableInto may hand back a reference to
        // it. With obj = {a: {}} and obj["a"].AddMember("x", std::move(obj)), the value holds the
        // storage being filled, so the copy is placed and obj becomes {a: {x: {a: {}}}}.
        Value copy;
        // Taken out before the room is made: the value may be one of these members, which the growth moves.
        Value placed(PlaceableInto(*members, value, copy));
        // Room is made before the search, since growth would void the iterator it returns. The
        // price is that a full object grows even when an existing name is replaced: 8 members in
        // room for 8 get room for 16.
        GrowInSteps(*members, 8);
        auto found = FindIn(*members, name);
        if (found != members->end())
        {
            // An existing name keeps its position and gets the new value, so adding a name twice
            // does not produce a duplicate.
            found->second = std::move(placed);
        }
        else
        {
            members->emplace_back(std::move(name), std::move(placed));
        }
        return *this;
    }
    Value& Value::AddMember(VQ::Name name, const Value& value) { return AddMember(std::move(name), Value(value)); }
    Value& Value::AddMember(VQStd::string_view name, const Value& value) { return AddMember(VQ::Name(name), Value(value)); }
    Value& Value::AddMember(VQStd::string_view name, Value&& value) { return AddMember(VQ::Name(name), std::move(value)); }

    Value& Value::MemberReserve(std::size_t count)
    {
        if (ObjectContainer* members = GetMutableObjectContainer())
        {
            // A count at or below the present capacity changes nothing in size, but the value has
            // detached all the same.
            members->reserve(count);
        }
        return *this;
    }

    void Value::RemoveAllMembers()
    {
        if (ObjectContainer* members = GetMutableObjectContainer())
        {
            // On a node this empties the properties and leaves the name and children. The capacity
            // is kept for refilling.
            members->clear();
        }
    }

    void Value::RemoveMember(VQ::Name name)
    {
        if (ObjectContainer* members = GetMutableObjectContainer())
        {
            // All members with the name go and the rest keep their order, while EraseMember by
            // name removes just the first match.
            members->erase(
                std::remove_if(members->begin(), members->end(), [&name](const auto& member) { return member.first == name; }),
                members->end());
        }
    }
    void Value::RemoveMember(VQStd::string_view name) { RemoveMember(VQ::Name(name)); }

    ObjectContainer::iterator Value::RemoveMember(ObjectContainer::const_iterator pos)
    {
        // This may move the value to a new copy of its members. Take positions from the mutable
        // accessors, after the value has its own copy; one taken from a shared container refers to
        // the storage left behind.
        ObjectContainer& members = GetMutableObject();
        if (members.empty() || !Owns(members, pos) || pos == members.cend())
        {
            return members.begin();
        }
        auto target = ToMutable(members, pos);
        auto last = members.end() - 1;
        // The last member fills the gap, so removal takes constant time but does not keep the
        // order: removing b from a, b, c, d leaves a, d, c. When the last member is itself the
        // target, it would be moved onto itself, so that case goes straight to the pop.
        if (target != last)
        {
            *target = std::move(*last);
        }
        members.pop_back();
        return members.end();
    }

    ObjectContainer::iterator Value::EraseMember(ObjectContainer::const_iterator pos)
    {
        ObjectContainer& members = GetMutableObject();
        if (!Owns(members, pos) || pos == members.cend())
        {
            return members.end();
        }
        // Unlike RemoveMember with a position, this shifts the later members down, so the order
        // stays, and returns the position after the removed one.
        return members.erase(pos);
    }

    ObjectContainer::iterator Value::EraseMember(ObjectContainer::const_iterator first, ObjectContainer::const_iterator last)
    {
        ObjectContainer& members = GetMutableObject();
        // An empty range with both ends equal is accepted and removes nothing.
        if (!Owns(members, first) || !Owns(members, last) || last < first)
        {
            return members.end();
        }
        return members.erase(first, last);
    }

    ObjectContainer::iterator Value::EraseMember(VQ::Name name)
    {
        ObjectContainer& members = GetMutableObject();
        auto found = FindIn(members, name);
        return found != members.end() ? members.erase(found) : members.end();
    }
    ObjectContainer::iterator Value::EraseMember(VQStd::string_view name) { return EraseMember(VQ::Name(name)); }

    // ---- Array ----

    const ArrayContainer& Value::GetArray() const
    {
        static const ArrayContainer s_empty;
        const ArrayContainer* elements = GetArrayContainer();
        return elements ? *elements : s_empty;
    }

    ArrayContainer& Value::GetMutableArray()
    {
        ArrayContainer* elements = GetMutableArrayContainer(nullptr);
        return elements ? *elements : ScratchArray();
    }

    std::size_t Value::ArraySize() const { return GetArray().size(); }
    std::size_t Value::ArrayCapacity() const { return GetArray().capacity(); }
    bool Value::IsArrayEmpty() const { return GetArray().empty(); }
    ArrayContainer::const_iterator Value::ArrayBegin() const { return GetArray().begin(); }
    ArrayContainer::const_iterator Value::ArrayEnd() const { return GetArray().end(); }
    ArrayContainer::iterator Value::MutableArrayBegin() { return GetMutableArray().begin(); }
    ArrayContainer::iterator Value::MutableArrayEnd() { return GetMutableArray().end(); }

    const Value& Value::ArrayAt(std::size_t index) const
    {
        static const Value s_null;
        const ArrayContainer* elements = GetArrayContainer();
        if (!elements)
        {
            return s_null;
        }
        // The index is checked here because the vector's own operator does not check it. A bad
        // index is reported and read as null.
        if (index >= elements->size())
        {
            VQ_Assert(false, "VQStd::vector<>::at - position is out of range");
            return s_null;
        }
        return (*elements)[index];
    }

    Value& Value::MutableArrayAt(std::size_t index)
    {
        ArrayContainer* elements = GetMutableArrayContainer(nullptr);
        if (!elements)
        {
            return ScratchValue();
        }
        // An index does not extend the array: a write past the end goes into the scratch value and
        // is lost. Appending is done with ArrayPushBack or an end-of-array path entry.
        if (index >= elements->size())
        {
            VQ_Assert(false, "VQStd::vector<>::at - position is out of range");
            return ScratchValue();
        }
        return (*elements)[index];
    }

    Value& Value::operator[](std::size_t index) { return MutableArrayAt(index); }
    const Value& Value::operator[](std::size_t index) const { return ArrayAt(index); }

    Value& Value::ArrayReserve(std::size_t count)
    {
        if (ArrayContainer* elements = GetMutableArrayContainer(nullptr))
        {
            elements->reserve(count);
        }
        return *this;
    }

    Value& Value::ArrayPushBack(Value value)
    {
        // The parameter is a copy made before this line, so pushing an array onto itself works:
        // with arr = [1, 2] the parameter keeps the old storage, arr detaches to a new one, and
        // the result is [1, 2, [1, 2]].
        if (ArrayContainer* elements = GetMutableArrayContainer(nullptr))
        {
            Value copy;
            Value&& placed = PlaceableInto(*elements, value, copy);
            // The first push makes room for 4 elements, the fifth for 8 and the ninth for 16.
            GrowInSteps(*elements, 4);
            elements->push_back(std::move(placed));
        }
        return *this;
    }

    Value& Value::ArrayPopBack()
    {
        if (ArrayContainer* elements = GetMutableArrayContainer(nullptr))
        {
            // Popping an empty vector is undefined behaviour, so it is reported and otherwise
            // ignored.
            if (elements->empty())
            {
                VQ_Assert(false, "VQStd::vector<>::pop_back - no element to pop!");
            }
            else
            {
                elements->pop_back();
            }
        }
        return *this;
    }

    ArrayContainer::iterator Value::ArrayInsert(ArrayContainer::const_iterator insertPos, Value value)
    {
        ArrayContainer& elements = GetMutableArray();
        if (!Owns(elements, insertPos))
        {
            return elements.end();
        }
        // Kept as a distance because the growth below may move the elements and void the iterator.
        const std::ptrdiff_t offset = insertPos - elements.cbegin();
        Value copy;
        Value&& placed = PlaceableInto(elements, value, copy);
        GrowFor(elements, elements.size() + 1);
        return elements.insert(elements.cbegin() + offset, std::move(placed));
    }

    ArrayContainer::iterator Value::ArrayInsert(
        ArrayContainer::const_iterator insertPos, ArrayContainer::const_iterator first, ArrayContainer::const_iterator last)
    {
        // std::to_address turns the iterator into a pointer without dereferencing it, which
        // matters when the range is empty and starts at the end. The last position must not
        // precede the first, as the difference becomes an unsigned count.
        return ArrayInsertRange(insertPos, std::span<const Value>(std::to_address(first), static_cast<std::size_t>(last - first)));
    }

    ArrayContainer::iterator Value::ArrayInsert(ArrayContainer::const_iterator insertPos, std::initializer_list<Value> values)
    {
        return ArrayInsertRange(insertPos, std::span<const Value>(values.begin(), values.size()));
    }

    ArrayContainer::iterator Value::ArrayInsertRange(ArrayContainer::const_iterator insertPos, std::span<const Value> values)
    {
        ArrayContainer& elements = GetMutableArray();
        if (!Owns(elements, insertPos))
        {
            return elements.end();
        }
        const std::ptrdiff_t offset = insertPos - elements.cbegin();
        // Copied first: the range may come from this very array.
        ArrayContainer copies(values.begin(), values.end());
        for (Value& copy : copies)
        {
            // The copies still share their containers with the source values, as CutCycle
            // requires, so the source range is left as it was.
            CutCycle(copy, IsStorage(&elements));
        }
        GrowFor(elements, elements.size() + copies.size());
        // The copies are discarded afterwards, so they are moved in, which spares a round of
        // reference counting.
        return elements.insert(elements.cbegin() + offset, std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
    }

    ArrayContainer::iterator Value::ArrayErase(ArrayContainer::const_iterator pos)
    {
        ArrayContainer& elements = GetMutableArray();
        if (!Owns(elements, pos) || pos == elements.cend())
        {
            return elements.end();
        }
        return elements.erase(pos);
    }

    ArrayContainer::iterator Value::ArrayErase(ArrayContainer::const_iterator first, ArrayContainer::const_iterator last)
    {
        ArrayContainer& elements = GetMutableArray();
        if (!Owns(elements, first) || !Owns(elements, last) || last < first)
        {
            return elements.end();
        }
        return elements.erase(first, last);
    }

    void Value::ClearArray()
    {
        if (ArrayContainer* elements = GetMutableArrayContainer(nullptr))
        {
            // On a node this removes the children and leaves the name and properties.
            elements->clear();
        }
    }

    // ---- Node ----

    const Node& Value::GetNode() const
    {
        static const Node s_empty;
        const auto* node = std::get_if<std::shared_ptr<Node>>(&m_value);
        if (!node || !*node)
        {
            VQ_Assert(false, "%s", NodeMismatch);
            return s_empty;
        }
        return **node;
    }

    Node& Value::GetMutableNode()
    {
        auto* node = std::get_if<std::shared_ptr<Node>>(&m_value);
        if (!node || !*node)
        {
            VQ_Assert(false, "%s", NodeMismatch);
            // A write through this reference, such as SetNodeName on a value of another kind,
            // lands in the scratch node and has no effect on this value.
            return ScratchNode();
        }
        return *Detach(*node);
    }

    VQ::Name Value::GetNodeName() const { return GetNode().GetName(); }
    // Going through the mutable node detaches first, so copies that shared the node keep the old
    // name.
    void Value::SetNodeName(VQ::Name name) { GetMutableNode().SetName(std::move(name)); }
    void Value::SetNodeName(VQStd::string_view name) { SetNodeName(VQ::Name(name)); }

    Value Value::GetNodeValue() const
    {
        // Tested up front because GetNodeInternal throws for another kind instead of reporting it.
        if (!IsNode())
        {
            VQ_Assert(false, "VQ::Dom::Value: Attempted to get value for non-node type");
            return Value();
        }
        for (const Value& child : GetNodeInternal().GetChildren())
        {
            // With the children node x, "text" and 5, the result is "text". A first plain child
            // that is null gives the same result as having none.
            if (!child.IsNode())
            {
                return child;
            }
        }
        return Value();
    }

    void Value::SetNodeValue(Value value)
    {
        if (!IsNode())
        {
            VQ_Assert(false, "VQ::Dom::Value: Attempted to set value for non-node type");
            return;
        }
        // The children are fetched before the value is checked against them: this call may detach,
        // and the cycle search must compare with the storage that will really receive the value.
        ArrayContainer& children = GetNodeInternal().GetChildren();
        Value copy;
        Value&& placed = PlaceableInto(children, value, copy);
        for (Value& child : children)
        {
            if (!child.IsNode())
            {
                // The first plain child is replaced and later ones stay. The value is moved out
                // here, so the loop has to end at once.
                child = std::move(placed);
                return;
            }
        }
        // Without a plain child the value goes to the end, behind the node children.
        GrowFor(children, children.size() + 1);
        children.push_back(std::move(placed));
    }

    // ---- Children by path ----

    Value& Value::operator[](const PathEntry& entry)
    {
        if (entry.IsEndOfArray())
        {
            ArrayContainer* elements = GetMutableArrayContainer(nullptr);
            if (!elements)
            {
                return ScratchValue();
            }
            GrowFor(*elements, elements->size() + 1);
            // Each use of an end-of-array entry appends another null element, so keep the returned
            // reference instead of asking twice. Growth voids references to the other elements.
            elements->emplace_back();
            return elements->back();
        }
        if (entry.IsIndex())
        {
            return MutableArrayAt(static_cast<std::size_t>(entry.GetIndex()));
        }
        return (*this)[entry.GetKey()];
    }

    const Value& Value::operator[](const PathEntry& entry) const
    {
        if (entry.IsIndex())
        {
            return ArrayAt(static_cast<std::size_t>(entry.GetIndex()));
        }
        // An end-of-array entry asserts in the key accessor and finds the empty name.
        return (*this)[entry.GetKey()];
    }

    Value& Value::operator[](const Path& path)
    {
        Value* current = this;
        for (const PathEntry& entry : path)
        {
            // Each step detaches its own level, so siblings off the path stay shared. Missing
            // parents do not become objects: with the path a, b on an empty object, "a" is added
            // as null, then "b" on that null is reported and yields the scratch value. An empty
            // path returns this value.
            current = &(*current)[entry];
        }
        return *current;
    }

    const Value& Value::operator[](const Path& path) const
    {
        const Value* current = this;
        for (const PathEntry& entry : path)
        {
            // A missing step yields the shared null value, and a further step on it reports a
            // mismatch. FindChild with a path stops at the missing step instead.
            current = &(*current)[entry];
        }
        return *current;
    }

    const Value* Value::FindChild(const PathEntry& entry) const
    {
        // An end-of-array entry names a place where nothing exists yet, so a read-only lookup
        // finds nothing.
        if (entry.IsEndOfArray())
        {
            return nullptr;
        }
        if (entry.IsIndex())
        {
            const ArrayContainer* elements = GetArrayContainer();
            const u64 index = entry.GetIndex();
            // The index is compared at its full 64 bits before it is narrowed, so a large one
            // cannot wrap into range where size_t is smaller. Out of range gives null without a
            // report, unlike ArrayAt.
            return elements && index < elements->size() ? &(*elements)[static_cast<std::size_t>(index)] : nullptr;
        }
        const ObjectContainer* members = GetObjectContainer();
        if (!members)
        {
            return nullptr;
        }
        auto found = FindIn(*members, entry.GetKey());
        return found != members->end() ? &found->second : nullptr;
    }

    Value* Value::FindMutableChild(const PathEntry& entry)
    {
        if (entry.IsEndOfArray())
        {
            ArrayContainer* elements = GetMutableArrayContainer(nullptr);
            if (!elements)
            {
                return nullptr;
            }
            GrowFor(*elements, elements->size() + 1);
            // Even this lookup appends: for an end-of-array entry the new null element is the
            // child found.
            elements->emplace_back();
            return &elements->back();
        }
        if (entry.IsIndex())
        {
            ArrayContainer* elements = GetMutableArrayContainer(nullptr);
            const u64 index = entry.GetIndex();
            return elements && index < elements->size() ? &(*elements)[static_cast<std::size_t>(index)] : nullptr;
        }
        ObjectContainer* members = GetMutableObjectContainer();
        if (!members)
        {
            return nullptr;
        }
        auto found = FindIn(*members, entry.GetKey());
        // A missing name gives null and is not added, unlike the non-const operator with a name.
        // The pointer holds until the members are next moved or removed.
        return found != members->end() ? &found->second : nullptr;
    }

    const Value* Value::FindChild(const Path& path) const
    {
        const Value* current = this;
        for (const PathEntry& entry : path)
        {
            current = current->FindChild(entry);
            if (!current)
            {
                return nullptr;
            }
        }
        return current;
    }

    Value* Value::FindMutableChild(const Path& path)
    {
        Value* current = this;
        for (const PathEntry& entry : path)
        {
            current = current->FindMutableChild(entry);
            // A failed lookup is not undone: levels passed on the way stay detached, and an
            // element appended by an end-of-array entry remains.
            if (!current)
            {
                return nullptr;
            }
        }
        return current;
    }
} // namespace VQ::Dom
