/*
 * Turns the editor entities of each prefab document into game entities and puts those into the
 * document's instance. For one document, each entity is exported component by component,
 * editor-only entities are dropped, the remaining game entities are validated among themselves,
 * and then the instance's entities are replaced, after every step that can fail has passed.
 * Whether and as what a component is exported is decided by free functions that read its edit
 * attributes, and the member functions call them with the context's platform tags. The serialize
 * context, the validator's entities, the chosen editor-only handler and the set of editor-only ids
 * are state of the run that these steps share, so they are set before the first export.
 */
#include <VqToolsFramework/Prefab/Spawnable/EditorInfoRemover.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabDocument.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabProcessorContext.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorOnlyEntityComponentBus.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/AttributeReader.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    namespace
    {
        constexpr VQ::u32 EditorDataElementId = 0xF44F1A1D;
        constexpr VQ::u32 ExportIfAllPlatformsId = 0x572AD424;
        constexpr VQ::u32 ExportIfAnyPlatformsId = 0x1F6C0540;
        constexpr VQ::u32 CustomExportCallbackId = 0x4B52DC01;

        using PlatformTags = VQStd::unordered_set<VQ::Crc32>;
        using Unexpected = VQStd::unexpected<VQStd::string>;

        VQStd::string IdText(const VQ::Entity& entity)
        {
            return "[" + entity.GetId().ToString() + "]";
        }

        // Null counts as no editor component. The RTTI question is asked of the object, so classes
        // derived from the editor base answer yes as well.
        bool IsEditorComponent(const VQ::Component* component)
        {
            return component && component->RTTI_AddressOf(Components::EditorComponentBase::RTTI_Type()) != nullptr;
        }

        //! The editor-data element of the component's class, or null.
        const VQ::Edit::ElementData* FindEditorData(const VQ::Component& component, const VQ::SerializeContext* serializeContext)
        {
            // No serialize context, an unreflected class and a class without edit data all end in
            // null, which CheckExportAttributes takes as having no export restriction.
            const VQ::Serialize::ClassData* classData = serializeContext ? serializeContext->FindClassData(component.RTTI_GetType()) : nullptr;
            if (!classData || !classData->m_editData)
            {
                return nullptr;
            }
            return classData->m_editData->FindElementData(VQ::AttributeId(EditorDataElementId));
        }
    } // namespace

    EditorInfoRemover::EditorInfoRemover()
    {
        // The order counts twice: candidates are asked in this order whether they claim a
        // document, and the first one also checks the references when no candidate claims it.
        m_editorOnlyEntityHandlerCandidates.push_back(std::make_unique<WorldEditorOnlyEntityHandler>());
        m_editorOnlyEntityHandlerCandidates.push_back(std::make_unique<UiEditorOnlyEntityHandler>());
        // Lets the table average four ids per bucket before it grows, so 400 ids fit in 100
        // buckets.
        m_editorOnlyEntityIds.max_load_factor(4.0f);
    }

    EditorInfoRemover::~EditorInfoRemover() = default;

    void EditorInfoRemover::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<EditorInfoRemover, PrefabProcessor>()->Version(1);
        }
    }

    void EditorInfoRemover::Process(PrefabProcessorContext& context)
    {
        VQ::SerializeContext* serializeContext = VQ::EntityUtils::GetApplicationSerializeContext();
        if (!serializeContext)
        {
            VQ_Assert(false, "Failed to retrieve serialize context.");
            // No document loses its editor info: products made of them would carry editor components and
            // editor-only entities into the game.
            context.ErrorEncountered();
            return;
        }
        context.ListPrefabs(
            [this, serializeContext, &context](PrefabDocument& document)
            {
                const Result result = RemoveEditorInfo(document, serializeContext, context);
                if (!result)
                {
                    // The failure is reported per document and the callback returns normally; the
                    // context's error mark is what carries it beyond this document.
                    VQ_Error("Prefab", false, "Converting to runtime Prefab '%s' failed, Error: %s .", document.GetName().c_str(),
                        result.error().c_str());
                    // The document keeps its editor entities: products made of it would carry editor components and
                    // editor-only entities into the game, so the run is failed, not only reported.
                    context.ErrorEncountered();
                }
            });
    }

    EditorInfoRemover::Result EditorInfoRemover::RemoveEditorInfo(
        PrefabDocument& document, VQ::SerializeContext* serializeContext, PrefabProcessorContext& context)
    {
        if (!serializeContext)
        {
            return Unexpected("Invalid Serialize Context used.");
        }
        // Set before any export, because the attribute lookup, the cloning of components and the
        // editor-only handling all read this member instead of taking a parameter.
        m_serializeContext = serializeContext;
        m_componentRequirementsValidator.SetPlatformTags(context.GetPlatformTags());
        // What the run is given is held for the run only: the game entities made here are freed when the run fails,
        // the others go with their document, and the serialize context may go before this remover. An export or a
        // check after the run must not reach them.
        struct ForgetRun
        {
            ComponentRequirementsValidator& validator;
            // A reference to the member pointer itself, so the destructor clears the member and
            // not a copy of it. It runs on each early return below too.
            VQ::SerializeContext*& serializeContext;
            ~ForgetRun()
            {
                validator.SetEntities({});
                serializeContext = nullptr;
            }
        } const forgetRun{ m_componentRequirementsValidator, m_serializeContext };

        Instance& instance = document.GetInstance();
        VQStd::vector<VQ::Entity*> editorEntities;
        GetEntitiesFromInstance(instance, editorEntities);
        // The first validation, made per component during the export, looks at the editor
        // entities; the set is exchanged for the game entities further down.
        m_componentRequirementsValidator.SetEntities(editorEntities);
        // Has to come before the export loop: it empties the id set left by the previous document
        // and picks the handler, and ExportEntity uses both as it records editor-only entities.
        SetEditorOnlyEntityHandlerFromCandidates(editorEntities);

        // Owns every game entity until the instance takes it; whatever is left
        // here when the run ends (dropped or after a failure) goes with it.
        VQStd::vector<std::unique_ptr<VQ::Entity>> exportedEntities;
        exportedEntities.reserve(editorEntities.size());
        for (VQ::Entity* editorEntity : editorEntities)
        {
            // Editor-only entities are exported like the others and dropped later, so an error in
            // one of them fails the document too.
            ExportEntityResult exported = ExportEntity(editorEntity, context);
            if (!exported)
            {
                return Unexpected(VQStd::string::format("Entity '%s' %s - export entity failed. Error: %s", editorEntity->GetName().c_str(),
                    IdText(*editorEntity).c_str(), exported.error().c_str()));
            }
            // Moves the entity out of the result, so positions here match those in editorEntities.
            exportedEntities.push_back(std::move(exported).value());
        }

        VQStd::vector<VQ::Entity*> gameEntities;
        gameEntities.reserve(exportedEntities.size());
        for (const std::unique_ptr<VQ::Entity>& entity : exportedEntities)
        {
            // Plain pointers for the handler and the validator. Erasing one from this list frees
            // nothing, as exportedEntities goes on owning the entity.
            gameEntities.push_back(entity.get());
        }
        // Shortens gameEntities in place, so from here on the list is no longer parallel to
        // exportedEntities.
        if (Result removed = RemoveEditorOnlyEntities(gameEntities); !removed)
        {
            return Unexpected(VQStd::string::format("Remove Editor-Only Entities failed. Error: '%s'", removed.error().c_str()));
        }

        // Validates again with the game entities that stay, since a requirement met among the
        // editor entities may no longer be met once components were exchanged or left out and
        // editor-only entities are gone.
        m_componentRequirementsValidator.SetEntities(gameEntities);
        for (VQ::Entity* gameEntity : gameEntities)
        {
            for (VQ::Component* component : gameEntity->GetComponents())
            {
                const ComponentRequirementsValidator::ValidationResult valid = m_componentRequirementsValidator.Validate(component);
                if (!valid)
                {
                    return Unexpected(VQStd::string::format("Entity '%s' %s - validation of export component '%s' failed: %s",
                        gameEntity->GetName().c_str(), IdText(*gameEntity).c_str(), component->RTTI_GetTypeName(), valid.error().c_str()));
                }
            }
        }

        // Positions in exportedEntities by id. An id held by two entities of the
        // hierarchy would put one game entity into two slots, so it is refused
        // before the instance is touched.
        VQStd::unordered_map<VQ::EntityId, std::size_t> gameEntityById;
        gameEntityById.max_load_factor(4.0f);
        for (std::size_t index = 0; index < exportedEntities.size(); ++index)
        {
            const VQ::Entity* entity = exportedEntities[index].get();
            // The index counts places in exportedEntities, not in the shortened gameEntities. With
            // entities 5, 7 and 9, of which 7 is editor-only, the map holds 5 at 0 and 9 at 2, and
            // slot 1 stays behind to be freed at the end of the run.
            if (m_editorOnlyEntityIds.count(entity->GetId()) != 0)
            {
                continue;
            }
            if (!gameEntityById.emplace(entity->GetId(), index).second)
            {
                return Unexpected(VQStd::string::format(
                    "Entity '%s' %s - the id is used by more than one entity of the prefab.", entity->GetName().c_str(), IdText(*entity).c_str()));
            }
        }

        // First change to the instance; nothing after it returns an error, so a failed run leaves
        // the editor entities in their slots. What goes here is each entity whose id has no game
        // form.
        instance.RemoveEntitiesInHierarchy(
            [&gameEntityById](const std::unique_ptr<VQ::Entity>& entity)
            { return entity && gameEntityById.find(entity->GetId()) == gameEntityById.end(); });
        instance.GetAllEntitiesInHierarchy(
            [&gameEntityById, &exportedEntities](std::unique_ptr<VQ::Entity>& slot)
            {
                // The id is read from the editor entity before the assignment below, which
                // destroys that entity and hands its slot the ownership of the game entity with
                // the same id.
                const auto found = gameEntityById.find(slot->GetId());
                // Only a container entity can still be here without a game form:
                // an editor-only one, which the instance does not remove itself.
                slot = found != gameEntityById.end() ? std::move(exportedEntities[found->second]) : nullptr;
                return true;
            });
        return {};
    }

    void EditorInfoRemover::GetEntitiesFromInstance(Instance& instance, VQStd::vector<VQ::Entity*>& entities)
    {
        instance.GetAllEntitiesInHierarchy(
            [&entities](std::unique_ptr<VQ::Entity>& entity)
            {
                entities.push_back(entity.get());
                return true;
            });
    }

    void EditorInfoRemover::SetEditorOnlyEntityHandlerFromCandidates(const VQStd::vector<VQ::Entity*>& entities)
    {
        // Ids of the previous document must not stay, or entities of this one that share an id
        // would be dropped as editor-only.
        ClearEditorOnlyEntityIds();
        m_editorOnlyEntityHandler = nullptr;
        // One handler serves the whole document, and a single claimed entity is enough. The
        // candidate order decides before the entity order: if entity 1 is claimed by the second
        // candidate and entity 2 by the first, the first candidate wins. When nobody claims an
        // entity the handler stays null, which the later steps allow for.
        for (const std::unique_ptr<EditorOnlyEntityHandler>& candidate : m_editorOnlyEntityHandlerCandidates)
        {
            for (VQ::Entity* entity : entities)
            {
                if (candidate->IsEntityUniquelyForThisHandler(entity))
                {
                    m_editorOnlyEntityHandler = candidate.get();
                    return;
                }
            }
        }
    }

    void EditorInfoRemover::ClearEditorOnlyEntityIds()
    {
        m_editorOnlyEntityIds.clear();
    }

    void EditorInfoRemover::AddEntityIdIfEditorOnly(VQ::Entity* entity)
    {
        // Stays false when nothing answers on the entity's bus address, so such an entity counts
        // as part of the game.
        bool isEditorOnly = false;
        EditorOnlyEntityComponentRequestBus::EventResult(isEditorOnly, entity->GetId(), &EditorOnlyEntityComponentRequests::IsEditorOnlyEntity);
        if (!isEditorOnly)
        {
            return;
        }
        if (m_editorOnlyEntityHandler)
        {
            // The handler is given the set itself, so what gets recorded for this entity is its
            // decision.
            m_editorOnlyEntityHandler->AddEditorOnlyEntity(entity, m_editorOnlyEntityIds);
        }
        else
        {
            // No handler claims the document, but the entity is still no part of the game.
            m_editorOnlyEntityIds.insert(entity->GetId());
        }
    }

    EditorInfoRemover::Result EditorInfoRemover::RemoveEditorOnlyEntities(VQStd::vector<VQ::Entity*>& entities)
    {
        // Three cases: a chosen handler works on the entities, no handler but recorded ids leads
        // to a check of references, and without either there is nothing to do before the erase.
        if (m_editorOnlyEntityHandler)
        {
            if (!m_serializeContext)
            {
                return Unexpected(VQStd::string("Invalid Serialize Context used."));
            }
            // Runs while the list still holds the entities that go, as the handler needs them next
            // to those that stay.
            const EditorOnlyEntityHandler::Result handled =
                m_editorOnlyEntityHandler->HandleEditorOnlyEntities(entities, m_editorOnlyEntityIds, *m_serializeContext);
            if (!handled.IsSuccess())
            {
                return Unexpected(VQStd::string::format("Error occurred when handle editor-only entities. Error: %s", handled.GetError().c_str()));
            }
        }
        else if (!m_editorOnlyEntityIds.empty() && !m_editorOnlyEntityHandlerCandidates.empty())
        {
            // Without transforms there is no hierarchy to repair, but the entities that stay must not refer to the
            // ones that go.
            if (!m_serializeContext)
            {
                return Unexpected(VQStd::string("Invalid Serialize Context used."));
            }
            const EditorOnlyEntityHandler::Result checked =
                m_editorOnlyEntityHandlerCandidates.front()->ValidateReferences(entities, m_editorOnlyEntityIds, *m_serializeContext);
            if (!checked.IsSuccess())
            {
                return Unexpected(VQStd::string::format("Error occurred when handle editor-only entities. Error: %s", checked.GetError().c_str()));
            }
        }
        // Keeps the order of the rest and drops pointers, not entities: with id 7 recorded, a list
        // of 5, 7, 9 becomes 5, 9.
        entities.erase(std::remove_if(entities.begin(), entities.end(),
                           [this](const VQ::Entity* entity) { return m_editorOnlyEntityIds.count(entity->GetId()) != 0; }),
            entities.end());
        return {};
    }

    EditorInfoRemover::ExportEntityResult EditorInfoRemover::ExportEntity(VQ::Entity* sourceEntity, PrefabProcessorContext& context)
    {
        // The editor-only flag answers on its bus only once the entity is initialised.
        if (sourceEntity->GetState() == VQ::Entity::State::Constructed)
        {
            sourceEntity->Init();
        }

        // The game entity takes over the id, which is how RemoveEditorInfo later finds the slot of
        // the editor entity it replaces, and how references to the entity by id go on matching.
        auto exportEntity = std::make_unique<VQ::Entity>(sourceEntity->GetId(), sourceEntity->GetName());
        exportEntity->SetRuntimeActiveByDefault(sourceEntity->IsRuntimeActiveByDefault());
        // Asks the source entity, since the new one has neither components nor an initialised
        // state to answer with.
        AddEntityIdIfEditorOnly(sourceEntity);

        // A copy: a component's BuildGameEntity may change what its own entity holds.
        const VQ::Entity::ComponentArrayType components = sourceEntity->GetComponents();
        for (VQ::Component* component : components)
        {
            // One that an earlier component's build took away (and may have destroyed) is no longer the entity's.
            const VQ::Entity::ComponentArrayType& held = sourceEntity->GetComponents();
            if (std::find(held.begin(), held.end(), component) == held.end())
            {
                continue;
            }
            const Result exported = ExportComponent(component, context, sourceEntity, exportEntity.get());
            if (!exported)
            {
                return Unexpected(VQStd::string::format("Entity '%s' %s - export component '%s' failed. Error: %s", exportEntity->GetName().c_str(),
                    IdText(*exportEntity).c_str(), component->RTTI_GetTypeName(), exported.error().c_str()));
            }
        }

        // Done once all components are in, because a component may depend on one that was added
        // after it.
        const VQ::Entity::DependencySortOutcome sorted = exportEntity->EvaluateDependenciesGetDetails();
        if (!sorted.IsSuccess())
        {
            return Unexpected(VQStd::string::format("Entity '%s' %s - dependency evaluation failed. Error: %s", exportEntity->GetName().c_str(),
                IdText(*exportEntity).c_str(), sorted.GetError().m_message.c_str()));
        }
        return exportEntity;
    }

    EditorInfoRemover::Result EditorInfoRemover::ExportComponent(
        VQ::Component* component, PrefabProcessorContext& context, const VQ::Entity* sourceEntity, VQ::Entity* exportEntity)
    {
        // Checked before any attribute or callback is looked at, so a component that would be left
        // out of the product can still fail the export here.
        const ComponentRequirementsValidator::ValidationResult valid = m_componentRequirementsValidator.Validate(component);
        if (!valid)
        {
            return Unexpected(VQStd::string::format("Entity '%s' %s - validation of component '%s' failed: %s", sourceEntity->GetName().c_str(),
                IdText(*sourceEntity).c_str(), component->RTTI_GetTypeName(), valid.error().c_str()));
        }

        // Starts out as not handled: a component without an export callback comes back from the
        // resolution unchanged and so takes the default path below.
        VQ::ExportedComponent decision(component, false, false);
        ExportedComponentResult resolved = ResolveExportedComponent(decision, context);
        if (!resolved)
        {
            return Unexpected(VQStd::string::format("Entity '%s' %s - component '%s' could not be exported due to export attributes: %s.",
                sourceEntity->GetName().c_str(), IdText(*sourceEntity).c_str(), component->RTTI_GetTypeName(), resolved.error().c_str()));
        }
        VQ::ExportedComponent exported = resolved.value();

        if (!exported.m_componentExportHandled)
        {
            // Left to the component itself: an editor component builds its game form.
            ReleaseIfOwned(exported, component);
            if (auto* editorComponent = VQ::RttiCast<Components::EditorComponentBase>(component))
            {
                const Result built = BuildGameEntity(editorComponent, sourceEntity, exportEntity);
                if (!built)
                {
                    return Unexpected(VQStd::string::format("Entity '%s' %s - component '%s' to build game entity failed. Error: %s.",
                        sourceEntity->GetName().c_str(), IdText(*sourceEntity).c_str(), component->RTTI_GetTypeName(), built.error().c_str()));
                }
                return {};
            }
            // A component that is no editor component serves as its own game form; marked as not
            // to be deleted, it is cloned below.
            exported = VQ::ExportedComponent(component, false, true);
        }

        // Excluded by its platform attributes or dropped by its callback: a success that adds
        // nothing to the game entity.
        if (!exported.m_component)
        {
            return {};
        }
        if (IsEditorComponent(exported.m_component))
        {
            ReleaseIfOwned(exported, component);
            return Unexpected(VQStd::string::format("Entity '%s' %s - component '%s' is trying to export an Editor component for runtime use.",
                sourceEntity->GetName().c_str(), IdText(*sourceEntity).c_str(), component->RTTI_GetType().ToString<VQStd::string>().c_str()));
        }

        // A component made for this export is handed over as it is. Anything else is cloned, so
        // the owner keeps its object. The comparison with the source matters when a callback
        // returns the source itself flagged for deletion: moving that one would leave two entities
        // holding the same component.
        const bool madeForExport = exported.m_deleteAfterExport && exported.m_component != component;
        VQ::Component* runtimeComponent = madeForExport ? exported.m_component
            : m_serializeContext                        ? VQ::EntityUtils::CloneComponent(*exported.m_component, *m_serializeContext)
                                                        : nullptr;
        if (!runtimeComponent)
        {
            return Unexpected(VQStd::string::format("Entity '%s' %s - component '%s' could not be cloned for runtime use.",
                sourceEntity->GetName().c_str(), IdText(*sourceEntity).c_str(), exported.m_component->RTTI_GetTypeName()));
        }
        // The game form carries the id of the component it stands for, whether it is a clone or
        // came from a callback.
        runtimeComponent->SetId(component->GetId());
        if (!exportEntity->AddComponent(runtimeComponent))
        {
            // Copied before the delete, as the message below still needs the name when the
            // component is gone.
            const VQStd::string typeName = runtimeComponent->RTTI_GetTypeName();
            // Nobody else holds a clone or a component made for this export.
            if (!runtimeComponent->GetEntity())
            {
                delete runtimeComponent;
            }
            return Unexpected(VQStd::string::format("Entity '%s' %s - component '%s' could not be added to this entity.",
                exportEntity->GetName().c_str(), IdText(*exportEntity).c_str(), typeName.c_str()));
        }
        return {};
    }

    bool EditorInfoRemover::ReadComponentAttribute(VQ::Component* component, VQ::Attribute* attribute, VQStd::vector<VQ::Crc32>& attributeTags)
    {
        // CheckExportAttributes reads two attributes into the same vector, so tags of the first
        // must not be left in it for the second. A false return means the value could not be read
        // as a list of tags.
        attributeTags.clear();
        return VQ::ReadAttributeValue(attribute, component, attributeTags);
    }

    void ReleaseIfOwned(const VQ::ExportedComponent& exported, const VQ::Component* keep)
    {
        // Deletes a component just when the export owns it: flagged for deletion, not the one the
        // caller keeps, and not held by an entity, which would free it a second time.
        if (exported.m_deleteAfterExport && exported.m_component && exported.m_component != keep && !exported.m_component->GetEntity())
        {
            delete exported.m_component;
        }
    }

    VQStd::expected<bool, VQStd::string> CheckExportAttributes(
        VQ::Component* component, const ComponentPlatformTags& platformTags, const VQ::SerializeContext* serializeContext)
    {
        // The component must not be null here. Both attributes have to agree: with platform tags A
        // and B, an all-list of A and C refuses the export because C is missing, while an any-list
        // of B and C lets it through because of B.
        const VQ::Edit::ElementData* editorData = FindEditorData(*component, serializeContext);
        if (!editorData)
        {
            return true;
        }
        VQStd::vector<VQ::Crc32> tags;

        if (VQ::Attribute* allPlatforms = editorData->FindAttribute(VQ::AttributeId(ExportIfAllPlatformsId)))
        {
            if (!EditorInfoRemover::ReadComponentAttribute(component, allPlatforms, tags))
            {
                return Unexpected(VQStd::string(
                    "'ExportIfAllPlatforms' attribute is not bound to the correct return type. Expects VQStd::vector<VQ::Crc32>."));
            }
            // An empty list holds no missing tag, so it restricts nothing.
            for (const VQ::Crc32& tag : tags)
            {
                if (platformTags.count(tag) == 0)
                {
                    return false;
                }
            }
        }

        VQ::Attribute* anyPlatform = editorData->FindAttribute(VQ::AttributeId(ExportIfAnyPlatformsId));
        if (!anyPlatform)
        {
            return true;
        }
        if (!EditorInfoRemover::ReadComponentAttribute(component, anyPlatform, tags))
        {
            return Unexpected(
                VQStd::string("'ExportIfAnyPlatforms' attribute is not bound to the correct return type. Expects VQStd::vector<VQ::Crc32>."));
        }
        for (const VQ::Crc32& tag : tags)
        {
            if (platformTags.count(tag) != 0)
            {
                return true;
            }
        }
        // Also reached with an empty list: a component that has the any-attribute but names no
        // platform is not exported.
        return false;
    }

    //! How often callbacks may hand a component on before the chain counts as a loop:
    //! a callback may hand on to a fresh component of its own type, or two callbacks
    //! to each other, and the chain would never end.
    static constexpr int MaxExportHandOns = 64;

    static VQStd::expected<VQ::ExportedComponent, VQStd::string> ResolveExportedComponentWithin(VQ::ExportedComponent& component,
        const ComponentPlatformTags& platformTags, const VQ::SerializeContext* serializeContext, int handOnsLeft)
    {
        using ExportedComponentResult = VQStd::expected<VQ::ExportedComponent, VQStd::string>;
        // Takes one step of the chain: platform attributes first, then the callback, then the same
        // for whichever component the callback hands on to.
        VQ::Component* current = component.m_component;
        if (!current)
        {
            return component;
        }

        const VQStd::expected<bool, VQStd::string> shouldExport = CheckExportAttributes(current, platformTags, serializeContext);
        if (!shouldExport)
        {
            return Unexpected(shouldExport.error());
        }
        if (!shouldExport.value())
        {
            // Null together with handled tells ExportComponent to add nothing, and keeps it from
            // building the default game form.
            return VQ::ExportedComponent(nullptr, false, true);
        }

        const VQ::Edit::ElementData* editorData = FindEditorData(*current, serializeContext);
        VQ::Attribute* callback = editorData ? editorData->FindAttribute(VQ::AttributeId(CustomExportCallbackId)) : nullptr;
        if (!callback)
        {
            // Returned with its flags as they came. The source component arrives unhandled and
            // goes on to the default path, while a component handed on by a callback arrives
            // handled and is used directly.
            return component;
        }

        VQ::ExportedComponent result(nullptr, false, true);
        if (!VQ::InvokeAttribute<VQ::ExportedComponent, VQ::Component*, const PlatformTags&>(
                callback, current, result, current, platformTags))
        {
            return Unexpected(VQStd::string("Bound 'CustomExportCallback' does not have the required return type/signature."));
        }

        // An unhandled result, or the same component marked as handled, ends the chain. A null
        // result enters this branch, where the next call returns it at once.
        if (result.m_componentExportHandled && result.m_component != current)
        {
            // Handed on to another component, whose own attributes and callback decide next.
            if (handOnsLeft == 0)
            {
                ReleaseIfOwned(result, nullptr);
                return Unexpected(VQStd::string::format(
                    "Bound 'CustomExportCallback' hands the component on in a loop (more than %d hand-ons).", MaxExportHandOns));
            }
            ExportedComponentResult next = ResolveExportedComponentWithin(result, platformTags, serializeContext, handOnsLeft - 1);
            // The chain ended in an error or in something other than the component handed on here,
            // so nobody further up will see that component and it is freed now. For example, a
            // fresh component that its own platform attributes exclude yields null and is released
            // at this point. If it is the final answer, its ownership travels on with the result.
            if (!next || next.value().m_component != result.m_component)
            {
                ReleaseIfOwned(result, nullptr);
            }
            return next;
        }
        return result;
    }

    VQStd::expected<VQ::ExportedComponent, VQStd::string> ResolveExportedComponent(
        VQ::ExportedComponent& component, const ComponentPlatformTags& platformTags, const VQ::SerializeContext* serializeContext)
    {
        return ResolveExportedComponentWithin(component, platformTags, serializeContext, MaxExportHandOns);
    }

    EditorInfoRemover::ShouldExportResult EditorInfoRemover::ShouldExportComponent(VQ::Component* component, PrefabProcessorContext& context) const
    {
        // Reads the serialize context of the current run. After a run that is null, so no
        // attributes are found and the answer is true.
        return CheckExportAttributes(component, context.GetPlatformTags(), m_serializeContext);
    }

    EditorInfoRemover::ExportedComponentResult EditorInfoRemover::ResolveExportedComponent(
        VQ::ExportedComponent& component, PrefabProcessorContext& context)
    {
        // The qualified name picks the free function; the unqualified one would find this class's
        // own members first.
        return PrefabConversionUtils::ResolveExportedComponent(component, context.GetPlatformTags(), m_serializeContext);
    }

    EditorInfoRemover::Result EditorInfoRemover::BuildGameEntity(
        Components::EditorComponentBase* editorComponent, const VQ::Entity* sourceEntity, VQ::Entity* exportEntity)
    {
        // Components added by the call are told from earlier ones by position alone, which relies
        // on new ones being appended at the end.
        const std::size_t countBefore = exportEntity->GetComponents().size();
        editorComponent->BuildGameEntity(exportEntity);
        const VQ::Entity::ComponentArrayType& components = exportEntity->GetComponents();
        // Adding nothing is a valid outcome: the editor component has no game form.
        if (components.size() <= countBefore)
        {
            return {};
        }

        // The first added component inherits the editor component's id and further ones get the
        // next free ids. With editor id 10 and id 11 in use on the source entity, three added
        // components get 10, 12 and 13.
        VQ::ComponentId nextId = editorComponent->GetId();
        for (std::size_t index = countBefore; index < components.size(); ++index)
        {
            VQ::Component* added = components[index];
            if (IsEditorComponent(added))
            {
                // The refused component is already in the game entity and goes with it when the
                // failed run frees that entity.
                return Unexpected(VQStd::string::format("Entity '%s' %s - component '%s' exported an editor component from BuildGameEntity() for runtime use.",
                    sourceEntity->GetName().c_str(), IdText(*sourceEntity).c_str(),
                    editorComponent->RTTI_GetType().ToString<VQStd::string>().c_str()));
            }
            // Checked inside the loop, so a missing id matters just for an editor component that
            // did add something, as the new ids are counted up from it.
            if (editorComponent->GetId() == VQ::InvalidComponentId)
            {
                return Unexpected(VQStd::string::format("Entity '%s' %s - component '%s' doesn't have a valid component Id.", sourceEntity->GetName().c_str(),
                    IdText(*sourceEntity).c_str(), editorComponent->RTTI_GetType().ToString<VQStd::string>().c_str()));
            }
            added->SetId(nextId);
            // The ids the editor entity leaves free are free for every editor component of it: one that an
            // earlier editor component's game form took already is taken, as the entity holds an id once.
            do
            {
                ++nextId;
            } while (sourceEntity->FindComponent(nextId) != nullptr || exportEntity->FindComponent(nextId) != nullptr);
        }
        return {};
    }
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
