#pragma once
// Decides which icon stands for an editor entity in the inspector and the
// viewport. The user's chosen icon asset is the only thing saved; without one
// the icon is that of the entity's first draggable component (after a fixed
// first one such as the transform) as the editor host reports it, else the
// host's default entity icon. Without a chosen icon, a component whose editor
// data asks for "PreferNoViewportIcon" hides the entity's viewport icon. The
// results are cached and recomputed lazily, on the first query after
// activation, after the choice is cleared and when the inspector order of the
// components changes. Main thread.

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/ToolsComponents/EditorEntityIconComponentBus.h>
#include <VqToolsFramework/ToolsComponents/EditorInspectorComponentBus.h>

namespace VqToolsFramework::Components
{
    class EditorEntityIconComponent
        : public EditorComponentBase
        , public EditorEntityIconComponentRequestBus::Handler
        , public EditorInspectorComponentNotificationBus::Handler
    {
    public:
        VQ_COMPONENT(EditorEntityIconComponent, "{E15D42C2-912D-466F-9547-E7E948CE2D7D}", EditorComponentBase)

        //! The path in use and the viewport's id for it, asked for once.
        struct EntityIcon
        {
            //! The stored id, or the viewport's id for the path (stored) while none is; 0 without a viewport.
            VQ::s32 GetEntityIconTextureId();

            VQStd::string m_path;
            VQ::s32 m_iconId = 0; //!< 0: not asked for yet
        };

        ~EditorEntityIconComponent() override;

        static void Reflect(VQ::ReflectContext* context);
        static void GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services);
        static void GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services);

        void Init() override {}
        void Activate() override;
        void Deactivate() override;

        // EditorEntityIconComponentRequests
        void SetEntityIconAsset(const VQ::Data::AssetId& assetId) override;
        VQ::Data::AssetId GetEntityIconAssetId() override { return m_entityIconAssetId; }
        VQStd::string GetEntityIconPath() override;
        VQ::s32 GetEntityIconTextureId() override;
        bool IsEntityIconHiddenInViewport() override;

        // EditorInspectorComponentNotifications
        void OnComponentOrderChanged() override;

    private:
        //! Tells the entity's listeners; false when one of them destroyed this component.
        bool AnnounceIconChanged();
        void RefreshCachesIfNecessary();
        //! Whether the flag changed.
        bool UpdatePreferNoViewportIconFlag();
        //! Whether the first component changed.
        bool UpdateFirstComponentIdCache();
        VQStd::string CalculateEntityIconPath();
        VQStd::string GetEntityIconAssetPath() const;
        VQStd::string GetDefaultEntityIconPath();

        VQ::Data::AssetId m_entityIconAssetId;
        EntityIcon m_entityIconCache;
        VQ::ComponentId m_firstComponentIdCache = 0;
        bool m_preferNoViewportIcon = false;
        bool m_needsRefresh = true;
        //! Set while a change is announced; the destructor marks it.
        bool* m_destroyedWhileAnnouncing = nullptr;
        //! Counts the icons announced: a listener that changes the icon from inside has everyone told the newer
        //! one, and the older one, still being told, must reach nobody after that.
        VQ::u64 m_iconsAnnounced = 0;
    };
} // namespace VqToolsFramework::Components
