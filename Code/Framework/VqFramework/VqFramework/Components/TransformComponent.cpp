/*
 * Keeps an entity's local and world transforms in step with each other and with those of its
 * parent. A setter changes one of the two, the other is computed from it and the parent's world
 * transform, and the move is announced; children listen at their parent's bus address and
 * recompute in turn, so a move travels down the tree. Parent changes go through SetParentImpl,
 * which makes them one at a time, and ApplyParent, which rewires the buses and tells the
 * listeners. A listener may destroy the component, so flags on the stack carry that news back to
 * the running code.
 */
#include <VqFramework/Components/TransformComponent.h>

#include <VqFramework/Visibility/IEntityBoundsUnion.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>
#include <VqCore/Component/TransformConfigReflection.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <utility>

namespace VqFramework
{
    namespace
    {
        // NonUniformScaleComponent.cpp names this service by the same number as its dependency;
        // the two must stay equal for the activation order to hold.
        constexpr VQ::u32 TransformService = 0x8EE22C50; // Crc32 of "TransformService"
        // An element that version 3 data carries and later versions dropped.
        constexpr VQ::u32 DroppedVersion3Element = 0x9D00B831;
        constexpr const char* Window = "TransformComponent";

        using Mode = VQ::TransformConfig::ParentActivationTransformMode;

        // Takes the vector by value, so the axis setters can replace one coordinate of the current
        // translation and pass the whole on.
        VQ::Vector3 WithElement(VQ::Vector3 v, int index, float value)
        {
            v.SetElement(index, value);
            return v;
        }

        VQ::Uuid TransformComponentTypeIdGetter() { return TransformComponent::RTTI_Type(); }
        VQ::Uuid EditorTransformComponentTypeIdGetter() { return TransformComponent::EditorTransformComponentTypeId(); }
    } // namespace

    VQ::Uuid TransformComponent::EditorTransformComponentTypeId()
    {
        static const VQ::Uuid s_id = VQ::Uuid::CreateString("{27F1E1A1-8D9D-4C3B-BD3A-AFB9762449C0}");
        return s_id;
    }

    // Carries over the transforms, the parent id and the settings, but no connections: the bus
    // handlers start unconnected, the events have no handlers, and m_parentTM is not taken from
    // the other component. The copy has to go through its own Activate to attach to the parent.
    TransformComponent::TransformComponent(const TransformComponent& other)
        : VQ::Component()
        , VQ::EntityBus::Handler()
        , VQ::TransformBus::Handler()
        , VQ::TransformNotificationBus::Handler()
        , VQ::TransformHierarchyInformationBus::Handler()
        , m_localTM(other.m_localTM)
        , m_worldTM(other.m_worldTM)
        , m_parentId(other.m_parentId)
        , m_parentActivationTransformMode(other.m_parentActivationTransformMode)
        , m_parentActive(other.m_parentActive)
        , m_onNewParentKeepWorldTM(other.m_onNewParentKeepWorldTM)
        , m_isStatic(other.m_isStatic)
    {
    }

    TransformComponent::~TransformComponent()
    {
        if (m_parentChange)
        {
            // Destroyed by a listener of a parent change: the telling stops where it is.
            m_parentChange->m_destroyed = true;
        }
        // Set while OnTransformChangedImpl is telling a move; it points at a flag on that call's
        // stack, which outlives the component.
        if (m_destroyedWhileMoving)
        {
            *m_destroyedWhileMoving = true;
        }
        m_notificationBus = {};
        m_childChangedEvent.DisconnectAllHandlers();
        m_parentChangedEvent.DisconnectAllHandlers();
        m_transformChangedEvent.DisconnectAllHandlers();
        VQ::TransformHierarchyInformationBus::Handler::BusDisconnect();
        VQ::TransformNotificationBus::Handler::BusDisconnect();
        VQ::TransformBus::Handler::BusDisconnect();
        VQ::EntityBus::Handler::BusDisconnect();
    }

    // Without an entity this is the invalid id, which also stands for having no parent. That is
    // why the checks against the own id test m_entity first; otherwise clearing the parent of a
    // component with no entity would be taken for making it its own parent.
    VQ::EntityId TransformComponent::OwnId() const { return m_entity ? m_entity->GetId() : VQ::EntityId(); }

    void TransformComponent::Activate()
    {
        const VQ::EntityId own = OwnId();
        VQ::TransformBus::Handler::BusConnect(own);
        VQ::TransformNotificationBus::Bind(m_notificationBus, own);
        // Cleared before the call below, since SetParentImpl returns at once for the own id and
        // would leave m_parentId naming the entity itself.
        if (m_entity && m_parentId == own)
        {
            // Stored data may name the entity itself; it keeps no parent then.
            VQ_Warning(Window, false, "An entity can not be set as its own parent.");
            m_parentId = VQ::EntityId();
        }
        // With no parent the world transform is the one to keep. With a parent the activation mode
        // decides: MaintainCurrentWorldTransform keeps world and recomputes local, any other mode
        // keeps local and recomputes world.
        SetParentImpl(m_parentId, !m_parentId.IsValid() || m_parentActivationTransformMode == Mode::MaintainCurrentWorldTransform);
    }

    void TransformComponent::Deactivate()
    {
        if (m_parentChange)
        {
            // Deactivated by a listener of a parent change: the new parent is not told of a child that is gone.
            m_parentChange->m_deactivated = true;
        }
        // The parent is told first, while this component still answers on the transform bus, so
        // that listeners can query the leaving child. The call also clears m_parentKnowsChild,
        // which makes the next activation tell ChildAdded again. m_parentId is kept, so the next
        // Activate takes the same parent.
        if (m_parentKnowsChild)
        {
            TellParentAboutChild(m_parentId, VQ::ChildChangeType::ChildRemoved);
        }
        m_notificationBus = {};
        if (m_parentId.IsValid())
        {
            DisconnectFromParent();
        }
        m_parentTM = nullptr;
        m_parentActive = false;
        VQ::TransformBus::Handler::BusDisconnect();
    }

    // These three handlers are connected at the parent's id, not at the entity's own: they bring
    // the parent's moves, the requests for its children, and its activation and deactivation.
    void TransformComponent::DisconnectFromParent()
    {
        VQ::TransformNotificationBus::Handler::BusDisconnect();
        VQ::TransformHierarchyInformationBus::Handler::BusDisconnect();
        VQ::EntityBus::Handler::BusDisconnect();
    }

    void TransformComponent::TellParentAboutChild(VQ::EntityId parentId, VQ::ChildChangeType type)
    {
        // Read before any listener runs: a listener may destroy this component, and from the first
        // event on the method uses nothing but its local values.
        const VQ::EntityId own = OwnId();
        // When an old parent is told of the removal, m_parentId already names the new one, so the
        // flag is left alone; it speaks just for the current parent.
        if (parentId == m_parentId)
        {
            // Before the parent hears it, so that its listeners may change the parent again.
            m_parentKnowsChild = type == VQ::ChildChangeType::ChildAdded;
        }
        if (type == VQ::ChildChangeType::ChildAdded)
        {
            VQ::TransformNotificationBus::Event(parentId, &VQ::TransformNotification::OnChildAdded, own);
        }
        else
        {
            VQ::TransformNotificationBus::Event(parentId, &VQ::TransformNotification::OnChildRemoved, own);
        }
        // Two channels are served: the notification bus at the parent's id above, and here the
        // handlers bound directly to the parent's component, which passes the news on through
        // NotifyChildChangedEvent.
        if (VQ::TransformInterface* parent = VQ::TransformBus::FindFirstHandler(parentId))
        {
            parent->NotifyChildChangedEvent(type, own);
        }
    }

    void TransformComponent::BindTransformChangedEventHandler(VQ::TransformChangedEventHandler& handler)
    {
        handler.Connect(m_transformChangedEvent);
    }

    void TransformComponent::BindParentChangedEventHandler(VQ::ParentChangedEventHandler& handler) { handler.Connect(m_parentChangedEvent); }

    void TransformComponent::BindChildChangedEventHandler(VQ::ChildChangedEventHandler& handler) { handler.Connect(m_childChangedEvent); }

    void TransformComponent::NotifyChildChangedEvent(VQ::ChildChangeType type, VQ::EntityId child) { m_childChangedEvent.Signal(type, child); }

    void TransformComponent::GetLocalAndWorld(VQ::Transform& local, VQ::Transform& world)
    {
        local = m_localTM;
        world = m_worldTM;
    }

    // A static entity can be placed up to and including the Init state and refuses moves after
    // that; without an entity moves are allowed. The check stands in SetLocalTM and SetWorldTM,
    // and a move of the parent does not pass through it.
    bool TransformComponent::AreMoveRequestsAllowed() const
    {
        return !(m_isStatic && m_entity && m_entity->GetState() > VQ::Entity::State::Init);
    }

    void TransformComponent::SetLocalTM(const VQ::Transform& tm)
    {
        if (AreMoveRequestsAllowed())
        {
            SetLocalTMImpl(tm);
        }
    }

    void TransformComponent::SetWorldTM(const VQ::Transform& tm)
    {
        if (AreMoveRequestsAllowed())
        {
            SetWorldTMImpl(tm);
        }
    }

    void TransformComponent::SetLocalTMImpl(const VQ::Transform& tm)
    {
        m_localTM = tm;
        ComputeWorldTM();
    }

    void TransformComponent::SetWorldTMImpl(const VQ::Transform& tm)
    {
        m_worldTM = tm;
        ComputeLocalTM();
    }

    bool TransformComponent::ComputeWorldTM()
    {
        // With a parent at (10, 0, 0), unrotated and unscaled, a local translation of (1, 0, 0)
        // gives (11, 0, 0) in the world. While the parent is active but its transform is not taken
        // up yet, neither branch runs and the world transform stays as it was.
        if (m_parentTM)
        {
            m_worldTM = m_parentTM->GetWorldTM() * m_localTM;
        }
        else if (!m_parentActive)
        {
            m_worldTM = m_localTM;
        }
        return OnTransformChangedImpl();
    }

    // Goes the other way from ComputeWorldTM: a parent at 10 and a world position of 11 on one
    // axis give a local position of 1. A result of false means that a listener destroyed the
    // component, which must not be touched any more.
    bool TransformComponent::ComputeLocalTM()
    {
        if (m_parentTM)
        {
            m_localTM = m_parentTM->GetWorldTM().GetInverse() * m_worldTM;
        }
        else if (!m_parentActive)
        {
            m_localTM = m_worldTM;
        }
        // The bounds come after the listeners and read m_entity, so this step must be left out
        // once the component is gone.
        if (!OnTransformChangedImpl())
        {
            return false;
        }
        if (IEntityBoundsUnion* boundsUnion = VQ::Interface<IEntityBoundsUnion>::Get())
        {
            boundsUnion->OnTransformUpdated(m_entity);
        }
        return true;
    }

    bool TransformComponent::OnTransformChangedImpl()
    {
        // A listener may destroy the entity on hearing of the move (a bound left, say): nothing of the
        // component is touched after that, and a move further out that was being told learns of it too.
        bool destroyed = false;
        // Moves can nest: when a listener of move A makes move B and a listener of B destroys the
        // entity, the destructor sets B's flag, and B hands it on to A through outer. Both then
        // return false without reading a member. The earlier pointer is put back only if the
        // component still exists.
        bool* const outer = std::exchange(m_destroyedWhileMoving, &destroyed);
        VQ::TransformNotificationBus::Event(m_notificationBus, &VQ::TransformNotification::OnTransformChanged, m_localTM, m_worldTM);
        if (!destroyed)
        {
            m_transformChangedEvent.Signal(m_localTM, m_worldTM);
        }
        if (destroyed)
        {
            if (outer)
            {
                *outer = true;
            }
            return false;
        }
        m_destroyedWhileMoving = outer;
        return true;
    }

    // Keeps the entity where it is in the world and recomputes its local transform, while
    // SetParentRelative keeps the local transform and lets the entity take its place under the new
    // parent.
    void TransformComponent::SetParent(VQ::EntityId id)
    {
        if (MayTakeParent(id))
        {
            SetParentImpl(id, true);
        }
    }

    void TransformComponent::SetParentRelative(VQ::EntityId id)
    {
        if (MayTakeParent(id))
        {
            // A static entity keeps its world transform even here, since keeping the local one
            // would move it.
            SetParentImpl(id, m_isStatic);
        }
    }

    // Climbs the parents from entityId and stops at the first match. With A as the parent of B and
    // B as the parent of C, asking A about C climbs through B to A and finds the loop.
    bool TransformComponent::LeadsBackHere(VQ::EntityId entityId) const
    {
        const VQ::EntityId own = OwnId();
        bool loops = false;
        VQ::EntityUtils::VisitParentChain(entityId, VQ::EntityUtils::GetTransformParentId,
            [&loops, own](const VQ::EntityId& ancestor)
            {
                loops = ancestor == own;
                return !loops;
            });
        return loops;
    }

    bool TransformComponent::ParentOnActivationLeadsBackHere(VQ::EntityId parentId) const
    {
        // Every link of a chain asks this as it activates, so a climb to the root each time would make a long
        // chain's activation cost the square of its length. The climb runs beside a walk down through this
        // entity's children: each active entity on the way up is a child of the next, so when the walk down
        // runs out without meeting the parent, the climb cannot reach here either and stops early. Only the
        // climb decides that the parents lead back.
        const VQ::EntityId own = OwnId();
        // This is the queue of the walk down, nextBelow is its read position, and listedBelow
        // keeps an entity from entering it twice. A turn of the loop makes one step up and expands
        // at most one entity below.
        VQStd::vector<VQ::EntityId> below{ own };
        VQStd::unordered_set<VQ::EntityId> listedBelow{ own };
        std::size_t nextBelow = 0;
        bool parentMetBelow = false;
        VQStd::unordered_set<VQ::EntityId> climbed;
        // Take a leaf activated under a chain of 1000 ancestors: the first turn finds that it has
        // no children, the second finds the queue used up and returns false, so the climb ends at
        // the grandparent.
        for (VQ::EntityId above = parentId;; above = VQ::EntityUtils::GetTransformParentId(above))
        {
            if (above == own)
            {
                return true;
            }
            // Either the root was passed, or an ancestor came up a second time, which means the
            // climb is caught in a loop that does not pass through this entity.
            if (!above.IsValid() || !climbed.insert(above).second)
            {
                return false;
            }
            // The parent was met among the descendants, which points to a loop. The walk down has
            // done its part, and the climb goes on alone until it meets this entity or runs out.
            if (parentMetBelow)
            {
                continue;
            }
            if (nextBelow == below.size())
            {
                return false;
            }
            VQStd::vector<VQ::EntityId> children;
            VQ::TransformHierarchyInformationBus::Event(below[nextBelow++], &VQ::TransformHierarchyInformation::GatherChildren, children);
            for (const VQ::EntityId& child : children)
            {
                parentMetBelow = parentMetBelow || child == parentId;
                if (listedBelow.insert(child).second)
                {
                    below.push_back(child);
                }
            }
        }
    }

    // The own id is let through here, because SetParentImpl refuses it with a warning of its own.
    bool TransformComponent::MayTakeParent(VQ::EntityId parentId) const
    {
        // Taken and only then dropped where the loop closes, a descendant as parent would cost the entity the
        // parent it had, and while it lasted the hierarchy would have no end for anyone walking it.
        if (m_entity && parentId != OwnId() && LeadsBackHere(parentId))
        {
            VQ_Warning(Window, false, "An entity can not be set as a child of its own descendant.");
            return false;
        }
        return true;
    }

    // Makes parent changes one after the other in a loop instead of by recursion. A request from a
    // listener waits in the running change, and a later one replaces it, so of two requests made
    // during the same telling the last one counts.
    void TransformComponent::SetParentImpl(VQ::EntityId parentId, bool keepWorld)
    {
        const VQ::EntityId own = OwnId();
        if (m_entity && parentId == own)
        {
            VQ_Warning(Window, false, "An entity can not be set as its own parent.");
            return;
        }
        if (m_parentChange)
        {
            // Asked for while a change is told: made once that one has been told in full, so that no listener hears a
            // pair of parents after a later one.
            m_parentChange->m_next = ParentChange::Request{ parentId, keepWorld };
            return;
        }

        // Lives on this stack frame, so the marks that the destructor and Deactivate leave in it
        // can still be read once the component is gone.
        ParentChange change;
        std::optional<ParentChange::Request> request = ParentChange::Request{ parentId, keepWorld };
        while (request)
        {
            change = ParentChange();
            m_parentChange = &change;
            // False means destroyed. m_parentChange is a member, so it must not be reset on this
            // way out.
            if (!ApplyParent(request->m_parentId, request->m_keepWorld, change))
            {
                return;
            }
            request = change.m_next;
        }
        m_parentChange = nullptr;
    }

    // Detaches from the old parent, attaches to the new one and brings the transforms up to date.
    // Listeners then hear of it in a fixed order: OnParentChanged on the bus, the parent changed
    // event, ChildRemoved to the old parent, ChildAdded to the new one. Returns false when one of
    // them destroyed the component.
    bool TransformComponent::ApplyParent(VQ::EntityId parentId, bool keepWorld, ParentChange& change)
    {
        const VQ::EntityId oldParent = m_parentId;
        const bool oldParentKnowsChild = m_parentKnowsChild;
        if (oldParent.IsValid())
        {
            DisconnectFromParent();
            m_parentActive = false;
        }
        m_parentId = parentId;
        m_parentTM = nullptr;
        // The same parent may be passed again, as Activate does with the stored one. If it already
        // knows the child it is not told a second time; after a deactivation the flag is false and
        // ChildAdded goes out.
        m_parentKnowsChild = oldParentKnowsChild && oldParent == parentId;

        if (!parentId.IsValid())
        {
            // The parent pointer is null by now, so for an entity that may move the kept transform
            // is copied into the other. From a parent at 10, local 1 and world 11 on one axis,
            // keepWorld gives local 11, while keeping local puts the entity at 1 in the world.
            if (keepWorld)
            {
                SetWorldTM(m_worldTM);
            }
            else
            {
                SetLocalTM(m_localTM);
            }
            if (change.m_destroyed)
            {
                return false;
            }
            if (oldParent.IsValid())
            {
                // The result can be ignored: a destruction during this call is also marked in
                // change, which is checked below.
                OnTransformChangedImpl();
            }
        }
        else
        {
            VQ::ComponentApplicationRequests* application = VQ::Interface<VQ::ComponentApplicationRequests>::Get();
            VQ::Entity* parent = application ? application->FindEntity(parentId) : nullptr;
            m_parentActive = parent && parent->GetState() == VQ::Entity::State::Active;
            // Remembered because the parent may become active much later; OnEntityActivated then
            // reads it to choose which transform to keep.
            m_onNewParentKeepWorldTM = keepWorld;
            VQ::TransformNotificationBus::Handler::BusConnect(parentId);
            VQ::TransformHierarchyInformationBus::Handler::BusConnect(parentId);
            VQ::EntityBus::Handler::BusConnect(parentId);
            // The entity bus does not replay the current state to a new handler, so an active
            // parent is taken up here as its activation would be.
            if (m_parentActive)
            {
                OnEntityActivated(parentId);
            }
        }
        // Every listener below may destroy the component; nothing of it is touched after that.
        if (change.m_destroyed)
        {
            return false;
        }

        VQ::TransformNotificationBus::Event(m_notificationBus, &VQ::TransformNotification::OnParentChanged, oldParent, parentId);
        if (change.m_destroyed)
        {
            return false;
        }
        m_parentChangedEvent.Signal(oldParent, parentId);
        if (change.m_destroyed)
        {
            return false;
        }

        // An old parent that was not told of the child hears of no removal either, so that
        // ChildAdded and ChildRemoved stay paired.
        if (oldParent.IsValid() && oldParent != parentId && oldParentKnowsChild)
        {
            TellParentAboutChild(oldParent, VQ::ChildChangeType::ChildRemoved);
            if (change.m_destroyed)
            {
                return false;
            }
        }
        // A component deactivated on the way is not announced to the new parent. An invalid
        // parentId takes this path too, so the flag also becomes true for an entity without a
        // parent.
        if (!change.m_deactivated && !m_parentKnowsChild)
        {
            TellParentAboutChild(parentId, VQ::ChildChangeType::ChildAdded);
        }
        return !change.m_destroyed;
    }

    // Runs when the parent moves. An entity that follows keeps local, recomputes world and
    // announces its own move, which carries the move on to its children. Otherwise it stays put in
    // the world and just its local transform changes; its children are placed by its world
    // transform and need no word.
    void TransformComponent::OnTransformChanged(const VQ::Transform& parentLocal, const VQ::Transform& parentWorld)
    {
        VQ_UNUSED(parentLocal);
        // Until the parent has been taken up there is nothing to follow; OnEntityActivated
        // computes the transforms at that point.
        if (!m_parentTM)
        {
            return;
        }
        if (m_onParentChangedBehavior == VQ::OnParentChangedBehavior::FollowParent)
        {
            m_worldTM = parentWorld * m_localTM;
            OnTransformChangedImpl();
        }
        else
        {
            m_localTM = parentWorld.GetInverse() * m_worldTM;
        }
    }

    // Entered from the entity bus when the parent activates later, and straight from ApplyParent
    // when it is active already.
    void TransformComponent::OnEntityActivated(const VQ::EntityId& parentId)
    {
        VQ_Assert(parentId == m_parentId, "We expect to receive notifications only from the current parent!");
        // Parents named by stored data may lead back here: following such a parent, every change
        // would travel round the loop without end. The link that closes the loop is dropped.
        if (ParentOnActivationLeadsBackHere(parentId))
        {
            char idText[32];
            std::snprintf(idText, sizeof(idText), "[%llu]", static_cast<unsigned long long>(static_cast<VQ::u64>(OwnId())));
            VQ_Error(Window, false, "The parents of entity '%s' %s lead back to it; it keeps no parent.", m_entity ? m_entity->GetName().c_str() : "",
                idText);
            // While a parent change is being told this request is queued and made after it;
            // otherwise it is made at once. Either way the entity keeps its world transform.
            SetParent(VQ::EntityId());
            return;
        }
        m_parentActive = true;
        VQ::ComponentApplicationRequests* application = VQ::Interface<VQ::ComponentApplicationRequests>::Get();
        VQ::Entity* parent = application ? application->FindEntity(parentId) : nullptr;
        if (!parent)
        {
            VQ_Assert(false, "We expect to have a parent entity associated with the provided parent's entity Id.");
            return;
        }
        // Kept until the parent deactivates, the parent changes or this component deactivates;
        // each of these sets it back to null.
        m_parentTM = parent->GetTransform();
        if (m_parentTM && m_isStatic && !m_parentTM->IsStaticTransform())
        {
            char idText[32];
            std::snprintf(idText, sizeof(idText), "[%llu]", static_cast<unsigned long long>(static_cast<VQ::u64>(OwnId())));
            VQ_Warning(Window, false, "Entity '%s' %s has static transform, but parent has non-static transform. This may lead to unexpected movement.",
                m_entity ? m_entity->GetName().c_str() : "", idText);
        }
        // Neither call asks AreMoveRequestsAllowed, so a static entity also gets its transforms
        // matched to the parent.
        if (m_onNewParentKeepWorldTM)
        {
            ComputeLocalTM();
        }
        else
        {
            ComputeWorldTM();
        }
    }

    // The entity stays where it is in the world: ComputeLocalTM copies world into local, so a
    // local position of 1 under a parent at 10 becomes 11. The pointer and the flag have to be
    // cleared first, or the leaving parent would still enter the result.
    void TransformComponent::OnEntityDeactivated(const VQ::EntityId& parentId)
    {
        VQ_Assert(parentId == m_parentId, "We expect to receive notifications only from the current parent!");
        m_parentTM = nullptr;
        m_parentActive = false;
        ComputeLocalTM();
    }

    // Called through the parent's id, where this component is connected as a child, so that each
    // connected child adds itself. A deactivated child is no longer connected and does not appear.
    void TransformComponent::GatherChildren(VQStd::vector<VQ::EntityId>& children) { children.push_back(OwnId()); }

    VQStd::vector<VQ::EntityId> TransformComponent::GetChildren()
    {
        VQStd::vector<VQ::EntityId> children;
        VQ::TransformHierarchyInformationBus::Event(OwnId(), &VQ::TransformHierarchyInformation::GatherChildren, children);
        return children;
    }

    namespace
    {
        //! Appends the children of every listed entity, including those appended on the way: breadth first.
        void AppendDescendants(VQStd::vector<VQ::EntityId>& entities)
        {
            // The list grows while it is read, so it is walked by index and the id is copied out
            // before the call can move the storage. With A holding B and C, and B holding D, a
            // start of A gives A, B, C, D. Repeats are not looked for, so the walk ends only in a
            // hierarchy without loops.
            for (std::size_t i = 0; i < entities.size(); ++i)
            {
                const VQ::EntityId id = entities[i];
                VQ::TransformHierarchyInformationBus::Event(id, &VQ::TransformHierarchyInformation::GatherChildren, entities);
            }
        }
    } // namespace

    VQStd::vector<VQ::EntityId> TransformComponent::GetAllDescendants()
    {
        // Starting from the children leaves the entity itself out of the result, unlike in
        // GetEntityAndAllDescendants.
        VQStd::vector<VQ::EntityId> descendants = GetChildren();
        AppendDescendants(descendants);
        return descendants;
    }

    VQStd::vector<VQ::EntityId> TransformComponent::GetEntityAndAllDescendants()
    {
        VQStd::vector<VQ::EntityId> entities{ OwnId() };
        AppendDescendants(entities);
        return entities;
    }

    // Changes a copy and hands it to SetWorldTM, so rotation and scale are kept, the check for
    // static entities applies and the move is announced once, with both transforms up to date. The
    // setters for rotation and uniform scale follow the same pattern.
    void TransformComponent::SetWorldTranslation(const VQ::Vector3& translation)
    {
        VQ::Transform tm = m_worldTM;
        tm.SetTranslation(translation);
        SetWorldTM(tm);
    }

    void TransformComponent::SetLocalTranslation(const VQ::Vector3& translation)
    {
        VQ::Transform tm = m_localTM;
        tm.SetTranslation(translation);
        SetLocalTM(tm);
    }

    VQ::Vector3 TransformComponent::GetWorldTranslation() { return m_worldTM.GetTranslation(); }
    VQ::Vector3 TransformComponent::GetLocalTranslation() { return m_localTM.GetTranslation(); }

    // The offset runs along the world axes, whatever the rotation of the entity or its parent.
    void TransformComponent::MoveEntity(const VQ::Vector3& offset) { SetWorldTranslation(m_worldTM.GetTranslation() + offset); }

    void TransformComponent::SetWorldX(float x) { SetWorldTranslation(WithElement(m_worldTM.GetTranslation(), 0, x)); }
    void TransformComponent::SetWorldY(float y) { SetWorldTranslation(WithElement(m_worldTM.GetTranslation(), 1, y)); }
    void TransformComponent::SetWorldZ(float z) { SetWorldTranslation(WithElement(m_worldTM.GetTranslation(), 2, z)); }

    float TransformComponent::GetWorldX() { return GetWorldTranslation().GetX(); }
    float TransformComponent::GetWorldY() { return GetWorldTranslation().GetY(); }
    float TransformComponent::GetWorldZ() { return GetWorldTranslation().GetZ(); }

    void TransformComponent::SetLocalX(float x) { SetLocalTranslation(WithElement(m_localTM.GetTranslation(), 0, x)); }
    void TransformComponent::SetLocalY(float y) { SetLocalTranslation(WithElement(m_localTM.GetTranslation(), 1, y)); }
    void TransformComponent::SetLocalZ(float z) { SetLocalTranslation(WithElement(m_localTM.GetTranslation(), 2, z)); }

    float TransformComponent::GetLocalX() { return m_localTM.GetTranslation().GetX(); }
    float TransformComponent::GetLocalY() { return m_localTM.GetTranslation().GetY(); }
    float TransformComponent::GetLocalZ() { return m_localTM.GetTranslation().GetZ(); }

    // Replaces the rotation instead of adding to it; the angles are turned into a quaternion
    // first.
    void TransformComponent::SetWorldRotation(const VQ::Vector3& eulerRadians)
    {
        VQ::Transform tm = m_worldTM;
        tm.SetRotation(VQ::Quaternion::CreateFromEulerAnglesRadians(eulerRadians));
        SetWorldTM(tm);
    }

    void TransformComponent::SetWorldRotationQuaternion(const VQ::Quaternion& rotation)
    {
        VQ::Transform tm = m_worldTM;
        tm.SetRotation(rotation);
        SetWorldTM(tm);
    }

    VQ::Vector3 TransformComponent::GetWorldRotation() { return m_worldTM.GetRotation().GetEulerRadians(); }
    VQ::Quaternion TransformComponent::GetWorldRotationQuaternion() { return m_worldTM.GetRotation(); }

    void TransformComponent::SetLocalRotation(const VQ::Vector3& eulerRadians)
    {
        VQ::Transform tm = m_localTM;
        tm.SetRotation(VQ::Quaternion::CreateFromEulerAnglesRadians(eulerRadians));
        SetLocalTM(tm);
    }

    void TransformComponent::SetLocalRotationQuaternion(const VQ::Quaternion& rotation)
    {
        VQ::Transform tm = m_localTM;
        tm.SetRotation(rotation);
        SetLocalTM(tm);
    }

    // Turns about the entity's own axis, with 0, 1 and 2 for X, Y and Z. The axis is first
    // expressed in the space of the parent, which is why the turn is multiplied on the left of the
    // current rotation.
    void TransformComponent::RotateAroundLocalAxis(int axis, float angle)
    {
        // Only the sign of the scale can survive the normalising: a scale of 0 would make the axis, and
        // with it the rotation kept from then on, not a number.
        VQ::Vector3 basis = VQ::Vector3::CreateZero();
        // With a uniform scale of -2 the X axis becomes (-1, 0, 0), so a positive angle turns the
        // other way round.
        basis.SetElement(axis, m_localTM.GetUniformScale() < 0.0f ? -1.0f : 1.0f);
        const VQ::Vector3 direction = m_localTM.GetRotation().TransformVector(basis).GetNormalized();
        // A rotation quaternion is built from half the angle: a quarter turn about X, starting
        // from no rotation, gives (0.7071, 0, 0, 0.7071).
        const float half = 0.5f * angle;
        const float sine = std::sin(half);
        const VQ::Quaternion turn(direction.GetX() * sine, direction.GetY() * sine, direction.GetZ() * sine, std::cos(half));
        VQ::Transform tm = m_localTM;
        // Normalised again so that rounding errors do not build up over many small turns.
        tm.SetRotation((turn * m_localTM.GetRotation()).GetNormalized());
        SetLocalTM(tm);
    }

    void TransformComponent::RotateAroundLocalX(float angle) { RotateAroundLocalAxis(0, angle); }
    void TransformComponent::RotateAroundLocalY(float angle) { RotateAroundLocalAxis(1, angle); }
    void TransformComponent::RotateAroundLocalZ(float angle) { RotateAroundLocalAxis(2, angle); }

    VQ::Vector3 TransformComponent::GetLocalRotation() { return m_localTM.GetRotation().GetEulerRadians(); }
    VQ::Quaternion TransformComponent::GetLocalRotationQuaternion() { return m_localTM.GetRotation(); }

    VQ::Vector3 TransformComponent::GetLocalScale()
    {
        static std::atomic<bool> s_warned{ false };
        // The exchange returns false to the first caller only, even with several threads, so the
        // warning comes once per run.
        if (!s_warned.exchange(true))
        {
            VQ_Warning(Window, false, "GetLocalScale is deprecated, please use GetLocalUniformScale instead");
        }
        return VQ::Vector3(m_localTM.GetUniformScale());
    }

    void TransformComponent::SetLocalUniformScale(float scale)
    {
        VQ::Transform tm = m_localTM;
        tm.SetUniformScale(scale);
        SetLocalTM(tm);
    }

    float TransformComponent::GetLocalUniformScale() { return m_localTM.GetUniformScale(); }
    float TransformComponent::GetWorldUniformScale() { return m_worldTM.GetUniformScale(); }

    // Returns false and changes nothing when config is null or of another type. The values are
    // copied as they are, with nothing computed or announced, and the bus connections stay as they
    // were; Activate connects to the parent from the id set here.
    bool TransformComponent::ReadInConfig(const VQ::ComponentConfig* config)
    {
        const auto* transformConfig = config ? VQ::RttiCast<const VQ::TransformConfig>(config) : nullptr;
        if (!transformConfig)
        {
            return false;
        }
        m_worldTM = transformConfig->m_worldTransform;
        m_localTM = transformConfig->m_localTransform;
        m_parentId = transformConfig->m_parentId;
        m_parentActivationTransformMode = transformConfig->m_parentActivationTransformMode;
        m_isStatic = transformConfig->m_isStatic;
        return true;
    }

    bool TransformComponent::WriteOutConfig(VQ::ComponentConfig* config) const
    {
        auto* transformConfig = config ? VQ::RttiCast<VQ::TransformConfig>(config) : nullptr;
        if (!transformConfig)
        {
            return false;
        }
        transformConfig->m_worldTransform = m_worldTM;
        transformConfig->m_localTransform = m_localTM;
        transformConfig->m_parentId = m_parentId;
        transformConfig->m_parentActivationTransformMode = m_parentActivationTransformMode;
        transformConfig->m_isStatic = m_isStatic;
        return true;
    }

    void TransformComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(TransformService));
    }

    // Brings stored data of older versions to the current layout: version 2 and below gain
    // IsStatic as false, version 3 loses one element, and version 4 passes unchanged.
    bool TransformComponent::ConvertOlderVersion(VQ::SerializeContext& context, VQ::Serialize::DataElementNode& node)
    {
        if (node.GetVersion() <= 2)
        {
            const int index = node.AddElement<bool>(context, "IsStatic");
            // A negative index means that the element could not be added; the conversion is still
            // reported as done.
            if (index >= 0)
            {
                node.GetSubElement(index).SetData(context, false);
            }
        }
        else if (node.GetVersion() == 3)
        {
            node.RemoveElementByName(DroppedVersion3Element);
        }
        return true;
    }

    void TransformComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->ClassDeprecate("NetBindable", VQ::Uuid::CreateString("{80206665-D429-4703-B42E-94434F82F381}"));
            VQ::ReflectTransformConfigEnums(*serialize);
            // The names are the keys of the stored data, so renaming one calls for a higher
            // version and a step in ConvertOlderVersion. Transform holds the world transform and
            // LocalTransform the one relative to the parent. The parent pointer and the flags of a
            // running change are not stored; they are built up again from Activate on.
            serialize->Class<TransformComponent, VQ::Component>()
                ->Version(5, &ConvertOlderVersion)
                ->Field("Parent", &TransformComponent::m_parentId)
                ->Field("Transform", &TransformComponent::m_worldTM)
                ->Field("LocalTransform", &TransformComponent::m_localTM)
                ->Field("ParentActivationTransformMode", &TransformComponent::m_parentActivationTransformMode)
                ->Field("IsStatic", &TransformComponent::m_isStatic);
        }

        if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            VQ::ReflectTransformScriptBindings(behavior);
            behavior->Class<TransformComponent>()->RequestBus("TransformBus");
            // The null in the setter's place makes both type ids read-only for scripts, and the
            // second is limited to the automation scope.
            behavior->Property("TransformComponentTypeId", &TransformComponentTypeIdGetter, nullptr);
            behavior->Property("EditorTransformComponentTypeId", &EditorTransformComponentTypeIdGetter, nullptr)
                ->Attribute(VQ::Script::Attributes::Scope, VQ::Script::Attributes::ScopeFlags::Automation);
        }
    }
} // namespace VqFramework
