#pragma once
// How editor tools reach an outside user-interface system: it tells which
// entities carry UI elements and prepares its entities when editor-only ones
// leave a converted document. Nothing in this framework answers; with no UI
// system connected every query answers false and every request does nothing.

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>

#include <mutex>

namespace VQ
{
    class Entity;
}

namespace VqToolsFramework
{
    using EntityIdSet = VQStd::unordered_set<VQ::EntityId>;

    class UiFrameworkInterface : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        using MutexType = std::recursive_mutex;
        virtual ~UiFrameworkInterface() = default;

        virtual bool IsUiElementEntity(VQ::Entity* entity) = 0;
        virtual void AddUiEditorOnlyEntity(VQ::Entity* entity, EntityIdSet& editorOnlyEntities) = 0;
        virtual void HandleUiEditorOnlyEntities(const VQStd::vector<VQ::Entity*>& entities, const EntityIdSet& editorOnlyEntityIds) = 0;
    };
    using UiFrameworkBus = VQ::EBus<UiFrameworkInterface>;

    namespace SliceUtilities
    {
        //! False when no UI system answers.
        bool IsUiElementEntity(VQ::Entity* entity);
        void AddUiEditorOnlyEntity(VQ::Entity* entity, EntityIdSet& editorOnlyEntities);
        void HandleUiEditorOnlyEntities(const VQStd::vector<VQ::Entity*>& entities, const EntityIdSet& editorOnlyEntityIds);
    } // namespace SliceUtilities
} // namespace VqToolsFramework
