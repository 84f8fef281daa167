#pragma once
// The editor's entry point for deleting and duplicating entities, found in the
// interface registry. Every request is one prefab edit with its own undo step;
// refusals of the prefab system are not passed back. Main thread only.

#include <VqToolsFramework/API/ToolsApplicationAPI.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/RTTI/RTTI.h>

namespace VqToolsFramework
{
    class EditorEntityAPI
    {
    public:
        VQ_RTTI(EditorEntityAPI, "{3E217E21-046F-462E-8FA2-1347FBDDFDE7}");

        //! Deletes the editor's selection and everything below it.
        virtual void DeleteSelected() = 0;
        //! Every deletion takes the entities' descendants along.
        virtual void DeleteEntityById(VQ::EntityId entityId) = 0;
        virtual void DeleteEntities(const EntityIdList& entities) = 0;
        virtual void DeleteEntityAndAllDescendants(VQ::EntityId entityId) = 0;
        virtual void DeleteEntitiesAndAllDescendants(const EntityIdList& entities) = 0;

        //! Duplicates with their descendants; nothing is duplicated when an id has no entity.
        virtual void DuplicateSelected() = 0;
        virtual void DuplicateEntityById(VQ::EntityId entityId) = 0;
        virtual void DuplicateEntities(const EntityIdList& entities) = 0;

        virtual ~EditorEntityAPI() = default;
    };

    //! Whether every id names an entity. The first id that does not is reported
    //! (window "Entity") and ends the check; an empty list passes.
    bool AreEntitiesValidForDuplication(const EntityIdList& entityIds);
} // namespace VqToolsFramework
