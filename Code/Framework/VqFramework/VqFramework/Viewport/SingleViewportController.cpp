#include <VqFramework/Viewport/SingleViewportController.h>

#include <VqCore/Debug/Report.h>

namespace VqFramework
{
    void SingleViewportController::RegisterViewportContext(ViewportId viewport)
    {
        // The viewport holding the controller keeps it: taken over, it would lose the controller to the
        // newcomer, and the newcomer would lose it again when the first one unregisters.
        VQ_Assert(m_viewportId == InvalidViewportId, "Attempted to register an additional viewport to a single-viewport controller");
        if (m_viewportId == InvalidViewportId)
        {
            m_viewportId = viewport;
        }
    }

    void SingleViewportController::UnregisterViewportContext(ViewportId viewport)
    {
        if (viewport == m_viewportId)
        {
            m_viewportId = InvalidViewportId;
        }
    }
} // namespace VqFramework
