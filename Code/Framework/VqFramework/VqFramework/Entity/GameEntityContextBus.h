#pragma once
// How game code reaches the game entity context (one handler: the game entity
// context component, while it is active) and the context's milestones
// (broadcast). Main thread only.

#include <VqFramework/Entity/EntityContextTypes.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class Entity;
    namespace IO
    {
        class GenericStream;
    }
} // namespace VQ

namespace VqFramework
{
    class EntityContext;

    class GameEntityContextRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;

        virtual EntityContextId GetGameContextId() = 0;
        virtual EntityContext* GetGameContext() = 0;
        //! Initialized but not activated: a created entity is not active by default.
        virtual VQ::Entity* CreateGameEntity(const char* name) = 0;
        //! Initialized at once, and activated when it is active by default.
        virtual void AddGameEntity(VQ::Entity* entity) = 0;
        //! Deactivated at once, destroyed on the next tick.
        virtual void DestroyGameEntity(const VQ::EntityId& id) = 0;
        //! The same for the entity and its transform descendants, the last descendant first.
        virtual void DestroyGameEntityAndDescendants(const VQ::EntityId& id) = 0;
        virtual void ActivateGameEntity(const VQ::EntityId& id) = 0;
        virtual void DeactivateGameEntity(const VQ::EntityId& id) = 0;
        //! Replaces the game's entities with the stream's; true when the stream was taken.
        virtual bool LoadFromStream(VQ::IO::GenericStream& stream, bool remapIds) = 0;
        virtual void ResetGameContext() = 0;
        //! Empty when no component application answers.
        virtual VQStd::string GetEntityName(const VQ::EntityId& id) = 0;

        virtual ~GameEntityContextRequests() = default;
    };
    using GameEntityContextRequestBus = VQ::EBus<GameEntityContextRequests>;

    class GameEntityContextEvents : public VQ::EBusTraits
    {
    public:
        //! The root entity was reloaded; its entities are about to start.
        virtual void OnPreGameEntitiesStarted() {}
        //! A stream load finished.
        virtual void OnGameEntitiesStarted() {}
        virtual void OnGameEntitiesReset() {}

        virtual ~GameEntityContextEvents() = default;
    };
    using GameEntityContextEventBus = VQ::EBus<GameEntityContextEvents>;
} // namespace VqFramework
