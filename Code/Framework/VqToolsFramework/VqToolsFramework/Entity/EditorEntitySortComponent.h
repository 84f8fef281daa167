#pragma once
// Keeps the display order of one editor entity's direct children. The live
// order is what every request reads and changes; a position cache makes
// lookups and duplicate tests hash lookups; the stored form (child id with
// sort index) is what object streams, clones and data patches see, rebuilt
// lazily before a save and read back after a load. Every change is announced
// with ChildEntityOrderArrayUpdated at the entity's id.
//
// While a prefab propagation runs, add and remove requests report success and
// change nothing; the first propagation end after an activation repairs the
// order against the entity's transform children. Each successful stream load
// drops children that no longer exist. Main thread only.

#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntitySortBus.h>
#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>

#include <VqCore/Serialization/SerializeInterfaces.h>

namespace VQ
{
    class DataElementNode;
    class SerializeContext;
} // namespace VQ

namespace VqToolsFramework::Components
{
    class EditorEntitySortComponent
        : public EditorComponentBase
        , public EditorEntitySortRequestBus::Handler
        , public EditorEntityContextNotificationBus::Handler
        , public Prefab::PrefabPublicNotificationBus::Handler
    {
    public:
        VQ_COMPONENT(EditorEntitySortComponent, "{6EA1E03D-68B2-466D-97F7-83998C8C27F0}", EditorComponentBase)

        //! One child with its position, as stored.
        class EntityOrderEntry
        {
        public:
            VQ_TYPE_INFO(EntityOrderEntry, "{08980128-8D93-48AC-BF4A-1E75F39C1A29}")
            VQ::EntityId m_entityId;
            VQ::u64 m_sortIndex = 0;
        };
        using EntityOrderEntryArray = VQStd::vector<EntityOrderEntry>;

        ~EditorEntitySortComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services);

        void Init() override;
        void Activate() override;

        // EditorEntitySortRequests
        EntityOrderArray GetChildEntityOrderArray() override { return m_childEntityOrderArray; }
        bool SetChildEntityOrderArray(const EntityOrderArray& entityOrderArray) override;
        bool AddChildEntity(const VQ::EntityId& entityId, bool addToBack) override;
        bool AddChildEntityAtPosition(const VQ::EntityId& entityId, const VQ::EntityId& beforeEntity) override;
        bool RemoveChildEntity(const VQ::EntityId& entityId) override;
        VQ::u64 GetChildEntityIndex(const VQ::EntityId& entityId) override;
        bool CanMoveChildEntityUp(const VQ::EntityId& entityId) override;
        void MoveChildEntityUp(const VQ::EntityId& entityId) override;
        bool CanMoveChildEntityDown(const VQ::EntityId& entityId) override;
        void MoveChildEntityDown(const VQ::EntityId& entityId) override;

        // EditorEntityContextNotification
        void OnEntityStreamLoadSuccess() override;

        // PrefabPublicNotifications
        void OnPrefabInstancePropagationBegin() override { m_ignoreOrderChanges = true; }
        void OnPrefabInstancePropagationEnd() override;

        //! Refreshes the stored form from the live order when it is stale.
        void PrepareSave();
        //! Builds the live order from the stored form, by sort index then id.
        void PostLoad();

        //! Stored data of the first version kept a plain id array.
        static bool SerializationConverter(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& classElement);

        //! The stored form, for the JSON serializer and tests.
        const EntityOrderEntryArray& GetChildEntityOrderEntryArray() const { return m_childEntityOrderEntryArray; }
        bool IsEntityOrderDirty() const { return m_entityOrderDirty; }
        //! Loading from JSON fills the live order directly.
        void SetLoadedChildEntityOrder(EntityOrderArray order);

    private:
        friend class JsonEditorEntitySortComponentSerializer;

        class EntitySortSerializationEvents : public VQ::Serialize::IEventHandler
        {
        public:
            void OnReadBegin(void* classPtr) override { static_cast<EditorEntitySortComponent*>(classPtr)->PrepareSave(); }
            void OnWriteEnd(void* classPtr) override { static_cast<EditorEntitySortComponent*>(classPtr)->PostLoad(); }
        };

        bool AddChildEntityInternal(const VQ::EntityId& entityId, bool addToBack, EntityOrderArray::iterator position);
        void MarkDirtyAndSendChangedEvent();
        void RebuildEntityOrderCache();
        EntityOrderArray::iterator GetFirstSelectedEntityPosition();
        void SortByName(EntityOrderArray::iterator first, EntityOrderArray::iterator last);
        void SanitizeOrderEntryArray();
        void SendChangedEvent();

        EntityOrderEntryArray m_childEntityOrderEntryArray;
        EntityOrderArray m_childEntityOrderArray;
        VQStd::unordered_map<VQ::EntityId, VQ::u64> m_entityOrderCache;
        bool m_entityOrderDirty = true;
        bool m_ignoreOrderChanges = false;
        bool m_sanitizeAfterPropagation = false;
    };
} // namespace VqToolsFramework::Components
