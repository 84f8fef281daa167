#pragma once
// One component property edited in the owning instance's own template, as a
// single "replace" (or "add", for a property the template lacks) at the
// property's path. A value equal to the template's records nothing.

#include <VqToolsFramework/Prefab/Undo/PrefabUndoBase.h>

namespace VqToolsFramework::Prefab
{
    class PrefabUndoComponentPropertyEdit : public PrefabUndoBase
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabUndoComponentPropertyEdit, VQ::SystemAllocator);
        VQ_RTTI(PrefabUndoComponentPropertyEdit, "{2B54AD53-329F-45B7-BAEB-737592D0B726}", PrefabUndoBase);

        explicit PrefabUndoComponentPropertyEdit(const VQStd::string& undoOperationName);

        //! The path is inside the owning instance's template document.
        void Capture(Instance& owningInstance, const VQStd::string& pathToComponentProperty, const PrefabDomValue& afterStateOfComponentProperty,
            bool updateCache = true);

        // A refused template patch changes nothing and is not reported.
        void Undo() override;
        void Redo() override;
        void Redo(InstanceOptionalConstReference instanceToExclude) override;
        bool Changed() const override { return m_changed; }

    private:
        bool m_changed = false;
    };
} // namespace VqToolsFramework::Prefab
