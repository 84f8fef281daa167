/*
 * Makes, copies, moves and ends objects of a reflected class through function pointers held in its
 * record, and looks up the record's methods, properties and attributes by name or id. Creation
 * pairs Allocate with a constructor, cloner or mover, and gives the storage back if that step
 * throws. Everything that ends an object goes through one small copied set of facts, the type id,
 * destructor, release function, user data and layout, so a scoped object can finish without its
 * record. The record itself deletes its constructors, methods, properties and attributes when it
 * is destroyed.
 */
#include <VqCore/RTTI/BehaviorClass.h>

#include <VqCore/Memory/AllocatorInstance.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers/fixed_vector.h>

namespace VQ
{
    // Emptying the source's data pointer is what hands over ownership: the source keeps its delete
    // function, but its destructor then finds null data and does nothing, so the data is deleted
    // once.
    UnwrapperUserData::UnwrapperUserData(UnwrapperUserData&& other) noexcept
        : m_deleteFunction(other.m_deleteFunction)
        , m_data(std::exchange(other.m_data, nullptr))
    {
    }

    UnwrapperUserData& UnwrapperUserData::operator=(UnwrapperUserData&& other) noexcept
    {
        // Without this check a self-assignment would delete the data and then keep a pointer to
        // it.
        if (this != &other)
        {
            // The data held so far must go before the members are overwritten, and by its own
            // delete function, which may differ from the incoming one.
            if (m_deleteFunction && m_data)
            {
                m_deleteFunction(m_data);
            }
            m_deleteFunction = other.m_deleteFunction;
            m_data = std::exchange(other.m_data, nullptr);
        }
        return *this;
    }

    UnwrapperUserData::~UnwrapperUserData()
    {
        if (m_deleteFunction && m_data)
        {
            m_deleteFunction(m_data);
        }
    }

    // Takes over both the object and the function that ends it. The destroyer has to suit where
    // the object's storage came from, since it alone decides whether that storage is released.
    BehaviorClass::ScopedBehaviorObject::ScopedBehaviorObject(BehaviorObject&& object, VQStd::function<void(BehaviorObject&)>&& destroyer)
        : m_behaviorObject(std::move(object))
        , m_scopeDestroyer(std::move(destroyer))
    {
    }

    BehaviorClass::ScopedBehaviorObject& BehaviorClass::ScopedBehaviorObject::operator=(ScopedBehaviorObject&& other) noexcept
    {
        // Swapping ends nothing here: the object held so far passes to the other side together
        // with its own destroyer, and ends when that side is destroyed. Each object stays paired
        // with its destroyer, and self-assignment changes nothing.
        std::swap(m_behaviorObject, other.m_behaviorObject);
        std::swap(m_scopeDestroyer, other.m_scopeDestroyer);
        return *this;
    }

    BehaviorClass::ScopedBehaviorObject::~ScopedBehaviorObject()
    {
        // A scoped object made without a destroyer, such as the result of a failed construction,
        // has nothing to end.
        if (m_scopeDestroyer)
        {
            m_scopeDestroyer(m_behaviorObject);
        }
    }

    void* BehaviorClass::operator new(std::size_t size)
    {
        // The alignment of 16 is repeated in operator delete: both must change together, as the
        // allocator is told size and alignment again on release.
        return AllocatorInstance<SystemAllocator>::Get().allocate(size, 16);
    }

    void BehaviorClass::operator delete(void* address, std::size_t size)
    {
        if (address)
        {
            AllocatorInstance<SystemAllocator>::Get().deallocate(address, size, 16);
        }
    }

    BehaviorClass::~BehaviorClass()
    {
        // The containers are emptied into locals before anything is deleted, so code that reaches
        // this record during the deletions finds empty lists rather than pointers to deleted
        // entries.
        VQStd::vector<BehaviorMethod*> constructors;
        constructors.swap(m_constructors);
        VQStd::unordered_map<VQStd::string, BehaviorMethod*> methods;
        methods.swap(m_methods);
        VQStd::unordered_map<VQStd::string, BehaviorProperty*> properties;
        properties.swap(m_properties);
        BehaviorAttributeList attributes;
        attributes.swap(m_attributes);

        for (BehaviorMethod* constructor : constructors)
        {
            delete constructor;
        }
        for (auto& entry : methods)
        {
            delete entry.second;
        }
        for (auto& entry : properties)
        {
            delete entry.second;
        }
        Internal::DeleteBehaviorAttributes(attributes);
    }

    // Storage only, no object. Allocation and release each look at their own hook, so a class that
    // sets a custom allocation needs the matching custom release; otherwise the storage would go
    // back to the system allocator, which did not make it.
    void* BehaviorClass::Allocate() const
    {
        if (m_allocate)
        {
            return m_allocate(m_userData);
        }
        return AllocatorInstance<SystemAllocator>::Get().allocate(m_size, m_alignment);
    }

    namespace
    {
        //! What ends an object of the class: a scoped object keeps its own copy, as it may outlive the record.
        struct ObjectEnding
        {
            Uuid m_typeId;
            BehaviorClass::DestructorFunction m_destructor = nullptr;
            BehaviorClass::DeallocationFunction m_deallocate = nullptr;
            // Copied as a bare pointer, which keeps nothing alive: what it points to must still be
            // valid when the last scoped object of the class ends.
            void* m_userData = nullptr;
            std::size_t m_size = 0;
            std::size_t m_alignment = 0;

            void Release(void* address) const
            {
                // Accepting null lets the creating methods release on failure without checking
                // whether the allocation worked.
                if (!address)
                {
                    return;
                }
                if (m_deallocate)
                {
                    m_deallocate(address, m_userData);
                }
                else
                {
                    AllocatorInstance<SystemAllocator>::Get().deallocate(address, m_size, m_alignment);
                }
            }

            //! Runs the destructor on an object of the class; true when it ran.
            bool Destruct(const BehaviorObject& object) const
            {
                // An object of another type is refused, as this destructor would misread its
                // memory. Callers release storage only on true, so a refused object keeps its
                // storage as well.
                if (object.m_typeId != m_typeId || !m_destructor || !object.m_address)
                {
                    return false;
                }
                m_destructor(object.m_address, m_userData);
                return true;
            }
        };

        ObjectEnding EndingOf(const BehaviorClass& behaviorClass)
        {
            // The values are matched to the members by position, so this list must follow the
            // order in which ObjectEnding declares them.
            return ObjectEnding{ behaviorClass.m_typeId, behaviorClass.m_destructor, behaviorClass.m_deallocate, behaviorClass.m_userData,
                                 behaviorClass.m_size, behaviorClass.m_alignment };
        }
    } // namespace

    void BehaviorClass::Deallocate(void* address) const
    {
        EndingOf(*this).Release(address);
    }

    // The flag tells apart storage the class allocated (true) from storage the caller supplied
    // (false); in the second case only the destructor runs and the memory stays with the caller.
    VQStd::function<void(BehaviorObject&)> BehaviorClass::ScopeDestroyer(bool releaseStorage) const
    {
        // The scoped object can end after the context that holds this record is gone: it ends its object by
        // what the record said when the object was made, never by the record itself.
        return [ending = EndingOf(*this), releaseStorage](BehaviorObject& object)
        {
            if (ending.Destruct(object) && releaseStorage)
            {
                ending.Release(object.m_address);
            }
        };
    }

    BehaviorObject BehaviorClass::Create() const
    {
        // Without a default constructor nothing would be made in the storage, and Destroy would still run the
        // destructor on it.
        if (!m_defaultConstructor)
        {
            return BehaviorObject();
        }
        void* address = Allocate();
        try
        {
            // A failed allocation needs no check here, as the overload taking an address turns
            // null into an empty object.
            return Create(address);
        }
        catch (...)
        {
            // A constructor that throws made no object: the storage made for it would be lost.
            Deallocate(address);
            throw;
        }
    }

    // Constructs in storage the caller provides and keeps owning: nothing is released here, even
    // when the constructor throws.
    BehaviorObject BehaviorClass::Create(void* address) const
    {
        if (!address || !m_defaultConstructor)
        {
            return BehaviorObject();
        }
        m_defaultConstructor(address, m_userData);
        return BehaviorObject(address, m_rttiHelper);
    }

    void BehaviorClass::Destroy(const BehaviorObject& object) const
    {
        const ObjectEnding ending = EndingOf(*this);
        if (ending.Destruct(object))
        {
            ending.Release(object.m_address);
        }
    }

    // Copies into newly allocated storage and leaves the source alone. If the allocation yields
    // null the cloner is skipped, and the result carries the class's type id with a null address,
    // so callers should check the address.
    BehaviorObject BehaviorClass::Clone(const BehaviorObject& object) const
    {
        // A typed object without an address (a null pointer of the class) holds nothing to copy from.
        if (!m_cloner || object.m_typeId != m_typeId || !object.m_address)
        {
            return BehaviorObject();
        }
        void* address = Allocate();
        if (address)
        {
            try
            {
                m_cloner(address, object.m_address, m_userData);
            }
            catch (...)
            {
                Deallocate(address);
                throw;
            }
        }
        BehaviorObject result(address, m_typeId);
        result.m_rttiHelper = m_rttiHelper;
        return result;
    }

    // Moves the object into new storage, then destroys the source and releases its old storage the
    // way Destroy does. The source must therefore live in storage that came from Allocate, and its
    // old address must not be used after a successful move.
    BehaviorObject BehaviorClass::Move(BehaviorObject&& object) const
    {
        if (!m_mover || object.m_typeId != m_typeId || !object.m_address)
        {
            return BehaviorObject();
        }
        void* address = Allocate();
        if (!address)
        {
            // Nowhere to move to: destroying the source now would lose the object.
            return BehaviorObject();
        }
        try
        {
            m_mover(address, object.m_address, m_userData);
        }
        catch (...)
        {
            // The source is left as it was, as when there is nowhere to move to.
            Deallocate(address);
            throw;
        }
        // Comes only after the mover has succeeded, since from here on the source no longer
        // exists.
        Destroy(object);
        BehaviorObject result(address, m_typeId);
        result.m_rttiHelper = m_rttiHelper;
        return result;
    }

    BehaviorClass::ScopedBehaviorObject BehaviorClass::CreateWithScope() const
    {
        // When Create gives back no object, the destroyer is still attached but does nothing,
        // because Destruct refuses an object without an address.
        return ScopedBehaviorObject(Create(), ScopeDestroyer(true));
    }

    BehaviorClass::ScopedBehaviorObject BehaviorClass::CreateWithScope(void* address) const
    {
        return ScopedBehaviorObject(Create(address), ScopeDestroyer(false));
    }

    BehaviorClass::ScopedBehaviorObject BehaviorClass::CreateWithScope(VQStd::span<BehaviorArgument> arguments) const
    {
        // No arguments means the default constructor; the list of reflected constructors is not
        // consulted.
        if (arguments.empty())
        {
            return CreateWithScope();
        }
        return ConstructWithScope(Allocate(), true, arguments);
    }

    BehaviorClass::ScopedBehaviorObject BehaviorClass::CreateWithScope(void* address, VQStd::span<BehaviorArgument> arguments) const
    {
        if (arguments.empty())
        {
            return CreateWithScope(address);
        }
        return ConstructWithScope(address, false, arguments);
    }

    // Tries the reflected constructors in their stored order on the same storage, and the first
    // that is callable and whose call succeeds wins. On every failing path storage the class
    // allocated is released, while the caller's own storage is left to the caller.
    BehaviorClass::ScopedBehaviorObject BehaviorClass::ConstructWithScope(
        void* address, bool ownsStorage, VQStd::span<BehaviorArgument> arguments) const
    {
        if (!address)
        {
            return ScopedBehaviorObject();
        }
        using ArgumentList = VQStd::fixed_vector<BehaviorArgument, 64>;
        // The object itself takes the first slot: 63 arguments make 64 entries and fit, 64 would
        // make 65 and are turned away.
        if (arguments.size() + 1 > ArgumentList::capacity())
        {
            // No constructor takes that many: the list would be cut, and a constructor could match what is left.
            if (ownsStorage)
            {
                Deallocate(address);
            }
            return ScopedBehaviorObject();
        }
        BehaviorObject object(address, m_rttiHelper);
        // The storage holds no object yet: the object argument carries no
        // helper, so neither its name nor its conversion asks the instance.
        BehaviorArgument objectArgument;
        objectArgument.m_name = m_rttiHelper ? m_rttiHelper->GetInstanceTypeName(nullptr) : m_name.c_str();
        objectArgument.m_typeId = object.m_typeId;
        // Points at the address held by the local object, not at the storage itself, as the
        // argument is passed as a pointer. The local must therefore stay in place until the
        // constructor calls are over.
        objectArgument.m_value = &object.m_address;
        objectArgument.m_traits = BehaviorParameter::Pointer;
        // Conversions change the arguments they check, so every check and
        // every call gets a fresh list.
        auto makeList = [&](ArgumentList& list)
        {
            list.clear();
            list.emplace_back(objectArgument);
            for (const BehaviorArgument& argument : arguments)
            {
                list.emplace_back(argument);
            }
            return VQStd::span<BehaviorArgument>(list.data(), list.size());
        };
        ArgumentList callArguments;
        for (BehaviorMethod* constructor : m_constructors)
        {
            bool constructed = false;
            try
            {
                // Both lists are built in the same buffer. That works because the check has
                // finished before && lets the second list overwrite the first.
                constructed = constructor->IsCallable(makeList(callArguments), nullptr) && constructor->Call(makeList(callArguments), nullptr);
            }
            catch (...)
            {
                if (ownsStorage)
                {
                    Deallocate(address);
                }
                throw;
            }
            if (constructed)
            {
                return ScopedBehaviorObject(std::move(object), ScopeDestroyer(ownsStorage));
            }
        }
        if (ownsStorage)
        {
            Deallocate(address);
        }
        return ScopedBehaviorObject();
    }

    BehaviorMethod* BehaviorClass::FindMethodByReflectedName(std::string_view name) const
    {
        // The map holds one method for each name; further overloads hang off it through
        // m_nextOverload.
        auto it = m_methods.find(VQStd::string(name));
        return it != m_methods.end() ? it->second : nullptr;
    }

    bool BehaviorClass::IsMethodOverloaded(std::string_view name) const
    {
        BehaviorMethod* method = FindMethodByReflectedName(name);
        return method && method->m_nextOverload;
    }

    VQStd::vector<BehaviorMethod*> BehaviorClass::GetOverloads(std::string_view name) const
    {
        return GetOverloadsIncludeMethod(FindMethodByReflectedName(name));
    }

    // Walks forward from the given method only. With a chain A, B, C, starting at B gives B and C,
    // never A; null gives an empty list.
    VQStd::vector<BehaviorMethod*> BehaviorClass::GetOverloadsIncludeMethod(BehaviorMethod* method) const
    {
        VQStd::vector<BehaviorMethod*> overloads;
        for (; method; method = method->m_nextOverload)
        {
            overloads.push_back(method);
        }
        return overloads;
    }

    VQStd::vector<BehaviorMethod*> BehaviorClass::GetOverloadsExcludeMethod(BehaviorMethod* method) const
    {
        // For the chain A, B, C, excluding A gives B and C. A method at the end of its chain gives
        // an empty list.
        return GetOverloadsIncludeMethod(method ? method->m_nextOverload : nullptr);
    }

    BehaviorProperty* BehaviorClass::FindPropertyByReflectedName(std::string_view name) const
    {
        auto it = m_properties.find(VQStd::string(name));
        return it != m_properties.end() ? it->second : nullptr;
    }

    // Null can mean that there is no such property or that the property has no getter;
    // FindPropertyByReflectedName tells the two apart.
    BehaviorMethod* BehaviorClass::FindGetterByReflectedName(std::string_view name) const
    {
        BehaviorProperty* property = FindPropertyByReflectedName(name);
        return property ? property->m_getter : nullptr;
    }

    BehaviorMethod* BehaviorClass::FindSetterByReflectedName(std::string_view name) const
    {
        BehaviorProperty* property = FindPropertyByReflectedName(name);
        return property ? property->m_setter : nullptr;
    }

    Attribute* BehaviorClass::FindAttribute(Crc32 id) const
    {
        return Internal::FindBehaviorAttribute(m_attributes, id);
    }

    bool BehaviorClass::HasAttribute(Crc32 id) const
    {
        for (const auto& entry : m_attributes)
        {
            if (entry.first == id)
            {
                // The first entry with the id decides: if it holds a null attribute the answer is
                // false, even when a later entry has the same id.
                return entry.second != nullptr;
            }
        }
        return false;
    }
} // namespace VQ
