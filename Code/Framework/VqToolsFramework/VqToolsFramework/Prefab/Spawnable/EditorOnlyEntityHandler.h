#pragma once
// Strategies for taking editor-only entities out of a converted prefab
// without breaking the entities that stay: a handler claims a document by the
// kind of its entities, records which entities go, and repairs and checks the
// rest before they are dropped. The world handler re-parents transform
// children; the UI handler leaves that to an outside UI system.

#include <VqCore/Component/EntityId.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Outcome/Outcome.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class Entity;
    class SerializeContext;
} // namespace VQ

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    using EditorOnlyEntityIdSet = VQStd::unordered_set<VQ::EntityId>;

    class EditorOnlyEntityHandler
    {
    public:
        VQ_CLASS_ALLOCATOR(EditorOnlyEntityHandler, VQ::SystemAllocator);
        VQ_RTTI(VqToolsFramework::Prefab::PrefabConversionUtils::EditorOnlyEntityHandler, "{C420F65D-18AE-4CAF-BB18-70FA4FE73243}");

        using Result = VQ::Outcome<void, VQStd::string>;

        virtual ~EditorOnlyEntityHandler() = default;

        //! Whether the entity marks its document as one for this handler.
        virtual bool IsEntityUniquelyForThisHandler(VQ::Entity* entity) const = 0;
        virtual void AddEditorOnlyEntity(VQ::Entity* editorOnlyEntity, EditorOnlyEntityIdSet& editorOnlyEntities);
        //! Prepares the entities that stay; the editor-only ones are still in the list.
        virtual Result HandleEditorOnlyEntities(
            const VQStd::vector<VQ::Entity*>& entities, const EditorOnlyEntityIdSet& editorOnlyEntityIds, VQ::SerializeContext& serializeContext);

        //! Fails for the first entity that stays but still refers to one that goes.
        Result ValidateReferences(
            const VQStd::vector<VQ::Entity*>& entities, const EditorOnlyEntityIdSet& editorOnlyEntityIds, VQ::SerializeContext& serializeContext);
    };

    class WorldEditorOnlyEntityHandler : public EditorOnlyEntityHandler
    {
    public:
        VQ_CLASS_ALLOCATOR(WorldEditorOnlyEntityHandler, VQ::SystemAllocator);
        VQ_RTTI(WorldEditorOnlyEntityHandler, "{55587AE2-B583-48E4-9634-6BFACF6CBF04}", EditorOnlyEntityHandler);

        //! Entities with a transform.
        bool IsEntityUniquelyForThisHandler(VQ::Entity* entity) const override;
        Result HandleEditorOnlyEntities(const VQStd::vector<VQ::Entity*>& entities, const EditorOnlyEntityIdSet& editorOnlyEntityIds,
            VQ::SerializeContext& serializeContext) override;

        //! Moves each child of an editor-only entity up to that entity's
        //! parent, keeping the child's world placement.
        static void FixTransformRelationships(const VQStd::vector<VQ::Entity*>& entities, const EditorOnlyEntityIdSet& editorOnlyEntityIds);
    };

    class UiEditorOnlyEntityHandler : public EditorOnlyEntityHandler
    {
    public:
        VQ_CLASS_ALLOCATOR(UiEditorOnlyEntityHandler, VQ::SystemAllocator);
        VQ_RTTI(UiEditorOnlyEntityHandler, "{949CF813-4A8E-4D55-B323-0ED2A967CDCC}", EditorOnlyEntityHandler);

        bool IsEntityUniquelyForThisHandler(VQ::Entity* entity) const override;
        void AddEditorOnlyEntity(VQ::Entity* editorOnlyEntity, EditorOnlyEntityIdSet& editorOnlyEntities) override;
        Result HandleEditorOnlyEntities(const VQStd::vector<VQ::Entity*>& entities, const EditorOnlyEntityIdSet& editorOnlyEntityIds,
            VQ::SerializeContext& serializeContext) override;
    };
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
