#pragma once
// What the prefab system tells editor tools about its templates.

#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/EBus/EBus.h>

namespace VqToolsFramework::Prefab
{
    class PrefabPublicNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~PrefabPublicNotifications() = default;

        //! Around the rebuilding of live instances from their templates.
        virtual void OnPrefabInstancePropagationBegin() {}
        virtual void OnPrefabInstancePropagationEnd() {}
        virtual void OnRootPrefabInstanceLoaded() {}

        //! One template left the registry (not sent while all are removed at once).
        virtual void OnTemplateRemoved([[maybe_unused]] TemplateId templateId) {}
        //! Sent for every setting of the flag, also when it did not change.
        virtual void OnPrefabTemplateDirtyFlagUpdated([[maybe_unused]] TemplateId templateId, [[maybe_unused]] bool status) {}
        //! Every template left the registry; sent also when there was none.
        virtual void OnAllTemplatesRemoved() {}
    };
    using PrefabPublicNotificationBus = VQ::EBus<PrefabPublicNotifications>;
} // namespace VqToolsFramework::Prefab
