/*
 * Adds components to editor entities and sorts them between an entity's own list and its pending
 * list. Adding by type creates instances for an entity and hands them to the path for existing
 * components, which parks them on the pending list and then scrubs the entity. The scrub moves on
 * whatever now fits, and on an inactive entity first takes off whatever no longer does; both
 * directions repeat a validation pass until it reports no more progress. Composition notifications
 * bracket the changes for listeners, and undo batches live until their function returns, so they
 * also cover the closing notification or reactivation.
 */
#include <VqToolsFramework/Entity/EditorEntityActionComponent.h>

#include <VqToolsFramework/Entity/EditorEntityActionPlaces.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EntityCompositionRules.h>
#include <VqToolsFramework/Prefab/Instance/InstanceUpdateExecutorInterface.h>
#include <VqToolsFramework/ToolsComponents/ComponentMimeData.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentDescriptor.h>
#include <VqToolsFramework/ToolsComponents/EditorCompositionBuses.h>
#include <VqToolsFramework/ToolsComponents/EditorPendingCompositionComponent.h>
#include <VqToolsFramework/ToolsComponents/GenericComponentWrapper.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VqToolsFramework::Components
{
    using namespace EditorEntityActionPlaces;
    using EntityCompositionRules::RunValidationPass;

    namespace
    {
        constexpr VQ::Crc32 EntityActionService(0x29838B44u);
        constexpr VQ::Crc32 LayerMenu(0xE4DB211Au);
        constexpr VQ::Crc32 LevelMenu(0x9AEACC13u);

        //! Whether the user could add the class from a menu; a class nobody can
        //! add is one the entity holds at most once (pasting over the copy it has).
        bool IsOfferedInAMenu(const VQ::Serialize::ClassData* classData)
        {
            // A class without class data counts as not offered, so
            // AddExistingComponentsToEntityById looks for a copy already on the entity before it
            // places such a component.
            return classData &&
                (AppearsInGameComponentMenu(*classData) || AppearsInComponentMenu(*classData, LayerMenu) ||
                 AppearsInComponentMenu(*classData, LevelMenu));
        }

        //! The entity's pending list, created when it has none and can still take
        //! components; null when it refuses one.
        EditorPendingCompositionRequests* EnsurePendingComposition(VQ::Entity& entity, const OptionalUndoBatch& batch)
        {
            // A list that is already there is returned without marking the entity, so asking again
            // leaves the undo batch alone.
            if (EditorPendingCompositionRequests* pending = FindPendingComposition(entity))
            {
                return pending;
            }
            auto* created = new EditorPendingCompositionComponent();
            EditorPendingCompositionRequests* pending = created;
            // The entity owns the new list once AddComponent succeeds. When it refuses, nobody
            // does, so the list is freed here and the caller has to test for null.
            if (!entity.AddComponent(created))
            {
                delete created;
                pending = nullptr;
            }
            batch.MarkEntityDirty(entity.GetId());
            return pending;
        }

        //! A new instance of the component class: an editor component from its
        //! descriptor, any other class inside a generic wrapper. Null when it cannot be made.
        VQ::Component* CreateComponentOfClass(const VQ::Serialize::ClassData& classData)
        {
            // The RTTI pointer is tested first because class data may carry none; such a class
            // goes into the generic wrapper below.
            if (classData.m_azRtti && classData.m_azRtti->IsTypeOf(EditorComponentBase::RTTI_Type()))
            {
                VQ::ComponentDescriptor* descriptor = nullptr;
                VQ::ComponentDescriptorBus::EventResult(descriptor, classData.m_typeId, &VQ::ComponentDescriptor::GetDescriptor);
                // The descriptor stays null when the bus gives no answer for this type. The caller
                // must then cope with a null component in its array.
                return descriptor ? descriptor->CreateComponent() : nullptr;
            }
            return new GenericComponentWrapper(&classData);
        }
    } // namespace

    // Deactivate disconnects too; this covers an instance that is destroyed while still connected,
    // which would leave the bus with a handler that is gone.
    EditorEntityActionComponent::~EditorEntityActionComponent()
    {
        EntityCompositionRequestBus::Handler::BusDisconnect();
    }

    void EditorEntityActionComponent::Reflect(VQ::ReflectContext* context)
    {
        ComponentMimeData::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // Registered without any fields: the list of removed components and the nesting count
            // are working state and are not saved.
            serialize->Class<EditorEntityActionComponent, VQ::Component>();
        }
    }

    void EditorEntityActionComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(EntityActionService);
    }

    // The service named here is the one this class also provides, so two of these components
    // cannot sit on one entity and answer the same requests twice.
    void EditorEntityActionComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(EntityActionService);
    }

    void EditorEntityActionComponent::Activate()
    {
        EntityCompositionRequestBus::Handler::BusConnect();
    }

    void EditorEntityActionComponent::Deactivate()
    {
        EntityCompositionRequestBus::Handler::BusDisconnect();
    }

    bool EditorEntityActionComponent::AreInstancesUpdated() const
    {
        // With no executor registered the answer is false. The callers here pass the answer on to
        // their undo batch, where true keeps it from opening, so a prefab propagation records no
        // undo steps of its own.
        auto* executor = VQ::Interface<Prefab::InstanceUpdateExecutorInterface>::Get();
        return executor && executor->IsUpdatingTemplateInstancesInQueue();
    }

    VQStd::expected<VQ::Entity::ComponentArrayType, VQStd::string> EditorEntityActionComponent::AddPendingComponentsToEntity(VQ::Entity* entity)
    {
        if (!entity)
        {
            return VQStd::unexpected<VQStd::string>("Null passed to AddPendingComponentsToEntity, no components have been enabled");
        }
        // The component list of a running entity must not change under it. ScrubEntity therefore
        // deactivates the entity before it calls this and activates it again afterwards.
        if (entity->GetState() == VQ::Entity::State::Active)
        {
            return VQStd::unexpected<VQStd::string>(VQStd::string::format(
                "AddPendingComponentsToEntity cannot run on activated entity '%s' %s. Calling function must handle deactivation/reactivation",
                entity->GetName().c_str(), FormatEntityId(*entity).c_str()));
        }
        EditorPendingCompositionRequests* pending = FindPendingComposition(*entity);
        if (!pending)
        {
            return VQStd::unexpected<VQStd::string>(VQStd::string::format(
                "AddPendingComponentsToEntity cannot run on entity '%s' %s due to it missing the EditorPendingCompositionComponent.",
                entity->GetName().c_str(), FormatEntityId(*entity).c_str()));
        }
        // Optional because the batch is opened by its constructor: an entity that was never
        // initialised must not get one, and the marking at the end tests for it.
        std::optional<OptionalUndoBatch> batch;
        if (entity->GetState() >= VQ::Entity::State::Init)
        {
            batch.emplace("Added pending components to entity", AreInstancesUpdated());
        }

        VQ::Entity::ComponentArrayType moved;
        // Validation works on local arrays, so the entity and its pending list stay as they are
        // until the outcome is known, and the loop below can remove pending components without
        // disturbing what it walks over.
        VQ::Entity::ComponentArrayType valid = entity->GetComponents();
        VQ::Entity::ComponentArrayType candidates;
        pending->GetPendingComponents(candidates);
        // One pass is not enough, because a component accepted in one pass may provide what
        // another still waits for. If C needs B and B needs A, with A on the entity, B has to be
        // accepted before C can be. The loop ends when a pass reports no progress.
        while (RunValidationPass(valid, candidates, &moved))
        {
        }

        for (VQ::Component* component : moved)
        {
            // The component still names this entity as its owner from its time on the pending
            // list. That link is cut before the entity is asked to take it, and its id is kept.
            SetEntityKeepingId(component, nullptr);
            if (entity->AddComponent(component))
            {
                // Taken off the pending list only after the entity has accepted it, so a component
                // is not dropped from one list without having joined the other.
                pending->RemovePendingComponent(component);
            }
        }
        if (!moved.empty() && batch)
        {
            batch->MarkEntityDirty(entity->GetId());
        }
        return moved;
    }

    EntityCompositionRequests::ScrubEntityResults EditorEntityActionComponent::ScrubEntity(VQ::Entity* entity)
    {
        ScrubEntityResults results;
        if (!entity)
        {
            return results;
        }
        std::optional<OptionalUndoBatch> batch;
        bool wasActive = false;
        if (entity->GetState() >= VQ::Entity::State::Init)
        {
            batch.emplace("Scrub entity", AreInstancesUpdated());
            if (entity->GetState() == VQ::Entity::State::Active)
            {
                // Deactivating brings the entity below the active state, which
                // AddPendingComponentsToEntity insists on. The flag remembers to undo this at the
                // end.
                entity->Deactivate();
                wasActive = true;
            }
        }
        // Entities never initialised open no batch; nothing is marked for them.
        const OptionalUndoBatch noBatch("", true);
        // Gives the rest of the method one object to mark through, whether or not a batch was
        // opened. Both candidates are locals that outlive the reference.
        const OptionalUndoBatch& marking = batch ? *batch : noBatch;

        EditorPendingCompositionRequests* pending = EnsurePendingComposition(*entity, marking);

        // An entity that was active skips this step: its own components are left in place and it
        // can only gain some from the pending list.
        if (!wasActive)
        {
            // The check starts from nothing: every component is first taken as invalid and must
            // earn its place again, so two that merely depend on each other do not vouch for one
            // another. What remains here after the loop did not fit.
            VQ::Entity::ComponentArrayType invalid = entity->GetComponents();
            VQ::Entity::ComponentArrayType valid;
            while (RunValidationPass(valid, invalid))
            {
            }
            for (VQ::Component* component : invalid)
            {
                // Components the inspector shows are kept on the pending list, while the others
                // are destroyed with a warning.
                if (ShouldInspectorShowComponent(component))
                {
                    // Without a pending list to take it, the component stays where it is.
                    if (!pending)
                    {
                        continue;
                    }
                    results.m_nowPendingComponents.push_back(component);
                    // The id is read before the removal and put back after it, so that references
                    // to the component by id still hold once it is pending.
                    const VQ::ComponentId id = component->GetId();
                    entity->RemoveComponent(component);
                    component->SetId(id);
                    SetEntityKeepingId(component, entity);
                    pending->AddPendingComponent(component);
                }
                else
                {
                    VQ_Warning("Editor", false,
                        "Built-in component '%s' from entity '%s' %s was removed during the load/reload/push process.\nThis is generally benign, "
                        "and often results from upgrades of old data that contains duplicate or deprecated components",
                        GetComponentName(component).c_str(), entity->GetName().c_str(), FormatEntityId(*entity).c_str());
                    // Removal comes before the delete, otherwise the entity would keep a pointer
                    // to freed memory.
                    entity->RemoveComponent(component);
                    delete component;
                }
            }
            if (!invalid.empty())
            {
                marking.MarkEntityDirty(entity->GetId());
            }
        }

        // This runs after the invalid components went to the pending list, so they get another
        // chance together with what was waiting there. An error, such as a missing pending list,
        // is not passed on: the list of newly valid components just stays empty.
        if (auto added = AddPendingComponentsToEntity(entity))
        {
            results.m_nowValidComponents = std::move(*added);
        }

        if (wasActive)
        {
            entity->Activate();
            VQ_Assert(entity->GetState() == VQ::Entity::State::Active, "Failed to re-activate entity during ScrubEntity.");
        }
        else
        {
            // A component can be taken off and put back within one scrub. If X needs a service
            // only the pending Y provides, X is moved off first, then both move on: the valid list
            // holds X and Y, and X is struck from the pending list here. An entity that was active
            // has nothing to strike.
            auto& nowPending = results.m_nowPendingComponents;
            nowPending.erase(std::remove_if(nowPending.begin(), nowPending.end(),
                                 [&results](const VQ::Component* component) { return Contains(results.m_nowValidComponents, component); }),
                nowPending.end());
        }
        return results;
    }

    EntityCompositionRequests::ScrubEntitiesOutcome EditorEntityActionComponent::ScrubEntities(const VQStd::vector<VQ::Entity*>& entities)
    {
        EntityIdList entityIds;
        for (const VQ::Entity* entity : entities)
        {
            // Uninitialised entities are scrubbed below like the others, but are neither announced
            // to listeners nor reason enough to open a batch.
            if (entity && entity->GetState() >= VQ::Entity::State::Init)
            {
                entityIds.push_back(entity->GetId());
            }
        }
        std::optional<OptionalUndoBatch> batch;
        if (!entityIds.empty())
        {
            batch.emplace("Scrubbing entities", AreInstancesUpdated());
            // No batch opens during an undo, a redo or a prefab propagation, and the coming change
            // is then not announced.
            if (batch->IsOpen())
            {
                EntityCompositionNotificationBus::Broadcast(&EntityCompositionNotifications::OnEntityCompositionAboutToChange, entityIds);
            }
        }

        EntityToScrubEntityResultsMap results;
        for (VQ::Entity* entity : entities)
        {
            if (entity)
            {
                ScrubEntityResults scrubbed = ScrubEntity(entity);
                // An entity listed twice is scrubbed twice, but emplace keeps the first result and
                // drops the second.
                results.emplace(entity->GetId(), std::move(scrubbed));
            }
        }
        // Sent after the last entity is done and whether or not the batch opened, so listeners
        // read the final composition.
        if (!entityIds.empty())
        {
            EntityCompositionNotificationBus::Broadcast(&EntityCompositionNotifications::OnEntityCompositionChanged, entityIds);
        }
        return results;
    }

    EntityCompositionRequests::AddExistingComponentsOutcome EditorEntityActionComponent::AddExistingComponentsToEntityById(
        const VQ::EntityId& entityId, std::span<VQ::Component* const> componentsToAdd)
    {
        VQ::Entity* entity = GetEntityById(entityId);
        if (!entity)
        {
            return VQStd::unexpected<VQStd::string>("Null entity provided to AddExistingComponentsToEntity");
        }
        AddComponentsResults results;
        // Returns before the batch and the notifications, so an empty request leaves no trace.
        if (componentsToAdd.empty())
        {
            return results;
        }
        const OptionalUndoBatch batch("Add Existing Component(s) to Entity", AreInstancesUpdated());
        // Placing a component on an entity that has no pending list would leave
        // it owned by nobody, so such an entity is refused before anything moves.
        EditorPendingCompositionRequests* pending = EnsurePendingComposition(*entity, batch);
        if (!pending)
        {
            return VQStd::unexpected<VQStd::string>(VQStd::string::format(
                "AddExistingComponentsToEntity cannot run on entity '%s' %s due to it missing the EditorPendingCompositionComponent.",
                entity->GetName().c_str(), FormatEntityId(*entity).c_str()));
        }

        const EntityIdList changed{ entityId };
        EntityCompositionNotificationBus::Broadcast(&EntityCompositionNotifications::OnEntityCompositionAboutToChange, changed);

        for (VQ::Component* component : componentsToAdd)
        {
            if (!component)
            {
                VQ_Assert(false, "Null component provided to AddExistingComponentsToEntity");
                // A skipped component gets no slot in the results, unlike a pasted one. For {A,
                // null, B} the list of added components has two entries, so it must not be indexed
                // by position in the input.
                continue;
            }
            // One that an entity holds (on its list or pending, this one included, or listed twice here) would
            // get a second owner, and the entity's destruction would free it twice.
            if (component->GetEntity())
            {
                VQ_Assert(false, "Component provided to AddExistingComponentsToEntity already belongs to an entity");
                continue;
            }
            // Stays null for a class offered in a menu, so another copy of it may be added next to
            // one the entity has.
            VQ::Component* existing = nullptr;
            if (!IsOfferedInAMenu(GetComponentClassData(component)))
            {
                existing = entity->FindComponent(component->GetUnderlyingComponentType());
            }
            if (existing)
            {
                EditorComponentDescriptor* editorDescriptor = GetEditorComponentDescriptor(component);
                if (editorDescriptor && editorDescriptor->CanPasteOver())
                {
                    editorDescriptor->PasteOverComponent(component, existing);
                }
                else
                {
                    VQ_Assert(false, "Attempting to add component that cannot be removed and cannot be pasted over");
                }
                // The null slot tells the caller that this component was not taken. Its content
                // may have gone into the existing copy, but the object still belongs to the
                // caller.
                results.m_addedComponents.push_back(nullptr);
                batch.MarkEntityDirty(entityId);
                EntityCompositionNotificationBus::Broadcast(&EntityCompositionNotifications::OnEntityComponentAdded, entityId, component->GetId());
                continue;
            }

            // From here on the placed component counts, not the one passed in: a plain component
            // is held by its wrapper, and it is the wrapper that goes onto the list and into the
            // results. The cast below relies on the wrapper being an editor component too.
            VQ::Component* placed = component;
            if (!VQ::RttiCast<EditorComponentBase>(component))
            {
                placed = new GenericComponentWrapper(component);
            }
            placed->SetId(VQ::InvalidComponentId);
            auto* editorComponent = static_cast<EditorComponentBase*>(placed);
            editorComponent->SetEntity(entity);
            editorComponent->OnAfterEntitySet();
            // Even a component that would fit at once goes through the pending list, so that
            // ScrubEntity alone decides about it, after the whole span is placed. Components that
            // need each other's services can thus be passed in any order.
            pending->AddPendingComponent(placed);
            results.m_addedComponents.push_back(placed);
            batch.MarkEntityDirty(entityId);
            EntityCompositionNotificationBus::Broadcast(&EntityCompositionNotifications::OnEntityComponentAdded, entityId, placed->GetId());
        }

        ScrubEntityResults scrubbed = ScrubEntity(entity);
        // Components already on the entity are expected to stay valid, since new ones are tried
        // only against what is there.
        VQ_Assert(scrubbed.m_nowPendingComponents.empty(), "Adding pending components invalidated existing components!");

        auto& nowValid = scrubbed.m_nowValidComponents;
        for (VQ::Component* added : results.m_addedComponents)
        {
            if (!added)
            {
                continue;
            }
            // Striking out the components just added leaves those that were waiting earlier and
            // became valid through them. If P was pending for a service of A, adding A yields {A,
            // P} from the scrub, and P alone is reported as otherwise validated.
            auto found = std::find(nowValid.begin(), nowValid.end(), added);
            if (found != nowValid.end())
            {
                nowValid.erase(found);
            }
            // A listener of the additions may have added components itself, and its scrub moved this one onto the
            // entity already: where the component is decides, not which scrub moved it.
            if (Contains(entity->GetComponents(), added))
            {
                results.m_validComponents.push_back(added);
            }
            else
            {
                results.m_pendingComponents.push_back(added);
            }
        }
        results.m_otherValidatedComponents = std::move(nowValid);

        // Closes the change announced before the loop; no return lies between the two.
        EntityCompositionNotificationBus::Broadcast(&EntityCompositionNotifications::OnEntityCompositionChanged, changed);
        return results;
    }

    EntityCompositionRequests::AddComponentsOutcome EditorEntityActionComponent::AddComponentsToEntities(
        const EntityIdList& entityIds, const VQ::ComponentTypeList& componentsToAdd)
    {
        VQStd::unordered_map<VQ::EntityId, AddComponentsResults> results;
        if (entityIds.empty() || componentsToAdd.empty())
        {
            return results;
        }
        VQ::SerializeContext* serializeContext = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        VQStd::vector<const VQ::Serialize::ClassData*> classes;
        // Every type is looked up before anything is created, so one bad id among several refuses
        // the whole call. Without a serialize context no type can be found, and the call is
        // refused at the first one.
        for (const VQ::Uuid& typeId : componentsToAdd)
        {
            if (typeId.IsNull())
            {
                return VQStd::unexpected<VQStd::string>(VQStd::string::format(
                    "Invalid component uuid (%s) provided to AddComponentsToEntities, no components have been added", typeId.ToString<VQStd::string>().c_str()));
            }
            const VQ::Serialize::ClassData* classData = serializeContext ? serializeContext->FindClassData(typeId) : nullptr;
            if (!classData)
            {
                return VQStd::unexpected<VQStd::string>(VQStd::string::format(
                    "Invalid class data from uuid (%s) provided to AddComponentsToEntities, no components have been added",
                    typeId.ToString<VQStd::string>().c_str()));
            }
            classes.push_back(classData);
        }
        // Announced once the types are known good: a refused call changes nothing, and an announced change that no
        // end followed would leave a listener waiting for the end for good.
        EntityCompositionNotificationBus::Broadcast(&EntityCompositionNotifications::OnEntityCompositionAboutToChange, entityIds);

        const OptionalUndoBatch batch("Add Component(s) to Entity", AreInstancesUpdated());
        for (const VQ::EntityId& entityId : entityIds)
        {
            VQ::Entity* entity = GetEntityById(entityId);
            if (!entity)
            {
                continue;
            }
            // The entry exists from here on, so an entity whose additions fail still appears with
            // empty results, while an id without an entity has no entry. An id listed twice gets
            // the components twice and keeps the later results.
            AddComponentsResults& entry = results[entityId];

            VQ::Entity::ComponentArrayType created;
            for (const VQ::Serialize::ClassData* classData : classes)
            {
                // Made anew for each entity, as a component can have only one owner. A class that
                // yields no instance leaves a null, which keeps the array in step with the
                // classes.
                created.push_back(CreateComponentOfClass(*classData));
            }
            if (std::any_of(created.begin(), created.end(), [](const VQ::Component* component) { return component != nullptr; }))
            {
                batch.MarkEntityDirty(entityId);
            }

            // This call sends its own pair of notifications inside the pair sent here. For two
            // entities that accept their components, listeners see three starts and three ends,
            // nested.
            auto outcome = AddExistingComponentsToEntityById(entityId, created);
            // What the entity did not take (pasted over or refused) would belong
            // to nobody, so it is destroyed here; its entry in the results is null.
            VQStd::vector<bool> placed(created.size(), false);
            if (outcome)
            {
                std::size_t position = 0;
                for (std::size_t i = 0; i < created.size(); ++i)
                {
                    // Nulls in the created array have no slot in the results, so the two are
                    // walked with separate indexes. With created {A, null, B} and added {A, null},
                    // A reads slot 0 and is placed, the null is passed over, and B reads slot 1
                    // and is not placed, so B is deleted below.
                    if (created[i] && position < outcome->m_addedComponents.size())
                    {
                        placed[i] = outcome->m_addedComponents[position++] != nullptr;
                    }
                }
                entry = std::move(*outcome);
            }
            else
            {
                // A refusal comes before any component changes hands, so no flag is set and the
                // loop below frees all of them.
                VQ_Assert(false, "Adding the components created to an entity failed.");
            }
            for (std::size_t i = 0; i < created.size(); ++i)
            {
                if (!placed[i])
                {
                    delete created[i];
                }
            }
        }
        // Sent once for the whole list, including ids that matched no entity, to balance the
        // announcement made before the loop.
        EntityCompositionNotificationBus::Broadcast(&EntityCompositionNotifications::OnEntityCompositionChanged, entityIds);
        return results;
    }
} // namespace VqToolsFramework::Components
