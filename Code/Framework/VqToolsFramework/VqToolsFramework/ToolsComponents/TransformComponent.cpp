/*
 * Keeps an entity's placement in the editor as editable values relative to a parent entity, and
 * derives the local and world transforms from them on demand. The local setters end in
 * ChangeLocal, which refuses non-finite values, stores the rest and announces the move; the world
 * setters first convert through the inverse of the parent's world transform. An announcement marks
 * both caches stale and goes out at the entity's own bus address, where its children listen, so a
 * move travels down the hierarchy level by level. Parent changes pass through SetParentImpl one at
 * a time, and OnEntityActivated completes the link once the parent is active. A recorded world
 * placement, saved with the parent it belongs to, restores the position when the parent has
 * changed in the data. Listeners may destroy the component during a notification, so the code that
 * tells them checks a flag before it touches a member again.
 */
#include <VqToolsFramework/ToolsComponents/TransformComponent.h>

#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/Entity/EditorEntityHelpers.h>
#include <VqToolsFramework/Entity/EntityCompositionRequestBus.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityInterface.h>
#include <VqToolsFramework/ToolsComponents/EditorCompositionBuses.h>
#include <VqToolsFramework/ToolsComponents/EditorNonUniformScaleComponentUuid.h>
#include <VqToolsFramework/ToolsComponents/JsonTransformComponentSerializer.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorRequestsBus.h>
#include <VqToolsFramework/Undo/ScopedUndoBatch.h>

#include <VqFramework/Components/TransformComponent.h>
#include <VqFramework/Visibility/IEntityBoundsUnion.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Component/NonUniformScaleBus.h>
#include <VqCore/Component/TransformConfigReflection.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/Json/RegistrationContext.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Utils/DestroyedWhileCalling.h>

#include <algorithm>
#include <utility>
#include <cfloat>
#include <cmath>

namespace VqToolsFramework::Components
{
    namespace
    {
        // Named as provided and as incompatible alike, so that an entity cannot hold two
        // components that place it.
        constexpr const char* TransformService = "TransformService";
        // The editor values hold degrees while the bus setters and the rotation maths take
        // radians: 90 * 0.017453292 is about 1.5708.
        constexpr float DegreesToRadians = 0.017453292f;
        constexpr float RadiansToDegrees = 57.295776f;
        // Refresh levels as the inspector's change handlers return them: the CRC-32 of their names.
        constexpr VQ::u32 RefreshNoneLevel = 0x98A5045B;
        constexpr VQ::u32 RefreshEntireTreeLevel = 0xEFBC823C;
        //! Recorded and current world transforms this close are the same placement.
        constexpr float CachedWorldTolerance = 0.001f;

        VQ::Quaternion QuaternionFromDegrees(const VQ::Vector3& degrees)
        {
            VQ::Quaternion rotation;
            rotation.SetFromEulerRadians(degrees * DegreesToRadians);
            return rotation;
        }

        // A quaternion does not remember full turns: 450 degrees about one axis comes back as an
        // equivalent angle such as 90. Setters that pass through here may therefore rewrite the
        // angles a user typed, though the orientation stays the same.
        VQ::Vector3 DegreesFromQuaternion(const VQ::Quaternion& rotation) { return rotation.GetEulerRadians() * RadiansToDegrees; }

        // Each axis is compared on its own with FLT_EPSILON, about 0.00000012. A not-a-number
        // fails the comparison and so counts as not negligible, which sends it on to the finite
        // checks of the callers.
        bool IsNegligible(const VQ::Vector3& v)
        {
            return std::fabs(v.GetX()) <= FLT_EPSILON && std::fabs(v.GetY()) <= FLT_EPSILON && std::fabs(v.GetZ()) <= FLT_EPSILON;
        }

        // m_scale is checked with the others although GetLocalTM builds its matrix from
        // m_uniformScale alone.
        bool IsFinite(const EditorTransform& transform)
        {
            return transform.m_translate.IsFinite() && transform.m_rotate.IsFinite() && transform.m_scale.IsFinite() &&
                std::isfinite(transform.m_uniformScale);
        }
    } // namespace

    TransformComponent::~TransformComponent()
    {
        // A call further up the stack that is telling listeners left the address of its flag here.
        // Raising it is how that call learns that the component is gone and that no member may be
        // touched.
        if (m_destroyedWhileTellingParent)
        {
            *m_destroyedWhileTellingParent = true;
        }
        // A parent set while the entity was initialised but never activated leaves connections behind.
        VQ::EntityBus::Handler::BusDisconnect();
        VQ::TransformNotificationBus::MultiHandler::BusDisconnect();
        VQ::TransformHierarchyInformationBus::Handler::BusDisconnect();
    }

    // Life ---------------------------------------------------------------

    void TransformComponent::Init()
    {
        // The loaded parent counts as already known. Activate announces a parent change only if
        // the two ids differ by then.
        m_previousParentEntityId = m_parentEntityId;
    }

    // Goes on its own buses first and then takes up the parent, since taking it up can already
    // announce a move, and listeners may answer by asking this entity for its transform.
    void TransformComponent::Activate()
    {
        EditorComponentBase::Activate();
        const VQ::EntityId id = GetEntityId();
        TransformComponentMessageBus::Handler::BusConnect(id);
        VQ::TransformBus::Handler::BusConnect(id);
        VQ::SliceEntityHierarchyRequestBus::Handler::BusConnect(id);

        if (!m_parentEntityId.IsValid())
        {
            // Applied before the record is refreshed: UpdateCachedWorldTransform overwrites the
            // recorded placement with the current one, and in the other order there would be
            // nothing left to restore. A root has no parent to wait for, so this happens at once
            // against identity.
            CheckApplyCachedWorldTransform(VQ::Transform::Identity());
            UpdateCachedWorldTransform();
        }
        else
        {
            // With a parent, the recorded placement has to wait for the parent's world transform.
            // OnEntityActivated applies it, either within this call or when the parent activates
            // later.
            ConnectToParentEntity(m_parentEntityId);
        }

        // ChangeParent writes both ids together and tells its own listeners, so a loop reset made
        // during the connection above is not announced a second time here.
        if (m_parentEntityId != m_previousParentEntityId)
        {
            ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::EntityParentChanged, id, m_parentEntityId, m_previousParentEntityId);
        }
        m_previousParentEntityId = m_parentEntityId;
    }

    // The parent id, the edited values and the recorded placement stay, and the next Activate goes
    // on from them.
    void TransformComponent::Deactivate()
    {
        VQ::EntityBus::Handler::BusDisconnect();
        VQ::SliceEntityHierarchyRequestBus::Handler::BusDisconnect();
        VQ::TransformBus::Handler::BusDisconnect();
        TransformComponentMessageBus::Handler::BusDisconnect();
        VQ::TransformHierarchyInformationBus::Handler::BusDisconnect();
        VQ::TransformNotificationBus::MultiHandler::BusDisconnect();
        // Stopped, it hears nothing of its parent's moves: its next start takes the parent up anew.
        m_parentActivationHandled = false;
        EditorComponentBase::Deactivate();
    }

    // Serves both orders of activation. A parent that starts later is heard through the entity
    // bus, and one that is already active is handled by calling the handler directly.
    void TransformComponent::ConnectToParentEntity(VQ::EntityId parentId)
    {
        VQ::EntityBus::Handler::BusConnect(parentId);
        // The entity bus does not replay an activation that already happened.
        VQ::Entity* parent = GetEntityById(parentId);
        if (parent && parent->GetState() == VQ::Entity::State::Active)
        {
            OnEntityActivated(parentId);
        }
    }

    void TransformComponent::BuildGameEntity(VQ::Entity* gameEntity)
    {
        if (!gameEntity)
        {
            return;
        }
        VQ::TransformConfig config;
        config.m_worldTransform = GetWorldTM();
        config.m_localTransform = GetLocalTM();
        config.m_parentId = m_parentEntityId;
        config.m_parentActivationTransformMode = m_parentActivationTransformMode;
        config.m_isStatic = m_isStatic;
        config.m_interpolatePosition = m_interpolatePosition;
        config.m_interpolateRotation = m_interpolateRotation;

        auto* runtime = new VqFramework::TransformComponent();
        // The entity owns the runtime component once it has accepted it. When it refuses,
        // ownership is still here, so the component is deleted and the game entity is left as it
        // was.
        if (!gameEntity->AddComponent(runtime))
        {
            delete runtime;
            return;
        }
        runtime->SetConfiguration(config);
    }

    void TransformComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(TransformService));
    }

    void TransformComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        incompatible.push_back(VQ::Crc32(TransformService));
    }

    // Carries over the world placement and neither the parent nor the local values. With the
    // source at world x = 10 and the destination under a parent at x = 4, unrotated and unscaled,
    // the destination ends with local x = 6.
    void TransformComponent::PasteOverComponent(const TransformComponent* source, TransformComponent* destination)
    {
        // The cast is needed because GetWorldTM may fill its caches and so is not const; the
        // source's edited values do not change.
        destination->SetWorldTM(const_cast<TransformComponent*>(source)->GetWorldTM());
    }

    // Parents and the hierarchy ------------------------------------------

    TransformComponent* TransformComponent::GetTransformComponent(VQ::EntityId otherEntityId) const
    {
        // Null covers three cases that callers treat alike: no id, an entity that cannot be found,
        // and an entity without this component.
        if (!otherEntityId.IsValid())
        {
            return nullptr;
        }
        VQ::Entity* entity = GetEntityById(otherEntityId);
        VQ::Component* component = entity ? entity->FindComponent(RTTI_Type()) : nullptr;
        return component ? VQ::RttiCast<TransformComponent>(component) : nullptr;
    }

    TransformComponent* TransformComponent::GetParentTransformComponent() const
    {
        if (TransformComponent* parent = GetTransformComponent(m_parentEntityId))
        {
            return parent;
        }
        // When the parent id has been emptied but the previous one has not, the old parent still
        // answers. ChangeParent clears both together, so that after it the entity counts as a
        // root. A valid parent id that cannot be found does not fall back to the previous parent.
        if (!m_parentEntityId.IsValid() && m_previousParentEntityId.IsValid())
        {
            return GetTransformComponent(m_previousParentEntityId);
        }
        return nullptr;
    }

    // Identity stands in for a missing parent, which makes the world transform of a root equal to
    // its local one. Otherwise the reference leads into the parent's cache and changes with it, so
    // take a copy before anything can move.
    const VQ::Transform& TransformComponent::GetParentWorldTM() const
    {
        TransformComponent* parent = GetParentTransformComponent();
        return parent ? parent->GetWorldTM() : VQ::Transform::Identity();
    }

    VQ::TransformInterface* TransformComponent::GetParent()
    {
        return GetParentTransformComponent();
    }

    // Climbs from start through its parents, start itself included, and tells whether entityId is
    // met. ChangeParent asks this of the proposed parent with its own id. With A under B under C,
    // a request to put C under A climbs A, B, C, meets C and is refused.
    bool TransformComponent::IsInHierarchyFrom(TransformComponent* start, VQ::EntityId entityId)
    {
        // An entity that names itself as its parent gets its earlier parent back before the climb
        // starts.
        if (start->GetParentId() == start->GetEntityId())
        {
            start->m_parentEntityId = start->m_previousParentEntityId;
        }
        // Components already passed: a loop among the ancestors that does not reach the id ends the walk.
        VQStd::unordered_set<const TransformComponent*> visited;
        for (TransformComponent* current = start; current; current = current->GetParentTransformComponent())
        {
            if (current->GetEntityId() == entityId)
            {
                return true;
            }
            if (!visited.insert(current).second)
            {
                return false;
            }
        }
        return false;
    }

    // True only if the climb from the parent arrives at this entity. Each round climbs one
    // ancestor and expands one entity below, so the shorter side sets the cost. A leaf without
    // registered children that joins a chain of a thousand expands itself in the first round,
    // finds nothing left in the second and is done.
    bool TransformComponent::ActivatedParentLeadsBackHere(TransformComponent* parent)
    {
        if (parent->GetParentId() == parent->GetEntityId())
        {
            parent->m_parentEntityId = parent->m_previousParentEntityId;
        }
        // Every link of a chain asks this as it or its parent activates, so a climb to the root each time would make
        // a long chain's activation cost the square of its length, whichever end comes first. A loop closes with the
        // last of its links whose two ends are both active, and that link asks here before it registers with its
        // parent, so the climb passes only active entities, and it runs beside a walk down through the children
        // registered below this entity: every other link of a closing loop is registered, so when that walk runs
        // out without meeting the parent, the climb cannot come back here either. Only the climb decides.
        const VQ::EntityId own = GetEntityId();
        // A work list, read from nextBelow on while it grows. The set beside it holds the ids
        // already seen, so none is expanded twice.
        VQStd::vector<const TransformComponent*> below{ this };
        VQStd::unordered_set<VQ::EntityId> listedBelow{ own };
        std::size_t nextBelow = 0;
        bool parentMetBelow = false;
        VQStd::unordered_set<const TransformComponent*> climbed;
        for (TransformComponent* above = parent; above; above = above->GetParentTransformComponent())
        {
            if (above->GetEntityId() == own)
            {
                return true;
            }
            // Ends the climb at an ancestor that is not active, or at one passed before. The
            // latter is a loop further up that does not include this entity and so is not this
            // link's to break.
            if (!above->GetEntity() || above->GetEntity()->GetState() != VQ::Entity::State::Active || !climbed.insert(above).second)
            {
                return false;
            }
            // With the parent found below this entity the downward walk has no more to say, and
            // the climb goes on alone until it settles the question.
            if (parentMetBelow)
            {
                continue;
            }
            if (nextBelow == below.size())
            {
                return false;
            }
            // The range is bound to the child list inside the component and not to the vector's
            // storage, so the vector may grow in the body.
            for (const VQ::EntityId& child : below[nextBelow++]->m_registeredChildIds)
            {
                parentMetBelow = parentMetBelow || child == parent->GetEntityId();
                if (listedBelow.insert(child).second)
                {
                    // A registered id whose transform cannot be found stays listed but is not
                    // expanded.
                    if (const TransformComponent* listed = GetTransformComponent(child))
                    {
                        below.push_back(listed);
                    }
                }
            }
        }
        return false;
    }

    // The entity's own id counts as well, because the climb starts with this component.
    bool TransformComponent::IsEntityInHierarchy(VQ::EntityId entityId)
    {
        return IsInHierarchyFrom(this, entityId);
    }

    // Keeps the world placement and recomputes the local one. An entity at world x = 10 that goes
    // under a plain parent at x = 4 gets local x = 6.
    void TransformComponent::SetParent(VQ::EntityId id)
    {
        SetParentImpl(id, false);
    }

    // Keeps the local values and lets the world placement follow. With local x = 10 under a plain
    // parent at x = 4, the entity moves to world x = 14.
    void TransformComponent::SetParentRelative(VQ::EntityId id)
    {
        SetParentImpl(id, true);
    }

    // One parent change waiting to be made. m_asked marks the slot as filled; the id cannot do
    // that, since an empty id is a proper request to become a root.
    struct TransformComponent::ParentRequest
    {
        VQ::EntityId m_parentId;
        bool m_keepLocal = false;
        ParentChange m_change = ParentChange::Request;
        bool m_asked = false;
    };

    // GCC sees the watch's address left in the component on the way out after a listener destroyed it; it is gone
    // then, and nothing reads it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
    void TransformComponent::SetParentImpl(VQ::EntityId parentId, bool keepLocal, ParentChange change)
    {
        // Not null while a SetParentImpl of this component is on the stack, and then it points to
        // that call's slot. There is one slot: if listeners ask for B and then for C during the
        // same change, C replaces B and only C is made.
        if (m_parentAskedWhileTelling)
        {
            // Asked for by a listener while a change is told: made once that one has been told in full. Made at once,
            // it would be told first, and the listeners still waiting for the older change would hear that one last
            // and believe a parent the entity no longer has.
            *m_parentAskedWhileTelling = ParentRequest{ parentId, keepLocal, change, true };
            return;
        }
        // Set up before any listener can run. ChangeParent may return with this object destroyed,
        // and the local watch is then the one thing that can still be asked.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileTellingParent);
        ParentRequest next{ parentId, keepLocal, change, true };
        while (next.m_asked)
        {
            // Copied out and the slot emptied before the change starts, because listeners may fill
            // it again while the change is being told. The loop goes on as long as they do.
            const ParentRequest now = next;
            next.m_asked = false;
            m_parentAskedWhileTelling = &next;
            ChangeParent(now.m_parentId, now.m_keepLocal, now.m_change);
            if (watch.Destroyed())
            {
                return; // nothing of the component is left to touch
            }
            // Back to null before the call can end; otherwise the next parent request would be
            // written into a stack frame that no longer exists.
            m_parentAskedWhileTelling = nullptr;
        }
    }
#pragma GCC diagnostic pop

    // Makes one change in three stages: refuse what is pointless or would close a loop, swap the
    // links with move notifications held back, then tell the listeners. The present parent, the
    // entity itself and an entity below it are refused without a message.
    void TransformComponent::ChangeParent(VQ::EntityId parentId, bool keepLocal, ParentChange change)
    {
        if (parentId == m_parentEntityId)
        {
            return;
        }
        VQ::Entity* entity = GetEntity();
        if (entity && parentId == entity->GetId())
        {
            return;
        }
        // Before initialisation only the ids are set. Nothing is asked, told or converted, so the
        // local values stay as they are whatever keepLocal says, and Activate makes the
        // connections.
        if (!entity || entity->GetState() == VQ::Entity::State::Constructed)
        {
            m_parentEntityId = parentId;
            m_previousParentEntityId = parentId;
            return;
        }
        // A parent that cannot be found yet passes this test. The link is checked again in
        // OnEntityActivated once that parent is active.
        if (TransformComponent* newParent = GetTransformComponent(parentId))
        {
            if (IsInHierarchyFrom(newParent, entity->GetId()))
            {
                return;
            }
        }

        const VQ::EntityId oldParentId = m_parentEntityId;
        // Listeners at this entity's address may refuse a request by clearing the flag. A reset
        // does not ask them, because it has to go through.
        if (change == ParentChange::Request)
        {
            bool allowed = true;
            VQ::TransformNotificationBus::Event(entity->GetId(), &VQ::TransformNotification::QueryParentChange, allowed, oldParentId, parentId);
            if (!allowed)
            {
                return;
            }
        }

        // The SetLocalTM calls below would each announce a placement from the middle of the
        // change. While this flag is up TransformChanged returns at once.
        m_suppressTransformChanged = true;
        // The caches are not refreshed while suppressed, so the local transform is carried by hand.
        VQ::Transform local = GetLocalTM();
        if (oldParentId.IsValid())
        {
            VQ::TransformHierarchyInformationBus::Handler::BusDisconnect();
            VQ::TransformNotificationBus::MultiHandler::BusDisconnect(oldParentId);
            // The entity bus handler holds a single address, so it is released only if it is still
            // at the old parent's.
            if (VQ::EntityBus::Handler::BusIsConnectedId(oldParentId))
            {
                VQ::EntityBus::Handler::BusDisconnect();
            }
            // Looked up while the ids still name the old parent; after they are cleared below it
            // could no longer be found.
            TransformComponent* oldParent = GetParentTransformComponent();
            if (!keepLocal)
            {
                // Turns the local transform into the world one, which is the right local transform
                // for an entity without a parent. Under a plain parent at x = 4, local x = 6
                // becomes 10. A new parent then starts from this value.
                local = GetParentWorldTM() * local;
                SetLocalTM(local);
            }
            if (oldParent)
            {
                // The old parent must forget this child, since ActivatedParentLeadsBackHere
                // follows these lists downwards and would otherwise follow a link that has ended.
                VQStd::vector<VQ::EntityId>& siblings = oldParent->m_registeredChildIds;
                siblings.erase(std::remove(siblings.begin(), siblings.end(), entity->GetId()), siblings.end());
            }
            m_parentEntityId = VQ::EntityId();
            m_previousParentEntityId = VQ::EntityId();
        }

        if (parentId.IsValid())
        {
            VQ::TransformNotificationBus::MultiHandler::BusConnect(parentId);
            VQ::TransformHierarchyInformationBus::Handler::BusConnect(parentId);
            m_parentEntityId = parentId;
            m_previousParentEntityId = parentId;
            if (!keepLocal)
            {
                // Here local holds the world placement, from the step above or because the entity
                // was a root. Going on with x = 10, a plain new parent at x = 3 gives local x = 7.
                TransformComponent* newParent = GetTransformComponent(parentId);
                const VQ::Transform& parentWorld = newParent ? newParent->GetWorldTM() : VQ::Transform::Identity();
                // Under a parent of zero scale no local transform keeps the world one: the local one stays.
                if (const VQ::Transform kept = parentWorld.GetInverse() * local; kept.IsFinite())
                {
                    SetLocalTM(kept);
                }
            }
            // A relative parent change must not be undone by the recorded world placement.
            m_keepLocalOnParentActivation = keepLocal;
            // With an active parent, OnEntityActivated runs inside this call, which is why the
            // flag is raised just around it. For a parent that activates later, the
            // TransformChanged at the end has recorded the new parent by then, and
            // CheckApplyCachedWorldTransform leaves the local values alone.
            ConnectToParentEntity(parentId);
            m_keepLocalOnParentActivation = false;
        }

        // Lifted before the listeners are told, so that a move one of them makes in answer is
        // announced as usual.
        m_suppressTransformChanged = false;
        // Each listener may destroy the entity: the change is told no further, and nothing of the component is
        // touched after that; a change further out that was being told learns of it too.
        const VQ::EntityId id = entity->GetId();
        bool destroyed = false;
        // The destructor raises only the flag it finds here, the innermost one. The previous
        // address is kept so that the news can be handed on to the call further out.
        bool* const outer = std::exchange(m_destroyedWhileTellingParent, &destroyed);
        // Asked after each round of listeners, before any member is used again.
        const auto gone = [&destroyed, outer]()
        {
            if (destroyed && outer)
            {
                *outer = true;
            }
            return destroyed;
        };
        // Told in widening detail: the whole application first, then listeners at this entity's
        // address, then the handlers bound to the event. Both ids were read earlier and are passed
        // by value from the stack.
        ToolsApplicationEventBus::Broadcast(&ToolsApplicationEvents::EntityParentChanged, id, parentId, oldParentId);
        if (gone())
        {
            return;
        }
        VQ::TransformNotificationBus::Event(id, &VQ::TransformNotification::OnParentChanged, oldParentId, parentId);
        if (gone())
        {
            return;
        }
        m_parentChangedEvent.Signal(oldParentId, parentId);
        if (gone())
        {
            return;
        }
        // Reached only while the component still exists, so writing the member is allowed.
        m_destroyedWhileTellingParent = outer;
        // Comes last, so that listeners know the new parent before they hear of the placement
        // under it. It also marks both caches stale, which the suppressed setters did not do.
        TransformChanged();
    }

    // Completes the link to an active parent: joins its buses, breaks a loop, restores a recorded
    // placement, announces the result and registers as a child. It is reached from the entity bus
    // and directly from ConnectToParentEntity, so it has to bear being run again for the same
    // parent.
    void TransformComponent::OnEntityActivated(const VQ::EntityId& parentId)
    {
        VQ::TransformNotificationBus::MultiHandler::BusConnect(parentId);
        VQ::TransformHierarchyInformationBus::Handler::BusConnect(parentId);
        VQ_Assert(parentId == m_parentEntityId, "Received Activation message for an entity other than our parent.");

        if (TransformComponent* parent = GetParentTransformComponent())
        {
            if (VQ::Entity* entity = GetEntity())
            {
                if (ActivatedParentLeadsBackHere(parent))
                {
                    VQ_Error("Transform Component", false,
                        "Slice data propagation for Entity %s [%llu] has resulted in circular parent/child relationships. Parent assignment for this entity has been reset.",
                        entity->GetName().c_str(), static_cast<unsigned long long>(static_cast<VQ::u64>(entity->GetId())));
                    // A reset, not a request: a listener that refuses parent changes would otherwise keep the loop,
                    // and every later walk down the hierarchy and every move would go round it for ever.
                    SetParentImpl(VQ::EntityId(), false, ParentChange::Reset);
                    return;
                }
            }
            // ChangeParent gets here with changes suppressed. They are let through for this
            // stretch, because a placement applied below has to mark the caches stale and be
            // announced, and the earlier state is put back afterwards.
            const bool suppressed = m_suppressTransformChanged;
            m_suppressTransformChanged = false;
            if (!m_keepLocalOnParentActivation)
            {
                CheckApplyCachedWorldTransform(parent->GetWorldTM());
            }
            // Done once per activation of this component, since Deactivate clears the flag. A
            // later change of parent is announced by the TransformChanged at the end of
            // ChangeParent.
            if (!m_parentActivationHandled)
            {
                m_parentActivationHandled = true;
                OnTransformChanged(VQ::Transform::Identity(), parent->GetWorldTM());
            }
            m_suppressTransformChanged = suppressed;
            // A parent may stop and start while this entity stays active, so the list is searched
            // first to hold the id once.
            if (std::find(parent->m_registeredChildIds.begin(), parent->m_registeredChildIds.end(), GetEntityId()) ==
                parent->m_registeredChildIds.end())
            {
                parent->m_registeredChildIds.push_back(GetEntityId());
            }
        }
        // Also reached when the parent has no transform component. The record then names that
        // parent with a world placement equal to the local one.
        UpdateCachedWorldTransform();
    }

    // Only the parent's moves are dropped. The parent id and the entity bus connection stay, so
    // the parent's next start is heard and OnEntityActivated joins its notifications again.
    void TransformComponent::OnEntityDeactivated(const VQ::EntityId& parentId)
    {
        VQ_Assert(parentId == m_parentEntityId, "Received Deactivation message for an entity other than our parent.");
        VQ::TransformNotificationBus::MultiHandler::BusDisconnect(parentId);
    }

    // The question is sent to the parent's id and each child is connected there, so every one that
    // hears it adds itself.
    void TransformComponent::GatherChildren(VQStd::vector<VQ::EntityId>& children)
    {
        children.push_back(GetEntityId());
    }

    // Asks at this entity's own address. An entity answers only while it is connected at its
    // parent's id, a connection made by ChangeParent or OnEntityActivated; a child whose parent
    // has not yet activated since it loaded does not appear.
    VQStd::vector<VQ::EntityId> TransformComponent::GetChildren()
    {
        VQStd::vector<VQ::EntityId> children;
        VQ::TransformHierarchyInformationBus::Event(GetEntityId(), &VQ::TransformHierarchyInformation::GatherChildren, children);
        return children;
    }

    namespace
    {
        //! Appends the children of every element from the first, while the list grows: breadth first.
        void GatherDescendants(VQStd::vector<VQ::EntityId>& entities)
        {
            // The size is read anew each round because the call in the body appends. A root with
            // children A and B, where A has child C, goes from [A, B] to [A, B, C]. The walk ends
            // only if the hierarchy is free of loops.
            for (std::size_t index = 0; index < entities.size(); ++index)
            {
                const VQ::EntityId id = entities[index]; // the vector may move while it grows
                VQ::TransformHierarchyInformationBus::Event(id, &VQ::TransformHierarchyInformation::GatherChildren, entities);
            }
        }
    } // namespace

    VQStd::vector<VQ::EntityId> TransformComponent::GetAllDescendants()
    {
        VQStd::vector<VQ::EntityId> descendants = GetChildren();
        GatherDescendants(descendants);
        return descendants;
    }

    // The own id comes first and each entity stands before its children, so the list can be worked
    // through from the top down.
    VQStd::vector<VQ::EntityId> TransformComponent::GetEntityAndAllDescendants()
    {
        VQStd::vector<VQ::EntityId> entities{ GetEntityId() };
        GatherDescendants(entities);
        return entities;
    }

    // Changes and the caches ---------------------------------------------

    bool TransformComponent::TransformChanged()
    {
        // False tells the caller that nobody was told. TransformChangedInspector then leaves out
        // its own broadcast.
        if (m_suppressTransformChanged)
        {
            return false;
        }
        // The parent's transforms are read at this moment. Without a parent, identity makes the
        // world transform equal to the local one.
        if (TransformComponent* parent = GetParentTransformComponent())
        {
            OnTransformChanged(parent->GetLocalTM(), parent->GetWorldTM());
        }
        else
        {
            OnTransformChanged(VQ::Transform::Identity(), VQ::Transform::Identity());
        }
        return true;
    }

    void TransformComponent::OnTransformChanged()
    {
        TransformChanged();
    }

    // Called for this entity's own changes through TransformChanged, and by the notification bus
    // when the parent moves, since this component is connected at the parent's id. The event sent
    // below at the entity's own id reaches its children in the same way, which carries a move
    // through the subtree.
    void TransformComponent::OnTransformChanged(const VQ::Transform& /*parentLocal*/, const VQ::Transform& parentWorld)
    {
        // Both marks come before the first read and before the return without an entity, so that
        // no later query answers from the old values.
        m_localTransformDirty = true;
        m_worldTransformDirty = true;
        VQ::Entity* entity = GetEntity();
        if (!entity)
        {
            return;
        }
        SetDirty();
        // Copies: the arguments may be the parent's caches, and listeners may move entities.
        const VQ::Transform local = GetLocalTM();
        const VQ::Transform world = parentWorld * local;
        if (m_parentEntityId.IsValid())
        {
            UpdateCachedWorldTransform();
        }
        // A listener of the move may destroy the entity (an editor closing what moved): nothing of it, or of this
        // component, is touched after that.
        const VQ::DestroyedWhileCalling watch(m_destroyedWhileTellingParent);
        VQ::TransformNotificationBus::Event(entity->GetId(), &VQ::TransformNotification::OnTransformChanged, local, world);
        if (watch.Destroyed())
        {
            return;
        }
        m_transformChangedEvent.Signal(local, world);
        if (watch.Destroyed())
        {
            return;
        }
        if (auto* boundsUnion = VQ::Interface<VqFramework::IEntityBoundsUnion>::Get())
        {
            boundsUnion->OnTransformUpdated(entity);
        }
        if (VQ::Component* editorTransform = entity->FindComponent(EditorTransformComponentTypeId()))
        {
            PropertyEditorEntityChangeNotificationBus::Event(
                entity->GetId(), &PropertyEditorEntityChangeNotifications::OnEntityComponentPropertyChanged, editorTransform->GetId());
        }
    }

    // Records the world placement together with the parent it holds for. Under the same parent, a
    // difference within 0.001 changes nothing: going from x = 10 to x = 10.0004 does not mark the
    // entity as edited, so rounding alone causes no saves.
    void TransformComponent::UpdateCachedWorldTransform()
    {
        const VQ::Transform& world = GetWorldTM();
        if (m_cachedWorldTransformParent == m_parentEntityId && m_cachedWorldTransform.IsClose(world, CachedWorldTolerance))
        {
            return;
        }
        // Placement and parent id are written as a pair, since CheckApplyCachedWorldTransform
        // judges the one by the other. Both are saved fields, hence the dirty mark.
        m_cachedWorldTransformParent = GetParentId();
        m_cachedWorldTransform = GetWorldTM();
        if (GetEntity())
        {
            SetDirty();
        }
    }

    // Restores the world placement when the parent id no longer matches the recorded one, which
    // happens when the parent was changed in the data and not through ChangeParent. With x = 10
    // recorded under P and the entity now under Q at x = 4, local x becomes 6. With the same
    // parent the local values rule.
    void TransformComponent::CheckApplyCachedWorldTransform(const VQ::Transform& parentWorld)
    {
        if (m_parentEntityId == m_cachedWorldTransformParent)
        {
            return;
        }
        // A record at identity counts as no record. ClearCachedWorldTransform and the conversion
        // of old slice data rely on this.
        if (m_cachedWorldTransform.IsClose(VQ::Transform::Identity(), CachedWorldTolerance))
        {
            return;
        }
        // Under a parent of zero scale the result is not finite, and the local values are then
        // left as they were.
        if (const VQ::Transform local = parentWorld.GetInverse() * m_cachedWorldTransform; local.IsFinite())
        {
            SetLocalTM(local);
        }
    }

    void TransformComponent::ClearCachedWorldTransform()
    {
        m_cachedWorldTransform = VQ::Transform::CreateIdentity();
        m_cachedWorldTransformParent = VQ::EntityId();
    }

    VQ::Transform TransformComponent::GetLocalTranslationTM() const
    {
        return VQ::Transform::CreateTranslation(m_editorTransform.m_translate);
    }

    VQ::Transform TransformComponent::GetLocalRotationTM() const
    {
        return VQ::Transform::CreateFromQuaternion(QuaternionFromDegrees(m_editorTransform.m_rotate));
    }

    // Only the uniform scale goes into the matrix; m_scale has no part in it.
    VQ::Transform TransformComponent::GetLocalScaleTM() const
    {
        return VQ::Transform::CreateUniformScale(m_editorTransform.m_uniformScale);
    }

    // Built as translation * rotation * scale, so a point is scaled first and moved last. With
    // scale 2, 90 degrees about Z and translation (5, 0, 0), the point (1, 0, 0) goes to (2, 0,
    // 0), then (0, 2, 0), then (5, 2, 0). The reference leads to the cache, which the next rebuild
    // overwrites.
    const VQ::Transform& TransformComponent::GetLocalTM()
    {
        if (m_localTransformDirty)
        {
            m_localTransformCache = GetLocalTranslationTM() * GetLocalRotationTM() * GetLocalScaleTM();
            m_localTransformDirty = false;
        }
        return m_localTransformCache;
    }

    // Asks the parent for its world transform, which may ask its own parent in turn. An ancestor
    // with a valid cache ends the climb, so a query costs as much as the stale part of the chain
    // above.
    const VQ::Transform& TransformComponent::GetWorldTM()
    {
        if (m_worldTransformDirty)
        {
            if (m_computingWorldTransform)
            {
                // A parent loop in damaged data leads back here before the loop check has cleared it: the loop adds nothing.
                return GetLocalTM();
            }
            m_computingWorldTransform = true;
            const VQ::Transform parentWorld = GetParentWorldTM();
            m_computingWorldTransform = false;
            m_worldTransformCache = parentWorld * GetLocalTM();
            m_worldTransformDirty = false;
        }
        return m_worldTransformCache;
    }

    void TransformComponent::GetLocalAndWorld(VQ::Transform& local, VQ::Transform& world)
    {
        local = GetLocalTM();
        world = GetWorldTM();
    }

    // Events ---------------------------------------------------------------

    void TransformComponent::BindTransformChangedEventHandler(VQ::TransformChangedEventHandler& handler)
    {
        handler.Connect(m_transformChangedEvent);
    }

    void TransformComponent::BindParentChangedEventHandler(VQ::ParentChangedEventHandler& handler)
    {
        handler.Connect(m_parentChangedEvent);
    }

    void TransformComponent::BindChildChangedEventHandler(VQ::ChildChangedEventHandler& handler)
    {
        handler.Connect(m_childChangedEvent);
    }

    void TransformComponent::NotifyChildChangedEvent(VQ::ChildChangeType type, VQ::EntityId child)
    {
        m_childChangedEvent.Signal(type, child);
    }

    // Setters and getters ----------------------------------------------------

    void TransformComponent::ChangeLocal(const EditorTransform& transform)
    {
        // An infinity or not-a-number would be saved with the entity and carried into the world transform of every
        // descendant; no later finite move brings the entity back from it. The world setters refuse such a placement
        // already (a parent of zero scale); the local ones now do as well.
        if (!IsFinite(transform))
        {
            VQ_Warning("TransformComponent", false, "A transform of no finite number was refused; the entity keeps its place.");
            return;
        }
        // Stored in one piece after the check, so a refused change leaves no trace and sends no
        // notification. Callers prepare a copy and hand it over whole for the same reason.
        m_editorTransform = transform;
        TransformChanged();
    }

    // Starts from a copy of the present values so that what a transform does not carry, m_locked
    // and m_scale, is kept.
    void TransformComponent::SetLocalTM(const VQ::Transform& tm)
    {
        EditorTransform next = m_editorTransform;
        next.m_translate = tm.GetTranslation();
        next.m_rotate = DegreesFromQuaternion(tm.GetRotation());
        next.m_uniformScale = tm.GetUniformScale();
        ChangeLocal(next);
    }

    // Finds the local transform that lands on tm under the present parent. With the parent at x =
    // 4 and scale 2, a target of x = 10 and scale 1 gives local x = (10 - 4) / 2 = 3 and local
    // scale 0.5.
    void TransformComponent::SetWorldTM(const VQ::Transform& tm)
    {
        TransformComponent* parent = GetParentTransformComponent();
        const VQ::Transform parentInverse = parent ? parent->GetWorldTM().GetInverse() : VQ::Transform::CreateIdentity();
        // A parent of zero scale maps every local transform to one world point: no local one reaches tm.
        const VQ::Transform local = parentInverse * tm;
        if (local.IsFinite())
        {
            SetLocalTM(local);
        }
    }

    // World rotation and scale are kept. The whole transform is set again, so the stored angles
    // are rewritten from a quaternion on the way.
    void TransformComponent::SetWorldTranslation(const VQ::Vector3& translation)
    {
        VQ::Transform world = GetWorldTM();
        world.SetTranslation(translation);
        SetWorldTM(world);
    }

    // Goes through the matrix like the world setter, while SetLocalX, SetLocalY and SetLocalZ edit
    // the stored values and leave the angles as typed.
    void TransformComponent::SetLocalTranslation(const VQ::Vector3& translation)
    {
        VQ::Transform local = GetLocalTM();
        local.SetTranslation(translation);
        SetLocalTM(local);
    }

    VQ::Vector3 TransformComponent::GetWorldTranslation() { return GetWorldTM().GetTranslation(); }
    VQ::Vector3 TransformComponent::GetLocalTranslation() { return GetLocalTM().GetTranslation(); }

    // The offset is in world space. TranslateBy takes the same kind of offset but skips a
    // negligible one and does not recompute rotation or scale.
    void TransformComponent::MoveEntity(const VQ::Vector3& offset)
    {
        SetWorldTranslation(GetWorldTranslation() + offset);
    }

    // World Y and Z are read and written back unchanged. Under a rotated parent one world
    // coordinate may still alter several local ones, so the whole translation is set.
    void TransformComponent::SetWorldX(float x)
    {
        VQ::Vector3 translation = GetWorldTranslation();
        translation.SetX(x);
        SetWorldTranslation(translation);
    }

    void TransformComponent::SetWorldY(float y)
    {
        VQ::Vector3 translation = GetWorldTranslation();
        translation.SetY(y);
        SetWorldTranslation(translation);
    }

    void TransformComponent::SetWorldZ(float z)
    {
        VQ::Vector3 translation = GetWorldTranslation();
        translation.SetZ(z);
        SetWorldTranslation(translation);
    }

    float TransformComponent::GetWorldX() { return GetWorldTranslation().GetX(); }
    float TransformComponent::GetWorldY() { return GetWorldTranslation().GetY(); }
    float TransformComponent::GetWorldZ() { return GetWorldTranslation().GetZ(); }

    // Changes one stored number in a copy; the rotation does not pass through a quaternion.
    void TransformComponent::SetLocalX(float x)
    {
        EditorTransform next = m_editorTransform;
        next.m_translate.SetX(x);
        ChangeLocal(next);
    }

    void TransformComponent::SetLocalY(float y)
    {
        EditorTransform next = m_editorTransform;
        next.m_translate.SetY(y);
        ChangeLocal(next);
    }

    void TransformComponent::SetLocalZ(float z)
    {
        EditorTransform next = m_editorTransform;
        next.m_translate.SetZ(z);
        ChangeLocal(next);
    }

    // Read from the stored values and not from the matrix cache, so the answer is current even
    // while a parent change has the caches suspended.
    float TransformComponent::GetLocalX() { return m_editorTransform.m_translate.GetX(); }
    float TransformComponent::GetLocalY() { return m_editorTransform.m_translate.GetY(); }
    float TransformComponent::GetLocalZ() { return m_editorTransform.m_translate.GetZ(); }

    void TransformComponent::SetWorldRotation(const VQ::Vector3& eulerRadians)
    {
        VQ::Quaternion rotation;
        rotation.SetFromEulerRadians(eulerRadians);
        SetWorldRotationQuaternion(rotation);
    }

    // Replaces the rotation in a copy of the world transform, which keeps the world position and
    // scale. SetWorldTM then finds the local rotation under the parent.
    void TransformComponent::SetWorldRotationQuaternion(const VQ::Quaternion& rotation)
    {
        VQ::Transform world = GetWorldTM();
        world.SetRotation(rotation);
        SetWorldTM(world);
    }

    VQ::Vector3 TransformComponent::GetWorldRotation() { return GetWorldTM().GetRotation().GetEulerRadians(); }
    VQ::Quaternion TransformComponent::GetWorldRotationQuaternion() { return GetWorldTM().GetRotation(); }

    // Takes radians and stores degrees without a quaternion between, so more than a full turn
    // survives: 7.853982 is kept as about 450 degrees.
    void TransformComponent::SetLocalRotation(const VQ::Vector3& eulerRadians)
    {
        EditorTransform next = m_editorTransform;
        next.m_rotate = eulerRadians * RadiansToDegrees;
        ChangeLocal(next);
    }

    void TransformComponent::SetLocalRotationQuaternion(const VQ::Quaternion& rotation)
    {
        EditorTransform next = m_editorTransform;
        next.m_rotate = DegreesFromQuaternion(rotation);
        ChangeLocal(next);
    }

    void TransformComponent::RotateAroundLocalAxis(const VQ::Vector3& unitAxis, float angle)
    {
        const VQ::Quaternion current = QuaternionFromDegrees(m_editorTransform.m_rotate);
        // The axis is given in the entity's own space and is carried by the present rotation into
        // the space the stored rotation is expressed in, so that the turn can be multiplied from
        // the left. For an entity turned 90 degrees about Z, its X axis becomes (0, 1, 0).
        const VQ::Vector3 axis = current.TransformVector(unitAxis);
        const VQ::Quaternion turn = VQ::Quaternion::CreateFromAxisAngle(axis, angle);
        const VQ::Quaternion turned = turn * current;
        EditorTransform next = m_editorTransform;
        // Repeated products drift away from unit length, and dividing by the length keeps the
        // result a pure rotation.
        next.m_rotate = DegreesFromQuaternion(turned * (1.0f / turned.GetLength()));
        ChangeLocal(next);
    }

    void TransformComponent::RotateAroundLocalX(float angle) { RotateAroundLocalAxis(VQ::Vector3(1.0f, 0.0f, 0.0f), angle); }
    void TransformComponent::RotateAroundLocalY(float angle) { RotateAroundLocalAxis(VQ::Vector3(0.0f, 1.0f, 0.0f), angle); }
    void TransformComponent::RotateAroundLocalZ(float angle) { RotateAroundLocalAxis(VQ::Vector3(0.0f, 0.0f, 1.0f), angle); }

    VQ::Vector3 TransformComponent::GetLocalRotation() { return m_editorTransform.m_rotate * DegreesToRadians; }
    VQ::Quaternion TransformComponent::GetLocalRotationQuaternion() { return QuaternionFromDegrees(m_editorTransform.m_rotate); }

    VQ::Vector3 TransformComponent::GetLocalScale()
    {
        // Shared by all components, so the warning appears once in the process and not once for
        // each entity.
        static bool s_warned = false;
        if (!s_warned)
        {
            s_warned = true;
            VQ_Warning("TransformComponent", false, "GetLocalScale is deprecated, please use GetLocalUniformScale instead");
        }
        return m_editorTransform.m_scale;
    }

    // Zero is finite and is accepted. For the children of such an entity SetWorldTM and
    // TranslateBy then change nothing, as no finite local value answers their request.
    void TransformComponent::SetLocalUniformScale(float scale)
    {
        EditorTransform next = m_editorTransform;
        next.m_uniformScale = scale;
        ChangeLocal(next);
    }

    float TransformComponent::GetLocalUniformScale() { return m_editorTransform.m_uniformScale; }
    float TransformComponent::GetWorldUniformScale() { return GetWorldTM().GetUniformScale(); }

    // Replaces the whole set, m_locked and m_scale included, which the narrower setters carry
    // over.
    void TransformComponent::SetLocalEditorTransform(const EditorTransform& transform)
    {
        ChangeLocal(transform);
    }

    namespace
    {
        //! A world-space vector in the parent's space; the parent's translation plays no part.
        VQ::Vector3 IntoParentSpace(const VQ::Transform& parentWorld, const VQ::Vector3& v)
        {
            // Undoes the parent's scale and then its rotation. Under a parent of scale 2 turned 90
            // degrees about Z, the world offset (0, 4, 0) becomes (0, 2, 0) and then (2, 0, 0). A
            // scale of zero yields no finite vector, which the callers test for.
            return parentWorld.GetRotation().GetInverseFull().TransformVector(v / parentWorld.GetUniformScale());
        }
    } // namespace

    // Adds to the stored translation and leaves the other values as typed. A negligible offset
    // returns before anything is stored, so it neither marks the entity as edited nor tells a
    // listener.
    void TransformComponent::TranslateBy(const VQ::Vector3& worldOffset)
    {
        if (IsNegligible(worldOffset))
        {
            return;
        }
        const VQ::Vector3 offset = IntoParentSpace(GetParentWorldTM(), worldOffset);
        if (!offset.IsFinite())
        {
            return; // a parent of zero scale: no local offset moves the entity
        }
        // The sum of two finite numbers may be none: it is refused like any other local transform of no finite number.
        EditorTransform next = m_editorTransform;
        next.m_translate += offset;
        ChangeLocal(next);
    }

    void TransformComponent::RotateBy(const VQ::Vector3& degrees)
    {
        if (IsNegligible(degrees))
        {
            return;
        }
        const VQ::Vector3 offset = IntoParentSpace(GetParentWorldTM(), degrees);
        if (!offset.IsFinite())
        {
            return;
        }
        EditorTransform next = m_editorTransform;
        // Added to the stored angles without wrapping: 350 plus an offset of 20 is kept as 370.
        next.m_rotate += offset;
        ChangeLocal(next);
    }

    // Inspector, context menu and scripts ------------------------------------

    VQ::u32 TransformComponent::TransformChangedInspector()
    {
        // The inspector has written the new values into m_editorTransform by the time it calls
        // this, so only the announcement is left to make. The extra broadcast marks an edit made
        // by hand, which the setters do not send.
        if (TransformChanged())
        {
            EditorTransformChangeNotificationBus::Broadcast(
                &EditorTransformChangeNotifications::OnEntityTransformChanged, VQStd::vector<VQ::EntityId>{ GetEntityId() });
        }
        return RefreshNoneLevel;
    }

    // Runs after the inspector has changed m_isStatic. The whole property tree is rebuilt, and
    // listeners at the entity's address are given the new state.
    VQ::u32 TransformComponent::StaticChangedInspector()
    {
        InvalidatePropertyDisplay(RefreshEntireTree);
        if (GetEntity())
        {
            SetDirty();
            VQ::TransformNotificationBus::Event(GetEntityId(), &VQ::TransformNotification::OnStaticStateChanged, m_isStatic);
        }
        return RefreshEntireTreeLevel;
    }

    // A component that was added but is still waiting to join the entity is not found on it.
    // Without the search through the pending ones, a second component of the same type could be
    // requested.
    VQ::Component* TransformComponent::FindPresentOrPendingComponent(const VQ::Uuid& componentType)
    {
        VQ::Entity* entity = GetEntity();
        if (!entity)
        {
            return nullptr;
        }
        if (VQ::Component* present = entity->FindComponent(componentType))
        {
            return present;
        }
        // Stays empty if nobody answers the request, and the result is then null.
        VQStd::vector<VQ::Component*> pending;
        EditorPendingCompositionRequestBus::Event(entity->GetId(), &EditorPendingCompositionRequests::GetPendingComponents, pending);
        for (VQ::Component* component : pending)
        {
            if (component && component->RTTI_IsTypeOf(componentType))
            {
                return component;
            }
        }
        return nullptr;
    }

    bool TransformComponent::IsAddNonUniformScaleButtonReadOnly()
    {
        return FindPresentOrPendingComponent(VQ::Uuid::CreateString(EditorNonUniformScaleComponentUuid)) != nullptr;
    }

    VQ::u32 TransformComponent::OnAddNonUniformScaleButtonPressed()
    {
        // More than a shortcut: AddNonUniformScaleComponent sets the scale on a component that is
        // already there too, so without this test a press would overwrite an existing scale with
        // (1, 1, 1).
        if (FindPresentOrPendingComponent(VQ::Uuid::CreateString(EditorNonUniformScaleComponentUuid)))
        {
            return RefreshNoneLevel;
        }
        return AddNonUniformScaleComponent(VQ::Vector3::CreateOne()) ? RefreshEntireTreeLevel : RefreshNoneLevel;
    }

    // Adds the component if it is missing and sets the scale in either case. False means that the
    // addition failed, and the scale is then not set.
    bool TransformComponent::AddNonUniformScaleComponent(const VQ::Vector3& scale)
    {
        const VQ::Uuid scaleType = VQ::Uuid::CreateString(EditorNonUniformScaleComponentUuid);
        if (!FindPresentOrPendingComponent(scaleType))
        {
            // Starts out as a failure, so that a broadcast nobody answers is not taken for
            // success.
            EntityCompositionRequests::AddComponentsOutcome outcome = VQStd::unexpected(VQStd::string("No editor answers component additions."));
            EntityCompositionRequestBus::BroadcastResult(outcome, &EntityCompositionRequests::AddComponentsToEntities,
                VQStd::vector<VQ::EntityId>{ GetEntityId() }, VQStd::vector<VQ::Uuid>{ scaleType });
            // Searched for again because the new component may be pending and not yet on the
            // entity. Both a found component and a good outcome are required.
            VQ::Component* added = FindPresentOrPendingComponent(scaleType);
            if (!added || !outcome.has_value())
            {
                VQ_Warning("Transform component", false, "Failed to add non-uniform scale component.");
                return false;
            }
            EntityPropertyEditorRequestBus::Broadcast(&EntityPropertyEditorRequests::SetNewComponentId, added->GetId());
        }
        VQ::NonUniformScaleRequestBus::Event(GetEntityId(), &VQ::NonUniformScaleRequests::SetScale, scale);
        return true;
    }

    void AddNonUniformScaleComponentInternal(VQ::EntityId entityId, const VQ::Vector3& scale)
    {
        VQ::Component* found = VQ::EntityUtils::FindFirstDerivedComponent(entityId, TransformComponent::RTTI_Type());
        if (!found)
        {
            VQ_Error("Tools::TransformComponent", false, "Can't find the TransformComponent.");
            return;
        }
        auto* transform = VQ::RttiCast<TransformComponent>(found);
        if (!transform)
        {
            return;
        }
        // Opened after the lookups, so a failed one leaves no empty undo step. The batch lasts to
        // the end of the function and covers both the addition and the scale.
        ScopedUndoBatch undo("Add NonUniform Scale Component ");
        transform->AddNonUniformScaleComponent(scale);
    }

    void TransformComponent::GetContextMenuActions(VQStd::vector<ComponentContextMenuAction>& actions)
    {
        // Without a read-only service the entity counts as editable.
        bool readOnly = false;
        if (auto* readOnlyEntities = VQ::Interface<ReadOnlyEntityPublicInterface>::Get())
        {
            readOnly = readOnlyEntities->IsReadOnly(GetEntityId());
        }

        // The menu may outlive this component (a prefab update rebuilds the entity while it is open):
        // each action finds the component again and does nothing when it is gone.
        const auto find = [entityId = GetEntityId(), componentId = GetId()]() -> TransformComponent*
        {
            VQ::Entity* entity = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
            return entity ? VQ::RttiCast<TransformComponent>(entity->FindComponent(componentId)) : nullptr;
        };

        // Whether the entry is enabled is settled when the menu is built, while the body runs when
        // it is chosen.
        actions.push_back({ "Reset transform values", !m_editorTransform.m_locked && !readOnly, [find]()
        {
            TransformComponent* self = find();
            if (!self)
            {
                return;
            }
            {
                // The inner block ends the undo batch before the display is refreshed.
                ScopedUndoBatch undo("Reset transform values");
                // The fields are set directly, with m_locked left alone, and a single
                // TransformChanged tells of them together. The constants are finite, so the check
                // in ChangeLocal has nothing to find here.
                self->m_editorTransform.m_translate = VQ::Vector3::CreateZero();
                self->m_editorTransform.m_scale = VQ::Vector3::CreateOne();
                self->m_editorTransform.m_uniformScale = 1.0f;
                self->m_editorTransform.m_rotate = VQ::Vector3::CreateZero();
                self->TransformChanged();
                self->SetDirty();
            }
            self->InvalidatePropertyDisplay(RefreshValues);
        } });

        // Points to a string literal, so the action may keep the bare pointer after this function
        // has returned.
        const char* lockText = m_editorTransform.m_locked ? "Unlock transform values" : "Lock transform values";
        actions.push_back({ lockText, !readOnly, [find, lockText]()
        {
            TransformComponent* self = find();
            if (!self)
            {
                return;
            }
            {
                ScopedUndoBatch undo(lockText);
                // Flips the value found when the entry is chosen. The placement does not change,
                // so no move is announced, but the attributes are refreshed along with the values.
                self->m_editorTransform.m_locked = !self->m_editorTransform.m_locked;
                self->SetDirty();
            }
            self->InvalidatePropertyDisplay(RefreshAttributesAndValues);
        } });
    }

    // Reflection -------------------------------------------------------------

    bool TransformComponent::ConvertOlderVersion(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& node)
    {
        using VQ::Serialize::NameCrc;
        // The steps run from oldest to newest, each behind its own version test, so old data
        // collects every change it missed. Version 5 gains IsStatic and both interpolation modes
        // and loses "Sync Enabled"; version 8 only loses "InterpolateScale" and "Sync Enabled".
        // Returning false rejects the element.
        const unsigned int version = node.GetVersion();
        if (version <= 5 && node.FindElement(NameCrc("Slice Transform")) >= 0)
        {
            VQ::Serialize::DataElementNode* sliceRoot = node.FindSubElement(NameCrc("Slice Root"));
            VQ::Serialize::DataElementNode* parent = node.FindSubElement(NameCrc("Parent Entity"));
            const int transformIndex = node.FindElement(NameCrc("Transform Data"));
            VQ::Transform sliceTransform;
            if (sliceRoot && parent && transformIndex >= 0 && node.FindSubElement(NameCrc("Slice Transform"))->GetData(sliceTransform))
            {
                VQ::u64 parentRawId = 0;
                if (VQ::Serialize::DataElementNode* parentId = parent->FindSubElement(NameCrc("id")))
                {
                    parentId->GetData(parentRawId);
                }
                if (sliceRoot->FindElement(NameCrc("id")) < 0)
                {
                    return false;
                }
                VQ::EntityId rootId;
                // Only an entity without a parent is converted: the slice root becomes its parent
                // and the slice transform its local one. An entity with a real parent keeps its
                // data and merely loses the two slice elements below.
                if (parentRawId == static_cast<VQ::u64>(VQ::EntityId()) && sliceRoot->GetData(rootId) && rootId.IsValid())
                {
                    // Set to identity, which counts as no record. Otherwise the old world
                    // placement, recorded for a different parent, would replace the converted
                    // local values on activation.
                    if (VQ::Serialize::DataElementNode* cached = node.FindSubElement(NameCrc("Cached World Transform")))
                    {
                        cached->SetData(context, VQ::Transform::CreateIdentity());
                    }
                    parent->SetData(context, rootId);
                    EditorTransform converted;
                    converted.m_translate = sliceTransform.GetTranslation();
                    converted.m_rotate = DegreesFromQuaternion(sliceTransform.GetRotation());
                    converted.m_uniformScale = sliceTransform.GetUniformScale();
                    // The index found earlier still holds because elements are removed only after
                    // this block. The element is first given the type EditorTransform and then
                    // filled, with the rotation in degrees.
                    VQ::Serialize::DataElementNode& transformData = node.GetSubElement(transformIndex);
                    transformData.Convert<EditorTransform>(context);
                    transformData.SetDataHierarchy(context, &converted, VQ::VqTypeInfo<EditorTransform>::Uuid());
                }
                node.RemoveElementByName(NameCrc("Slice Transform"));
                node.RemoveElementByName(NameCrc("Slice Root"));
            }
        }
        if (version <= 6)
        {
            const int index = node.AddElement<bool>(context, "IsStatic");
            // A negative index means that the element could not be added, and the member then
            // keeps its default.
            if (index >= 0)
            {
                node.GetSubElement(index).SetData(context, false);
            }
        }
        if (version <= 7)
        {
            for (const char* name : { "InterpolatePosition", "InterpolateRotation" })
            {
                // Data from before interpolation existed is set to none, so loading it does not
                // change how the entity moves.
                const int index = node.AddElement<VQ::InterpolationMode>(context, name);
                if (index >= 0)
                {
                    node.GetSubElement(index).SetData(context, VQ::InterpolationMode::NoInterpolation);
                }
            }
        }
        if (version == 8)
        {
            node.RemoveElementByName(NameCrc("InterpolateScale"));
        }
        if (version <= 9)
        {
            node.RemoveElementByName(NameCrc("Sync Enabled"));
        }
        return true;
    }

    // Called with one kind of context at a time. Each cast gives null for the other kinds, so only
    // the matching block runs.
    void TransformComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            EditorTransform::Reflect(context);
            VQ::ReflectTransformConfigEnums(*serialize);
            // The names are the keys in saved data, and ConvertOlderVersion looks elements up by
            // them, so a renamed or removed field needs a higher version and a conversion step.
            // The caches, the registered children and the previous parent are not saved; they are
            // rebuilt while the entity runs.
            serialize->Class<TransformComponent, EditorComponentBase>()
                ->Version(10, &ConvertOlderVersion)
                ->Field("Parent Entity", &TransformComponent::m_parentEntityId)
                ->Field("Transform Data", &TransformComponent::m_editorTransform)
                ->Field("Cached World Transform", &TransformComponent::m_cachedWorldTransform)
                ->Field("Cached World Transform Parent", &TransformComponent::m_cachedWorldTransformParent)
                ->Field("Parent Activation Transform Mode", &TransformComponent::m_parentActivationTransformMode)
                ->Field("IsStatic", &TransformComponent::m_isStatic)
                ->Field("InterpolatePosition", &TransformComponent::m_interpolatePosition)
                ->Field("InterpolateRotation", &TransformComponent::m_interpolateRotation);
        }
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context); serialize && serialize->GetEditContext())
        {
            using Mode = VQ::TransformConfig::ParentActivationTransformMode;
            // The parent is shown but cannot be picked, dropped or cleared in the inspector. The
            // two recorded placement fields are listed to carry their slice flags and are hidden
            // from view.
            serialize->GetEditContext()
                ->Class<TransformComponent>("Transform", "控制实体在三维世界中的位置")
                ->ClassElement(VQ::Crc32("EditorData"), "")
                ->Attribute(VQ::Crc32("FixedComponentListIndex"), 0)
                ->Attribute(VQ::Crc32("Icon"), "Icons/Components/Transform.svg")
                ->Attribute(VQ::Crc32("ViewportIcon"), "Icons/Components/Viewport/Transform.svg")
                ->Attribute(VQ::Crc32("HelpPageURL"), "https://docs.vantor.dev/zeno/editor/components/transform")
                ->Attribute(VQ::Crc32("AutoExpand"), true)
                ->DataElement(0, &TransformComponent::m_parentEntityId, "Parent entity", "父实体")
                ->Attribute(VQ::Crc32("SliceFlags"), 5)
                ->Attribute(VQ::Crc32("ShowClearButtonHandler"), false)
                ->Attribute(VQ::Crc32("ShowPickButton"), false)
                ->Attribute(VQ::Crc32("AllowDrop"), false)
                ->DataElement(0, &TransformComponent::m_editorTransform, "Values", "参数")
                ->Attribute(VQ::Crc32("ChangeNotify"), &TransformComponent::TransformChangedInspector)
                ->Attribute(VQ::Crc32("AutoExpand"), true)
                ->UIElement(VQ::Crc32("Button"), "")
                ->Attribute(VQ::Crc32("ButtonText"), "添加非统一缩放")
                ->Attribute(VQ::Crc32("ReadOnly"), &TransformComponent::IsAddNonUniformScaleButtonReadOnly)
                ->Attribute(VQ::Crc32("ChangeNotify"), &TransformComponent::OnAddNonUniformScaleButtonPressed)
                ->DataElement(VQ::Crc32("ComboBox"), &TransformComponent::m_parentActivationTransformMode, "Parent activation",
                    "配置父级激活时的相对变换行为.")
                ->EnumAttribute(Mode::MaintainOriginalRelativeTransform, "Original relative transform")
                ->EnumAttribute(Mode::MaintainCurrentWorldTransform, "Current world transform")
                ->DataElement(0, &TransformComponent::m_isStatic, "Static", "静态实体经过高度优化，无法在运行时移动.")
                ->Attribute(VQ::Crc32("ChangeNotify"), &TransformComponent::StaticChangedInspector)
                ->DataElement(0, &TransformComponent::m_cachedWorldTransformParent, "Cached Parent Entity", "")
                ->Attribute(VQ::Crc32("SliceFlags"), 3)
                ->Attribute(VQ::Crc32("Visibility"), VQ::Crc32("PropertyVisibility_Hide"))
                ->DataElement(0, &TransformComponent::m_cachedWorldTransform, "Cached World Transform", "")
                ->Attribute(VQ::Crc32("SliceFlags"), 2)
                ->Attribute(VQ::Crc32("Visibility"), VQ::Crc32("PropertyVisibility_Hide"));
        }
        // Scripts reach the component through the requests of "TransformBus". The free function is
        // offered to editor automation only and brings its own undo batch.
        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            behavior->Class<TransformComponent>("EditorTransformBus")->RequestBus("TransformBus");
            behavior->Method("AddNonUniformScaleComponent", &AddNonUniformScaleComponentInternal)
                ->Attribute(VQ::Script::Attributes::Scope, VQ::Script::Attributes::ScopeFlags::Automation)
                ->Attribute(VQ::Script::Attributes::Category, "Editor")
                ->Attribute(VQ::Script::Attributes::Module, "editor");
        }
        if (auto* json = VQ::RttiCast<VQ::JsonRegistrationContext>(context))
        {
            // Json data of this type goes through its own serializer, so a change to the fields
            // above has to be matched there.
            json->Serializer<JsonTransformComponentSerializer>()->HandlesTypeId(RTTI_Type());
        }
    }
} // namespace VqToolsFramework::Components
