#pragma once
// Whether editor entities may be changed: the public side answers, the query
// side re-evaluates entities whose state may have changed. Both are found in
// the interface registry; the read-only entity system component provides them.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqToolsFramework
{
    class ReadOnlyEntityPublicInterface
    {
    public:
        VQ_RTTI(ReadOnlyEntityPublicInterface, "{921FE15B-6EBD-47F0-8238-BC63318DEDEA}");
        virtual ~ReadOnlyEntityPublicInterface() = default;

        //! False for the invalid id. An entity's first answer is kept until it is refreshed.
        virtual bool IsReadOnly(const VQ::EntityId& entityId) = 0;
    };

    class ReadOnlyEntityQueryInterface
    {
    public:
        VQ_RTTI(ReadOnlyEntityQueryInterface, "{2ACD63C5-1F3E-4DE8-880E-8115F857D329}");
        virtual ~ReadOnlyEntityQueryInterface() = default;

        //! Asks the deciders again about these entities and announces those whose state changed.
        virtual void RefreshReadOnlyState(const EntityIdList& entityIds) = 0;
        //! The same for every entity asked about since the last context reset.
        virtual void RefreshReadOnlyStateForAllEntities() = 0;
    };
} // namespace VqToolsFramework
