#pragma once
// The editor entities one viewport shows, with the per-entity state that the
// selection reads on every mouse event and every frame (transform, accent,
// lock, visibility, selection, icon, focus and container membership). The
// list is rebuilt at most once per frame and only when the viewport's report
// changed; between rebuilds the entries follow the entity services through
// bus routers, so readers never query those services themselves. An index
// handed out stays valid until the next rebuild; queries assert an index
// below VisibleEntityDataCount. Main thread only, no locks.

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ContainerEntity/ContainerEntityNotificationBus.h>
#include <VqToolsFramework/FocusMode/FocusModeNotificationBus.h>
#include <VqToolsFramework/ToolsComponents/EditorEntityIconComponentBus.h>
#include <VqToolsFramework/ToolsComponents/EditorLockVisibilityBuses.h>
#include <VqToolsFramework/ViewportSelection/EditorComponentSelectionRequestBus.h>

#include <VqFramework/Entity/EntityDebugDisplayBus.h>

#include <VqCore/Component/TransformBus.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/std/containers.h>

#include <memory>
#include <optional>

namespace VqToolsFramework
{
    //! The read side that selection handlers and editor helpers are given.
    class EditorVisibleEntityDataCacheInterface
    {
    public:
        virtual ~EditorVisibleEntityDataCacheInterface() = default;

        virtual size_t VisibleEntityDataCount() const = 0;
        virtual VQ::Vector3 GetVisibleEntityPosition(size_t index) const = 0;
        virtual const VQ::Transform& GetVisibleEntityTransform(size_t index) const = 0;
        virtual VQ::EntityId GetVisibleEntityId(size_t index) const = 0;
        virtual ComponentEntityAccentType GetVisibleEntityAccent(size_t index) const = 0;
        virtual bool IsVisibleEntityLocked(size_t index) const = 0;
        virtual bool IsVisibleEntityVisible(size_t index) const = 0;
        virtual bool IsVisibleEntitySelected(size_t index) const = 0;
        virtual bool IsVisibleEntityIconHidden(size_t index) const = 0;
        //! Visible, not locked, in the focus subtree and not under a closed container.
        virtual bool IsVisibleEntityIndividuallySelectableInViewport(size_t index) const = 0;
        virtual bool IsVisibleEntityInFocusSubTree(size_t index) const = 0;
        //! Empty when the entity is not in the cache.
        virtual std::optional<size_t> GetVisibleEntityIndexFromId(VQ::EntityId entityId) const = 0;
    };

    //! One visible entity.
    struct EntityData
    {
        VQ::Transform m_worldFromLocal = VQ::Transform::CreateIdentity();
        VQ::EntityId m_entityId;
        ComponentEntityAccentType m_accent = ComponentEntityAccentType::None;
        bool m_locked = false;
        bool m_visible = true;
        bool m_inFocus = true;
        bool m_descendantOfClosedContainer = false;
        bool m_selected = false;
        bool m_iconHidden = false;
    };

    struct EditorVisibleEntityDataCacheImpl;

    class EditorVisibleEntityDataCache
        : public EditorVisibleEntityDataCacheInterface
        , private EditorEntityVisibilityNotificationBus::Router
        , private EditorEntityLockComponentNotificationBus::Router
        , private VQ::TransformNotificationBus::Router
        , private EditorComponentSelectionNotificationsBus::Router
        , private EntitySelectionEventsBus::Router
        , private EditorEntityIconComponentNotificationBus::Router
        , private ToolsApplicationEventBus::Handler
        , private ContainerEntityNotificationBus::Handler
        , private FocusModeNotificationBus::Handler
    {
    public:
        EditorVisibleEntityDataCache();
        ~EditorVisibleEntityDataCache() override;
        EditorVisibleEntityDataCache(const EditorVisibleEntityDataCache&) = delete;
        EditorVisibleEntityDataCache& operator=(const EditorVisibleEntityDataCache&) = delete;
        EditorVisibleEntityDataCache(EditorVisibleEntityDataCache&& other) noexcept;
        EditorVisibleEntityDataCache& operator=(EditorVisibleEntityDataCache&& other) noexcept;

        // EditorVisibleEntityDataCacheInterface
        size_t VisibleEntityDataCount() const override;
        VQ::Vector3 GetVisibleEntityPosition(size_t index) const override;
        const VQ::Transform& GetVisibleEntityTransform(size_t index) const override;
        VQ::EntityId GetVisibleEntityId(size_t index) const override;
        ComponentEntityAccentType GetVisibleEntityAccent(size_t index) const override;
        bool IsVisibleEntityLocked(size_t index) const override;
        bool IsVisibleEntityVisible(size_t index) const override;
        bool IsVisibleEntitySelected(size_t index) const override;
        bool IsVisibleEntityIconHidden(size_t index) const override;
        bool IsVisibleEntityIndividuallySelectableInViewport(size_t index) const override;
        bool IsVisibleEntityInFocusSubTree(size_t index) const override;
        std::optional<size_t> GetVisibleEntityIndexFromId(VQ::EntityId entityId) const override;

        //! Asks the viewport for its visible entities and rebuilds when the report changed.
        void CalculateVisibleEntityDatas(const VqFramework::ViewportInfo& viewportInfo);
        //! Adds entries without asking a viewport.
        void AddEntityIds(const VQStd::vector<VQ::EntityId>& entityIds);

    private:
        // ToolsApplicationEvents
        void AfterUndoRedo() override;
        // EditorEntityVisibilityNotifications
        void OnEntityVisibilityChanged(bool visibility) override;
        // EditorEntityLockComponentNotifications
        void OnEntityLockChanged(bool locked) override;
        // TransformNotification
        void OnTransformChanged(const VQ::Transform& local, const VQ::Transform& world) override;
        // EditorComponentSelectionNotifications
        void OnAccentTypeChanged(ComponentEntityAccentType accent) override;
        // EntitySelectionEvents
        void OnSelected() override;
        void OnDeselected() override;
        // EditorEntityIconComponentNotifications
        void OnEntityIconChanged(const VQ::Data::AssetId& entityIconAssetId) override;
        // ContainerEntityNotifications
        void OnContainerEntityStatusChanged(VQ::EntityId containerEntityId, bool open) override;
        // FocusModeNotifications
        void OnEditorFocusChanged(VQ::EntityId previousFocusEntityId, VQ::EntityId newFocusEntityId) override;

        void Connect();
        void Disconnect();
        //! The entry of the entity the routed event is addressed to, or null.
        template<class Bus>
        EntityData* RoutedEntry();
        EntityData* FindEntry(VQ::EntityId entityId);

        std::unique_ptr<EditorVisibleEntityDataCacheImpl> m_impl;
    };
} // namespace VqToolsFramework
