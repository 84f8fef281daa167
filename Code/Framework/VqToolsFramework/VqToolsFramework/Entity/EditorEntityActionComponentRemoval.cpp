// Removing, enabling and disabling components of editor entities, and the
// answers about a pending component.

#include <VqToolsFramework/Entity/EditorEntityActionComponent.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntityActionPlaces.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EntityCompositionRules.h>
#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>
#include <VqToolsFramework/ToolsComponents/EditorCompositionBuses.h>

#include <VqCore/Component/ComponentDescriptor.h>
#include <VqCore/Component/EntityBus.h>
#include <VqCore/Debug/Report.h>

#include <algorithm>
#include <utility>

namespace VqToolsFramework::Components
{
    using namespace EditorEntityActionPlaces;

    namespace
    {
        // The answer starts as false, so when no handler replies the entity counts as not editable
        // and its components are skipped.
        bool CanEditEntity(const VQ::EntityId& entityId)
        {
            bool canEdit = false;
            ToolsApplicationRequestBus::BroadcastResult(canEdit, &ToolsApplicationRequests::CanEditEntity, entityId);
            return canEdit;
        }

        // Second half of the pair begun by DeactivateForChange, whose answer is passed in as
        // wasActive: an entity that was inactive before the change stays inactive. Call it once
        // the entity's components are settled, after the scrub or after a refused removal.
        void ReactivateAfterChange(VQ::Entity& entity, bool wasActive)
        {
            if (wasActive)
            {
                entity.Activate();
                VQ_Assert(entity.GetState() == VQ::Entity::State::Active, "Failed to reactivate entity even after scrubbing on component removal");
            }
        }

        //! The entities of a span of components, taken before anyone hears of a change, and those destroyed since.
        //! A listener of one component's change may destroy an entity, whose components go with it: the span then
        //! holds freed components, which are known by their entity and left untouched.
        class SpanOwners : private VQ::EntitySystemBus::Handler
        {
        public:
            explicit SpanOwners(std::span<VQ::Component* const> components)
            {
                m_owners.reserve(components.size());
                for (const VQ::Component* component : components)
                {
                    const VQ::Entity* entity = component ? component->GetEntity() : nullptr;
                    // A null or ownerless component still gets an entry, so that indices match the
                    // span. For {a of entity 7, null, b of entity 7} the owners are 7, invalid, 7;
                    // once 7 is destroyed, IsAlive answers false for all three.
                    m_owners.push_back(entity ? entity->GetId() : VQ::EntityId());
                }
                VQ::EntitySystemBus::Handler::BusConnect();
            }
            ~SpanOwners() override { VQ::EntitySystemBus::Handler::BusDisconnect(); }
            SpanOwners(const SpanOwners&) = delete;
            SpanOwners& operator=(const SpanOwners&) = delete;

            //! Whether the component at the index may still be read: it had an entity, and that entity is not gone.
            bool IsAlive(std::size_t index) const
            {
                const VQ::EntityId& owner = m_owners[index];
                return owner.IsValid() && std::find(m_destroyed.begin(), m_destroyed.end(), owner) == m_destroyed.end();
            }

        private:
            // Ids are recorded whether or not the span mentions the entity; IsAlive does the
            // matching.
            void OnEntityDestruction(const VQ::EntityId& id) override { m_destroyed.push_back(id); }

            VQStd::vector<VQ::EntityId> m_owners;
            VQStd::vector<VQ::EntityId> m_destroyed;
        };

        bool DeactivateForChange(VQ::Entity& entity)
        {
            if (entity.GetState() != VQ::Entity::State::Active)
            {
                return false;
            }
            entity.Deactivate();
            return true;
        }
    } // namespace

    // Searches the entity's own components, then the pending list, then the disabled list, and
    // stops at the first that holds the component. True means the component is detached but not
    // deleted, so the caller must queue it for deletion or list it again. Neither pointer may be
    // null.
    bool EditorEntityActionComponent::RemoveComponentFromEntityAndContainers(VQ::Entity* entity, VQ::Component* component)
    {
        if (Contains(entity->GetComponents(), component))
        {
            // A refusal leaves the component on the entity: it must not be handed on as taken out.
            return entity->RemoveComponent(component);
        }
        VQ::Entity::ComponentArrayType held;
        if (EditorPendingCompositionRequests* pending = FindPendingComposition(*entity))
        {
            pending->GetPendingComponents(held);
            if (Contains(held, component))
            {
                pending->RemovePendingComponent(component);
                if (EditorComponentBase* editorComponent = GetEditorComponent(component))
                {
                    // Clears the component's own link as well as its place in the list, so that
                    // GetEntity no longer names an entity that has let it go.
                    editorComponent->SetEntity(nullptr);
                }
                return true;
            }
        }
        // The array is shared by both lookups: emptied here, it cannot pass off a pending
        // component as a disabled one.
        held.clear();
        if (EditorDisabledCompositionRequests* disabled = FindDisabledComposition(*entity))
        {
            disabled->GetDisabledComponents(held);
            if (Contains(held, component))
            {
                disabled->RemoveDisabledComponent(component);
                if (EditorComponentBase* editorComponent = GetEditorComponent(component))
                {
                    editorComponent->SetEntity(nullptr);
                }
                return true;
            }
        }
        VQ_Assert(false, "Component being removed was not on the entity, pending, or disabled lists.");
        return false;
    }

    // Enabling does not put a component straight among the entity's own: it goes onto the pending
    // list, and MoveComponentsToList scrubs the entity right afterwards.
    void EditorEntityActionComponent::EnableComponents(std::span<VQ::Component* const> componentsToEnable)
    {
        static const MoveToList s_enable{ "Enable Component(s)", "pending",
            [](const VQ::Entity& entity) { return FindPendingComposition(entity) != nullptr; },
            [](VQ::Entity& entity, VQ::Component* component)
            {
                // The lookup is not checked for null here, because MoveComponentsToList calls this
                // only after m_hasList has found a list on the same entity.
                FindPendingComposition(entity)->AddPendingComponent(component);
            },
            &EntityCompositionNotifications::OnEntityComponentEnabled };
        MoveComponentsToList(componentsToEnable, s_enable);
    }

    void EditorEntityActionComponent::DisableComponents(std::span<VQ::Component* const> componentsToDisable)
    {
        // Built once, on the first call, and shared by later ones, which works because the lambdas
        // capture nothing. The second text completes the error report, as in "the entity has no
        // disabled list to receive it".
        static const MoveToList s_disable{ "Disable Component(s)", "disabled",
            [](const VQ::Entity& entity) { return FindDisabledComposition(entity) != nullptr; },
            [](VQ::Entity& entity, VQ::Component* component)
            {
                FindDisabledComposition(entity)->AddDisabledComponent(component);
            },
            &EntityCompositionNotifications::OnEntityComponentDisabled };
        MoveComponentsToList(componentsToDisable, s_disable);
    }

    // Each component is handled completely, from deactivation to notification, before the next is
    // looked at, so a listener may change or destroy entities between two steps of the loop.
    // Components that are gone, ownerless, not editable or without a receiving list are skipped
    // and the rest still move.
    void EditorEntityActionComponent::MoveComponentsToList(std::span<VQ::Component* const> components, const MoveToList& move)
    {
        const OptionalUndoBatch batch(move.m_batchLabel, AreInstancesUpdated());
        const SpanOwners owners(components);
        ++m_compositionChangesUnderWay;
        for (std::size_t index = 0; index < components.size(); ++index)
        {
            VQ::Component* const component = components[index];
            // IsAlive has to be asked before the component is dereferenced, since the pointer may
            // be to freed memory by now. GetEntity can still give null for a component detached
            // earlier in the loop.
            VQ::Entity* entity = owners.IsAlive(index) ? component->GetEntity() : nullptr;
            if (!entity || !CanEditEntity(entity->GetId()))
            {
                continue;
            }
            // Taking the component out with nowhere to put it would lose it.
            if (!move.m_hasList(*entity))
            {
                VQ_Error("Editor", false, "Component '%s' of entity '%s' %s was left in place: the entity has no %s list to receive it.",
                    GetComponentName(component).c_str(), entity->GetName().c_str(), FormatEntityId(*entity).c_str(),
                    move.m_listName);
                continue;
            }
            const bool wasActive = DeactivateForChange(*entity);
            // Taken before the removal, because it is written back to the component below and
            // announced to the listeners.
            const VQ::ComponentId id = component->GetId();
            // False alone is not enough to give up: it also comes back when the component was
            // found in none of the three places. Only a component the entity still holds ends the
            // move here, with no notification and no dirty mark.
            if (!RemoveComponentFromEntityAndContainers(entity, component) && Contains(entity->GetComponents(), component))
            {
                // The entity refused to let it go: listing it elsewhere too would give it two owners.
                ReactivateAfterChange(*entity, wasActive);
                continue;
            }
            if (EditorComponentBase* editorComponent = GetEditorComponent(component))
            {
                // Taking the component out of a list cleared this link. It still belongs to the
                // entity, and a later enable, disable or remove finds the entity through it.
                editorComponent->SetEntity(entity);
            }
            component->SetId(id);
            move.m_addToList(*entity, component);
            // Runs after the component is listed and while the entity is still inactive, so the
            // entity is activated with its settled set of components.
            ScrubEntity(entity);
            ReactivateAfterChange(*entity, wasActive);
            // A listener may destroy the entity: it is not read again after them.
            const VQ::EntityId entityId = entity->GetId();
            EntityCompositionNotificationBus::Broadcast(move.m_notification, entityId, id);
            batch.MarkEntityDirty(entityId);
        }
        // Lowered before the call below, which does nothing while the count is above zero.
        --m_compositionChangesUnderWay;
        DestroyRemovedComponentsWhenOutermost();
    }

    // Deletes the queued components once no change is running any more. If a listener calls
    // RemoveComponents during another change, the count goes from 1 to 2 and back to 1, so the
    // inner call deletes nothing; the outer one brings it to 0 and deletes both calls' components.
    // Until then pointers held by the outer loop stay readable.
    void EditorEntityActionComponent::DestroyRemovedComponentsWhenOutermost()
    {
        if (m_compositionChangesUnderWay > 0)
        {
            return;
        }
        // The queue is emptied before the first delete, so a removal set off by a destructor fills
        // a fresh queue and no pointer is deleted twice.
        const VQ::Entity::ComponentArrayType removed = std::exchange(m_removedComponents, {});
        for (VQ::Component* component : removed)
        {
            delete component;
        }
    }

    EntityCompositionRequests::RemoveComponentsOutcome EditorEntityActionComponent::RemoveComponents(
        std::span<VQ::Component* const> componentsToRemove)
    {
        const OptionalUndoBatch batch("Remove Component(s)", AreInstancesUpdated());
        // Must be built before the broadcast below, whose listeners may already destroy an entity
        // of the span.
        const SpanOwners owners(componentsToRemove);
        EntityIdList entityIds;
        for (const VQ::Component* component : componentsToRemove)
        {
            if (component && component->GetEntity())
            {
                // One id is added per component, without merging: two components of entity 7 give
                // {7, 7}. Ids are kept instead of pointers because the list is sent again at the
                // end, when an entity may be gone.
                entityIds.push_back(component->GetEntity()->GetId());
            }
        }
        EntityCompositionNotificationBus::Broadcast(&EntityCompositionNotifications::OnEntityCompositionAboutToChange, entityIds);

        VQStd::unordered_map<VQ::EntityId, RemoveComponentsResults> results;
        ++m_compositionChangesUnderWay;
        for (std::size_t index = 0; index < componentsToRemove.size(); ++index)
        {
            VQ::Component* const component = componentsToRemove[index];
            VQ::Entity* entity = owners.IsAlive(index) ? component->GetEntity() : nullptr;
            if (!entity || !CanEditEntity(entity->GetId()))
            {
                continue;
            }
            // Marked before the component is taken out, unlike in MoveComponentsToList, which
            // marks after the move.
            batch.MarkEntityDirty(entity->GetId());
            const bool wasActive = DeactivateForChange(*entity);
            const VQ::ComponentId id = component->GetId();
            if (RemoveComponentFromEntityAndContainers(entity, component))
            {
                // Queued only when the removal succeeded, since a component its entity kept must
                // not be deleted. The deletion waits because the span may name the component again
                // and an enclosing change may still hold it.
                m_removedComponents.push_back(component);
            }
            ScrubEntityResults scrubbed = ScrubEntity(entity);
            results.emplace(entity->GetId(), std::move(scrubbed));
            ReactivateAfterChange(*entity, wasActive);
            const VQ::EntityId entityId = entity->GetId();
            EntityCompositionNotificationBus::Broadcast(&EntityCompositionNotifications::OnEntityComponentRemoved, entityId, id);
        }
        --m_compositionChangesUnderWay;
        DestroyRemovedComponentsWhenOutermost();
        // In an outermost call the removed components are already deleted here, so listeners get
        // entity ids only.
        EntityCompositionNotificationBus::Broadcast(&EntityCompositionNotifications::OnEntityCompositionChanged, entityIds);
        return results;
    }

    // Warnings are collected for any component that has an entity and a descriptor; the service
    // and conflict answers are filled in only when the component is on the pending list. A null or
    // ownerless component gives an empty answer.
    EntityCompositionRequests::PendingComponentInfo EditorEntityActionComponent::GetPendingComponentInfo(const VQ::Component* component)
    {
        using namespace EntityCompositionRules;
        PendingComponentInfo info;
        VQ::Entity* entity = component ? component->GetEntity() : nullptr;
        if (!entity)
        {
            return info;
        }
        VQ::ComponentDescriptor* descriptor = GetComponentDescriptor(component);
        if (descriptor)
        {
            descriptor->CollectWarnings(info.m_warningTexts, component);
        }

        VQ::Entity::ComponentArrayType pendingComponents;
        if (EditorPendingCompositionRequests* pending = FindPendingComposition(*entity))
        {
            pending->GetPendingComponents(pendingComponents);
        }
        if (!descriptor || !Contains(pendingComponents, component))
        {
            return info;
        }

        const VQ::Entity::ComponentArrayType& valid = entity->GetComponents();
        VQ::ComponentDescriptor::DependencyArrayType required;
        descriptor->GetRequiredServices(required, component);
        for (VQ::ComponentServiceType service : required)
        {
            // A service met by the entity's own components is not reported. Say A, B and C are
            // required: A provided on the entity adds nothing, B provided by a compatible pending
            // component lists that component, and C provided by neither is listed as unprovided.
            const bool provided =
                std::any_of(valid.begin(), valid.end(), [service](const VQ::Component* other) { return ProvidesService(other, service); });
            if (provided)
            {
                continue;
            }
            // Only the first match is listed, and a pending provider that conflicts with this
            // component does not count, as the two could not be on the entity together.
            auto provider = std::find_if(pendingComponents.begin(), pendingComponents.end(),
                [component, service](const VQ::Component* other)
                { return ProvidesService(other, service) && !AreComponentsIncompatible(component, other); });
            if (provider != pendingComponents.end())
            {
                info.m_providingPendingComponents.push_back(*provider);
            }
            else
            {
                info.m_unprovidedServices.push_back(service);
            }
        }
        descriptor->GetIncompatibleServices(info.m_incompatibleServiceIds, component);
        // Conflicts are looked for among the entity's own components only; other pending ones are
        // not compared.
        for (VQ::Component* other : valid)
        {
            if (AreComponentsIncompatible(component, other))
            {
                info.m_incompatibleEntityComponents.push_back(other);
            }
        }
        return info;
    }

    VQStd::string EditorEntityActionComponent::GetComponentName(const VQ::Component* component)
    {
        return GetFriendlyComponentName(component);
    }
} // namespace VqToolsFramework::Components
