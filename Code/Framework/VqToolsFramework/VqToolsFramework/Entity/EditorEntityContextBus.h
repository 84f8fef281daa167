#pragma once
// The editor entity context's buses: the one edit-time context that owns the
// entities being edited answers the requests (one handler, guarded by a
// reader/writer lock); the notifications tell its listeners of the entity
// lifecycle, of loads, resets and play-in-editor, and of how new children are
// ordered (any number of handlers, no lock); per entity context, whether
// entities in its viewport can be picked by id. Every request has the
// failure answer as its default, which stands when nobody answers.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqFramework/Entity/EntityContextTypes.h>

#include <VqCore/Component/ComponentTypeList.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Serialization/ObjectStream.h>
#include <VqCore/Slice/SliceComponent.h>
#include <VqCore/std/string/string.h>


namespace VQ::IO
{
    class GenericStream;
}
namespace VqFramework
{
    class EntityContext;
}

namespace VqToolsFramework
{
    using EntityIdToEntityIdMap = VqFramework::EntityIdToEntityIdMap;

    class EditorEntityContextRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using MutexType = VQ::EBusSharedDispatchMutex;
        virtual ~EditorEntityContextRequests() = default;

        virtual VqFramework::EntityContextId GetEditorEntityContextId() = 0;
        virtual VqFramework::EntityContext* GetEditorEntityContext() { return nullptr; }
        //! A new entity, set up and announced; the invalid id when none could be made.
        virtual VQ::EntityId CreateNewEditorEntity(const char* /*name*/) { return VQ::EntityId(); }
        //! As CreateNewEditorEntity with the given id; the invalid id when the
        //! id is invalid or already taken.
        virtual VQ::EntityId CreateNewEditorEntityWithId(const char* /*name*/, const VQ::EntityId& /*entityId*/) { return VQ::EntityId(); }
        virtual void AddEditorEntity(VQ::Entity* /*entity*/) {}
        virtual void AddEditorEntities(const EntityList& /*entities*/) {}
        //! Hands newly made entities to the editor's entity ownership service.
        virtual void HandleEntitiesAdded(const EntityList& /*entities*/) {}
        //! Announces one new editor entity; null is ignored.
        virtual void FinalizeEditorEntity(VQ::Entity* /*entity*/) {}
        virtual void DestroyEditorEntity(VQ::EntityId /*entityId*/) {}
        //! Copies under fresh ids, references among the copies remapped; the
        //! copies belong to the caller. False, with both outputs empty, on failure.
        virtual bool CloneEditorEntities(const EntityIdList& /*sourceEntities*/, EntityList& /*resultEntities*/,
            EntityIdToEntityIdMap& /*sourceToCloneEntityIdMap*/)
        {
            return false;
        }
        virtual bool SaveToStreamForEditor(
            VQ::IO::GenericStream& /*stream*/, const EntityList& /*entities*/, VQ::SliceComponent::SliceReferenceToInstancePtrs& /*instances*/)
        {
            return false;
        }
        virtual void GetLooseEditorEntities(EntityList& /*entities*/) {}
        virtual bool SaveToStreamForGame(VQ::IO::GenericStream& /*stream*/, VQ::DataStream::StreamType /*streamType*/) { return false; }
        virtual bool LoadFromStream(VQ::IO::GenericStream& /*stream*/) { return false; }
        //! The path names the level file, as complete UTF-8 text.
        virtual bool LoadFromStreamWithLayers(VQ::IO::GenericStream& /*stream*/, VQStd::string_view /*levelPakFile*/) { return false; }
        virtual void ResetEditorContext() {}
        virtual void StartPlayInEditor() {}
        virtual void StopPlayInEditor() {}
        virtual bool IsEditorRunningGame() { return false; }
        virtual bool IsEditorRequestingGame() { return false; }
        virtual bool IsEditorEntity(VQ::EntityId /*entityId*/) { return false; }
        //! Adds each component every editor entity must carry that the entity lacks.
        virtual void AddRequiredComponents(VQ::Entity& /*entity*/) {}
        virtual const VQ::ComponentTypeList& GetRequiredComponentTypes()
        {
            static const VQ::ComponentTypeList none;
            return none;
        }
        //! The editor keeps no editor-to-runtime id correspondence: both answer false.
        virtual bool MapEditorIdToRuntimeId(const VQ::EntityId& /*editorId*/, VQ::EntityId& /*runtimeId*/) { return false; }
        virtual bool MapRuntimeIdToEditorId(const VQ::EntityId& /*runtimeId*/, VQ::EntityId& /*editorId*/) { return false; }
    };
    using EditorEntityContextRequestBus = VQ::EBus<EditorEntityContextRequests>;

    class EditorEntityContextNotification : public VQ::EBusTraits
    {
    public:
        virtual ~EditorEntityContextNotification() = default;

        virtual void OnPrepareForContextReset() {}
        virtual void OnContextReset() {}
        virtual void OnEditorEntityCreated(const VQ::EntityId& /*entityId*/) {}
        virtual void OnEditorEntityDeleted(const VQ::EntityId& /*entityId*/) {}
        virtual void OnEditorEntityDuplicated(const VQ::EntityId& /*oldEntity*/, const VQ::EntityId& /*newEntity*/) {}
        virtual void OnStartPlayInEditorBegin() {}
        virtual void OnStartPlayInEditor() {}
        virtual void OnStopPlayInEditorBegin() {}
        virtual void OnStopPlayInEditor() {}
        virtual void OnEntityStreamLoadBegin() {}
        virtual void OnEntityStreamLoadSuccess() {}
        virtual void OnEntityStreamLoadFailed() {}
        virtual void OnFocusInEntityOutliner(const EntityIdList& /*entityIdList*/) {}
        //! While set, an entity that gets a new parent goes to the end of that
        //! parent's child order.
        virtual void SetForceAddEntitiesToBackFlag(bool /*forceAddToBack*/) {}
    };
    using EditorEntityContextNotificationBus = VQ::EBus<EditorEntityContextNotification>;

    //! The editor's entity context id; the null id without an editor context.
    VqFramework::EntityContextId GetEntityContextId();

    //! Addressed by entity context id, several handlers per id.
    class EditorEntityContextPickingRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VqFramework::EntityContextId;
        virtual ~EditorEntityContextPickingRequests() = default;

        virtual bool SupportsViewportEntityIdPicking() = 0;
    };
    using EditorEntityContextPickingRequestBus = VQ::EBus<EditorEntityContextPickingRequests>;
} // namespace VqToolsFramework
