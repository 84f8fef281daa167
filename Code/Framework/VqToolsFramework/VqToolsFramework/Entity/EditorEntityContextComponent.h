#pragma once
// The system component that owns the edit-time entity context: the one
// context in which an editor host keeps the entities of the open level while
// they are edited. Its ownership service is always the prefab-based one, made
// on activation; everything loaded, added or instantiated reaches the context
// through that service and is set up in four whole-list passes (scrub,
// initialise, editor representation, activate). It sends the editor entity
// lifecycle notifications.
//
// Only an editor host creates it. Main thread only; the request bus carries
// the reader/writer lock, the component holds none.
//
// Failures: refused creations warn in the window "EditorEntityContextComponent"
// and return the invalid id; a failed clone reports "Failed to clone source
// entities." in the window "EditorEntityContext" and returns false; missing
// entities and a missing ownership interface are asserted and the operation
// is skipped.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>

#include <VqFramework/Entity/EntityContext.h>

#include <VqCore/Component/Component.h>
#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/RTTI/BehaviorEBusHandler.h>

namespace VqToolsFramework
{
    class EditorEntityContextComponent
        : public VQ::Component
        , public VqFramework::EntityContext
        , public EditorEntityContextRequestBus::Handler
        , public EditorEntityContextPickingRequestBus::Handler
        , public EditorLegacyGameModeNotificationBus::Handler
    {
    public:
        VQ_COMPONENT(EditorEntityContextComponent, "{92E3029B-6F4E-4628-8306-45D51EE59B8C}", VQ::Component)

        EditorEntityContextComponent();
        ~EditorEntityContextComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services);
        static void GetDependentServices(VQ::ComponentDescriptor::DependencyArrayType& services);

        void Init() override {}
        void Activate() override;
        void Deactivate() override;

        // EditorEntityContextRequests
        VqFramework::EntityContextId GetEditorEntityContextId() override { return GetContextId(); }
        VqFramework::EntityContext* GetEditorEntityContext() override { return this; }
        VQ::EntityId CreateNewEditorEntity(const char* name) override;
        VQ::EntityId CreateNewEditorEntityWithId(const char* name, const VQ::EntityId& entityId) override;
        void AddEditorEntity(VQ::Entity* entity) override;
        void AddEditorEntities(const EntityList& entities) override;
        void HandleEntitiesAdded(const EntityList& entities) override;
        void FinalizeEditorEntity(VQ::Entity* entity) override;
        void DestroyEditorEntity(VQ::EntityId entityId) override { DestroyEntityById(entityId); }
        bool CloneEditorEntities(
            const EntityIdList& sourceEntities, EntityList& resultEntities, EntityIdToEntityIdMap& sourceToCloneEntityIdMap) override;
        //! Levels are saved through the ownership service: writes nothing.
        bool SaveToStreamForEditor(
            VQ::IO::GenericStream& stream, const EntityList& entities, VQ::SliceComponent::SliceReferenceToInstancePtrs& instances) override;
        void GetLooseEditorEntities(EntityList& entities) override;
        //! Levels are saved through the ownership service: writes nothing.
        bool SaveToStreamForGame(VQ::IO::GenericStream& stream, VQ::DataStream::StreamType streamType) override;
        bool LoadFromStream(VQ::IO::GenericStream& stream) override;
        bool LoadFromStreamWithLayers(VQ::IO::GenericStream& stream, VQStd::string_view levelPakFile) override;
        void ResetEditorContext() override;
        void StartPlayInEditor() override;
        void StopPlayInEditor() override;
        bool IsEditorRunningGame() override { return m_isRunningGame; }
        bool IsEditorRequestingGame() override { return m_isRequestingGame; }
        bool IsEditorEntity(VQ::EntityId entityId) override;
        void AddRequiredComponents(VQ::Entity& entity) override;
        const VQ::ComponentTypeList& GetRequiredComponentTypes() override { return m_requiredEditorComponentTypes; }

        // EditorEntityContextPickingRequests
        bool SupportsViewportEntityIdPicking() override { return true; }

        // EditorLegacyGameModeNotifications
        void OnStartGameModeRequest() override { m_isRequestingGame = true; }
        void OnStopGameModeRequest() override { m_isRequestingGame = false; }

        //! Scrub, initialise, editor representation, activate: each pass over
        //! the whole list before the next, with asset release suspended.
        void SetupEditorEntities(const EntityList& entities);
        void SetupEditorEntity(VQ::Entity* entity);
        //! Sets the loaded entities up on success; announces the outcome.
        void LoadFromStreamComplete(bool loadedSuccessfully);

    protected:
        // EntityContext
        void PrepareForContextReset() override;
        bool ValidateEntitiesAreValidForContext(const EntityList& entities) override;
        void OnContextEntitiesAdded(const EntityList& entities) override { SetupEditorEntities(entities); }
        void OnContextEntityRemoved(const VQ::EntityId& entityId) override;

    private:
        //! The open-and-initialised checks every load makes before it starts.
        void CheckLoadPreconditions(VQ::IO::GenericStream& stream);
        //! Ends play-in-editor before a level replaces the one being played.
        void StopPlayBeforeLoad();

        bool m_isRunningGame = false;
        //! A start or a stop of the game is under way: asked again from its own announcements, it is that one.
        bool m_changingGame = false;
        bool m_isRequestingGame = false;
        //! Raised by the destructor while a reset, a start or a stop of the game announces: a listener destroyed the context.
        bool* m_destroyedWhileResetting = nullptr;
        EntityIdList m_selectedBeforeStartingGame;
        VQ::ComponentTypeList m_requiredEditorComponentTypes;
    };

    namespace Internal
    {
        //! Lets scripts hear editor entities created and deleted.
        class EditorEntityContextNotificationBusHandler
            : public EditorEntityContextNotificationBus::Handler
            , public VQ::BehaviorEBusHandler
        {
        public:
            VQ_TYPE_INFO(EditorEntityContextNotificationBusHandler, "{159C07A6-BCB6-432E-BEBB-6AABF6C76989}")

            enum
            {
                FN_OnEditorEntityCreated = 0,
                FN_OnEditorEntityDeleted,
                FN_MAX
            };

            EditorEntityContextNotificationBusHandler();
            ~EditorEntityContextNotificationBusHandler() override;

            void OnEditorEntityCreated(const VQ::EntityId& entityId) override { Call(FN_OnEditorEntityCreated, entityId); }
            void OnEditorEntityDeleted(const VQ::EntityId& entityId) override { Call(FN_OnEditorEntityDeleted, entityId); }

            int GetFunctionIndex(const char* functionName) const override { return FindEventIndex(functionName); }
            bool Connect(VQ::BehaviorArgument* id = nullptr) override;
            void Disconnect(VQ::BehaviorArgument* id = nullptr) override;
            bool IsConnected() override { return BusIsConnected(); }
            //! The bus has no ids: warns and answers whether the handler is connected at all.
            bool IsConnectedId(VQ::BehaviorArgument* id) override;

            static VQ::BehaviorEBusHandler* Create() { return new EditorEntityContextNotificationBusHandler(); }
            static void Destroy(VQ::BehaviorEBusHandler* handler) { delete handler; }
        };
    } // namespace Internal
} // namespace VqToolsFramework
