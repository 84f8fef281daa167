/*
 * Keeps one slot per view type, each with a view, two handlers that listen to that view's
 * matrices, and two events that pass the changes on. Init binds the handlers and has to come
 * before they are connected; the Create methods or SetView fill the slots, and Activate or the
 * Connect methods then attach handlers to views. From there a matrix change runs from the view
 * through its handler to OnMatrixChanged, which calls the group-wide callback first and the slot's
 * event second. Callbacks may destroy or re-initialise the group while it is calling them, so
 * running calls are tracked in a linked list of stack frames.
 */
#include <Lumora/RPI.Public/ViewGroup.h>

#include <Lumora/RPI.Public/RPISystemInterface.h>
#include <Lumora/RPI.Public/XR/XRRenderingInterface.h>

#include <VqCore/Debug/Report.h>

#include <string>
#include <utility>

namespace VQ::RPI
{
    ViewGroup::ViewData* ViewGroup::Slot(ViewType viewType)
    {
        // The const overload does the check for both; casting const away is sound because this
        // overload is entered only on a non-const group.
        return const_cast<ViewData*>(static_cast<const ViewGroup*>(this)->Slot(viewType));
    }

    const ViewGroup::ViewData* ViewGroup::Slot(ViewType viewType) const
    {
        const auto index = static_cast<uint32_t>(viewType);
        // The unsigned cast lets one comparison catch negative values too: -1 becomes 4294967295
        // and fails it. Callers get null for such a type and have to test for it.
        if (index >= m_viewData.size())
        {
            VQ_Assert(false, "View Index %i out of range. Array size is %i ", static_cast<int>(index), static_cast<int>(m_viewData.size()));
            return nullptr;
        }
        return &m_viewData[index];
    }

    ViewGroup::~ViewGroup()
    {
        // A callback further up the stack may be what destroys the group. Its frame outlives the
        // group, so the mark is how OnMatrixChanged learns that no member may be touched any more.
        MarkRunningCallbacks(CallbackFrame::State::Destroyed);
    }

    void ViewGroup::MarkRunningCallbacks(CallbackFrame::State state)
    {
        // Walks from the innermost call outwards, because nested calls all have to learn of the
        // change, not just the latest. A later Destroyed overwrites an earlier Reinitialised.
        for (CallbackFrame* frame = m_runningCallback; frame != nullptr; frame = frame->m_outer)
        {
            frame->m_state = state;
        }
    }

    void ViewGroup::OnMatrixChanged(ViewData& slot, bool projection, const VQ::Matrix4x4& matrix)
    {
        // An empty callback skips this whole block, and the change goes straight to the slot's
        // event.
        if (const VQStd::function<void(ViewPtr)>& member = projection ? m_onProjectionChanged : m_onViewChanged)
        {
            // The callback may destroy or re-initialise the group, which destroys the callback with it: run a copy,
            // and leave the group alone when it was.
            const VQStd::function<void(ViewPtr)> callback = member;
            CallbackFrame frame;
            // Pushes this call on the list. If the callback changes a matrix again, the nested
            // call's frame points to this one, so destroying the group in there marks both and
            // each returns in turn.
            frame.m_outer = std::exchange(m_runningCallback, &frame);
            callback(slot.m_view);
            // This test reads only the local frame. It has to come before the list is restored,
            // since m_runningCallback and slot are gone with the group.
            if (frame.m_state == CallbackFrame::State::Destroyed)
            {
                return;
            }
            // The group still exists, re-initialised or not, so the frame has to be unlinked
            // before any return; otherwise the list would point into a dead stack frame.
            m_runningCallback = frame.m_outer;
            if (frame.m_state == CallbackFrame::State::Reinitialised)
            {
                return;
            }
        }
        // Nothing of the group is used after the signal below, so this call needs no frame to
        // guard it.
        MatrixChangedEvent& event = projection ? slot.m_projectionMatrixChangedEvent : slot.m_viewMatrixChangedEvent;
        if (event.HasHandlerConnected())
        {
            event.Signal(matrix);
        }
    }

    void ViewGroup::Init(const Descriptor& descriptor)
    {
        // Comes before the callbacks are replaced, so that a change still being delivered by an
        // old callback stops there and does not go on to the slot's event.
        MarkRunningCallbacks(CallbackFrame::State::Reinitialised);
        m_onViewChanged = descriptor.m_onViewChanged;
        m_onProjectionChanged = descriptor.m_onProjectionChanged;
        if (const RPISystemInterface* system = RPISystemInterface::Get())
        {
            m_xrSystem = system->GetXRSystem();
            if (m_xrSystem)
            {
                m_numXrViews = m_xrSystem->GetXRViewCount();
                VQ_Assert(m_numXrViews <= 2, "Lumora only supports two XR views");
            }
        }
        for (ViewData& slot : m_viewData)
        {
            // The handlers capture this pointer and the group's own address, so neither the group
            // nor its slots may move in memory while the handlers are in use. Views already in the
            // slots stay, but their handlers need connecting again after Init.
            ViewData* data = &slot;
            // Assigning new handlers disconnects any earlier ones. A handler may be replaced or destroyed by what it
            // calls: it does nothing after that call.
            slot.m_projectionMatrixHandler =
                View::MatrixChangedEvent::Handler([this, data](const VQ::Matrix4x4& matrix) { OnMatrixChanged(*data, true, matrix); });
            slot.m_viewMatrixHandler =
                View::MatrixChangedEvent::Handler([this, data](const VQ::Matrix4x4& matrix) { OnMatrixChanged(*data, false, matrix); });
        }
        m_handlersMade = true;
    }

    void ViewGroup::CreateMainView(const VQ::Name& name)
    {
        // A view already in the slot is kept, whatever name is passed.
        ViewData& slot = m_viewData[static_cast<size_t>(ViewType::Default)];
        if (!slot.m_view)
        {
            slot.m_view = View::CreateView(name, View::UsageCameraView);
        }
    }

    void ViewGroup::CreateStereoscopicViews(const VQ::Name& name)
    {
        // Set by Init, so without an earlier Init that found an XR system no eye view is made.
        if (!m_xrSystem)
        {
            return;
        }
        for (uint32_t eye = 0; eye < m_numXrViews; ++eye)
        {
            // Eye 0 goes left and any other eye right. With two views and the name "Main", the
            // slots get "Main XR 0" and "Main XR 1".
            ViewData& slot = m_viewData[static_cast<size_t>(eye == 0 ? ViewType::XrLeft : ViewType::XrRight)];
            if (!slot.m_view)
            {
                const std::string viewName = std::string(name.GetStringView()) + " XR " + std::to_string(eye);
                slot.m_view = View::CreateView(VQ::Name(viewName), View::UsageCameraView | View::UsageXrEye);
            }
        }
    }

    void ViewGroup::Activate()
    {
        for (ViewData& slot : m_viewData)
        {
            // Empty slots are passed over quietly. Only the view matrix handler is connected here;
            // the projection one is connected by ConnectProjectionMatrixChangedHandler.
            if (slot.m_view && m_handlersMade)
            {
                slot.m_view->ConnectWorldToViewMatrixChangedHandler(slot.m_viewMatrixHandler);
            }
        }
    }

    void ViewGroup::Deactivate()
    {
        for (ViewData& slot : m_viewData)
        {
            slot.m_viewMatrixHandler.Disconnect();
            slot.m_projectionMatrixHandler.Disconnect();
        }
    }

    ViewPtr ViewGroup::GetView(ViewType viewType) const
    {
        const ViewData* slot = Slot(viewType);
        return slot ? slot->m_view : nullptr;
    }

    void ViewGroup::SetView(const ViewPtr view, ViewType viewType)
    {
        if (ViewData* slot = Slot(viewType))
        {
            // Replaces the pointer only. A handler connected to the previous view stays with it
            // until it is disconnected or connected anew, and a null view empties the slot.
            slot->m_view = view;
        }
    }

    uint32_t ViewGroup::GetViewIndex(ViewType viewType) const
    {
        // An out-of-range type yields 0, so a result of 0 does not by itself show that the type
        // was valid.
        return Slot(viewType) ? static_cast<uint32_t>(viewType) : 0;
    }

    bool ViewGroup::IsAnyViewEnabled() const
    {
        for (const ViewData& slot : m_viewData)
        {
            if (slot.m_view)
            {
                return true;
            }
        }
        return false;
    }

    bool ViewGroup::IsViewInGroup(const ViewPtr view) const
    {
        for (const ViewData& slot : m_viewData)
        {
            // Compares identity, not content. A null argument matches an empty slot, so it gives
            // true unless every slot is filled.
            if (slot.m_view == view)
            {
                return true;
            }
        }
        return false;
    }

    bool ViewGroup::IsViewGroupViewsSame(const ViewGroupPtr other) const
    {
        if (!other)
        {
            VQ_Assert(false, "Pointer is NULL, you can't dereference!");
            return false;
        }
        for (size_t index = 0; index < m_viewData.size(); ++index)
        {
            // Compared slot by slot: the same two views in swapped slots count as different, while
            // two groups with no views count as the same.
            if (m_viewData[index].m_view != other->m_viewData[index].m_view)
            {
                return false;
            }
        }
        return true;
    }

    void ViewGroup::SetViewToClipMatrix(const VQ::Matrix4x4& viewToClip, ViewType viewType)
    {
        // Does nothing when the slot is empty. The group signals nothing itself here; its
        // listeners hear of the change only through a handler connected to the view.
        if (const ViewPtr view = GetView(viewType))
        {
            view->SetViewToClipMatrix(viewToClip);
        }
    }

    void ViewGroup::SetStereoscopicViewToClipMatrix(const VQ::Matrix4x4& viewToClip, bool reverseDepth, ViewType viewType)
    {
        if (const ViewPtr view = GetView(viewType))
        {
            view->SetStereoscopicViewToClipMatrix(viewToClip, reverseDepth);
        }
    }

    void ViewGroup::SetCameraTransform(const VQ::Matrix3x4& cameraTransform, ViewType viewType)
    {
        if (const ViewPtr view = GetView(viewType))
        {
            view->SetCameraTransform(cameraTransform);
        }
    }

    void ViewGroup::ConnectViewMatrixChangedEvent(MatrixChangedEvent::Handler& handler, ViewType viewType)
    {
        if (ViewData* slot = Slot(viewType))
        {
            // The listener is tied to the slot's event, not to a view, so it stays connected when
            // SetView puts another view there.
            handler.Connect(slot->m_viewMatrixChangedEvent);
        }
    }

    void ViewGroup::ConnectProjectionMatrixChangedEvent(MatrixChangedEvent::Handler& handler, ViewType viewType)
    {
        if (ViewData* slot = Slot(viewType))
        {
            handler.Connect(slot->m_projectionMatrixChangedEvent);
        }
    }

    void ViewGroup::SignalViewMatrixChangedEvent(const VQ::Matrix4x4& matrix, ViewType viewType)
    {
        if (ViewData* slot = Slot(viewType))
        {
            // Reaches the event's listeners directly and bypasses m_onViewChanged. ViewportContext
            // uses this to announce the matrices of a view while the group's handlers are
            // disconnected.
            slot->m_viewMatrixChangedEvent.Signal(matrix);
        }
    }

    void ViewGroup::SignalProjectionMatrixChangedEvent(const VQ::Matrix4x4& matrix, ViewType viewType)
    {
        if (ViewData* slot = Slot(viewType))
        {
            slot->m_projectionMatrixChangedEvent.Signal(matrix);
        }
    }

    void ViewGroup::ConnectViewMatrixChangedHandler(ViewType viewType)
    {
        ViewData* slot = Slot(viewType);
        if (!slot)
        {
            return;
        }
        // Unlike Activate, this treats an empty slot as a caller's mistake and asserts, so set the
        // view first.
        if (!slot->m_view)
        {
            VQ_Assert(false, "Pointer is NULL, you can't dereference!");
            return;
        }
        slot->m_view->ConnectWorldToViewMatrixChangedHandler(slot->m_viewMatrixHandler);
    }

    void ViewGroup::ConnectProjectionMatrixChangedHandler(ViewType viewType)
    {
        ViewData* slot = Slot(viewType);
        if (!slot)
        {
            return;
        }
        if (!slot->m_view)
        {
            VQ_Assert(false, "Pointer is NULL, you can't dereference!");
            return;
        }
        // The projection handler listens to the view's world-to-clip event, so the matrix it
        // passes on is the one that event carries.
        slot->m_view->ConnectWorldToClipMatrixChangedHandler(slot->m_projectionMatrixHandler);
    }

    void ViewGroup::DisconnectViewMatrixHandler(ViewType viewType)
    {
        if (ViewData* slot = Slot(viewType))
        {
            // Ends only the group's own listening to the view; listeners of the slot's event stay
            // connected and still hear SignalViewMatrixChangedEvent.
            slot->m_viewMatrixHandler.Disconnect();
        }
    }

    void ViewGroup::DisconnectProjectionMatrixHandler(ViewType viewType)
    {
        if (ViewData* slot = Slot(viewType))
        {
            slot->m_projectionMatrixHandler.Disconnect();
        }
    }
} // namespace VQ::RPI
