#pragma once
// A viewport hands its input events and per-frame update to one controller.
// Controllers are shared objects; a controller list (itself a controller)
// walks several of them by priority, 0 the highest, so that a higher one may
// consume an input event before lower ones see it. A controller of priority
// AllPriorities takes part in the walk of every priority.

#include <VqFramework/Input/Channels/InputChannel.h>
#include <VqFramework/Viewport/ViewportId.h>

#include <VqCore/base.h>

#include <memory>

namespace VqFramework
{
    enum class ViewportControllerPriority : VQ::u8
    {
        Highest = 0,
        High,
        Normal,
        Low,
        Lowest,
        AllPriorities,
    };

    //! One input channel's change, as a viewport sees it; the priority is the
    //! walk step it is being dispatched for.
    struct ViewportControllerInputEvent
    {
        ViewportId m_viewportId = InvalidViewportId;
        const InputChannel* m_inputChannel = nullptr;
        ViewportControllerPriority m_priority = ViewportControllerPriority::AllPriorities;
    };

    struct ViewportControllerUpdateEvent
    {
        ViewportId m_viewportId = InvalidViewportId;
        float m_deltaTime = 0.0f;
        ViewportControllerPriority m_priority = ViewportControllerPriority::AllPriorities;
    };

    class ViewportControllerInterface
    {
    public:
        virtual ~ViewportControllerInterface() = default;

        //! True when the event was consumed.
        virtual bool HandleInputChannelEvent(const ViewportControllerInputEvent& event) = 0;
        virtual void ResetInputChannels() = 0;
        virtual void UpdateViewport(const ViewportControllerUpdateEvent& event) = 0;
        virtual void RegisterViewportContext(ViewportId viewport) = 0;
        virtual void UnregisterViewportContext(ViewportId viewport) = 0;
        virtual ViewportControllerPriority GetPriority() const = 0;
    };

    using ViewportControllerPtr = std::shared_ptr<ViewportControllerInterface>;
} // namespace VqFramework
