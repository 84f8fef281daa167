#pragma once
// A prefab focus for editor entity tests: it answers the instance the test
// names as the focused one (none by default) and nothing else.

#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>

#include <VqCore/Interface/Interface.h>

namespace VqTest
{
    using VqToolsFramework::Prefab::InstanceOptionalReference;
    using VqToolsFramework::Prefab::InvalidTemplateId;

    //! Focuses whatever instance the test names (none by default).
    class FocusStandIn : public VqToolsFramework::Prefab::PrefabFocusInterface
    {
    public:
        FocusStandIn() { VQ::Interface<PrefabFocusInterface>::Register(this); }
        ~FocusStandIn() override { VQ::Interface<PrefabFocusInterface>::Unregister(this); }
        void InitializeEditorInterfaces() override {}
        VqToolsFramework::Prefab::PrefabFocusOperationResult FocusOnPrefabInstanceOwningEntityId(VQ::EntityId) override
        {
            return VqToolsFramework::Prefab::PrefabFocusOperationResult::Success();
        }
        VqToolsFramework::Prefab::TemplateId GetFocusedPrefabTemplateId(VQ::Uuid) const override { return InvalidTemplateId; }
        InstanceOptionalReference GetFocusedPrefabInstance(VQ::Uuid) const override { return m_focused; }
        bool IsFocusedPrefabInstanceReadOnly(VQ::Uuid) const override { return false; }
        VqToolsFramework::Prefab::LinkId PrependPathFromFocusedInstanceToPatchPaths(VqToolsFramework::Prefab::PrefabDom&, VQ::EntityId) const override
        {
            return VqToolsFramework::Prefab::InvalidLinkId;
        }
        InstanceOptionalReference m_focused;
    };

} // namespace VqTest
