/*
 * Rebuilds the focused list by a breadth-first walk from the root, then patches it one entity at a
 * time as children join or leave, with a fresh walk after prefab propagation. SetFocusRoot brings
 * the list up to date first, queues the change, switches the viewport mode and only then drains
 * the queue to the listeners, so a listener that reads the list sees the new focus. The subtree
 * test does not use the list: it climbs the transform parents instead. The root outlives a
 * deactivation, and the next Activate rebuilds the list from it.
 */
#include <VqToolsFramework/FocusMode/FocusModeSystemComponent.h>

#include <VqToolsFramework/ComponentMode/ViewportEditorModeTrackerInterface.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EditorEntityInfoBus.h>
#include <VqToolsFramework/FocusMode/FocusModeNotificationBus.h>

#include <VqCore/Component/TransformBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/std/containers.h>

#include <algorithm>
#include <deque>

namespace VqToolsFramework
{
    bool IsInFocusSubTree(VQ::EntityId entityId, VQ::EntityId focusRootId)
    {
        // Transform parents come from stored data: a loop above the entity ends the walk.
        bool found = false;
        // The visitor returns true to go on and false to stop. With the parents C, B, A and the
        // focus root B, C sets found to false and goes on, B sets it to true and stops. A chain
        // that ends without a match leaves false from its last step.
        VisitParentChain(entityId, GetTransformParentId,
            [&found, focusRootId](const VQ::EntityId& ancestor)
            {
                found = ancestor == focusRootId;
                return !found;
            });
        return found;
    }

    FocusModeSystemComponent::~FocusModeSystemComponent()
    {
        // Destroyed while active: the published pointer would outlive the component.
        if (VQ::Interface<FocusModeInterface>::Get() == this)
        {
            // Only the instance that holds the slot may empty it; one whose registration was
            // refused must leave the other in place.
            VQ::Interface<FocusModeInterface>::Unregister(this);
        }
        Prefab::PrefabPublicNotificationBus::Handler::BusDisconnect();
        EditorEntityInfoNotificationBus::Handler::BusDisconnect();
    }

    void FocusModeSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<FocusModeSystemComponent, VQ::Component>()->Version(1);
        }
    }

    void FocusModeSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32("EditorFocusMode"));
    }

    void FocusModeSystemComponent::Activate()
    {
        // A refusal leaves the slot to the instance that holds it.
        VQ::Interface<FocusModeInterface>::Register(this);
        EditorEntityInfoNotificationBus::Handler::BusConnect();
        Prefab::PrefabPublicNotificationBus::Handler::BusConnect();
        // The root is not reset on deactivation, so the list is built again from whatever root was
        // set before.
        RefreshFocusedEntityIdList();
    }

    void FocusModeSystemComponent::Deactivate()
    {
        Prefab::PrefabPublicNotificationBus::Handler::BusDisconnect();
        EditorEntityInfoNotificationBus::Handler::BusDisconnect();
        VQ::Interface<FocusModeInterface>::Unregister(this);
    }

    void FocusModeSystemComponent::SetFocusRoot(VQ::EntityId entityId)
    {
        const VQ::EntityId oldRoot = m_focusRoot;
        m_focusRoot = entityId;
        // The rebuild comes before the comparison, so setting the same root again refreshes the
        // list without announcing anything.
        RefreshFocusedEntityIdList();
        if (oldRoot == m_focusRoot)
        {
            return;
        }

        // The tracker tells listeners of its own, which may change the focus again from there: this change is
        // queued first, with the root it sets, so that the one made inside is announced after it.
        const VQ::EntityId newRoot = m_focusRoot;
        m_changesToAnnounce.emplace_back(oldRoot, newRoot);
        if (ViewportEditorModeTrackerInterface* tracker = VQ::Interface<ViewportEditorModeTrackerInterface>::Get())
        {
            const ViewportEditorModeTrackerInfo info{ GetEntityContextId() };
            // The mode changes only between no focus and some focus. Moving from one valid root to
            // another leaves it active and calls neither branch.
            if (!oldRoot.IsValid() && newRoot.IsValid())
            {
                tracker->ActivateMode(info, ViewportEditorMode::Focus);
            }
            else if (oldRoot.IsValid() && !newRoot.IsValid())
            {
                tracker->DeactivateMode(info, ViewportEditorMode::Focus);
            }
        }
        // A listener that moves the focus from inside the loop below lands here: its change stays
        // queued and the outer call announces it once every listener has heard the current one.
        // GetFocusRoot may then already be ahead of the ids a listener is given. A change made
        // from the tracker comes earlier, while the flag is still false, so the inner call drains
        // both changes and the outer one finds the queue empty.
        if (m_announcing)
        {
            return;
        }
        m_announcing = true;
        // Held on the stack, so it can still be asked after the component is gone. Once it has
        // expired no member may be touched, not even m_announcing.
        const std::weak_ptr<int> alive = m_lifetime;
        while (!m_changesToAnnounce.empty())
        {
            // The pair is copied and popped before the broadcast, as a listener may add to the
            // queue while it runs.
            const auto [previous, next] = m_changesToAnnounce.front();
            m_changesToAnnounce.pop_front();
            FocusModeNotificationBus::Broadcast(&FocusModeNotifications::OnEditorFocusChanged, previous, next);
            if (alive.expired())
            {
                return;
            }
        }
        m_announcing = false;
    }

    void FocusModeSystemComponent::ClearFocusRoot(VqFramework::EntityContextId /*entityContextId*/)
    {
        SetFocusRoot(VQ::EntityId());
    }

    VQ::EntityId FocusModeSystemComponent::GetFocusRoot(VqFramework::EntityContextId /*entityContextId*/)
    {
        return m_focusRoot;
    }

    const VQStd::vector<VQ::EntityId>& FocusModeSystemComponent::GetFocusedEntities(VqFramework::EntityContextId /*entityContextId*/)
    {
        return m_focusedEntities;
    }

    bool FocusModeSystemComponent::IsInFocusSubTree(VQ::EntityId entityId) const
    {
        // The qualified name is needed: unqualified, the call would find this member function and
        // not the free one.
        return !m_focusRoot.IsValid() || VqToolsFramework::IsInFocusSubTree(entityId, m_focusRoot);
    }

    bool FocusModeSystemComponent::IsFocusRoot(VQ::EntityId entityId) const
    {
        if (m_focusRoot.IsValid())
        {
            return entityId == m_focusRoot;
        }
        // Starts out invalid, so the entity counts as top-level unless the model reports a valid
        // parent.
        VQ::EntityId parentId;
        EditorEntityInfoRequestBus::EventResult(parentId, entityId, &EditorEntityInfoRequests::GetParent);
        return !parentId.IsValid();
    }

    void FocusModeSystemComponent::RefreshFocusedEntityIdList()
    {
        m_focusedEntities.clear();
        // Child lists come from stored parents and may lead back to an entity already walked: each entity
        // is taken once, so the walk ends and lists it once.
        VQStd::unordered_set<VQ::EntityId> seen{ m_focusRoot };
        // Without a focus root the walk starts at the invalid id, whose children are the top-level
        // entities; the validity check below keeps that id itself out of the list. With root A,
        // children B and C, and D below B, the result is A, B, C, D.
        std::deque<VQ::EntityId> queue{ m_focusRoot };
        while (!queue.empty())
        {
            const VQ::EntityId entityId = queue.front();
            queue.pop_front();
            if (entityId.IsValid())
            {
                m_focusedEntities.push_back(entityId);
            }
            // Declared inside the loop so that an entity nobody answers for has no children,
            // rather than those of the entity before it.
            EntityIdList children;
            EditorEntityInfoRequestBus::EventResult(children, entityId, &EditorEntityInfoRequests::GetChildren);
            for (const VQ::EntityId& child : children)
            {
                if (seen.insert(child).second)
                {
                    queue.push_back(child);
                }
            }
        }
    }

    void FocusModeSystemComponent::OnEntityInfoUpdatedAddChildEnd(VQ::EntityId parentId, VQ::EntityId childId)
    {
        bool parentFound = false;
        // One pass answers both questions: a child already listed ends the call, so the list stays
        // free of duplicates, and the parent is noted on the way.
        for (const VQ::EntityId& entityId : m_focusedEntities)
        {
            if (entityId == childId)
            {
                return;
            }
            parentFound = parentFound || entityId == parentId;
        }
        if (parentFound)
        {
            m_focusedEntities.push_back(childId);
        }
    }

    void FocusModeSystemComponent::OnEntityInfoUpdatedRemoveChildEnd(VQ::EntityId /*parentId*/, VQ::EntityId childId)
    {
        // The last entry fills the gap, so removal does not keep the order: taking B from A, B, C,
        // D leaves A, D, C. Callers can't rely on parents coming before children. A child that is
        // not in focus is not found and changes nothing.
        const auto found = std::find(m_focusedEntities.begin(), m_focusedEntities.end(), childId);
        if (found != m_focusedEntities.end())
        {
            *found = m_focusedEntities.back();
            m_focusedEntities.pop_back();
        }
    }

    void FocusModeSystemComponent::OnPrefabInstancePropagationEnd()
    {
        // Single joins and leaves don't carry descendants along, so replaced entities need the
        // whole walk from the root.
        RefreshFocusedEntityIdList();
    }
} // namespace VqToolsFramework
