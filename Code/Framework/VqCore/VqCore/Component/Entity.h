#pragma once
// An identified, named owner of components with a lifecycle:
//   Constructed -> Init() -> Init -> Activate() -> Active -> Deactivate() -> Init
// Components may be added, removed or swapped only in Constructed and Init.
// Activation first puts the components in dependency order (DependencySort)
// unless they are known to be in order; a failed sort is reported and leaves
// the entity in Init with nothing activated. The entity announces its
// lifecycle on EntityBus, EntitySystemBus, its own state event and to the
// component application when one is registered. It takes no locks: one thread
// at a time. Ids made here carry a process-wide counter in the upper half and
// the process signature in the lower half.

#include <VqCore/Component/Component.h>
#include <VqCore/EBus/Event.h>

namespace VQ
{
    //! Entities come from here, so memory reports show what entities hold.
    VQ_CHILD_ALLOCATOR_WITH_NAME(EntityAllocator, "EntityAllocator", SystemAllocator);

    class TransformInterface;

    class Entity
    {
    public:
        VQ_RTTI(Entity, "{75651658-8663-478D-9090-2432DFCAFA44}")
        VQ_CLASS_ALLOCATOR(Entity, EntityAllocator)

        using ComponentArrayType = VQStd::vector<Component*>;

        enum class State : u8
        {
            Constructed = 0,
            Initializing = 1,
            Init = 2,
            Activating = 3,
            Active = 4,
            Deactivating = 5,
            Destroying = 6,
            Destroyed = 7,
        };

        using EntityStateEvent = Event<State, State>;

        enum class DependencySortResult : u32
        {
            Success = 0,
            RequiredServiceMissing = 1,
            CyclicDependency = 2,
            IncompatibleServices = 3,
            DescriptorNotRegistered = 4,
        };

        //! Why a dependency sort failed.
        struct FailedSortDetails
        {
            FailedSortDetails() = default;
            FailedSortDetails(DependencySortResult code, const char* format, ...);

            DependencySortResult m_code = DependencySortResult::Success;
            VQStd::string m_message;
            VQStd::string m_explanation;
        };

        using DependencySortOutcome = Outcome<void, FailedSortDetails>;

        explicit Entity(VQStd::string_view name = {});
        Entity(const EntityId& id, VQStd::string_view name = {});
        Entity(const Entity&) = delete;
        Entity& operator=(const Entity&) = delete;
        virtual ~Entity();

        static EntityId MakeId();
        static u32 GetProcessSignature();

        const EntityId& GetId() const { return m_id; }
        //! Refused for the system entity's id and once the entity left Constructed.
        void SetId(const EntityId& id);
        const VQStd::string& GetName() const { return m_name; }
        void SetName(VQStd::string_view name);
        State GetState() const { return m_state; }
        const ComponentArrayType& GetComponents() const { return m_components; }

        void SetRuntimeActiveByDefault(bool activeByDefault) { m_isRuntimeActiveByDefault = activeByDefault; }
        bool IsRuntimeActiveByDefault() const { return m_isRuntimeActiveByDefault; }
        void SetEntitySpawnTicketId(u32 spawnTicketId) { m_entitySpawnTicketId = spawnTicketId; }
        u32 GetEntitySpawnTicketId() const { return m_entitySpawnTicketId; }

        void AddStateEventHandler(EntityStateEvent::Handler& handler);
        void SetState(State state);

        virtual void Init();
        virtual void Activate();
        virtual void Deactivate();

        bool AddComponent(Component* component);
        //! Ownership of a removed component passes back to the caller.
        bool RemoveComponent(Component* component);
        bool SwapComponents(Component* componentToRemove, Component* componentToAdd);

        Component* CreateComponent(const Uuid& componentTypeId);
        Component* CreateComponentIfReady(const Uuid& componentTypeId);
        template<class T>
        T* CreateComponent()
        {
            return static_cast<T*>(CreateComponent(T::RTTI_Type()));
        }

        bool CanAddRemoveComponents() const { return m_state == State::Constructed || m_state == State::Init; }

        //! Whether a component of the type could join without breaking service
        //! requirements; the lists, when given, receive the reasons.
        bool IsComponentReadyToAdd(const Uuid& componentTypeId, const Component* instance = nullptr,
            ComponentDescriptor::DependencyArrayType* servicesNeededToBeAdded = nullptr,
            ComponentArrayType* incompatibleComponents = nullptr) const;
        bool IsComponentReadyToRemove(Component* component, ComponentArrayType* componentsNeededToBeRemoved = nullptr) const;

        Component* FindComponent(ComponentId id) const;
        //! Exact type match, no base classes.
        Component* FindComponent(const Uuid& typeId) const;
        ComponentArrayType FindComponents(const Uuid& typeId) const;
        template<class T>
        T* FindComponent() const
        {
            return static_cast<T*>(FindComponent(T::RTTI_Type()));
        }

        DependencySortResult EvaluateDependencies();
        DependencySortOutcome EvaluateDependenciesGetDetails();
        void InvalidateDependencies() { m_isDependencyReady = false; }
        bool IsDependencyReady() const { return m_isDependencyReady; }
        //! Orders the components by their services; on failure the list is unchanged.
        static DependencySortOutcome DependencySort(ComponentArrayType& inOutComponents);

        TransformInterface* GetTransform() const;
        //! Announces the name; only while Active.
        void OnNameChanged() const;

        static void Reflect(ReflectContext* context);

    protected:
        EntityId m_id;
        ComponentArrayType m_components;
        EntityStateEvent m_stateEvent;
        mutable TransformInterface* m_transform = nullptr;
        VQStd::string m_name;
        u32 m_entitySpawnTicketId = 0;
        State m_state = State::Constructed;
        bool m_isDependencyReady = false;
        bool m_isRuntimeActiveByDefault = true;
        //! Set for the whole destructor, whose news reach listeners while the stored state still reads Init.
        bool m_isBeingDestroyed = false;

    private:
        friend class JsonEntitySerializer;
        friend class Component;

        //! Empties the slot of a component destroyed while it could not be removed; the slot
        //! stays, so that a walk over the list in progress stays valid.
        void ForgetDestroyedComponent(const Component* component);

        void ReportNotReadyDescriptor(const Component* component) const;
        //! The refusals that removing and swapping share.
        bool CheckRemovable(const Component* component, const char* nullMessage) const;
    };
} // namespace VQ
