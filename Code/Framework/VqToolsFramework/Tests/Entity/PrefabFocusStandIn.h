#pragma once
// A prefab focus for editor entity tests: it answers the instance the test
// names as the focused one (none by default), or the open level's root as the
// ownership service has it now, and nothing else.

#include <VqToolsFramework/Entity/PrefabEditorEntityOwnershipInterface.h>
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
        InstanceOptionalReference GetFocusedPrefabInstance(VQ::Uuid) const override
        {
            if (m_focusLevelRoot)
            {
                // Looked up on each call, as the editor's own focus does: a level opened again has a new root.
                auto* ownership = VQ::Interface<VqToolsFramework::PrefabEditorEntityOwnershipInterface>::Get();
                return ownership ? ownership->GetRootPrefabInstance() : std::nullopt;
            }
            return m_focused;
        }
        bool IsFocusedPrefabInstanceReadOnly(VQ::Uuid) const override { return false; }
        VqToolsFramework::Prefab::LinkId PrependPathFromFocusedInstanceToPatchPaths(VqToolsFramework::Prefab::PrefabDom&, VQ::EntityId) const override
        {
            return VqToolsFramework::Prefab::InvalidLinkId;
        }
        InstanceOptionalReference m_focused;
        bool m_focusLevelRoot = false;
    };

} // namespace VqTest
