#pragma once
// The system component that owns the entity context of the running game.
// While active it holds a game slice ownership service (a new one on every
// activation, the same context id throughout) and answers the game entity
// context bus. Entities are initialized as they join and activated when they
// are active by default; only entity lists led by an entity with a transform
// may join. Destruction is lazy: an entity is deactivated (or handed to the
// spawnable entities interface when it was spawned) at once and destroyed on
// the next tick, descendants before their ancestors. While active it also
// keeps the game's entity bounds unions in the default visibility scene.
//
// Main thread only; the deferred destruction runs from the tick bus's queued
// functions, so in a process that never ticks it never happens.

#include <VqFramework/Entity/EntityContext.h>
#include <VqFramework/Entity/GameEntityContextBus.h>
#include <VqFramework/Visibility/EntityVisibilityBoundsUnionSystem.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>

#include <memory>

namespace VqFramework
{
    class GameEntityContextComponent
        : public VQ::Component
        , public EntityContext
        , public GameEntityContextRequestBus::Handler
    {
    public:
        VQ_COMPONENT(GameEntityContextComponent, "{DA235454-DD9C-468C-AE70-404E415BAA6C}", VQ::Component)

        GameEntityContextComponent();
        ~GameEntityContextComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible);
        static void GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required);

        // Component
        void Init() override {}
        void Activate() override;
        void Deactivate() override;

        // GameEntityContextRequests
        EntityContextId GetGameContextId() override { return GetContextId(); }
        EntityContext* GetGameContext() override { return this; }
        void ResetGameContext() override { ResetContext(); }
        VQ::Entity* CreateGameEntity(const char* name) override { return CreateEntity(name); }
        BehaviorEntity CreateGameEntityForBehaviorContext(const char* name) override { return BehaviorEntity(CreateGameEntity(name)); }
        void AddGameEntity(VQ::Entity* entity) override { AddEntity(entity); }
        void DestroyGameEntity(const VQ::EntityId& id) override { DestroyGameEntityInternal(id, false); }
        void DestroyGameEntityAndDescendants(const VQ::EntityId& id) override { DestroyGameEntityInternal(id, true); }
        void ActivateGameEntity(const VQ::EntityId& id) override { ActivateEntity(id); }
        void DeactivateGameEntity(const VQ::EntityId& id) override { DeactivateEntity(id); }
        bool LoadFromStream(VQ::IO::GenericStream& stream, bool remapIds) override;
        VQStd::string GetEntityName(const VQ::EntityId& id) override;

        //! Not active by default: the caller activates it.
        VQ::Entity* CreateEntity(const char* name) override;

        const EntityVisibilityBoundsUnionSystem& GetEntityVisibilityBoundsUnionSystem() const { return m_entityVisibilityBoundsUnionSystem; }

    protected:
        void OnRootEntityReloaded() override;
        void OnContextEntitiesAdded(const EntityList& entities) override;
        //! Announces the reset; the context's resetting flag stays as it is.
        void OnContextReset() override;
        //! True for an empty list or one whose first entity has a transform component.
        bool ValidateEntitiesAreValidForContext(const EntityList& entities) override;

    private:
        void DestroyGameEntityInternal(const VQ::EntityId& id, bool withDescendants);
        //! The deferred destruction of one entity: at once, unless a spawn ticket may still hold it.
        void DestroyOnceReleased(VQ::Entity& entity);

        //! Connected from Activate to Deactivate.
        EntityVisibilityBoundsUnionSystem m_entityVisibilityBoundsUnionSystem;
        //! Between Activate and Deactivate: a second activation would replace the service holding the entities.
        bool m_active = false;

        //! Read by the destructions queued on the tick bus: a component destroyed before the tick is not touched.
        //! Renewed whenever the context takes all its entities down (a reset, a deactivation), so that a request
        //! still waiting does not reach entities loaded afterwards under the same ids.
        std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    };
} // namespace VqFramework
