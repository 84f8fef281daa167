#pragma once
// One component property of an entity in an instance nested below the focused
// prefab, kept as the override subtree at the property's path on the link of
// the top instance (the one right below the focused instance). Undo and redo
// swap the whole subtree, so overrides of sub-values made before come back.
// A value equal to what the focused template shows records nothing.

#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>
#include <VqToolsFramework/Undo/UndoSystem.h>

#include <VqCore/DOM/DomPath.h>

namespace VqToolsFramework::Prefab
{
    class Instance;
    class InstanceToTemplateInterface;
    class PrefabFocusInterface;
    class PrefabOverridePublicInterface;
    class PrefabSystemComponentInterface;

    class PrefabUndoComponentPropertyOverride : public UndoSystem::URSequencePoint
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabUndoComponentPropertyOverride, VQ::SystemAllocator);
        VQ_RTTI(PrefabUndoComponentPropertyOverride, "{DF46772A-4D01-4267-A218-778758804C66}", UndoSystem::URSequencePoint);

        explicit PrefabUndoComponentPropertyOverride(const VQStd::string& undoOperationName);

        //! The path is from the owning instance; records and performs the edit.
        void CaptureAndRedo(Instance& owningInstance, VQ::Dom::Path pathFromOwningInstanceToProperty, const PrefabDomValue& afterStateOfComponentProperty);

        void Undo() override { UpdateLink(); }
        void Redo() override { UpdateLink(); }
        bool Changed() const override { return m_changed; }

        //! Swaps the stored subtree with the link's; nothing when unchanged or the link is gone.
        void UpdateLink();

    private:
        LinkId m_linkId = InvalidLinkId;
        bool m_changed = false;
        Link::OverrideTree m_overriddenPropertySubtree;
        VQ::Dom::Path m_overriddenPropertyPath;
        PrefabSystemComponentInterface* m_prefabSystemComponentInterface = nullptr;
        InstanceToTemplateInterface* m_instanceToTemplateInterface = nullptr;
        PrefabOverridePublicInterface* m_prefabOverridePublicInterface = nullptr;
        PrefabFocusInterface* m_prefabFocusInterface = nullptr;
    };
} // namespace VqToolsFramework::Prefab
