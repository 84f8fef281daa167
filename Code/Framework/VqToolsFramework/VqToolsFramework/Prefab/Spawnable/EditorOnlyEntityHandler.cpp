/*
 * Repairs and checks a converted prefab's entity list before its editor-only entities are taken
 * out. A caller first asks a handler whether it claims an entity, then collects ids through
 * AddEditorOnlyEntity, and last passes the list and those ids to HandleEditorOnlyEntities. The
 * handlers hold no state, so the id set is all that links these calls. World and UI handlers both
 * repair first and return the result of the shared reference check.
 */
#include <VqToolsFramework/Prefab/Spawnable/EditorOnlyEntityHandler.h>

#include <VqToolsFramework/Slice/UiFrameworkBus.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Component/TransformBus.h>


namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    namespace
    {
        // Searches by the interface's type, so whichever component class implements it is found.
        // Callers take null to mean an entity without a transform.
        VQ::TransformInterface* FindTransform(const VQ::Entity* entity)
        {
            VQ::Component* component = VQ::EntityUtils::FindFirstDerivedComponent(entity, VQ::TransformInterface::RTTI_Type());
            return VQ::RttiCast<VQ::TransformInterface>(component);
        }
    } // namespace

    void EditorOnlyEntityHandler::AddEditorOnlyEntity(VQ::Entity* editorOnlyEntity, EditorOnlyEntityIdSet& editorOnlyEntities)
    {
        editorOnlyEntities.insert(editorOnlyEntity->GetId());
    }

    // This default neither repairs nor checks. A handler that needs the reference check must
    // override it and call ValidateReferences itself.
    EditorOnlyEntityHandler::Result EditorOnlyEntityHandler::HandleEditorOnlyEntities(
        const VQStd::vector<VQ::Entity*>& /*entities*/, const EditorOnlyEntityIdSet& /*editorOnlyEntityIds*/, VQ::SerializeContext& /*serializeContext*/)
    {
        return Result::Success();
    }

    EditorOnlyEntityHandler::Result EditorOnlyEntityHandler::ValidateReferences(
        const VQStd::vector<VQ::Entity*>& entities, const EditorOnlyEntityIdSet& editorOnlyEntityIds, VQ::SerializeContext& serializeContext)
    {
        Result result = Result::Success();
        for (VQ::Entity* entity : entities)
        {
            if (editorOnlyEntityIds.count(entity->GetId()) != 0)
            {
                continue;
            }
            // Only entities that stay get here, so an entity's own id cannot match. A match does
            // not stop the enumeration; further matches in the same entity build the same message
            // again.
            VQ::EntityUtils::EnumerateEntityIds(
                entity, entity->RTTI_GetType(),
                [&](const VQ::EntityId& id, bool /*isEntityId*/, const VQ::Serialize::ClassElement* /*element*/)
                {
                    if (editorOnlyEntityIds.count(id) != 0)
                    {
                        // Built whole: the name comes from the prefab, and no buffer may cut the explanation after it.
                        result = Result::Failure(
                            "A runtime entity (" + entity->GetName() + ") contains references to an entity marked as editor-only.");
                    }
                },
                &serializeContext);
            if (!result.IsSuccess())
            {
                return result;
            }
        }
        return result;
    }

    bool WorldEditorOnlyEntityHandler::IsEntityUniquelyForThisHandler(VQ::Entity* entity) const
    {
        return FindTransform(entity) != nullptr;
    }

    EditorOnlyEntityHandler::Result WorldEditorOnlyEntityHandler::HandleEditorOnlyEntities(
        const VQStd::vector<VQ::Entity*>& entities, const EditorOnlyEntityIdSet& editorOnlyEntityIds, VQ::SerializeContext& serializeContext)
    {
        // Must precede the check: a parent id that still names an editor-only entity could be
        // found as a reference to it.
        FixTransformRelationships(entities, editorOnlyEntityIds);
        return ValidateReferences(entities, editorOnlyEntityIds, serializeContext);
    }

    // Groups entities by parent, then lifts the children of each editor-only entity one level.
    // List order does not matter. Take C under B under A under R, with A and B editor-only: A
    // first gives B the local A*B, then C gets (A*B)*C; B first puts C under A as B*C, then A
    // makes it A*(B*C).
    void WorldEditorOnlyEntityHandler::FixTransformRelationships(
        const VQStd::vector<VQ::Entity*>& entities, const EditorOnlyEntityIdSet& editorOnlyEntityIds)
    {
        VQStd::unordered_map<VQ::EntityId, VQStd::vector<VQ::Entity*>> childrenOfParent;
        childrenOfParent.max_load_factor(4.0f);
        for (VQ::Entity* entity : entities)
        {
            if (VQ::TransformInterface* transform = FindTransform(entity))
            {
                const VQ::EntityId parentId = transform->GetParentId();
                if (parentId.IsValid())
                {
                    childrenOfParent[parentId].push_back(entity);
                }
            }
        }

        for (VQ::Entity* entity : entities)
        {
            if (editorOnlyEntityIds.count(entity->GetId()) == 0)
            {
                continue;
            }
            VQ::TransformInterface* editorOnlyTransform = FindTransform(entity);
            if (editorOnlyTransform == nullptr)
            {
                continue;
            }
            // Read at this entity's turn, because an editor-only parent handled earlier may have
            // changed both values.
            const VQ::Transform& editorOnlyLocal = editorOnlyTransform->GetLocalTM();
            const VQ::EntityId newParentId = editorOnlyTransform->GetParentId();
            // A copy: appending to the new parent's list may grow the map.
            const VQStd::vector<VQ::Entity*> children = childrenOfParent[entity->GetId()];
            for (VQ::Entity* child : children)
            {
                VQ::TransformInterface* childTransform = FindTransform(child);
                if (childTransform == nullptr || childTransform->GetParentId() != entity->GetId())
                {
                    continue;
                }
                // Copied before SetParent, so the result does not depend on what that call does to
                // the local transform. With translations only, a child at 2 under an entity at 5
                // ends at 7 under the new parent.
                const VQ::Transform childLocal = childTransform->GetLocalTM();
                childTransform->SetParent(newParentId);
                childTransform->SetLocalTM(editorOnlyLocal * childLocal);
                // When the new parent is editor-only too and its turn is still to come, this entry
                // gets the child lifted again.
                childrenOfParent[newParentId].push_back(child);
            }
        }
    }

    bool UiEditorOnlyEntityHandler::IsEntityUniquelyForThisHandler(VQ::Entity* entity) const
    {
        return SliceUtilities::IsUiElementEntity(entity);
    }

    void UiEditorOnlyEntityHandler::AddEditorOnlyEntity(VQ::Entity* editorOnlyEntity, EditorOnlyEntityIdSet& editorOnlyEntities)
    {
        // The UI utility decides which ids enter the set; the base class adds just the entity's
        // own.
        SliceUtilities::AddUiEditorOnlyEntity(editorOnlyEntity, editorOnlyEntities);
    }

    EditorOnlyEntityHandler::Result UiEditorOnlyEntityHandler::HandleEditorOnlyEntities(
        const VQStd::vector<VQ::Entity*>& entities, const EditorOnlyEntityIdSet& editorOnlyEntityIds, VQ::SerializeContext& serializeContext)
    {
        SliceUtilities::HandleUiEditorOnlyEntities(entities, editorOnlyEntityIds);
        return ValidateReferences(entities, editorOnlyEntityIds, serializeContext);
    }
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
