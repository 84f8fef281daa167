#pragma once
// Carries the editor's delete and duplicate requests out through the prefab
// public interface. The editor host creates one and starts it; Start
// registers it as EditorEntityAPI, and destroying it withdraws that
// registration when it holds it. Each request asks for the prefab public
// interface it forwards to when it runs, so an interface withdrawn or replaced
// since Start is never used; without one (asserted at Start) a request does
// nothing.

#include <VqToolsFramework/Application/EditorEntityAPI.h>

namespace VqToolsFramework
{
    class EditorEntityManager : public EditorEntityAPI
    {
    public:
        ~EditorEntityManager() override;

        //! Asserts that a prefab public interface is there, then registers this
        //! object; a second registration is refused and leaves the first in place.
        void Start();

        void DeleteSelected() override;
        void DeleteEntityById(VQ::EntityId entityId) override;
        void DeleteEntities(const EntityIdList& entities) override;
        void DeleteEntityAndAllDescendants(VQ::EntityId entityId) override;
        void DeleteEntitiesAndAllDescendants(const EntityIdList& entities) override;

        void DuplicateSelected() override;
        void DuplicateEntityById(VQ::EntityId entityId) override;
        void DuplicateEntities(const EntityIdList& entities) override;

    private:
        void DeleteInInstance(const EntityIdList& entities);
        void DuplicateInInstance(const EntityIdList& entities);
    };
} // namespace VqToolsFramework
