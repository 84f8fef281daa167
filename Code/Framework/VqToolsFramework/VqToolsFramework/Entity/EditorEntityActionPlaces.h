#pragma once
// Where the editor entity actions find an entity's pending and disabled lists,
// and the undo batch they record into. The lists are asked of the handler
// connected at the entity's id, or, when none is (an entity that was never
// initialised), of the entity's own list-holding component; null when the
// entity has none.

#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

#include <VqCore/Component/Entity.h>

#include <optional>

namespace VqToolsFramework
{
    class EditorPendingCompositionRequests;
    class EditorDisabledCompositionRequests;
} // namespace VqToolsFramework

namespace VqToolsFramework::EditorEntityActionPlaces
{
    EditorPendingCompositionRequests* FindPendingComposition(const VQ::Entity& entity);
    EditorDisabledCompositionRequests* FindDisabledComposition(const VQ::Entity& entity);

    bool Contains(const VQ::Entity::ComponentArrayType& components, const VQ::Component* component);

    //! "[id]", as entity ids are written in reports.
    VQStd::string FormatEntityId(const VQ::Entity& entity);

    //! Sets the entity on an editor component, or on any other component
    //! (asserted by the lookup), keeping the component's id.
    void SetEntityKeepingId(VQ::Component* component, VQ::Entity* entity);

    //! An undo batch opened only when no undo or redo and no prefab
    //! propagation runs; without it nothing is marked dirty.
    class OptionalUndoBatch
    {
    public:
        OptionalUndoBatch(const char* label, bool instancesUpdated);
        void MarkEntityDirty(const VQ::EntityId& entityId) const;
        bool IsOpen() const { return m_batch.has_value(); }

    private:
        std::optional<ScopedUndoBatch> m_batch;
    };
} // namespace VqToolsFramework::EditorEntityActionPlaces
