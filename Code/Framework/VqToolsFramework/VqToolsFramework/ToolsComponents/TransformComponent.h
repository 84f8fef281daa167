#pragma once
// The editor transform component's place in the transform hierarchy of the
// edited entities: which entity is its parent. Only the parent is kept here;
// the transform values themselves are the editor transform's own business.

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>

#include <VqCore/Component/EntityId.h>

namespace VqToolsFramework::Components
{
    class TransformComponent : public EditorComponentBase
    {
    public:
        // The type id EditorComponentBase looks the editor transform up by.
        VQ_EDITOR_COMPONENT(TransformComponent, "{27F1E1A1-8D9D-4C3B-BD3A-AFB9762449C0}", EditorComponentBase)

        static void Reflect(VQ::ReflectContext* context);

        //! The given entity becomes the parent; the invalid id makes the entity a root.
        void SetParent(VQ::EntityId parentId) { m_parentEntityId = parentId; }
        VQ::EntityId GetParentId() const { return m_parentEntityId; }

    private:
        VQ::EntityId m_parentEntityId;
    };
} // namespace VqToolsFramework::Components
