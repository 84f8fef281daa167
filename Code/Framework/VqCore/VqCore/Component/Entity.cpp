#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityBus.h>
#include <VqCore/Component/TransformBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Module/Environment.h>
#include <VqCore/Platform/Platform.h>
#include <VqCore/std/time.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace VQ
{
    namespace
    {
        constexpr u32 EntityIdCounterVariableId = 0xBE691C64;
        constexpr u32 ProcessSignatureVariableId = 0x47681763;

        ComponentApplicationRequests* GetApplication()
        {
            return Interface<ComponentApplicationRequests>::Get();
        }

        unsigned long long AsUll(const EntityId& id)
        {
            return static_cast<unsigned long long>(static_cast<u64>(id));
        }

        //! A lifecycle call of an entity that sends news: a listener (or a component) may destroy the entity
        //! meanwhile, and the call must then end without touching it. An entity belongs to one thread at a time,
        //! so the calls under way on this thread form a stack that its destructor marks.
        class LifecycleCall
        {
        public:
            //! What the call does to the components: Activate and Deactivate switch them on and off. A rename
            //! switches none, but its news is overtaken by a later rename all the same.
            enum class Switch
            {
                None,
                On,
                Off,
                Rename,
            };

            explicit LifecycleCall(const Entity* entity, Switch switches = Switch::None)
                : m_entity(entity)
                , m_outer(t_innermost)
                , m_switches(switches)
            {
                if (switches != Switch::None)
                {
                    // A listener that stops or restarts the entity from inside an activation or a deactivation
                    // has told everyone the newer news already: the older call's news, told afterwards, would
                    // leave them believing a state the entity is no longer in, and would stop its components twice.
                    // A rename from inside a rename likewise leaves the older name untold to those still waiting.
                    for (LifecycleCall* call = t_innermost; call; call = call->m_outer)
                    {
                        if (call->m_entity == entity && !call->m_destroyed && call->m_switches != Switch::None
                            && (call->m_switches == Switch::Rename) == (switches == Switch::Rename))
                        {
                            call->m_overtaken = true;
                        }
                    }
                }
                t_innermost = this;
            }
            ~LifecycleCall() { t_innermost = m_outer; }
            LifecycleCall(const LifecycleCall&) = delete;
            LifecycleCall& operator=(const LifecycleCall&) = delete;

            bool EntityDestroyed() const { return m_destroyed; }
            //! Destroyed, or a later activation or deactivation began from inside this one.
            bool Ended() const { return m_destroyed || m_overtaken; }
            //! A later call of the same kind began from inside this one.
            bool Overtaken() const { return m_overtaken; }

            //! Whether a call that switches the entity so, and that nothing overtook, is under way on this thread.
            static bool UnderWay(const Entity* entity, Switch switches)
            {
                for (const LifecycleCall* call = t_innermost; call; call = call->m_outer)
                {
                    if (call->m_entity == entity && call->m_switches == switches && !call->Ended())
                    {
                        return true;
                    }
                }
                return false;
            }

            //! A call that starts or stops components keeps here how many of the first ones are running.
            void SetRunningComponents(std::size_t count) { m_runningComponents = count; }

            //! Marks every call under way for the entity; answers how many of its first components the
            //! innermost call that starts or stops them left running, or NotTracked.
            static std::size_t MarkDestroyed(const Entity* entity)
            {
                std::size_t running = NotTracked;
                for (LifecycleCall* call = t_innermost; call; call = call->m_outer)
                {
                    if (call->m_entity == entity)
                    {
                        call->m_destroyed = true;
                        if (running == NotTracked)
                        {
                            running = call->m_runningComponents;
                        }
                    }
                }
                return running;
            }

            static constexpr std::size_t NotTracked = static_cast<std::size_t>(-1);

        private:
            static thread_local LifecycleCall* t_innermost;
            const Entity* m_entity;
            LifecycleCall* m_outer;
            std::size_t m_runningComponents = NotTracked;
            Switch m_switches = Switch::None;
            bool m_destroyed = false;
            bool m_overtaken = false;
        };
        thread_local LifecycleCall* LifecycleCall::t_innermost = nullptr;

        //! Tells the news at the entity's id, then on the system bus, handler by handler: once the call has ended,
        //! the listeners still to come are not told what is no longer so.
        void TellWhileCurrent(const LifecycleCall& call, const EntityId& id, void (EntityEvents::*atId)(const EntityId&),
            void (EntitySystemEvents::*onSystem)(const EntityId&))
        {
            EntityBus::Event(id,
                [&call, &id, atId](EntityEvents* handler)
                {
                    if (!call.Ended())
                    {
                        (handler->*atId)(id);
                    }
                });
            EntitySystemBus::Broadcast(
                [&call, &id, onSystem](EntitySystemEvents* handler)
                {
                    if (!call.Ended())
                    {
                        (handler->*onSystem)(id);
                    }
                });
        }
    } // namespace

    Entity::Entity(VQStd::string_view name)
        : Entity(MakeId(), name)
    {
    }

    Entity::Entity(const EntityId& id, VQStd::string_view name)
        : m_id(id)
        , m_name(name)
    {
        if (m_name.empty())
        {
            char text[32];
            std::snprintf(text, sizeof(text), "%llu", AsUll(id));
            m_name = text;
        }
    }

    Entity::~Entity()
    {
        const std::size_t runningComponents = LifecycleCall::MarkDestroyed(this);
        m_isBeingDestroyed = true;
        if (m_state == State::Initializing || m_state == State::Activating || m_state == State::Deactivating)
        {
            VQ_Assert(false, "Unsafe to delete an entity during its state transition.");
        }
        if (m_state == State::Active)
        {
            Deactivate();
        }
        else if ((m_state == State::Activating || m_state == State::Deactivating) && runningComponents != LifecycleCall::NotTracked)
        {
            // Destroyed by a component (or a listener) partway through: the components still running are
            // stopped as a deactivation would, the latest started first, so that none is deleted while it
            // is still connected to what it started. The one whose call destroyed the entity is not counted.
            for (std::size_t i = std::min(runningComponents, m_components.size()); i-- > 0;)
            {
                if (Component* component = m_components[i])
                {
                    component->Deactivate();
                }
            }
        }

        // The stored state stays as it is: destruction is only announced.
        const bool announce = m_state == State::Init;
        if (announce)
        {
            EntitySystemBus::Broadcast(&EntitySystemEvents::OnEntityDestruction, m_id);
            EntityBus::Event(m_id, &EntityEvents::OnEntityDestruction, m_id);
            if (ComponentApplicationRequests* application = GetApplication())
            {
                application->RemoveEntity(this);
            }
            m_stateEvent.Signal(State::Init, State::Destroying);
        }
        else if (m_state != State::Constructed)
        {
            // Destroyed in the middle of a transition (by a listener of its state, or of its own addition): the
            // application took the entity in when it was initialised and must not keep a pointer to it. The
            // removal finds nothing when the entity never got that far.
            if (ComponentApplicationRequests* application = GetApplication())
            {
                application->RemoveEntity(this);
            }
        }

        // Each component's destructor leaves the list through RemoveComponent,
        // which refuses outside Constructed and Init; detach them here so that
        // the walk does not depend on that.
        ComponentArrayType components;
        components.swap(m_components);
        for (auto it = components.rbegin(); it != components.rend(); ++it)
        {
            if (Component* component = *it)
            {
                component->SetEntity(nullptr);
                delete component;
            }
        }

        if (announce)
        {
            EntitySystemBus::Broadcast(&EntitySystemEvents::OnEntityDestroyed, m_id);
            EntityBus::Event(m_id, &EntityEvents::OnEntityDestroyed, m_id);
            m_stateEvent.Signal(State::Destroying, State::Destroyed);
        }
    }

    EntityId Entity::MakeId()
    {
        static EnvironmentVariable<std::atomic<u32>> s_counter =
            Environment::CreateVariable<std::atomic<u32>>(EntityIdCounterVariableId, 1u);
        const u32 count = s_counter->fetch_add(1, std::memory_order_relaxed);
        return EntityId((u64(count) << 32) | u64(GetProcessSignature()));
    }

    u32 Entity::GetProcessSignature()
    {
        static EnvironmentVariable<u32> s_signature = []
        {
            EnvironmentVariable<u32> found = Environment::FindVariable<u32>(ProcessSignatureVariableId);
            if (found.IsConstructed())
            {
                return found;
            }
            unsigned char record[16];
            const u32 machineId = static_cast<u32>(Platform::GetLocalMachineId());
            const u32 processId = static_cast<u32>(Platform::GetCurrentProcessId());
            const u64 timeMs = static_cast<u64>(VQStd::GetTimeUTCMilliSecond());
            for (int i = 0; i < 4; ++i)
            {
                record[i] = static_cast<unsigned char>(machineId >> (8 * i));
                record[4 + i] = static_cast<unsigned char>(processId >> (8 * i));
            }
            for (int i = 0; i < 8; ++i)
            {
                record[8 + i] = static_cast<unsigned char>(timeMs >> (8 * i));
            }
            // Another module may have created it meanwhile: its value is kept.
            return Environment::CreateVariable<u32>(ProcessSignatureVariableId, u32(Crc32(record, sizeof(record), false)));
        }();
        return *s_signature;
    }

    void Entity::SetId(const EntityId& id)
    {
        if (static_cast<u64>(id) == SystemEntityId)
        {
            VQ_Assert(false, "You may not set the ID of an entity to the system entity ID.");
            return;
        }
        if (m_state != State::Constructed)
        {
            VQ_Assert(false, "You may not alter the ID of an entity when it is active or initialized");
            return;
        }
        m_id = id;
    }

    namespace
    {
        //! An entity's existence being announced on this thread, and the handlers that connected meanwhile: their
        //! connection told them already, so the announcement passes them by.
        struct ExistenceBeingTold
        {
            EntityId m_id;
            VQStd::vector<EntityEvents*> m_told;
            ExistenceBeingTold* m_outer = nullptr;
        };
        thread_local ExistenceBeingTold* t_existenceBeingTold = nullptr;
    } // namespace

    void EntityConnectionPolicy::Connect(EntityEvents* handler, const EntityId& id)
    {
        Entity* entity = nullptr;
        ComponentApplicationBus::BroadcastResult(entity, &ComponentApplicationRequests::FindEntity, id);
        if (entity)
        {
            for (ExistenceBeingTold* telling = t_existenceBeingTold; telling; telling = telling->m_outer)
            {
                if (telling->m_id == id)
                {
                    telling->m_told.push_back(handler);
                }
            }
            handler->OnEntityExists(id);
        }
    }

    void Entity::SetName(VQStd::string_view name)
    {
        m_name = name;
        OnNameChanged();
    }

    void Entity::AddStateEventHandler(EntityStateEvent::Handler& handler)
    {
        handler.Connect(m_stateEvent);
    }

    void Entity::SetState(State state)
    {
        const State previous = m_state;
        m_state = state;
        m_stateEvent.Signal(previous, state);
    }

    void Entity::Init()
    {
        // A call in the wrong state is refused after its report: going on would initialise the components again
        // (or, on an active entity, put it back to Init with its components still active).
        if (m_state != State::Constructed)
        {
            VQ_Assert(false, "Component should be in Constructed state to be Initialized!");
            return;
        }
        const LifecycleCall call(this);
        SetState(State::Initializing);
        if (call.EntityDestroyed())
        {
            return;
        }

        if (ComponentApplicationRequests* application = GetApplication())
        {
            const bool added = application->AddEntity(this);
            if (call.EntityDestroyed())
            {
                return;
            }
            if (!added)
            {
                VQ_Assert(false, "Failed to add entity '%s' [0x%llx]! Did you already register an entity with this ID?", m_name.c_str(),
                    AsUll(m_id));
            }
        }

        for (std::size_t i = 0; i < m_components.size();)
        {
            Component* component = m_components[i];
            if (component == nullptr)
            {
                m_components.erase(m_components.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            component->SetEntity(this);
            component->Init();
            if (call.EntityDestroyed())
            {
                return;
            }
            ++i;
        }

        SetState(State::Init);
        if (call.EntityDestroyed())
        {
            return;
        }
        const EntityId id = m_id;
        {
            // A handler that a listener connects meanwhile is told at once that the entity exists; whether this
            // announcement would still reach it depends on where that listener stands, so it passes it by.
            ExistenceBeingTold telling{ id, {}, t_existenceBeingTold };
            t_existenceBeingTold = &telling;
            struct Told
            {
                ExistenceBeingTold& m_telling;
                ~Told() { t_existenceBeingTold = m_telling.m_outer; }
            } told{ telling };
            EntityBus::Event(id,
                [&telling, &id](EntityEvents* handler)
                {
                    if (std::find(telling.m_told.begin(), telling.m_told.end(), handler) == telling.m_told.end())
                    {
                        handler->OnEntityExists(id);
                    }
                });
        }
        if (call.EntityDestroyed())
        {
            return;
        }
        EntitySystemBus::Broadcast(&EntitySystemEvents::OnEntityInitialized, id);
    }

    void Entity::Activate()
    {
        if (m_state != State::Init)
        {
            // Going on would activate every component a second time, or ones never initialised.
            VQ_Assert(false, "Entity should be in Init state to be Activated!");
            return;
        }
        if (m_isBeingDestroyed)
        {
            // A listener of the destruction news: the components it would start are deleted next, still running.
            VQ_Assert(false, "An entity being destroyed cannot be activated.");
            return;
        }

        if (!m_isDependencyReady)
        {
            const DependencySortOutcome outcome = DependencySort(m_components);
            m_isDependencyReady = outcome.IsSuccess();
            if (!m_isDependencyReady)
            {
                char idText[32];
                std::snprintf(idText, sizeof(idText), "[%llu]", AsUll(m_id));
                VQ_Error("Entity", false, "Entity '%s' %s cannot be activated. %s", m_name.c_str(), idText,
                    outcome.GetError().m_message.c_str());
                return;
            }
        }

        LifecycleCall call(this, LifecycleCall::Switch::On);
        call.SetRunningComponents(0);
        SetState(State::Activating);
        if (call.EntityDestroyed())
        {
            return;
        }
        for (std::size_t i = 0; i < m_components.size(); ++i)
        {
            if (Component* component = m_components[i])
            {
                component->Activate();
                if (call.EntityDestroyed())
                {
                    return;
                }
            }
            call.SetRunningComponents(i + 1);
        }
        SetState(State::Active);
        if (call.EntityDestroyed())
        {
            return;
        }

        const EntityId id = m_id;
        TellWhileCurrent(call, id, &EntityEvents::OnEntityActivated, &EntitySystemEvents::OnEntityActivated);
        if (call.Ended())
        {
            return;
        }
        if (ComponentApplicationRequests* application = GetApplication())
        {
            application->SignalEntityActivated(this);
        }
    }

    void Entity::Deactivate()
    {
        if (m_state != State::Active)
        {
            // Refused before anything is announced: listeners hear of a deactivation only when there is one, and
            // components are deactivated once for each activation.
            VQ_Assert(false, "Component should be in Active state to be Deactivated!");
            return;
        }
        if (LifecycleCall::UnderWay(this, LifecycleCall::Switch::Off))
        {
            // A listener of the deactivation news stopping the entity again: the stop under way finishes it, and
            // a second one would tell its news twice and stop the components twice.
            return;
        }
        LifecycleCall call(this, LifecycleCall::Switch::Off);
        if (ComponentApplicationRequests* application = GetApplication())
        {
            application->SignalEntityDeactivated(this);
            if (call.Ended())
            {
                return;
            }
        }
        const EntityId id = m_id;
        TellWhileCurrent(call, id, &EntityEvents::OnEntityDeactivated, &EntitySystemEvents::OnEntityDeactivated);
        if (call.Ended())
        {
            return;
        }

        call.SetRunningComponents(m_components.size());
        SetState(State::Deactivating);
        if (call.EntityDestroyed())
        {
            return;
        }
        for (std::size_t i = m_components.size(); i-- > 0;)
        {
            call.SetRunningComponents(i);
            if (Component* component = m_components[i])
            {
                component->Deactivate();
                if (call.EntityDestroyed())
                {
                    return;
                }
            }
        }
        m_transform = nullptr;
        SetState(State::Init);
    }

    bool Entity::AddComponent(Component* component)
    {
        if (component == nullptr)
        {
            VQ_Assert(false, "Invalid component!");
            return false;
        }
        if (!CanAddRemoveComponents())
        {
            VQ_Assert(false, "Can't add component while the entity is active!");
            return false;
        }
        if (m_isBeingDestroyed)
        {
            // The destructor has taken the list it deletes: one added now would be left behind, pointing at the
            // freed entity. The caller keeps it.
            VQ_Assert(false, "Can't add component to an entity being destroyed!");
            return false;
        }
        if (Entity* owner = component->GetEntity())
        {
            VQ_Assert(false, "Component is already added to entity %p [0x%llx]", static_cast<void*>(owner), AsUll(owner->GetId()));
            return false;
        }
        if (std::find(m_components.begin(), m_components.end(), component) != m_components.end())
        {
            return false;
        }
        if (component->GetId() != InvalidComponentId && FindComponent(component->GetId()) != nullptr)
        {
            component->m_id = InvalidComponentId; // SetEntity draws a fresh one
        }

        component->SetEntity(this);
        {
            // The hook runs outside code, which may destroy this entity: the component, not yet in the list, is
            // then handed back detached, as on any refusal, and nothing of the entity is touched after that.
            const LifecycleCall call(this);
            component->OnAfterEntitySet();
            if (call.EntityDestroyed())
            {
                component->SetEntity(nullptr);
                return false;
            }
        }
        m_components.push_back(component);
        m_isDependencyReady = false;
        if (m_state == State::Init)
        {
            // Last: the component's Init may destroy this entity, and nothing of it may be touched after that.
            component->Init();
        }
        return true;
    }

    bool Entity::RemoveComponent(Component* component)
    {
        if (!CheckRemovable(component, "Invalid component!"))
        {
            return false;
        }
        auto found = std::find(m_components.begin(), m_components.end(), component);
        if (found == m_components.end())
        {
            return false;
        }
        m_components.erase(found);
        component->SetEntity(nullptr);
        m_isDependencyReady = false;
        return true;
    }

    bool Entity::SwapComponents(Component* componentToRemove, Component* componentToAdd)
    {
        if (componentToAdd == nullptr)
        {
            VQ_Assert(false, "Invalid component");
            return false;
        }
        if (!CheckRemovable(componentToRemove, "Invalid component"))
        {
            return false;
        }
        if (Entity* addOwner = componentToAdd->GetEntity())
        {
            VQ_Assert(false, "Component already belongs to this entity %p [0x%llx]", static_cast<void*>(addOwner), AsUll(addOwner->GetId()));
            return false;
        }
        auto found = std::find(m_components.begin(), m_components.end(), componentToRemove);
        if (found == m_components.end())
        {
            return false;
        }
        const ComponentId id = componentToRemove->GetId();
        componentToRemove->SetEntity(nullptr);
        *found = componentToAdd;
        componentToAdd->m_id = id;
        componentToAdd->SetEntity(this);
        m_isDependencyReady = false;
        if (m_state == State::Init)
        {
            // Last: the component's Init may destroy this entity, and nothing of it may be touched after that.
            componentToAdd->Init();
        }
        return true;
    }

    bool Entity::CheckRemovable(const Component* component, const char* nullMessage) const
    {
        if (component == nullptr)
        {
            VQ_Assert(false, "%s", nullMessage);
            return false;
        }
        if (!CanAddRemoveComponents())
        {
            VQ_Assert(false, "Can't remove component while the entity is active!");
            return false;
        }
        const Entity* owner = component->GetEntity();
        if (owner != this && owner != nullptr)
        {
            VQ_Assert(false, "Component doesn't belong to this entity %p [0x%llx] it belongs to %p [0x%llx]", static_cast<const void*>(this),
                AsUll(m_id), static_cast<const void*>(owner), AsUll(owner->GetId()));
            return false;
        }
        return true;
    }

    void Entity::ForgetDestroyedComponent(const Component* component)
    {
        for (Component*& slot : m_components)
        {
            if (slot == component)
            {
                slot = nullptr;
                m_isDependencyReady = false;
            }
        }
    }

    Component* Entity::CreateComponent(const Uuid& componentTypeId)
    {
        Component* component = nullptr;
        ComponentDescriptorBus::EventResult(component, componentTypeId, &ComponentDescriptor::CreateComponent);
        if (component != nullptr)
        {
            // The new component's Init runs outside code, which may destroy this entity or the component: the
            // caller is then handed nothing, rather than a pointer to what is gone.
            const LifecycleCall call(this);
            if (AddComponent(component))
            {
                if (call.EntityDestroyed() || std::find(m_components.begin(), m_components.end(), component) == m_components.end())
                {
                    return nullptr;
                }
                return component;
            }
            delete component;
            return nullptr;
        }
        const char* name = nullptr;
        ComponentDescriptorBus::EventResult(name, componentTypeId, &ComponentDescriptor::GetName);
        VQ_Assert(false, "Failed to create component: %s", name ? name : componentTypeId.ToString().c_str());
        return nullptr;
    }

    Component* Entity::CreateComponentIfReady(const Uuid& componentTypeId)
    {
        return IsComponentReadyToAdd(componentTypeId) ? CreateComponent(componentTypeId) : nullptr;
    }

    Component* Entity::FindComponent(ComponentId id) const
    {
        for (Component* component : m_components)
        {
            if (component != nullptr && component->GetId() == id)
            {
                return component;
            }
        }
        return nullptr;
    }

    Component* Entity::FindComponent(const Uuid& typeId) const
    {
        for (Component* component : m_components)
        {
            if (component != nullptr && component->RTTI_GetType() == typeId)
            {
                return component;
            }
        }
        return nullptr;
    }

    Entity::ComponentArrayType Entity::FindComponents(const Uuid& typeId) const
    {
        ComponentArrayType found;
        for (Component* component : m_components)
        {
            if (component != nullptr && component->RTTI_GetType() == typeId)
            {
                found.push_back(component);
            }
        }
        return found;
    }

    Entity::DependencySortResult Entity::EvaluateDependencies()
    {
        const DependencySortOutcome outcome = EvaluateDependenciesGetDetails();
        return outcome.IsSuccess() ? DependencySortResult::Success : outcome.GetError().m_code;
    }

    Entity::DependencySortOutcome Entity::EvaluateDependenciesGetDetails()
    {
        if (m_isDependencyReady)
        {
            return DependencySortOutcome::Success();
        }
        DependencySortOutcome outcome = DependencySort(m_components);
        m_isDependencyReady = outcome.IsSuccess();
        return outcome;
    }

    TransformInterface* Entity::GetTransform() const
    {
        // Looked up each time: a handler that leaves the bus while the entity runs (one that is no component of
        // it, so no deactivation clears the last answer) would be handed out again after it is freed.
        m_transform = TransformBus::FindFirstHandler(m_id);
        return m_transform;
    }

    void Entity::OnNameChanged() const
    {
        if (m_state != State::Active)
        {
            return;
        }
        // A listener of the entity may delete it: the announcement goes on from copies, not this entity. One that
        // renames it again has had everyone told the newer name already: this one reaches nobody after that.
        const LifecycleCall call(this, LifecycleCall::Switch::Rename);
        const EntityId id = m_id;
        const VQStd::string name = m_name;
        EntityBus::Event(id,
            [&call, &name](EntityEvents* handler)
            {
                if (!call.Overtaken())
                {
                    handler->OnEntityNameChanged(name);
                }
            });
        EntitySystemBus::Broadcast(
            [&call, &id, &name](EntitySystemEvents* handler)
            {
                if (!call.Overtaken())
                {
                    handler->OnEntityNameChanged(id, name);
                }
            });
    }
} // namespace VQ
