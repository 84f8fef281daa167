#pragma once
// The icon that stands for an editor entity in the inspector and the viewport,
// asked and chosen at the entity's id, and the announcement that it changed.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Component/ComponentBus.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework
{
    class EditorEntityIconComponentRequests : public VQ::ComponentBus
    {
    public:
        //! An invalid id clears the choice, so that the icon is derived from the components again.
        virtual void SetEntityIconAsset(const VQ::Data::AssetId& assetId) = 0;
        virtual VQ::Data::AssetId GetEntityIconAssetId() = 0;
        //! The full path of the icon file in use; may be empty.
        virtual VQStd::string GetEntityIconPath() = 0;
        //! The viewport's id of the icon in use.
        virtual VQ::s32 GetEntityIconTextureId() = 0;
        //! True when no icon is chosen and a component asks for no viewport icon.
        virtual bool IsEntityIconHiddenInViewport() = 0;
    };
    using EditorEntityIconComponentRequestBus = VQ::EBus<EditorEntityIconComponentRequests>;

    class EditorEntityIconComponentNotifications : public VQ::ComponentBus
    {
    public:
        virtual void OnEntityIconChanged(const VQ::Data::AssetId& entityIconAssetId) { VQ_UNUSED(entityIconAssetId); }
    };
    using EditorEntityIconComponentNotificationBus = VQ::EBus<EditorEntityIconComponentNotifications>;
} // namespace VqToolsFramework
