#pragma once
// While a ring is dragged, shows the angle swept since the press as a
// translucent pie sector, one triangle per degree, with white lines at the
// start and the current angle. It keeps the last action its owner gave it
// and draws nothing for a ring that is not being dragged.

#include <VqToolsFramework/Manipulators/AngularManipulator.h>

namespace VqToolsFramework
{
    class AngularManipulatorCircleViewFeedback
    {
    public:
        AngularManipulatorCircleViewFeedback();

        void Display(const AngularManipulator* angularManipulator, VqFramework::DebugDisplayRequests& debugDisplay,
            const VqFramework::CameraState& cameraState) const;

        AngularManipulator::Action m_mostRecentAction;
    };
} // namespace VqToolsFramework
