#include <VqFramework/Viewport/SingleViewportController.h>

#include <VqCore/Debug/Report.h>

namespace VqFramework
{
    void SingleViewportController::RegisterViewportContext(ViewportId viewport)
    {
        VQ_Assert(m_viewportId == InvalidViewportId, "Attempted to register an additional viewport to a single-viewport controller");
        m_viewportId = viewport;
    }

    void SingleViewportController::UnregisterViewportContext(ViewportId) { m_viewportId = InvalidViewportId; }
} // namespace VqFramework
