/*
 * Builds a new slice asset whose entities are runtime twins of the source's entities.
 * CompileEditorSlice initialises the source entities, picks one editor-only handler and has
 * ExportEntity make each twin, component by component, through AddRuntimeComponent or
 * BuildGameComponents. Only when all twins exist does the handler repair them, after which the
 * editor-only ones are removed, the rest are sorted and the result is validated as a whole. A
 * failure travels up as text, and an empty text means success.
 */
#include <VqToolsFramework/Slice/SliceCompilation.h>

#include <VqToolsFramework/Prefab/Spawnable/EditorInfoRemover.h>
#include <VqToolsFramework/Slice/TransformOrdering.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorOnlyEntityComponentBus.h>
#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Slice/SliceComponent.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace VqToolsFramework
{
    namespace
    {
        using Failure = VQStd::string;

        // The cast gives the exact type that the %llu of the messages expects, whatever type u64
        // is on the platform.
        unsigned long long IdValue(const VQ::Entity& entity)
        {
            return static_cast<unsigned long long>(static_cast<VQ::u64>(entity.GetId()));
        }

        // Null answers false. A class derived from the editor base counts as well, since the test
        // asks for the base's address within the object.
        bool IsEditorComponent(const VQ::Component* component)
        {
            return component && component->RTTI_AddressOf(Components::EditorComponentBase::RTTI_Type()) != nullptr;
        }

        //! The name validation messages give a component: the wrapped one's for a wrapper.
        const char* ValidationName(const VQ::Component& component)
        {
            // A wrapper without a template falls through and gives its own type name.
            if (const auto* wrapper = VQ::RttiCast<const Components::GenericComponentWrapper>(&component))
            {
                if (wrapper->GetTemplate())
                {
                    return wrapper->GetTemplate()->RTTI_GetTypeName();
                }
            }
            return component.RTTI_GetTypeName();
        }

        //! Adds a runtime component under the source component's id; an empty text on success.
        Failure AddRuntimeComponent(VQ::Component* component, bool deleteAfterExport, const VQ::Component& source, const VQ::Entity& sourceEntity,
            VQ::Entity& runtimeEntity, VQ::SerializeContext& serializeContext)
        {
            if (IsEditorComponent(component))
            {
                // A component made for the export is ours to free, whether or not it goes on the entity.
                const std::unique_ptr<VQ::Component> handedOver(deleteAfterExport ? component : nullptr);
                return VQStd::string::format("Entity \"%s\" [0x%llu], component \"%s\" is trying to export an Editor component for runtime use.",
                    sourceEntity.GetName().c_str(), IdValue(sourceEntity), source.RTTI_GetType().ToString<VQStd::string>().c_str());
            }
            // A component made for the export goes onto the entity itself; any other is cloned, so
            // that the source entity keeps its own.
            VQ::Component* added = deleteAfterExport ? component : VQ::EntityUtils::CloneComponent(*component, serializeContext);
            if (!added)
            {
                return VQStd::string::format("Component \"%s\" could not be added to Entity \"%s\" [0x%llu].", component->RTTI_GetTypeName(),
                    runtimeEntity.GetName().c_str(), IdValue(runtimeEntity));
            }
            added->SetId(source.GetId());
            if (!runtimeEntity.AddComponent(added))
            {
                // The name is read before the delete below, because the message still needs it.
                const VQStd::string typeName = added->RTTI_GetTypeName();
                // A refused component that has no entity belongs to nobody and is freed here; one
                // that has an entity is left to it.
                if (!added->GetEntity())
                {
                    delete added;
                }
                return VQStd::string::format("Component \"%s\" could not be added to Entity \"%s\" [0x%llu].", typeName.c_str(), runtimeEntity.GetName().c_str(),
                    IdValue(runtimeEntity));
            }
            return {};
        }

        bool HoldsId(const VQ::Entity& entity, VQ::ComponentId id)
        {
            const VQ::Entity::ComponentArrayType& components = entity.GetComponents();
            return std::any_of(components.begin(), components.end(), [id](const VQ::Component* component) { return component->GetId() == id; });
        }

        //! What the editor component builds takes its id and then the ids that its source entity and the game
        //! entity both leave free: the ids the source entity leaves free may already be held by what an earlier
        //! editor component of it built.
        Failure BuildGameComponents(Components::EditorComponentBase& editor, const VQ::Entity& sourceEntity, VQ::Entity& runtimeEntity)
        {
            // Components from this index on are taken to be the ones BuildGameEntity adds; those
            // before it came from earlier source components and keep their ids.
            const std::size_t before = runtimeEntity.GetComponents().size();
            editor.BuildGameEntity(&runtimeEntity);
            const VQ::Entity::ComponentArrayType& components = runtimeEntity.GetComponents();
            VQ::ComponentId nextId = editor.GetId();
            for (std::size_t index = before; index < components.size(); ++index)
            {
                const VQStd::string editorType = editor.RTTI_GetType().ToString<VQStd::string>();
                if (IsEditorComponent(components[index]))
                {
                    return VQStd::string::format("Entity \"%s\" [0x%llu], component \"%s\" exported an editor component from BuildGameEntity() for runtime use.",
                        sourceEntity.GetName().c_str(), IdValue(sourceEntity), editorType.c_str());
                }
                // Tested inside the loop, so an editor component without a valid id fails only if
                // it built something.
                if (editor.GetId() == VQ::InvalidComponentId)
                {
                    return VQStd::string::format("Entity \"%s\" [0x%llu], component \"%s\" doesn't have a valid component Id.", sourceEntity.GetName().c_str(),
                        IdValue(sourceEntity), editorType.c_str());
                }
                // Say the editor component has id 10 and built two components, the source entity
                // also holds 11, and the game entity already holds 12. The first gets 10; then 11
                // is refused by the source entity and 12 by the game entity, so the second gets
                // 13.
                components[index]->SetId(nextId);
                do
                {
                    ++nextId;
                } while (sourceEntity.FindComponent(nextId) != nullptr || HoldsId(runtimeEntity, nextId));
            }
            return {};
        }

        //! The runtime twin of one source entity; null with the failure text set.
        std::unique_ptr<VQ::Entity> ExportEntity(VQ::Entity& source, const VQ::SliceComponent::EntityList& validationEntities,
            const VQ::PlatformTagSet& platformTags, const VQStd::string& sliceHint, VQ::SerializeContext& serializeContext, Failure& failure)
        {
            // The twin keeps the source's id, so references by entity id still fit. Until it is
            // returned the unique_ptr owns it, and each early return frees it with the components
            // added so far.
            auto runtime = std::make_unique<VQ::Entity>(source.GetId(), source.GetName());
            runtime->SetRuntimeActiveByDefault(source.IsRuntimeActiveByDefault());

            // A copy: BuildGameEntity may change what the source entity holds.
            const VQ::Entity::ComponentArrayType components = source.GetComponents();
            for (VQ::Component* component : components)
            {
                if (!component)
                {
                    continue;
                }
                auto* editor = VQ::RttiCast<Components::EditorComponentBase>(component);
                // Validation runs on the source component before its export and against the whole
                // source list, so a requirement may be met by another entity.
                const VQ::Component::ValidationOutcome valid = component->ValidateComponentRequirements(validationEntities, platformTags);
                if (!valid)
                {
                    failure = VQStd::string::format("[Entity] \"%s\" [Entity Id] 0x%llu, [Editor Component] \"%s\" could not pass validation for [Slice] \"%s\" [Error] %s",
                        source.GetName().c_str(), IdValue(source), ValidationName(*component), sliceHint.c_str(), valid.GetError().c_str());
                    return nullptr;
                }

                // The decision starts as the source component with both flags off;
                // ResolveExportedComponent applies the platform tags and export attributes to it,
                // and what comes back picks the route below.
                VQ::ExportedComponent decision(component, false, false);
                auto exported = Prefab::PrefabConversionUtils::ResolveExportedComponent(decision, platformTags, &serializeContext);
                if (!exported)
                {
                    failure = VQStd::string::format("Source component \"%s\" could not be exported for Entity \"%s\" [0x%llu] due to export attributes: %s.",
                        component->RTTI_GetTypeName(), runtime->GetName().c_str(), IdValue(*runtime), exported.error().c_str());
                    return nullptr;
                }
                const VQ::ExportedComponent result = exported.value();
                if (!result.m_componentExportHandled)
                {
                    // Left to the source component: anything the callback made for the export goes unused.
                    Prefab::PrefabConversionUtils::ReleaseIfOwned(result, component);
                }
                // There are three routes. A handled export adds the component it names, or nothing
                // when that is null, which is how a component is left out. An unhandled editor
                // component builds its own runtime components, and an unhandled runtime component
                // is cloned.
                if (result.m_componentExportHandled)
                {
                    if (result.m_component)
                    {
                        // The delete flag is ignored when the export names the source component
                        // itself. Otherwise the twin would take over a component that the source
                        // entity still owns, and both would free it.
                        failure = AddRuntimeComponent(
                            result.m_component, result.m_deleteAfterExport && result.m_component != component, *component, source, *runtime, serializeContext);
                    }
                }
                else if (editor)
                {
                    failure = BuildGameComponents(*editor, source, *runtime);
                }
                else
                {
                    failure = AddRuntimeComponent(component, false, *component, source, *runtime, serializeContext);
                }
                if (!failure.empty())
                {
                    return nullptr;
                }
            }

            // Done once the twin has all its components, since they depend on one another; a
            // dependency that cannot be resolved ends the compilation here.
            const VQ::Entity::DependencySortOutcome sorted = runtime->EvaluateDependenciesGetDetails();
            if (!sorted.IsSuccess())
            {
                // A 64-bit id has at most 20 digits, so with the brackets and the closing null it
                // needs 23 characters.
                char id[32];
                std::snprintf(id, sizeof(id), "[%llu]", IdValue(*runtime));
                failure = VQStd::string::format("Entity \"%s\" %s dependency evaluation failed. %s", runtime->GetName().c_str(), id, sorted.GetError().m_message.c_str());
                return nullptr;
            }
            return runtime;
        }
    } // namespace

    SliceCompilationResult CompileEditorSlice(const VQ::Data::Asset<VQ::SliceAsset>& sourceSliceAsset, const VQ::PlatformTagSet& platformTags,
        VQ::SerializeContext& serializeContext, const EditorOnlyEntityHandlers& editorOnlyEntityHandlers)
    {
        const VQ::SliceAsset* source = sourceSliceAsset.Get();
        if (!source || !source->GetComponent() || !source->GetEntity())
        {
            return SliceCompilationResult::Failure(VQStd::string("Source slice is invalid."));
        }
        VQ::SliceComponent::EntityList sourceEntities;
        source->GetComponent()->GetEntities(sourceEntities);

        // The new root takes the id of the source's root entity but no name.
        auto* root = new VQ::Entity(source->GetEntity()->GetId(), "");
        auto* runtimeSlice = new VQ::SliceComponent();
        root->AddComponent(runtimeSlice);
        VQ::Data::Asset<VQ::SliceAsset> compiled = VQ::Data::AssetManager::Instance().CreateAsset(
            VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), VQ::SliceAsset::RTTI_Type(), VQ::Data::AssetLoadBehavior::Default);
        // The asset takes the root over only when SetData succeeds. Until then it is ours, and
        // deleting it also frees the slice component added to it.
        if (!compiled.Get() || !compiled.Get()->SetData(root, runtimeSlice))
        {
            delete root;
            return SliceCompilationResult::Failure(VQStd::string("Source slice is invalid."));
        }
        runtimeSlice->SetSerializeContext(&serializeContext);

        for (VQ::Entity* entity : sourceEntities)
        {
            // The editor-only flag answers on its bus only once the entity is initialised.
            if (entity->GetState() == VQ::Entity::State::Constructed)
            {
                entity->Init();
            }
        }
        const VQ::SliceComponent::EntityList validationEntities = sourceEntities;

        // The order of the list decides: if two handlers each claim an entity, the earlier one is
        // used for the whole slice. If none claims any, the handler stays null, the editor-only
        // flag is never asked for and every entity stays in the result.
        EditorOnlyEntityHandler* handler = nullptr;
        for (EditorOnlyEntityHandler* candidate : editorOnlyEntityHandlers)
        {
            if (!candidate)
            {
                continue;
            }
            for (VQ::Entity* entity : sourceEntities)
            {
                if (candidate->IsEntityUniquelyForThisHandler(entity))
                {
                    handler = candidate;
                    break;
                }
            }
            if (handler)
            {
                break;
            }
        }

        Prefab::PrefabConversionUtils::EditorOnlyEntityIdSet editorOnlyIds;
        const VQStd::string& hint = sourceSliceAsset.GetHint();
        for (VQ::Entity* entity : sourceEntities)
        {
            // Stays false for an entity that has nothing answering on the bus.
            bool editorOnly = false;
            if (handler)
            {
                EditorOnlyEntityComponentRequestBus::EventResult(editorOnly, entity->GetId(), &EditorOnlyEntityComponentRequests::IsEditorOnlyEntity);
                if (editorOnly)
                {
                    // The entity is only noted here and is still exported below, because the
                    // handler works on the runtime entities and must find the editor-only ones
                    // among them. An editor-only entity that fails its export therefore fails the
                    // slice too.
                    handler->AddEditorOnlyEntity(entity, editorOnlyIds);
                }
            }
            Failure failure;
            std::unique_ptr<VQ::Entity> runtime = ExportEntity(*entity, validationEntities, platformTags, hint, serializeContext, failure);
            if (!runtime)
            {
                return SliceCompilationResult::Failure(failure);
            }
            // From here the runtime slice owns the twin.
            runtimeSlice->AddEntity(runtime.release());
        }

        VQ::SliceComponent::EntityList runtimeEntities;
        runtimeSlice->GetEntities(runtimeEntities);
        if (runtimeEntities.size() != sourceEntities.size())
        {
            return SliceCompilationResult::Failure(VQStd::string("Entity export list size must match that of the import list."));
        }

        // Ids are gathered only when a handler was chosen, so a set that is not empty also means
        // that the handler is not null.
        if (!editorOnlyIds.empty())
        {
            auto handled = handler->HandleEditorOnlyEntities(runtimeEntities, editorOnlyIds, serializeContext);
            if (!handled.IsSuccess())
            {
                return SliceCompilationResult::Failure(handled.GetError());
            }
            // Removal has to follow the handler: once an editor-only entity is gone, its links to
            // the entities that stay can no longer be followed.
            for (const VQ::EntityId& id : editorOnlyIds)
            {
                runtimeSlice->RemoveEntity(id, true, true);
            }
        }

        // The list is read again because it may still point to entities that were just removed.
        runtimeEntities.clear();
        runtimeSlice->GetEntities(runtimeEntities);
        SortTransformParentsBeforeChildren(runtimeEntities);
        // The slice is emptied without destroying the entities, as the same pointers go back in
        // below in sorted order.
        runtimeSlice->RemoveAllEntities(false, true);
        for (VQ::Entity* entity : runtimeEntities)
        {
            runtimeSlice->AddEntity(entity);
        }

        runtimeEntities.clear();
        runtimeSlice->GetEntities(runtimeEntities);
        // This second validation sees the final entities only. A requirement that was met in the
        // source by an editor-only entity or by a component dropped for the platform shows up here
        // as a failure.
        for (VQ::Entity* entity : runtimeEntities)
        {
            for (VQ::Component* component : entity->GetComponents())
            {
                const VQ::Component::ValidationOutcome valid = component->ValidateComponentRequirements(runtimeEntities, platformTags);
                if (!valid)
                {
                    return SliceCompilationResult::Failure(VQStd::string::format(
                        "[Entity] \"%s\" [Entity Id] 0x%llu, [Exported Component] \"%s\" could not pass validation for [Slice] \"%s\" [Error] %s",
                        entity->GetName().c_str(), IdValue(*entity), component->RTTI_GetTypeName(), hint.c_str(), valid.GetError().c_str()));
                }
            }
        }
        return SliceCompilationResult::Success(compiled);
    }
} // namespace VqToolsFramework
