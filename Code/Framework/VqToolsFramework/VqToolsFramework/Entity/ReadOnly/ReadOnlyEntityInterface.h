#pragma once
// Whether editor entities may be changed: the public side answers, the query
// side re-evaluates entities whose state may have changed. Both are found in
// the interface registry.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqToolsFramework
{
    class ReadOnlyEntityPublicInterface
    {
    public:
        VQ_RTTI(ReadOnlyEntityPublicInterface, "{7D2B8E41-1F6C-4A93-B5D0-2E9C4A7F8B16}");
        virtual ~ReadOnlyEntityPublicInterface() = default;

        //! False for the invalid id.
        virtual bool IsReadOnly(const VQ::EntityId& entityId) = 0;
    };

    class ReadOnlyEntityQueryInterface
    {
    public:
        VQ_RTTI(ReadOnlyEntityQueryInterface, "{A63E0F27-8C5B-4D1E-97A4-6B3F2C8D0E59}");
        virtual ~ReadOnlyEntityQueryInterface() = default;

        virtual void RefreshReadOnlyState(const EntityIdList& entityIds) = 0;
    };
} // namespace VqToolsFramework
