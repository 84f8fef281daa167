#pragma once
// The behavior context's record of a script-visible class: its native
// lifetime functions, constructors, methods (each the head of an overload
// chain), properties, attributes and buses, and the services that create,
// clone, move and destroy instances through them.

#include <VqCore/RTTI/BehaviorMethod.h>

namespace VQ
{
    using UnwrapperFuncDeleter = void (*)(void* data);

    //! Owned data of a class's unwrapper, deleted with its own delete function.
    struct UnwrapperUserData
    {
        UnwrapperUserData() = default;
        UnwrapperUserData(UnwrapperUserData&& other) noexcept;
        UnwrapperUserData& operator=(UnwrapperUserData&& other) noexcept;
        UnwrapperUserData(const UnwrapperUserData&) = delete;
        UnwrapperUserData& operator=(const UnwrapperUserData&) = delete;
        ~UnwrapperUserData();

        UnwrapperFuncDeleter m_deleteFunction = nullptr;
        void* m_data = nullptr;
    };

    class BehaviorClass
    {
    public:
        using AllocationFunction = void* (*)(void* userData);
        using DeallocationFunction = void (*)(void* address, void* userData);
        using DefaultConstructorFunction = void (*)(void* address, void* userData);
        using DestructorFunction = void (*)(void* address, void* userData);
        using CloneFunction = void (*)(void* destination, const void* source, void* userData);
        using MoveFunction = void (*)(void* destination, void* source, void* userData);
        using UnwrapperFunction = void (*)(void* instance, BehaviorObject& unwrapped, const UnwrapperUserData& userData);

        //! An instance that is destroyed when the scope object ends.
        struct ScopedBehaviorObject
        {
            ScopedBehaviorObject() = default;
            ScopedBehaviorObject(BehaviorObject&& object, VQStd::function<void(BehaviorObject&)>&& destroyer);
            ScopedBehaviorObject(const ScopedBehaviorObject&) = delete;
            ScopedBehaviorObject& operator=(const ScopedBehaviorObject&) = delete;
            //! Exchanges with the source, which then destroys what this one held.
            ScopedBehaviorObject& operator=(ScopedBehaviorObject&& other) noexcept;
            ~ScopedBehaviorObject();

            bool IsValid() const { return m_behaviorObject.IsValid(); }

            BehaviorObject m_behaviorObject;
            VQStd::function<void(BehaviorObject&)> m_scopeDestroyer;
        };

        static void* operator new(std::size_t size);
        static void operator delete(void* address, std::size_t size);

        BehaviorClass() = default;
        BehaviorClass(const BehaviorClass&) = delete;
        BehaviorClass& operator=(const BehaviorClass&) = delete;
        ~BehaviorClass();

        void* Allocate() const;
        void Deallocate(void* address) const;

        BehaviorObject Create() const;
        BehaviorObject Create(void* address) const;
        void Destroy(const BehaviorObject& object) const;
        BehaviorObject Clone(const BehaviorObject& object) const;
        BehaviorObject Move(BehaviorObject&& object) const;

        ScopedBehaviorObject CreateWithScope() const;
        //! The storage stays the caller's; only the destructor runs at scope end.
        ScopedBehaviorObject CreateWithScope(void* address) const;
        ScopedBehaviorObject CreateWithScope(VQStd::span<BehaviorArgument> arguments) const;
        ScopedBehaviorObject CreateWithScope(void* address, VQStd::span<BehaviorArgument> arguments) const;

        BehaviorMethod* FindMethodByReflectedName(std::string_view name) const;
        bool IsMethodOverloaded(std::string_view name) const;
        VQStd::vector<BehaviorMethod*> GetOverloads(std::string_view name) const;
        VQStd::vector<BehaviorMethod*> GetOverloadsIncludeMethod(BehaviorMethod* method) const;
        VQStd::vector<BehaviorMethod*> GetOverloadsExcludeMethod(BehaviorMethod* method) const;
        BehaviorProperty* FindPropertyByReflectedName(std::string_view name) const;
        BehaviorMethod* FindGetterByReflectedName(std::string_view name) const;
        BehaviorMethod* FindSetterByReflectedName(std::string_view name) const;
        Attribute* FindAttribute(Crc32 id) const;
        bool HasAttribute(Crc32 id) const;

        //! The safety checks and explicit overloads a class method declares.
        void PostProcessMethod(BehaviorContext* context, BehaviorMethod& method);

        AllocationFunction m_allocate = nullptr;
        DeallocationFunction m_deallocate = nullptr;
        DefaultConstructorFunction m_defaultConstructor = nullptr;
        VQStd::vector<BehaviorMethod*> m_constructors;
        DestructorFunction m_destructor = nullptr;
        CloneFunction m_cloner = nullptr;
        MoveFunction m_mover = nullptr;
        void* m_userData = nullptr;
        VQStd::string m_name;
        VQStd::vector<Uuid> m_baseClasses;
        VQStd::unordered_map<VQStd::string, BehaviorMethod*> m_methods;
        VQStd::unordered_map<VQStd::string, BehaviorProperty*> m_properties;
        BehaviorAttributeList m_attributes;
        VQStd::unordered_set<VQStd::string> m_requestBuses;
        VQStd::unordered_set<VQStd::string> m_notificationBuses;
        Uuid m_typeId;
        const IRttiHelper* m_rttiHelper = nullptr;
        std::size_t m_alignment = 0;
        std::size_t m_size = 0;
        UnwrapperFunction m_unwrapper = nullptr;
        VQStd::function<u64(void*)> m_valueHasher;
        UnwrapperUserData m_unwrapperUserData;
        Uuid m_wrappedTypeId;

    private:
        ScopedBehaviorObject ConstructWithScope(void* address, bool ownsStorage, VQStd::span<BehaviorArgument> arguments) const;
        //! Ends a scoped object's object: the destructor, then the storage's release when the scope owns it.
        VQStd::function<void(BehaviorObject&)> ScopeDestroyer(bool releaseStorage) const;
    };
} // namespace VQ
