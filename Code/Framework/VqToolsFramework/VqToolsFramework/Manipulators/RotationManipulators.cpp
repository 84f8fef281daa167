/*
 * Keeps four angular manipulators acting as one gizmo. ForEachRing is the common path: space,
 * position, orientation and callbacks all go through it, which keeps the rings in step. Each
 * installed callback is wrapped so that the action also lands in m_angularManipulatorFeedback,
 * which DisplayFeedback later draws from. The view ring differs in its axis, which RefreshView and
 * SetViewAxis change apart from the local three.
 */
#include <VqToolsFramework/Manipulators/RotationManipulators.h>

#include <VqToolsFramework/Manipulators/ManipulatorCircleViews.h>

namespace VqToolsFramework
{
    RotationManipulators::RotationManipulators(const VQ::Transform& worldFromLocal)
    {
        // All rings must exist before the calls further down, since ForEachRing dereferences every
        // pointer without a check.
        m_viewAngularManipulator = AngularManipulator::MakeShared(worldFromLocal);
        for (auto& ring : m_localAngularManipulators)
        {
            ring = AngularManipulator::MakeShared(worldFromLocal);
        }
        // The feedback follows every drag even before the owner installs callbacks.
        InstallEverywhere(&AngularManipulator::InstallLeftMouseDownCallback, nullptr);
        InstallEverywhere(&AngularManipulator::InstallLeftMouseUpCallback, nullptr);
        InstallEverywhere(&AngularManipulator::InstallMouseMoveCallback, nullptr);
        // The rings already have this space from MakeShared; this sets it on the gizmo as well.
        SetSpace(worldFromLocal);
    }

    RotationManipulators::~RotationManipulators()
    {
        // Done here and not left to the base destructor, since by then the rings and this class's
        // ProcessManipulators override are gone.
        Unregister();
    }

    void RotationManipulators::ForEachRing(const VQStd::function<void(AngularManipulator&)>& ringFn)
    {
        for (auto& ring : m_localAngularManipulators)
        {
            ringFn(*ring);
        }
        ringFn(*m_viewAngularManipulator);
    }

    void RotationManipulators::InstallEverywhere(InstallFn install, const AngularManipulator::MouseActionCallback& callback)
    {
        // The owner's callback may install others while it runs, which replaces (and frees) the function it runs
        // in: it is shared, and each call holds it until it returns.
        const auto shared = callback ? VQStd::make_shared<const AngularManipulator::MouseActionCallback>(callback) : nullptr;
        // The wrapper captures this, so the gizmo must outlive any event its rings still deliver.
        // One copy of the callback serves all four rings, so any state inside it is shared between
        // them.
        ForEachRing([this, install, shared](AngularManipulator& ring) {
            (ring.*install)([this, shared](const AngularManipulator::Action& action) {
                // Stored first, so a callback that reads Feedback() finds the action it was called
                // with.
                m_angularManipulatorFeedback.m_mostRecentAction = action;
                if (const auto running = shared)
                {
                    (*running)(action);
                }
            });
        });
    }

    // An empty callback removes the owner's part only; the wrapper is still installed and the
    // feedback goes on following the drag.
    void RotationManipulators::InstallLeftMouseDownCallback(const AngularManipulator::MouseActionCallback& callback)
    {
        InstallEverywhere(&AngularManipulator::InstallLeftMouseDownCallback, callback);
    }

    void RotationManipulators::InstallMouseMoveCallback(const AngularManipulator::MouseActionCallback& callback)
    {
        InstallEverywhere(&AngularManipulator::InstallMouseMoveCallback, callback);
    }

    void RotationManipulators::InstallLeftMouseUpCallback(const AngularManipulator::MouseActionCallback& callback)
    {
        InstallEverywhere(&AngularManipulator::InstallLeftMouseUpCallback, callback);
    }

    void RotationManipulators::SetLocalAxes(const VQ::Vector3& axis1, const VQ::Vector3& axis2, const VQ::Vector3& axis3)
    {
        // The index ties things together: ring 0 takes axis1 here, axis1Color in ConfigureView,
        // and is what LocalAngularManipulator(0) returns.
        m_localAngularManipulators[0]->SetAxis(axis1);
        m_localAngularManipulators[1]->SetAxis(axis2);
        m_localAngularManipulators[2]->SetAxis(axis3);
    }

    void RotationManipulators::ConfigureView(float radius, const VQ::Color& axis1Color, const VQ::Color& axis2Color, const VQ::Color& axis3Color)
    {
        const VQ::Color colors[] = { axis1Color, axis2Color, axis3Color };
        for (std::size_t i = 0; i < m_localAngularManipulators.size(); ++i)
        {
            AngularManipulator& ring = *m_localAngularManipulators[i];
            ring.SetView(CreateManipulatorViewCircle(ring, colors[i], radius, m_circleBoundWidth, &DrawHalfDottedCircle));
        }
        // The larger radius keeps this ring clear of the others: a radius of 2.0 puts it at 2.24.
        m_viewAngularManipulator->SetView(CreateManipulatorViewCircle(
            *m_viewAngularManipulator, VQ::Color(1.0f, 1.0f, 1.0f, 1.0f), radius * 1.12f, m_circleBoundWidth, &DrawFullCircle));
    }

    void RotationManipulators::SetViewAxis(const VQ::Vector3& axis)
    {
        m_viewAngularManipulator->SetAxis(axis);
        // The circle view holds its own copy of the axis, which would keep its old direction if
        // only the manipulator were turned. When the cast fails, just the manipulator changes.
        if (auto* circle = VQ::RttiCast<ManipulatorViewCircle>(m_viewAngularManipulator->GetView()))
        {
            circle->m_axis = axis;
        }
    }

    void RotationManipulators::RefreshView(const VQ::Vector3& worldViewPosition)
    {
        // Turning the axis during the view ring's own drag would change what the angle is measured
        // about. A drag of a local ring doesn't hold this back.
        if (!m_viewAngularManipulator->PerformingAction())
        {
            SetViewAxis(CalculateViewDirection(*this, worldViewPosition));
        }
    }

    void RotationManipulators::DisplayFeedback(VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState)
    {
        // The feedback has a single slot for the latest action, whichever ring sent it, and is
        // offered each ring in turn.
        ForEachRing([this, &debugDisplay, &cameraState](AngularManipulator& ring) {
            m_angularManipulatorFeedback.Display(&ring, debugDisplay, cameraState);
        });
    }

    void RotationManipulators::ProcessManipulators(const VQStd::function<void(BaseManipulator*)>& manipulatorFn)
    {
        // The function gets raw pointers; ownership stays with the gizmo's shared pointers.
        ForEachRing([&manipulatorFn](AngularManipulator& ring) { manipulatorFn(&ring); });
    }

    void RotationManipulators::SetSpaceImpl(const VQ::Transform& worldFromLocal)
    {
        ForEachRing([&worldFromLocal](AngularManipulator& ring) { ring.SetSpace(worldFromLocal); });
    }

    void RotationManipulators::SetLocalTransformImpl(const VQ::Transform& localTransform)
    {
        ForEachRing([&localTransform](AngularManipulator& ring) { ring.SetLocalTransform(localTransform); });
    }

    void RotationManipulators::SetLocalPositionImpl(const VQ::Vector3& localPosition)
    {
        ForEachRing([&localPosition](AngularManipulator& ring) { ring.SetLocalPosition(localPosition); });
    }

    void RotationManipulators::SetLocalOrientationImpl(const VQ::Quaternion& localOrientation)
    {
        // The view ring is turned along with the rest, so an axis for SetViewAxis is given in the
        // same frame as the local axes.
        ForEachRing([&localOrientation](AngularManipulator& ring) { ring.SetLocalOrientation(localOrientation); });
    }
} // namespace VqToolsFramework
