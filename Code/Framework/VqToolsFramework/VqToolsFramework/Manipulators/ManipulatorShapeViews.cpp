/*
 * Turns the state of a manipulator into a drawn handle and a matching picking bound, once per Draw
 * call. Each Draw refreshes its cached camera-corrected axes or offsets if it has any and the base
 * class allows it, works out a view scale at the handle, builds the shape in world space, draws it
 * and ends by passing the bound to RefreshBoundInternal. The cached vectors are the state that
 * carries over from one frame to the next, so a frame that skips the correction reuses the
 * previous result. The sphere is the special case: it runs a caller's colour function in the
 * middle of its draw, so a per-thread list of running draws and the sphere's destructor work
 * together to notice a view that died there. The factories at the end only fill in fields; the
 * corrected vectors stay zero until a Draw computes them.
 */
#include <VqToolsFramework/Manipulators/ManipulatorShapeViews.h>

#include <VqToolsFramework/Manipulators/LinearManipulator.h>
#include <VqToolsFramework/Manipulators/ManipulatorSnapping.h>

// Values above 1 make the pickable quad larger than the drawn one, and 1 makes them coincide. The
// value is read on every quad draw, so a change shows in the next frame.
VQ_CVAR(float, ed_planarManipulatorBoundScaleFactor, 1.75f, nullptr, VQ::ConsoleFunctorFlags::Null,
    "The scale factor to apply to the planar manipulator bounds");
// Only the quad and the line read this here, because their bounds differ from what they draw. The
// other views draw the very shape they register.
VQ_CVAR(bool, ed_manipulatorDisplayBoundDebug, false, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Display additional debug drawing for manipulator bounds");

namespace VqToolsFramework
{
    namespace
    {
        // Applies the transform but not the non-uniform scale, which the quad's origin and the
        // sphere's centre multiply in for themselves.
        VQ::Vector3 HandlePosition(const ManipulatorState& state)
        {
            return state.m_worldFromLocal.TransformPoint(state.m_localPosition);
        }

        // The local position scaled by both scales and the screen-scaled offset by neither.
        VQ::Vector3 QuadOrigin(const ManipulatorState& state, const VQ::Vector3& scaledOffset)
        {
            // The offset is divided here by the same scales that the next line multiplies back in,
            // so its size in the world does not depend on the object's scale. On one axis with
            // uniform scale 2, non-uniform scale 3 and an offset of 0.6: 0.6 / 6 = 0.1, then 0.1 *
            // 3 * 2 = 0.6 again, while the local position is scaled by the full 6.
            const VQ::Vector3 scales = state.m_nonUniformScale * state.m_worldFromLocal.GetUniformScale();
            return state.m_worldFromLocal.TransformPoint((state.m_localPosition + DivideOrZero(scaledOffset, scales)) * state.m_nonUniformScale);
        }

        // A sphere's colour function is its owner's code, and the owner may destroy the sphere from inside it (by
        // letting the view go or by replacing its manipulator's views). Each draw under way is noted here, innermost
        // first, so that the destructor can tell it the view is gone.
        struct SphereDrawUnderWay
        {
            // Used only for comparing addresses. It may point to a view that is already destroyed,
            // so it must not be dereferenced.
            const ManipulatorViewSphere* m_view;
            // The draw that was running when this one began, or null for the outermost. Draws nest
            // when a colour function causes another sphere to be drawn.
            SphereDrawUnderWay* m_outer;
            bool m_viewDestroyed = false;
        };
        // Head of the list, null while no sphere is being drawn on this thread. The entries live
        // on the stack of the draws themselves, so nothing is allocated. A destructor running on
        // another thread would not see them.
        thread_local SphereDrawUnderWay* t_sphereDrawsUnderWay = nullptr;

        // Keeps one entry on the list for as long as the scope lives. Scopes have to end in the
        // reverse order of their creation, which holds as long as they are plain local variables.
        class SphereDrawScope
        {
        public:
            // The old head is stored in the entry before the body replaces it; the destructor
            // needs it to restore the list.
            explicit SphereDrawScope(const ManipulatorViewSphere* view)
                : m_draw{ view, t_sphereDrawsUnderWay }
            {
                t_sphereDrawsUnderWay = &m_draw;
            }
            ~SphereDrawScope() { t_sphereDrawsUnderWay = m_draw.m_outer; }
            // The list holds the address of m_draw, so a copy would be an entry the list does not
            // know, and its destructor would reset the head a second time.
            SphereDrawScope(const SphereDrawScope&) = delete;
            SphereDrawScope& operator=(const SphereDrawScope&) = delete;

            // Reads the entry on the stack and not the view, so it can still be asked after the
            // view is gone.
            bool ViewDestroyed() const { return m_draw.m_viewDestroyed; }

        private:
            SphereDrawUnderWay m_draw;
        };
    } // namespace

    // Draws a half-transparent square spanned by the two corrected axes and registers a larger
    // square around the same centre for picking.
    void ManipulatorViewQuad::Draw(ManipulatorManagerId managerId, const ManipulatorManagerState& managerState, ManipulatorId manipulatorId,
        const ManipulatorState& manipulatorState, VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState,
        const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        if (ShouldUpdateCameraCorrection(managerState, mouseInteraction))
        {
            m_cameraCorrectedAxis1 = CameraCorrectAxis(m_axis1, manipulatorState, cameraState);
            m_cameraCorrectedAxis2 = CameraCorrectAxis(m_axis2, manipulatorState, cameraState);
            // The offset is split into its parts along the two axes so that each part is corrected
            // separately, as its axis is. An offset of (0.1, 0.2, 0) with axes X and Y becomes
            // (0.1, 0, 0) and (0, 0.2, 0). The dot products give true lengths only for unit axes,
            // and any part of the offset outside the plane of the axes is dropped.
            m_cameraCorrectedOffsetAxis1 = CameraCorrectAxis(m_axis1 * m_offset.Dot(m_axis1), manipulatorState, cameraState);
            m_cameraCorrectedOffsetAxis2 = CameraCorrectAxis(m_axis2 * m_offset.Dot(m_axis2), manipulatorState, cameraState);
        }
        const float viewScale = ManipulatorViewScaleMultiplier(HandlePosition(manipulatorState), cameraState);
        const VQ::Vector3 axis1 = WorldDirection(manipulatorState.m_worldFromLocal, m_cameraCorrectedAxis1);
        const VQ::Vector3 axis2 = WorldDirection(manipulatorState.m_worldFromLocal, m_cameraCorrectedAxis2);
        const VQ::Vector3 offset = m_cameraCorrectedOffsetAxis1 + m_cameraCorrectedOffsetAxis2;

        // The corner goes through QuadOrigin because the offset is in screen-scaled units and must
        // not grow with the object. The edges below are built as world vectors for the same
        // reason.
        const VQ::Vector3 origin = QuadOrigin(manipulatorState, offset * viewScale);
        const VQ::Vector3 edge1 = axis1 * (m_size * viewScale);
        const VQ::Vector3 edge2 = axis2 * (m_size * viewScale);

        VQ::Color color = ViewColor(manipulatorState.m_mouseOver, m_mouseOverColor, m_axis1Color);
        // The alpha is set after the colour is chosen, so the mouse-over colour becomes half
        // transparent too.
        color.SetA(0.5f);
        debugDisplay.SetColor(color);
        // The quad has to show from both sides, and flipping one axis also reverses its winding.
        // Culling is switched on again straight after the draw so that later shapes are not
        // affected.
        debugDisplay.CullOff();
        debugDisplay.DrawQuad(origin, origin + edge1, origin + edge1 + edge2, origin + edge2);
        debugDisplay.CullOn();

        const float boundSize = ed_planarManipulatorBoundScaleFactor * m_size;
        // Half of the growth goes to each side, which keeps the bound centred on the drawn quad.
        // With a size of 0.06 and a factor of 1.75 the bound is 0.105 wide and its corner moves
        // back by 0.0225 along both axes.
        const float shift = (boundSize - m_size) * 0.5f;
        // The shift is subtracted in the offset's own units, before the view scale and QuadOrigin
        // are applied, so it uses the local corrected axes and not the world ones.
        const VQ::Vector3 boundOrigin = QuadOrigin(manipulatorState, (offset - (m_cameraCorrectedAxis1 + m_cameraCorrectedAxis2) * shift) * viewScale);
        const VQ::Vector3 boundEdge1 = axis1 * (boundSize * viewScale);
        const VQ::Vector3 boundEdge2 = axis2 * (boundSize * viewScale);
        Picking::BoundShapeQuad bound;
        // The corners run around the outline in the same order as in the draw above; swapping two
        // neighbours would make the quad cross itself.
        bound.m_corner0 = boundOrigin;
        bound.m_corner1 = boundOrigin + boundEdge1;
        bound.m_corner2 = boundOrigin + boundEdge1 + boundEdge2;
        bound.m_corner3 = boundOrigin + boundEdge2;
        if (ed_manipulatorDisplayBoundDebug)
        {
            debugDisplay.DrawQuad(bound.m_corner0, bound.m_corner1, bound.m_corner2, bound.m_corner3);
        }
        RefreshBoundInternal(managerId, manipulatorId, bound);
    }

    // Builds the square from the camera's own up and side vectors, so it faces the camera whatever
    // the manipulator's rotation. It has no axis to flip and therefore ignores the manager state
    // and the mouse.
    void ManipulatorViewQuadBillboard::Draw(ManipulatorManagerId managerId, const ManipulatorManagerState&, ManipulatorId manipulatorId,
        const ManipulatorState& manipulatorState, VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState,
        const ViewportInteraction::MouseInteraction&)
    {
        const VQ::Vector3 position = HandlePosition(manipulatorState);
        const float halfSide = m_size * ManipulatorViewScaleMultiplier(position, cameraState);
        const VQ::Vector3 up = cameraState.m_up * halfSide;
        const VQ::Vector3 side = cameraState.m_side * halfSide;

        Picking::BoundShapeQuad bound;
        bound.m_corner0 = position - up - side;
        bound.m_corner1 = position - up + side;
        bound.m_corner2 = position + up + side;
        bound.m_corner3 = position + up - side;
        debugDisplay.SetColor(ViewColor(manipulatorState.m_mouseOver, m_mouseOverColor, m_color));
        debugDisplay.DrawQuad(bound.m_corner0, bound.m_corner1, bound.m_corner2, bound.m_corner3);
        RefreshBoundInternal(managerId, manipulatorId, bound);
    }

    // Draws a line from the handle along the corrected axis. Its picking bound has a thickness
    // that grows with the view scale, while the drawn width depends only on the mouse-over flag.
    void ManipulatorViewLine::Draw(ManipulatorManagerId managerId, const ManipulatorManagerState& managerState, ManipulatorId manipulatorId,
        const ManipulatorState& manipulatorState, VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState,
        const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        if (ShouldUpdateCameraCorrection(managerState, mouseInteraction))
        {
            m_cameraCorrectedAxis = CameraCorrectAxis(m_axis, manipulatorState, cameraState);
        }
        const VQ::Vector3 start = HandlePosition(manipulatorState);
        const float viewScale = ManipulatorViewScaleMultiplier(start, cameraState);
        const VQ::Vector3 end =
            UnscaledTransformPoint(manipulatorState.m_worldFromLocal, manipulatorState.m_localPosition + m_cameraCorrectedAxis * m_length * viewScale);

        debugDisplay.SetColor(ViewColor(manipulatorState.m_mouseOver, m_mouseOverColor, m_color));
        debugDisplay.SetLineWidth(manipulatorState.m_mouseOver ? 4.0f : 0.0f);
        debugDisplay.DrawLine(start, end);

        // The bound stops one width short of the drawn end, so that a tip shape there is picked first.
        Picking::BoundShapeLineSegment bound;
        bound.m_start = start;
        // With a length of 2, a width of 0.05 and a view scale of 1, the line is drawn to 2 and
        // the bound ends at 1.95. A width greater than the length would put the end behind the
        // start.
        bound.m_end = UnscaledTransformPoint(
            manipulatorState.m_worldFromLocal, manipulatorState.m_localPosition + m_cameraCorrectedAxis * (m_length - m_width) * viewScale);
        bound.m_width = m_width * viewScale;
        if (ed_manipulatorDisplayBoundDebug)
        {
            debugDisplay.DrawBall(bound.m_start, bound.m_width, false);
            debugDisplay.DrawBall(bound.m_end, bound.m_width, false);
            const VQ::Vector3 along = bound.m_end - bound.m_start;
            // The cylinder is placed by its centre, hence the half step along the segment; the two
            // balls mark the ends of the bound.
            debugDisplay.DrawSolidCylinder(bound.m_start + along * 0.5f, along.GetNormalized(), bound.m_width, along.GetLength(), false);
        }
        RefreshBoundInternal(managerId, manipulatorId, bound);
    }

    // Draws a cone whose base sits at the corrected offset from the handle. The drawn cone, wire
    // or solid, and the bound share the same four values, so picking does not change with the
    // drawing style.
    void ManipulatorViewCone::Draw(ManipulatorManagerId managerId, const ManipulatorManagerState& managerState, ManipulatorId manipulatorId,
        const ManipulatorState& manipulatorState, VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState,
        const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        if (ShouldUpdateCameraCorrection(managerState, mouseInteraction))
        {
            // The flip flag is written only together with the axis. On frames that skip the
            // correction both keep their old values, so the drawing style cannot disagree with the
            // direction.
            m_cameraCorrectedAxis = CameraCorrectAxis(m_axis, manipulatorState, cameraState, &m_axisFlipped);
            m_cameraCorrectedOffset = CameraCorrectAxis(m_offset, manipulatorState, cameraState);
        }
        const float viewScale = ManipulatorViewScaleMultiplier(HandlePosition(manipulatorState), cameraState);
        Picking::BoundShapeCone bound;
        bound.m_base = UnscaledTransformPoint(manipulatorState.m_worldFromLocal, manipulatorState.m_localPosition + m_cameraCorrectedOffset * viewScale);
        bound.m_axis = WorldDirection(manipulatorState.m_worldFromLocal, m_cameraCorrectedAxis);
        bound.m_height = m_length * viewScale;
        bound.m_radius = m_radius * viewScale;

        debugDisplay.SetColor(ViewColor(manipulatorState.m_mouseOver, m_mouseOverColor, m_color));
        if (m_axisFlipped)
        {
            debugDisplay.DrawWireCone(bound.m_base, bound.m_axis, bound.m_radius, bound.m_height);
        }
        else
        {
            debugDisplay.DrawSolidCone(bound.m_base, bound.m_axis, bound.m_radius, bound.m_height, false);
        }
        RefreshBoundInternal(managerId, manipulatorId, bound);
    }

    // Only the offset is corrected for the camera. A box looks the same when mirrored through its
    // centre, so its orientation needs no flip.
    void ManipulatorViewBox::Draw(ManipulatorManagerId managerId, const ManipulatorManagerState& managerState, ManipulatorId manipulatorId,
        const ManipulatorState& manipulatorState, VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState,
        const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        if (ShouldUpdateCameraCorrection(managerState, mouseInteraction))
        {
            m_cameraCorrectedOffset = CameraCorrectAxis(m_offset, manipulatorState, cameraState);
        }
        const float viewScale = ManipulatorViewScaleMultiplier(HandlePosition(manipulatorState), cameraState);
        Picking::BoundShapeBox bound;
        // The view's own rotation is applied first and the manipulator's after it, so
        // m_orientation stays relative to the manipulator. Normalizing removes the rounding error
        // of the product before the axes are taken from it.
        bound.m_orientation = (manipulatorState.m_worldFromLocal.GetRotation() * m_orientation).GetNormalized();
        bound.m_center = UnscaledTransformPoint(manipulatorState.m_worldFromLocal, manipulatorState.m_localPosition + m_cameraCorrectedOffset * viewScale);
        bound.m_halfExtents = m_halfExtents * viewScale;

        debugDisplay.SetColor(ViewColor(manipulatorState.m_mouseOver, m_mouseOverColor, m_color));
        debugDisplay.DrawSolidOBB(bound.m_center, bound.m_orientation.TransformVector(VQ::Vector3::CreateAxisX()),
            bound.m_orientation.TransformVector(VQ::Vector3::CreateAxisY()), bound.m_orientation.TransformVector(VQ::Vector3::CreateAxisZ()),
            bound.m_halfExtents);
        RefreshBoundInternal(managerId, manipulatorId, bound);
    }

    // Draws a cylinder that starts at the handle and extends along the corrected axis.
    void ManipulatorViewCylinder::Draw(ManipulatorManagerId managerId, const ManipulatorManagerState& managerState, ManipulatorId manipulatorId,
        const ManipulatorState& manipulatorState, VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState,
        const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        if (ShouldUpdateCameraCorrection(managerState, mouseInteraction))
        {
            m_cameraCorrectedAxis = CameraCorrectAxis(m_axis, manipulatorState, cameraState);
        }
        Picking::BoundShapeCylinder bound;
        bound.m_base = HandlePosition(manipulatorState);
        const float viewScale = ManipulatorViewScaleMultiplier(bound.m_base, cameraState);
        bound.m_axis = WorldDirection(manipulatorState.m_worldFromLocal, m_cameraCorrectedAxis);
        bound.m_height = m_length * viewScale;
        bound.m_radius = m_radius * viewScale;

        debugDisplay.SetColor(ViewColor(manipulatorState.m_mouseOver, m_mouseOverColor, m_color));
        // The bound is described by its base but the draw call takes the centre, so the position
        // moves up by half the height: a height of 2 puts the centre 1 along the axis.
        debugDisplay.DrawSolidCylinder(bound.m_base + bound.m_axis * bound.m_height * 0.5f, bound.m_axis, bound.m_radius, bound.m_height, false);
        RefreshBoundInternal(managerId, manipulatorId, bound);
    }

    // Draws a ball at the handle, with the non-uniform scale applied to its position. No axis is
    // involved, so there is no camera correction.
    void ManipulatorViewSphere::Draw(ManipulatorManagerId managerId, const ManipulatorManagerState&, ManipulatorId manipulatorId,
        const ManipulatorState& manipulatorState, VqFramework::DebugDisplayRequests& debugDisplay, const VqFramework::CameraState& cameraState,
        const ViewportInteraction::MouseInteraction& mouseInteraction)
    {
        Picking::BoundShapeSphere bound;
        bound.m_center = manipulatorState.m_worldFromLocal.TransformPoint(manipulatorState.m_nonUniformScale * manipulatorState.m_localPosition);
        bound.m_radius = m_radius * ManipulatorViewScaleMultiplier(bound.m_center, cameraState);

        // Everything the draw needs of the view is read before the colour function runs, which may destroy it.
        const bool depthTest = m_depthTest;
        const VQ::Color color = m_color;
        if (depthTest)
        {
            debugDisplay.DepthTestOn();
        }
        // A sphere built without a colour function (the view is public and default-constructible)
        // takes the view colour as every other view does, instead of calling an empty function.
        // The function runs as a copy: it may install another in its place while it runs.
        const SphereDrawScope draw(this);
        // From this call on, members may be touched only if no colour function was run or
        // ViewDestroyed() is false. The fallback branch may read m_mouseOverColor because no owner
        // code runs on that path. The function gets the local colour, since a reference to the
        // member could dangle while it runs.
        const DecideColorFn decideColor = m_decideColorFn;
        debugDisplay.SetColor(decideColor ? decideColor(mouseInteraction, manipulatorState.m_mouseOver, color)
                                          : ViewColor(manipulatorState.m_mouseOver, m_mouseOverColor, color));
        debugDisplay.DrawBall(bound.m_center, bound.m_radius, false);
        // Tests the local copy, so the depth test is switched off again even if the view was
        // destroyed or its flag changed in between.
        if (depthTest)
        {
            debugDisplay.DepthTestOff();
        }
        // A destroyed view gave its bound back: registering one now would leave the manager picking a view that is gone.
        if (!draw.ViewDestroyed())
        {
            RefreshBoundInternal(managerId, manipulatorId, bound);
        }
    }

    // Marks the draws of this view that are still running on this thread. The walk does not stop
    // at the first match, because one view can be on the list several times when its draws nest.
    // If the view is not being drawn, nothing is marked.
    ManipulatorViewSphere::~ManipulatorViewSphere()
    {
        for (SphereDrawUnderWay* draw = t_sphereDrawsUnderWay; draw; draw = draw->m_outer)
        {
            if (draw->m_view == this)
            {
                draw->m_viewDestroyed = true;
            }
        }
    }

    // Both axes should have unit length, as Draw projects the offset onto them. Like the other
    // factories it leaves the mouse-over colour at its default, so a caller who wants another sets
    // it on the returned view.
    VQStd::unique_ptr<ManipulatorViewQuad> CreateManipulatorViewQuad(const VQ::Vector3& axis1, const VQ::Vector3& axis2,
        const VQ::Color& axis1Color, const VQ::Color& axis2Color, const VQ::Vector3& offset, float size)
    {
        auto view = VQStd::make_unique<ManipulatorViewQuad>();
        view->m_axis1 = axis1;
        view->m_axis2 = axis2;
        view->m_axis1Color = axis1Color;
        view->m_axis2Color = axis2Color;
        view->m_offset = offset;
        view->m_size = size;
        return view;
    }

    // The size is half a side: 0.05 gives a square 0.1 wide before the view scale.
    VQStd::unique_ptr<ManipulatorViewQuadBillboard> CreateManipulatorViewQuadBillboard(const VQ::Color& color, float size)
    {
        auto view = VQStd::make_unique<ManipulatorViewQuadBillboard>();
        view->m_color = color;
        view->m_size = size;
        return view;
    }

    // The manipulator is only read during the call and no reference to it is kept, so the view may
    // outlive it.
    VQStd::unique_ptr<ManipulatorViewLine> CreateManipulatorViewLine(
        const LinearManipulator& linearManipulator, const VQ::Color& color, float length, float width)
    {
        auto view = VQStd::make_unique<ManipulatorViewLine>();
        view->m_axis = linearManipulator.GetAxis();
        view->m_color = color;
        view->m_length = length;
        view->m_width = width;
        return view;
    }

    // The offset is stored apart from the axis and corrected on its own. To put the cone at the
    // tip of a line, pass the axis times the line's length.
    VQStd::unique_ptr<ManipulatorViewCone> CreateManipulatorViewCone(
        const LinearManipulator& linearManipulator, const VQ::Color& color, const VQ::Vector3& offset, float length, float radius)
    {
        auto view = VQStd::make_unique<ManipulatorViewCone>();
        view->m_axis = linearManipulator.GetAxis();
        view->m_color = color;
        view->m_offset = offset;
        view->m_length = length;
        view->m_radius = radius;
        return view;
    }

    // The extents are halves: 0.05 on each axis makes a box 0.1 wide before the view scale.
    VQStd::unique_ptr<ManipulatorViewBox> CreateManipulatorViewBox(
        const VQ::Transform& transform, const VQ::Color& color, const VQ::Vector3& offset, const VQ::Vector3& halfExtents)
    {
        auto view = VQStd::make_unique<ManipulatorViewBox>();
        view->m_orientation = transform.GetRotation();
        view->m_color = color;
        view->m_offset = offset;
        view->m_halfExtents = halfExtents;
        return view;
    }

    VQStd::unique_ptr<ManipulatorViewCylinder> CreateManipulatorViewCylinder(
        const LinearManipulator& linearManipulator, const VQ::Color& color, float length, float radius)
    {
        auto view = VQStd::make_unique<ManipulatorViewCylinder>();
        view->m_axis = linearManipulator.GetAxis();
        view->m_color = color;
        view->m_length = length;
        view->m_radius = radius;
        return view;
    }

    // The colour function is copied into the view, so whatever it captures has to stay valid for
    // as long as the view can be drawn.
    VQStd::unique_ptr<ManipulatorViewSphere> CreateManipulatorViewSphere(
        const VQ::Color& color, float radius, const ManipulatorViewSphere::DecideColorFn& decideColor, bool depthTest)
    {
        auto view = VQStd::make_unique<ManipulatorViewSphere>();
        view->m_color = color;
        view->m_radius = radius;
        view->m_decideColorFn = decideColor;
        view->m_depthTest = depthTest;
        return view;
    }
} // namespace VqToolsFramework
