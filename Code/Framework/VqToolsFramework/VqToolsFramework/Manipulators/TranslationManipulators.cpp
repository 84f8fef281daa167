/*
 * Builds a translation gizmo from separate arrow, square and ball manipulators and passes each
 * operation on to the members it concerns. The constructor fixes which members exist; afterwards
 * the loops run to the containers' sizes and the ball is tested for null, so the same code serves
 * both the two- and three-dimensional forms. The axes are the state that links the steps: SetAxes
 * stores them in the arrows and squares, and the linear and planar view functions read them back
 * to place their shapes. Views built before a change of axes therefore have to be configured
 * again. The appearance functions at the end perform both steps in that order.
 */
#include <VqToolsFramework/Manipulators/TranslationManipulators.h>

#include <VqToolsFramework/Manipulators/ManipulatorShapeViews.h>
#include <VqToolsFramework/Viewport/ViewportSettings.h>

#include <VqFramework/Viewport/ViewportColors.h>

namespace VqToolsFramework
{
    // Chooses the members once, for the gizmo's lifetime. What is created here decides how far the
    // loops in the other methods run and whether the surface methods have any effect.
    TranslationManipulators::TranslationManipulators(
        Dimensions dimensions, const VQ::Transform& worldFromLocal, const VQ::Vector3& nonUniformScale)
    {
        switch (dimensions)
        {
        // Three axes form three pairs, so there are as many squares as arrows.
        case Dimensions::Three:
            m_linearManipulators.reserve(3);
            m_planarManipulators.reserve(3);
            for (int i = 0; i < 3; ++i)
            {
                m_linearManipulators.push_back(LinearManipulator::MakeShared(worldFromLocal));
                m_planarManipulators.push_back(PlanarManipulator::MakeShared(worldFromLocal));
            }
            m_surfaceManipulator = SurfaceManipulator::MakeShared(worldFromLocal);
            break;
        case Dimensions::Two:
            m_linearManipulators.reserve(2);
            m_linearManipulators.push_back(LinearManipulator::MakeShared(worldFromLocal));
            m_linearManipulators.push_back(LinearManipulator::MakeShared(worldFromLocal));
            // Two axes span a single plane. This square has index 0, so SetAxes gives it the first
            // and second axis. m_surfaceManipulator stays null, which is what the surface methods
            // test for.
            m_planarManipulators.push_back(PlanarManipulator::MakeShared(worldFromLocal));
            break;
        default:
            VQ_Assert(false, "Invalid dimensions provided");
            break;
        }
        // These calls come after the switch because the Impl overrides below loop over the
        // members: before it, the containers are still empty and there would be nothing to update.
        SetSpace(worldFromLocal);
        SetNonUniformScale(nonUniformScale);
    }

    TranslationManipulators::~TranslationManipulators()
    {
        // Runs while the member containers are still alive and virtual calls still reach this
        // class's overrides. By the time a base class destructor runs, neither holds any longer.
        Unregister();
    }

    void TranslationManipulators::InstallLinearManipulatorMouseDownCallback(const LinearManipulator::MouseActionCallback& callback)
    {
        // All arrows receive the same callback, so one handler serves a drag on any axis. The
        // gizmo keeps no copy of its own. The other linear and planar install methods work the
        // same way.
        for (auto& manipulator : m_linearManipulators)
        {
            manipulator->InstallLeftMouseDownCallback(callback);
        }
    }

    void TranslationManipulators::InstallLinearManipulatorMouseMoveCallback(const LinearManipulator::MouseActionCallback& callback)
    {
        for (auto& manipulator : m_linearManipulators)
        {
            manipulator->InstallMouseMoveCallback(callback);
        }
    }

    void TranslationManipulators::InstallLinearManipulatorMouseUpCallback(const LinearManipulator::MouseActionCallback& callback)
    {
        for (auto& manipulator : m_linearManipulators)
        {
            manipulator->InstallLeftMouseUpCallback(callback);
        }
    }

    void TranslationManipulators::InstallPlanarManipulatorMouseDownCallback(const PlanarManipulator::MouseActionCallback& callback)
    {
        for (auto& manipulator : m_planarManipulators)
        {
            manipulator->InstallLeftMouseDownCallback(callback);
        }
    }

    void TranslationManipulators::InstallPlanarManipulatorMouseMoveCallback(const PlanarManipulator::MouseActionCallback& callback)
    {
        for (auto& manipulator : m_planarManipulators)
        {
            manipulator->InstallMouseMoveCallback(callback);
        }
    }

    void TranslationManipulators::InstallPlanarManipulatorMouseUpCallback(const PlanarManipulator::MouseActionCallback& callback)
    {
        for (auto& manipulator : m_planarManipulators)
        {
            manipulator->InstallLeftMouseUpCallback(callback);
        }
    }

    void TranslationManipulators::InstallSurfaceManipulatorMouseDownCallback(const SurfaceManipulator::MouseActionCallback& callback)
    {
        if (m_surfaceManipulator)
        {
            m_surfaceManipulator->InstallLeftMouseDownCallback(callback);
        }
    }

    void TranslationManipulators::InstallSurfaceManipulatorMouseMoveCallback(const SurfaceManipulator::MouseActionCallback& callback)
    {
        if (m_surfaceManipulator)
        {
            m_surfaceManipulator->InstallMouseMoveCallback(callback);
        }
    }

    void TranslationManipulators::InstallSurfaceManipulatorMouseUpCallback(const SurfaceManipulator::MouseActionCallback& callback)
    {
        if (m_surfaceManipulator)
        {
            m_surfaceManipulator->InstallLeftMouseUpCallback(callback);
        }
    }

    void TranslationManipulators::InstallSurfaceManipulatorEntityIdsToIgnoreFn(SurfaceManipulator::EntityIdsToIgnoreFn entityIdsToIgnoreFn)
    {
        if (m_surfaceManipulator)
        {
            // There is a single receiver, so the by-value parameter can be moved on instead of
            // copied. Without a ball it is simply dropped at the end of the call.
            m_surfaceManipulator->InstallEntityIdsToIgnoreFn(std::move(entityIdsToIgnoreFn));
        }
    }

    void TranslationManipulators::SetAxes(const VQ::Vector3& axis1, const VQ::Vector3& axis2, const VQ::Vector3& axis3)
    {
        // The array holds three axes in either form, while the loops stop at the number of
        // members. With two arrows and one square, axis3 is never read.
        const VQ::Vector3 axes[] = { axis1, axis2, axis3 };
        for (std::size_t i = 0; i < m_linearManipulators.size(); ++i)
        {
            // The axis is passed on as given, without normalizing it here. ConfigureLinearView
            // allows for other lengths when it places the arrow's head.
            m_linearManipulators[i]->SetAxis(axes[i]);
        }
        for (std::size_t k = 0; k < m_planarManipulators.size(); ++k)
        {
            // The modulo closes the cycle: square 0 gets axes 1 and 2, square 1 gets axes 2 and 3,
            // and square 2 gets axis 3 and, since (2 + 1) % 3 is 0, axis 1.
            m_planarManipulators[k]->SetAxes(axes[k], axes[(k + 1) % 3]);
        }
    }

    void TranslationManipulators::ConfigureLinearView(float axisLength, float coneLength, float coneRadius, const VQ::Color& axis1Color,
        const VQ::Color& axis2Color, const VQ::Color& axis3Color)
    {
        const VQ::Color colors[] = { axis1Color, axis2Color, axis3Color };
        for (std::size_t i = 0; i < m_linearManipulators.size(); ++i)
        {
            LinearManipulator& arrow = *m_linearManipulators[i];
            ManipulatorViews views;
            views.push_back(CreateManipulatorViewLine(arrow, colors[i], axisLength, m_lineBoundWidth));
            // The head's tip sits at the line's end. The line runs the axis as given, length and all, while the
            // head keeps its own height along the axis's direction: it is stepped back from the line's end by that
            // height, or an axis other than a unit one would leave it short of the end or past it.
            const VQ::Vector3 lineEnd = arrow.GetAxis() * axisLength;
            // With axis (2, 0, 0), axisLength 1 and coneLength 0.25, the line ends at x = 2 and
            // the head's base lies at 1.75, so its tip meets the end. Scaling the axis by
            // axisLength - coneLength instead would put the base at 1.5 and the tip at 1.75, short
            // of the line's end.
            const VQ::Vector3 headBase = lineEnd - arrow.GetAxis().GetNormalizedSafe() * coneLength;
            views.push_back(CreateManipulatorViewCone(arrow, colors[i], headBase, coneLength, coneRadius));
            arrow.SetViews(std::move(views));
        }
    }

    void TranslationManipulators::ConfigurePlanarView(float planarAxisLength, float linearAxisLength, float linearConeLength,
        const VQ::Color& axis1Color, const VQ::Color& axis2Color, const VQ::Color& axis3Color)
    {
        const VQ::Color colors[] = { axis1Color, axis2Color, axis3Color };
        for (std::size_t k = 0; k < m_planarManipulators.size(); ++k)
        {
            PlanarManipulator& square = *m_planarManipulators[k];
            // Square k spans axes k and k + 1, so k + 2 is the one left over: square 0 takes the
            // third colour, square 1 the first and square 2 the second. The lone square of a
            // two-dimensional gizmo therefore uses axis3Color, although no arrow there does.
            const VQ::Color& color = colors[(k + 2) % 3];
            ManipulatorViews views;
            // The axes come from the square itself, so SetAxes must have run before. The quad
            // accepts a colour for each axis; passing the same one twice gives it a single colour.
            views.push_back(CreateManipulatorViewQuadForPlanarTranslationManipulator(
                square.GetAxis1(), square.GetAxis2(), color, color, linearAxisLength, linearConeLength, planarAxisLength));
            square.SetViews(std::move(views));
        }
    }

    void TranslationManipulators::ConfigureSurfaceView(float radius, const VQ::Color& color)
    {
        if (!m_surfaceManipulator)
        {
            return;
        }
        m_surfaceManipulator->SetView(CreateManipulatorViewSphere(
            color, radius,
            [](const ViewportInteraction::MouseInteraction&, bool mouseOver, const VQ::Color& defaultColor) {
                // Away from the pointer the ball keeps its configured colour, alpha included.
                if (!mouseOver)
                {
                    return defaultColor;
                }
                // A copy, so that changing the alpha leaves the default shared by other
                // manipulators untouched. The opacity is asked for on each call, so a changed
                // value takes effect without building the view again.
                VQ::Color hovered = BaseManipulator::s_defaultMouseOverColor;
                hovered.SetA(SurfaceManipulatorOpacity());
                return hovered;
            },
            false));
    }

    void TranslationManipulators::ConfigureView2d(const TranslationManipulatorsViewCreateInfo& info)
    {
        // Both calls receive the same arrow and cone lengths, because the squares are positioned
        // from the arrow's shaft. Different values would move them away from its middle.
        ConfigureLinearView(
            info.m_linearAxisLength, info.m_linearConeLength, info.m_linearConeRadius, info.m_axis1Color, info.m_axis2Color, info.m_axis3Color);
        ConfigurePlanarView(
            info.m_planarAxisLength, info.m_linearAxisLength, info.m_linearConeLength, info.m_axis1Color, info.m_axis2Color, info.m_axis3Color);
    }

    void TranslationManipulators::ConfigureView3d(const TranslationManipulatorsViewCreateInfo& info)
    {
        // Despite its name this covers all three arrows and squares too, since the functions it
        // calls loop over whatever members exist. Only the ball is left to add.
        ConfigureView2d(info);
        ConfigureSurfaceView(info.m_surfaceRadius, info.m_surfaceColor);
    }

    // Visits arrows, then squares, then the ball if there is one, so the function is not handed a
    // null ball. It gets raw pointers; ownership stays with the shared pointers of this class.
    void TranslationManipulators::ProcessManipulators(const VQStd::function<void(BaseManipulator*)>& manipulatorFn)
    {
        for (auto& manipulator : m_linearManipulators)
        {
            manipulatorFn(manipulator.get());
        }
        for (auto& manipulator : m_planarManipulators)
        {
            manipulatorFn(manipulator.get());
        }
        if (m_surfaceManipulator)
        {
            manipulatorFn(m_surfaceManipulator.get());
        }
    }

    void TranslationManipulators::SetSpaceImpl(const VQ::Transform& worldFromLocal)
    {
        // Arrows, squares and ball must share one space, or the parts of the gizmo would drift
        // apart.
        for (auto& manipulator : m_linearManipulators)
        {
            manipulator->SetSpace(worldFromLocal);
        }
        for (auto& manipulator : m_planarManipulators)
        {
            manipulator->SetSpace(worldFromLocal);
        }
        if (m_surfaceManipulator)
        {
            m_surfaceManipulator->SetSpace(worldFromLocal);
        }
    }

    void TranslationManipulators::SetLocalTransformImpl(const VQ::Transform& localTransform)
    {
        for (auto& manipulator : m_linearManipulators)
        {
            manipulator->SetLocalTransform(localTransform);
        }
        for (auto& manipulator : m_planarManipulators)
        {
            manipulator->SetLocalTransform(localTransform);
        }
        if (m_surfaceManipulator)
        {
            // Only the translation is passed to the ball; the rotation in the transform reaches
            // just the arrows and squares.
            m_surfaceManipulator->SetLocalPosition(localTransform.GetTranslation());
        }
    }

    void TranslationManipulators::SetLocalPositionImpl(const VQ::Vector3& localPosition)
    {
        for (auto& manipulator : m_linearManipulators)
        {
            manipulator->SetLocalPosition(localPosition);
        }
        for (auto& manipulator : m_planarManipulators)
        {
            manipulator->SetLocalPosition(localPosition);
        }
        if (m_surfaceManipulator)
        {
            m_surfaceManipulator->SetLocalPosition(localPosition);
        }
    }

    // The ball has no orientation.
    void TranslationManipulators::SetLocalOrientationImpl(const VQ::Quaternion& localOrientation)
    {
        for (auto& manipulator : m_linearManipulators)
        {
            manipulator->SetLocalOrientation(localOrientation);
        }
        for (auto& manipulator : m_planarManipulators)
        {
            manipulator->SetLocalOrientation(localOrientation);
        }
    }

    void TranslationManipulators::SetNonUniformScaleImpl(const VQ::Vector3& nonUniformScale)
    {
        for (auto& manipulator : m_linearManipulators)
        {
            manipulator->SetNonUniformScale(nonUniformScale);
        }
        for (auto& manipulator : m_planarManipulators)
        {
            manipulator->SetNonUniformScale(nonUniformScale);
        }
        if (m_surfaceManipulator)
        {
            // Unlike the local orientation, the scale does go to the ball as well.
            m_surfaceManipulator->SetNonUniformScale(nonUniformScale);
        }
    }

    VQStd::shared_ptr<ManipulatorView> CreateManipulatorViewQuadForPlanarTranslationManipulator(const VQ::Vector3& axis1,
        const VQ::Vector3& axis2, const VQ::Color& axis1Color, const VQ::Color& axis2Color, float linearAxisLength, float linearConeLength,
        float planarAxisLength)
    {
        // The distance along each axis to the square's near edge: half the shaft less half the
        // square. With an arrow of 2, a cone of 0.5 and a square of 0.5, it is 0.75 - 0.25 = 0.5,
        // so the square runs from 0.5 to 1.0 around the shaft's middle at 0.75. A square longer
        // than the shaft makes the offset negative and starts behind the origin. The offset is
        // multiplied by the axes, so these distances hold for unit axes.
        const float offset = ((linearAxisLength - linearConeLength) * 0.5f) - (planarAxisLength * 0.5f);
        return CreateManipulatorViewQuad(axis1, axis2, axis1Color, axis2Color, (axis1 + axis2) * offset, planarAxisLength);
    }

    namespace
    {
        // Does more than return a description: it also sets the gizmo's axes, replacing any set
        // before. The pointer must not be null.
        TranslationManipulatorsViewCreateInfo StandardTranslationLook(TranslationManipulators* translationManipulators)
        {
            translationManipulators->SetAxes(VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 0.0f), VQ::Vector3(0.0f, 0.0f, 1.0f));
            TranslationManipulatorsViewCreateInfo info;
            // The sizes are read once and copied into the result, so a later change to them shows
            // only after the appearance is configured again.
            info.m_linearAxisLength = LinearManipulatorAxisLength();
            info.m_linearConeLength = LinearManipulatorConeLength();
            info.m_linearConeRadius = LinearManipulatorConeRadius();
            info.m_planarAxisLength = PlanarManipulatorAxisLength();
            info.m_surfaceRadius = SurfaceManipulatorRadius();
            info.m_axis1Color = VqFramework::ViewportColors::XAxisColor;
            info.m_axis2Color = VqFramework::ViewportColors::YAxisColor;
            info.m_axis3Color = VqFramework::ViewportColors::ZAxisColor;
            // Used while the pointer is off the ball; under it, the function given in
            // ConfigureSurfaceView supplies another colour and opacity.
            info.m_surfaceColor = VQ::Color(1.0f, 1.0f, 0.0f, 0.5f);
            return info;
        }
    } // namespace

    void ConfigureTranslationManipulatorAppearance3d(TranslationManipulators* translationManipulators)
    {
        // The argument is evaluated before ConfigureView3d is entered, so the unit axes are
        // already in the members when the views read them.
        translationManipulators->ConfigureView3d(StandardTranslationLook(translationManipulators));
    }

    void ConfigureTranslationManipulatorAppearance2d(TranslationManipulators* translationManipulators)
    {
        // The surface radius and colour are filled in but not read on this path. The third axis
        // colour still matters, as the single square takes it.
        translationManipulators->ConfigureView2d(StandardTranslationLook(translationManipulators));
    }
} // namespace VqToolsFramework
