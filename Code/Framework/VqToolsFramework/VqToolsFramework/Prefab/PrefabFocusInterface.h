#pragma once
// The prefab instance the editor is focused on, whose template receives the
// edits. Answered by the focus handler of the prefab editing code; code that
// needs the focus looks it up in the interface registry and copes without it.

#include <VqToolsFramework/Prefab/Instance/InstanceOptionalReference.h>

#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqToolsFramework::Prefab
{
    class PrefabFocusInterface
    {
    public:
        VQ_RTTI(PrefabFocusInterface, "{F3CFA37B-5FD8-436A-9C30-60EB54E350E1}");
        virtual ~PrefabFocusInterface() = default;

        //! The focused instance of the entity context; none when nothing is focused.
        virtual InstanceOptionalReference GetFocusedPrefabInstance(VQ::Uuid entityContextId) const = 0;
    };
} // namespace VqToolsFramework::Prefab
