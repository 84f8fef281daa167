#pragma once
// Carries the editor's delete and duplicate requests out through the prefab
// public interface. The editor host creates one and starts it; Start
// registers it as EditorEntityAPI, and destroying it withdraws that
// registration when it holds it. Without a prefab public interface at Start
// (asserted) every request does nothing.

#include <VqToolsFramework/Application/EditorEntityAPI.h>

namespace VqToolsFramework
{
    namespace Prefab
    {
        class PrefabPublicInterface;
    }

    class EditorEntityManager : public EditorEntityAPI
    {
    public:
        ~EditorEntityManager() override;

        //! Finds the prefab public interface, then registers this object; a
        //! second registration is refused and leaves the first in place.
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

        Prefab::PrefabPublicInterface* m_prefabPublicInterface = nullptr;
    };
} // namespace VqToolsFramework
