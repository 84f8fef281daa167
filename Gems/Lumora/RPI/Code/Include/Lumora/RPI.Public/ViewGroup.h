#pragma once
// The views that render one viewport: the default view and, when a
// head-mounted display is driven through the pipeline system's XR system, one
// view per eye. The group creates those views, forwards camera and projection
// changes to the right one, and republishes each view's matrix changes as
// per-slot events for viewport code and camera controllers.
//
// Made empty; Init before use. Every operation that takes a ViewType checks
// it (an assertion for 3 or more, and nothing is touched). Runs on the thread
// that owns the viewport; handlers run inside the views' matrix setters.

#include <Lumora/RPI.Public/View.h>

#include <VqCore/EBus/Event.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <array>
#include <cstdint>
#include <memory>

namespace VQ::RPI
{
    class XRRenderingInterface;

    //! The slot of a view in its group.
    enum class ViewType : uint32_t
    {
        Default = 0,
        XrLeft = 1,
        XrRight = 2,
        Count = 3
    };

    class ViewGroup;
    using ViewGroupPtr = std::shared_ptr<ViewGroup>;

    class ViewGroup
    {
    public:
        VQ_CLASS_ALLOCATOR(ViewGroup, VQ::SystemAllocator);

        using MatrixChangedEvent = VQ::Event<const VQ::Matrix4x4&>;

        struct Descriptor
        {
            //! Called with the slot's view when its world-to-view matrix changes; may be empty.
            VQStd::function<void(ViewPtr)> m_onViewChanged;
            //! Called with the slot's view when its world-to-clip matrix changes; may be empty.
            VQStd::function<void(ViewPtr)> m_onProjectionChanged;
        };

        ViewGroup() = default;
        // The slots' handlers point back into the group: it stays where it was made.
        ViewGroup(const ViewGroup&) = delete;
        ViewGroup& operator=(const ViewGroup&) = delete;
        //! May run inside one of its own callbacks: the callbacks that are running touch nothing of it afterwards.
        ~ViewGroup();

        //! Takes the callbacks and the XR system's view count, and gives every slot new, unconnected handlers.
        //! Called from inside one of its callbacks, that change goes no further (its own event is not signalled).
        void Init(const Descriptor& descriptor);

        //! Makes the default view (a camera view) unless the slot holds one.
        void CreateMainView(const VQ::Name& name);
        //! Makes the eye views ("<name> XR <i>") the XR system asks for, into the empty XR slots.
        void CreateStereoscopicViews(const VQ::Name& name);

        //! Connects the view-matrix handler of each slot that holds a view.
        void Activate();
        //! Disconnects both handlers of every slot.
        void Deactivate();

        //! Null for an empty slot or an out-of-range type.
        ViewPtr GetView(ViewType viewType = ViewType::Default) const;
        //! Stores the view; the slot's handlers stay connected to the old view until reconnected.
        void SetView(const ViewPtr view, ViewType viewType = ViewType::Default);
        uint32_t GetViewIndex(ViewType viewType = ViewType::Default) const;
        uint32_t GetNumViews() const { return static_cast<uint32_t>(ViewType::Count); }
        bool IsAnyViewEnabled() const;
        bool IsViewInGroup(const ViewPtr view) const;
        //! Whether all three slots hold the same views (or are both empty); false, with an assertion, for no group.
        bool IsViewGroupViewsSame(const ViewGroupPtr other) const;

        // Forwarded to the slot's view; nothing for an empty slot.
        void SetViewToClipMatrix(const VQ::Matrix4x4& viewToClip, ViewType viewType = ViewType::Default);
        void SetStereoscopicViewToClipMatrix(const VQ::Matrix4x4& viewToClip, bool reverseDepth, ViewType viewType = ViewType::Default);
        void SetCameraTransform(const VQ::Matrix3x4& cameraTransform, ViewType viewType = ViewType::Default);

        // The slot's own events, for outside listeners.
        void ConnectViewMatrixChangedEvent(MatrixChangedEvent::Handler& handler, ViewType viewType = ViewType::Default);
        void ConnectProjectionMatrixChangedEvent(MatrixChangedEvent::Handler& handler, ViewType viewType = ViewType::Default);
        void SignalViewMatrixChangedEvent(const VQ::Matrix4x4& matrix, ViewType viewType = ViewType::Default);
        void SignalProjectionMatrixChangedEvent(const VQ::Matrix4x4& matrix, ViewType viewType = ViewType::Default);

        //! Connect the slot's handler to its view's event; an empty slot is asserted and nothing is connected.
        void ConnectViewMatrixChangedHandler(ViewType viewType = ViewType::Default);
        void ConnectProjectionMatrixChangedHandler(ViewType viewType = ViewType::Default);
        void DisconnectViewMatrixHandler(ViewType viewType = ViewType::Default);
        void DisconnectProjectionMatrixHandler(ViewType viewType = ViewType::Default);

    private:
        struct ViewData
        {
            ViewPtr m_view;
            View::MatrixChangedEvent::Handler m_viewMatrixHandler;
            View::MatrixChangedEvent::Handler m_projectionMatrixHandler;
            MatrixChangedEvent m_projectionMatrixChangedEvent;
            MatrixChangedEvent m_viewMatrixChangedEvent;
        };

        //! One running descriptor callback, innermost first; the group marks them all when it ends or is re-initialised.
        struct CallbackFrame
        {
            enum class State
            {
                Running,
                Reinitialised,
                Destroyed,
            };
            State m_state = State::Running;
            CallbackFrame* m_outer = nullptr;
        };

        //! What a slot's handler does when its view's matrix changes: the descriptor's callback, then the slot's event.
        void OnMatrixChanged(ViewData& slot, bool projection, const VQ::Matrix4x4& matrix);
        void MarkRunningCallbacks(CallbackFrame::State state);

        //! The slot of the type, or null (asserted) when it is out of range.
        ViewData* Slot(ViewType viewType);
        const ViewData* Slot(ViewType viewType) const;

        std::array<ViewData, static_cast<size_t>(ViewType::Count)> m_viewData;
        XRRenderingInterface* m_xrSystem = nullptr;
        uint32_t m_numXrViews = 0;
        VQStd::function<void(ViewPtr)> m_onViewChanged;
        VQStd::function<void(ViewPtr)> m_onProjectionChanged;
        CallbackFrame* m_runningCallback = nullptr;
        //! The slots' handlers get their callbacks from Init; before it Activate has nothing to connect.
        bool m_handlersMade = false;
    };
} // namespace VQ::RPI
