/*
 * Keeps which entities are containers and which of them are open, and answers from that what a
 * click selects and what a closed container hides. The two facts live in separate sets, so an open
 * state outlasts its registration until Clear drops it. Changes made through SetContainerOpen, and
 * refreshes, go through one queue that keeps announcements in order even when listeners make
 * further changes. Selection and visibility questions walk up the transform parents and test the
 * ancestors against both sets. Listeners may destroy the component, so code that continues after
 * an announcement checks m_lifetime before touching a member.
 */
#include <VqToolsFramework/ContainerEntity/ContainerEntitySystemComponent.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerInterface.h>
#include <VqToolsFramework/ContainerEntity/ContainerEntityNotificationBus.h>
#include <VqToolsFramework/Prefab/PrefabSettings.h>

#include <VqCore/Component/TransformBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VqToolsFramework
{
    namespace
    {
        //! Calls visit with each transform ancestor of the entity, parent first,
        //! until visit returns false. The walk ends at an entity without a
        //! parent and at the first ancestor met twice, so a parent cycle in
        //! loaded data cannot hold the editor in a loop.
        template<class Visit>
        void ForEachAncestor(VQ::EntityId entityId, Visit&& visit)
        {
            // Starts with the entity itself, so a cycle leading back to it ends there: for A under
            // B under A, a walk from A visits B once and stops.
            VQStd::unordered_set<VQ::EntityId> visited{ entityId };
            VQ::EntityId current = entityId;
            while (true)
            {
                // Declared inside the loop, so an entity whose transform gives no answer cannot
                // pass on the parent of the round before.
                VQ::EntityId parent;
                VQ::TransformBus::EventResult(parent, current, &VQ::TransformInterface::GetParentId);
                if (!parent.IsValid() || !visited.insert(parent).second || !visit(parent))
                {
                    return;
                }
                current = parent;
            }
        }

        // Without a tracker, or without modes for the editor's context, the answer is false and
        // selection follows its ordinary rules.
        bool IsEntityPickModeActive()
        {
            const auto* tracker = VQ::Interface<ViewportEditorModeTrackerInterface>::Get();
            if (!tracker)
            {
                return false;
            }
            const ViewportEditorModesInterface* modes = tracker->GetViewportEditorModes({ GetEntityContextId() });
            return modes && modes->IsModeActive(ViewportEditorMode::Pick);
        }
    } // namespace

    void ContainerEntitySystemComponent::NotifyContainerStatus(VQ::EntityId entityId, bool open) const
    {
        // A listener may set a state again while it hears one: that change is announced after the current one
        // has reached every listener, so all of them hear the changes in the order made and last the state kept.
        m_statusesToAnnounce.emplace_back(entityId, open);
        // A nested call only queues its status, and the outer loop sends it. If a listener closes
        // A while hearing that A opened, the remaining listeners hear "open" first, then all of
        // them hear "closed".
        if (m_announcing)
        {
            return;
        }
        m_announcing = true;
        // Expires with the component. It is a local, so it can still be asked after a listener has
        // destroyed this object, when even the loop condition or m_announcing would be out of
        // reach.
        const std::weak_ptr<int> alive = m_lifetime;
        while (!m_statusesToAnnounce.empty())
        {
            // Copied and removed before the broadcast, since listeners may add to the queue while
            // it runs.
            const auto [containerId, containerOpen] = m_statusesToAnnounce.front();
            m_statusesToAnnounce.pop_front();
            ContainerEntityNotificationBus::Broadcast(&ContainerEntityNotifications::OnContainerEntityStatusChanged, containerId, containerOpen);
            if (alive.expired())
            {
                return;
            }
        }
        m_announcing = false;
    }

    ContainerEntitySystemComponent::~ContainerEntitySystemComponent()
    {
        // Destroyed while active: the published pointer would outlive the component.
        if (VQ::Interface<ContainerEntityInterface>::Get() == this)
        {
            VQ::Interface<ContainerEntityInterface>::Unregister(this);
        }
        EditorEntityContextNotificationBus::Handler::BusDisconnect();
    }

    void ContainerEntitySystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // No fields are reflected: registrations and open states live in memory and are not
            // saved with the component.
            serialize->Class<ContainerEntitySystemComponent, VQ::Component>()->Version(1);
        }
    }

    void ContainerEntitySystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32("ContainerEntityService"));
    }

    void ContainerEntitySystemComponent::Activate()
    {
        // A refusal leaves the slot to the instance that holds it.
        VQ::Interface<ContainerEntityInterface>::Register(this);
        EditorEntityContextNotificationBus::Handler::BusConnect();
    }

    // Undoes Activate in reverse order. Both sets keep their content, so a later Activate
    // continues with the same containers and open states.
    void ContainerEntitySystemComponent::Deactivate()
    {
        EditorEntityContextNotificationBus::Handler::BusDisconnect();
        VQ::Interface<ContainerEntityInterface>::Unregister(this);
    }

    // Announces nothing; listeners hear of the container at the next SetContainerOpen or refresh.
    ContainerEntityOperationResult ContainerEntitySystemComponent::RegisterEntityAsContainer(VQ::EntityId entityId)
    {
        if (!m_containers.insert(entityId).second)
        {
            return ContainerEntityOperationResult::Failure("ContainerEntitySystemComponent error - trying to register entity as container twice.");
        }
        return ContainerEntityOperationResult::Success();
    }

    ContainerEntityOperationResult ContainerEntitySystemComponent::UnregisterEntityAsContainer(VQ::EntityId entityId)
    {
        // Only the registration goes. The id may remain in m_openContainers, so being in that set
        // does not prove that an entity is a container.
        if (m_containers.erase(entityId) == 0)
        {
            return ContainerEntityOperationResult::Failure(
                "ContainerEntitySystemComponent error - trying to unregister entity that is not a container.");
        }
        return ContainerEntityOperationResult::Success();
    }

    bool ContainerEntitySystemComponent::IsContainer(VQ::EntityId entityId) const
    {
        return m_containers.contains(entityId);
    }

    ContainerEntityOperationResult ContainerEntitySystemComponent::SetContainerOpen(VQ::EntityId entityId, bool open)
    {
        if (!IsContainer(entityId))
        {
            return ContainerEntityOperationResult::Failure(
                "ContainerEntitySystemComponent error - cannot set open state of entity that was not registered as container.");
        }
        if (open)
        {
            m_openContainers.insert(entityId);
        }
        else
        {
            m_openContainers.erase(entityId);
        }
        // The set is changed first, so a listener that asks IsContainerOpen gets the new state. A
        // listener may destroy the component here, so no member is used after this call.
        NotifyContainerStatus(entityId, open);
        return ContainerEntityOperationResult::Success();
    }

    bool ContainerEntitySystemComponent::IsContainerOpen(VQ::EntityId entityId) const
    {
        return !IsClosedContainer(entityId);
    }

    // Needs both sets: an unregistered entity is not closed, a registered one is closed unless its
    // id is in m_openContainers.
    bool ContainerEntitySystemComponent::IsClosedContainer(VQ::EntityId entityId) const
    {
        return IsContainer(entityId) && !m_openContainers.contains(entityId);
    }

    // Returns the entity itself when no ancestor qualifies, and an invalid id unchanged. The
    // entity's own container state is not looked at, only that of its ancestors.
    VQ::EntityId ContainerEntitySystemComponent::FindHighestSelectableEntity(VQ::EntityId entityId) const
    {
        if (!entityId.IsValid())
        {
            return entityId;
        }
        const bool pickMode = IsEntityPickModeActive();
        VQ::EntityId candidate = entityId;

        if (!Prefab::IsOutlinerOverrideManagementEnabled())
        {
            // The walk goes to the top and each closed container overwrites the one below, so the
            // outermost wins. For E in C in R, with both containers closed, the result is R; with
            // R open it is C.
            ForEachAncestor(entityId,
                [this, &candidate](VQ::EntityId ancestor)
                {
                    if (IsClosedContainer(ancestor))
                    {
                        candidate = ancestor;
                    }
                    return true;
                });
            return candidate;
        }

        // With override management a selected container is opened step by step:
        // each click selects the outermost container not selected yet.
        EntityIdList selection;
        ToolsApplicationRequestBus::BroadcastResult(selection, &ToolsApplicationRequests::GetSelectedEntities);
        const auto isSelected = [&selection](VQ::EntityId id)
        {
            return std::find(selection.begin(), selection.end(), id) != selection.end();
        };
        // An entity already selected stays the answer; the walk below would otherwise lead back up
        // to a container.
        if (isSelected(entityId))
        {
            return entityId;
        }
        // The walk stops at the nearest selected container, leaving the outermost candidate
        // beneath it. For E in C in R, both open and outside pick mode, clicks on E select R, then
        // C, then E.
        ForEachAncestor(entityId,
            [&](VQ::EntityId ancestor)
            {
                // Tested before the selection, so a selected ancestor that is no container does
                // not stop the walk.
                if (!IsContainer(ancestor))
                {
                    return true;
                }
                const bool closed = IsClosedContainer(ancestor);
                if (isSelected(ancestor))
                {
                    // A closed container is selected again instead of giving access to its
                    // content; an open one leaves the candidate found below it.
                    if (closed)
                    {
                        candidate = ancestor;
                    }
                    return false;
                }
                // In pick mode open containers are passed over, so with C and R both open and
                // unselected a click on E picks E at once. Closed ones still count in either mode.
                if (closed || !pickMode)
                {
                    candidate = ancestor;
                }
                return true;
            });
        return candidate;
    }

    void ContainerEntitySystemComponent::RefreshAllContainerEntities([[maybe_unused]] VQ::Uuid entityContextId) const
    {
        // Listeners may change the registry while they hear; the ids are taken first.
        // A listener may also destroy the component (its editor closing): then the rest is not announced.
        const EntityIdList containers(m_containers.begin(), m_containers.end());
        const std::weak_ptr<int> alive = m_lifetime;
        for (const VQ::EntityId& containerId : containers)
        {
            // Checked before m_openContainers is read. The id list and the weak pointer are locals
            // and outlive the component.
            if (alive.expired())
            {
                return;
            }
            // The state is read now, not when the ids were taken, so a change made by an earlier
            // listener is included. During another announcement this only queues the status.
            NotifyContainerStatus(containerId, m_openContainers.contains(containerId));
        }
    }

    ContainerEntityOperationResult ContainerEntitySystemComponent::Clear(VQ::Uuid entityContextId)
    {
        if (entityContextId != GetEntityContextId())
        {
            return ContainerEntityOperationResult::Failure(
                "Error in ContainerEntitySystemComponent::Clear - cannot clear non-default Entity Context!");
        }
        // Clearing now would turn registered open containers closed without any announcement, so
        // they must be unregistered first.
        if (!m_containers.empty())
        {
            return ContainerEntityOperationResult::Failure(
                "Error in ContainerEntitySystemComponent::Clear - cannot clear container states if entities are still registered!");
        }
        m_openContainers.clear();
        return ContainerEntityOperationResult::Success();
    }

    bool ContainerEntitySystemComponent::IsUnderClosedContainerEntity(VQ::EntityId entityId) const
    {
        if (!entityId.IsValid())
        {
            return false;
        }
        bool underClosed = false;
        // Stops at the first closed container, so the last value written is the answer. A closed
        // container directly under an open root gives false, while its children give true.
        ForEachAncestor(entityId,
            [this, &underClosed](VQ::EntityId ancestor)
            {
                underClosed = IsClosedContainer(ancestor);
                return !underClosed;
            });
        return underClosed;
    }

    // Drops open states left by entities that are no longer registered. The context check cannot
    // fail with this id, so only registered containers can make Clear refuse.
    void ContainerEntitySystemComponent::OnEntityStreamLoadSuccess()
    {
        // Containers already registered keep the open states: the outcome says so and is not needed.
        Clear(GetEntityContextId());
    }
} // namespace VqToolsFramework
