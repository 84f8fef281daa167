#pragma once
// The debug-display requests a viewport implements, addressed by viewport id:
// immediate drawing of wire and solid shapes, quads, triangles and lines in
// the colour last set, in the frame on top of a matrix stack. Every
// operation does nothing by default, so a display implements only what it
// draws. Called on the thread that draws the viewport.

#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/Matrix3x4.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>

#include <VqCore/std/containers.h>

namespace VqFramework
{
    class DebugDisplayRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::s32;

        virtual ~DebugDisplayRequests() = default;

        //! The colour of the draw calls that follow.
        virtual void SetColor(const VQ::Color& color) { VQ_UNUSED(color); }
        //! A wire box around the centre; each axis is the box's local unit axis (scaled), the half extents along them.
        virtual void DrawWireOBB(const VQ::Vector3& center, const VQ::Vector3& axisX, const VQ::Vector3& axisY, const VQ::Vector3& axisZ,
            const VQ::Vector3& halfExtents)
        {
            VQ_UNUSED(center);
            VQ_UNUSED(axisX);
            VQ_UNUSED(axisY);
            VQ_UNUSED(axisZ);
            VQ_UNUSED(halfExtents);
        }
        //! A flat quad in the local x-z plane, centred on the origin.
        virtual void DrawQuad(float width, float height, bool drawShaded)
        {
            VQ_UNUSED(width);
            VQ_UNUSED(height);
            VQ_UNUSED(drawShaded);
        }
        virtual void DrawWireQuad(float width, float height)
        {
            VQ_UNUSED(width);
            VQ_UNUSED(height);
        }
        //! Every three vertices are one triangle.
        virtual void DrawTriangles(const VQStd::vector<VQ::Vector3>& vertices, const VQ::Color& color)
        {
            VQ_UNUSED(vertices);
            VQ_UNUSED(color);
        }
        //! Every three indices into the vertices are one triangle.
        virtual void DrawTrianglesIndexed(const VQStd::vector<VQ::Vector3>& vertices, const VQStd::vector<VQ::u32>& indices, const VQ::Color& color)
        {
            VQ_UNUSED(vertices);
            VQ_UNUSED(indices);
            VQ_UNUSED(color);
        }
        //! An axis-aligned box given by its minimum and maximum corners.
        virtual void DrawWireBox(const VQ::Vector3& min, const VQ::Vector3& max)
        {
            VQ_UNUSED(min);
            VQ_UNUSED(max);
        }
        virtual void DrawSolidBox(const VQ::Vector3& min, const VQ::Vector3& max)
        {
            VQ_UNUSED(min);
            VQ_UNUSED(max);
        }
        //! A line in the current colour.
        virtual void DrawLine(const VQ::Vector3& from, const VQ::Vector3& to)
        {
            VQ_UNUSED(from);
            VQ_UNUSED(to);
        }
        //! A line with a colour per end.
        virtual void DrawLine(const VQ::Vector3& from, const VQ::Vector3& to, const VQ::Vector4& fromColor, const VQ::Vector4& toColor)
        {
            VQ_UNUSED(from);
            VQ_UNUSED(to);
            VQ_UNUSED(fromColor);
            VQ_UNUSED(toColor);
        }
        //! `height` is the straight section between the two end caps.
        virtual void DrawWireCapsule(const VQ::Vector3& center, const VQ::Vector3& axis, float radius, float height)
        {
            VQ_UNUSED(center);
            VQ_UNUSED(axis);
            VQ_UNUSED(radius);
            VQ_UNUSED(height);
        }
        //! One line per consecutive pair of points.
        virtual void DrawLines(const VQStd::vector<VQ::Vector3>& lines, const VQ::Color& color)
        {
            VQ_UNUSED(lines);
            VQ_UNUSED(color);
        }
        virtual void DrawWireSphere(const VQ::Vector3& center, float radius)
        {
            VQ_UNUSED(center);
            VQ_UNUSED(radius);
        }
        virtual void DrawArrow(const VQ::Vector3& from, const VQ::Vector3& to, float headScale, bool doubleEnded)
        {
            VQ_UNUSED(from);
            VQ_UNUSED(to);
            VQ_UNUSED(headScale);
            VQ_UNUSED(doubleEnded);
        }
        //! What follows is drawn in the given frame, taken within the current one, until the matching PopMatrix.
        virtual void PushMatrix(const VQ::Transform& transform) { VQ_UNUSED(transform); }
        virtual void PopMatrix() {}
        //! What follows is drawn in the given frame as it stands, not combined with the current one.
        virtual void PushPremultipliedMatrix(const VQ::Matrix3x4& matrix) { VQ_UNUSED(matrix); }
        //! The frame popped.
        virtual VQ::Matrix3x4 PopPremultipliedMatrix() { return VQ::Matrix3x4::CreateIdentity(); }
        //! Depth testing off (on) for the draw calls that follow.
        virtual void DepthTestOff() {}
        virtual void DepthTestOn() {}
        //! Depth writing off (on) for the draw calls that follow.
        virtual void DepthWriteOff() {}
        virtual void DepthWriteOn() {}
        //! The display's render-state word, and putting a saved one back.
        virtual VQ::u32 GetState() { return 0; }
        virtual void SetState(VQ::u32 state) { VQ_UNUSED(state); }

        //! The alpha of the colour of the draw calls that follow.
        virtual void SetAlpha(float alpha) { VQ_UNUSED(alpha); }
        //! A filled quad through four corners in winding order.
        virtual void DrawQuad(const VQ::Vector3& p1, const VQ::Vector3& p2, const VQ::Vector3& p3, const VQ::Vector3& p4)
        {
            VQ_UNUSED(p1);
            VQ_UNUSED(p2);
            VQ_UNUSED(p3);
            VQ_UNUSED(p4);
        }
        //! A filled box around the centre whose edges run along the three unit axes.
        virtual void DrawSolidOBB(const VQ::Vector3& center, const VQ::Vector3& axisX, const VQ::Vector3& axisY, const VQ::Vector3& axisZ,
            const VQ::Vector3& halfExtents)
        {
            VQ_UNUSED(center);
            VQ_UNUSED(axisX);
            VQ_UNUSED(axisY);
            VQ_UNUSED(axisZ);
            VQ_UNUSED(halfExtents);
        }
        virtual void DrawTri(const VQ::Vector3& p1, const VQ::Vector3& p2, const VQ::Vector3& p3)
        {
            VQ_UNUSED(p1);
            VQ_UNUSED(p2);
            VQ_UNUSED(p3);
        }
        //! A circle around the position whose normal is the local axis of that index (0 x, 1 y, 2 z).
        virtual void DrawCircle(const VQ::Vector3& position, float radius, int axisIndex)
        {
            VQ_UNUSED(position);
            VQ_UNUSED(radius);
            VQ_UNUSED(axisIndex);
        }
        //! The same circle with the half turned away from the view position drawn dotted.
        virtual void DrawHalfDottedCircle(const VQ::Vector3& position, float radius, const VQ::Vector3& viewPosition, int axisIndex)
        {
            VQ_UNUSED(position);
            VQ_UNUSED(radius);
            VQ_UNUSED(viewPosition);
            VQ_UNUSED(axisIndex);
        }
        //! A cone whose base circle lies at the position and whose apex lies height along the direction.
        virtual void DrawWireCone(const VQ::Vector3& position, const VQ::Vector3& direction, float radius, float height)
        {
            VQ_UNUSED(position);
            VQ_UNUSED(direction);
            VQ_UNUSED(radius);
            VQ_UNUSED(height);
        }
        virtual void DrawSolidCone(const VQ::Vector3& position, const VQ::Vector3& direction, float radius, float height, bool drawShaded)
        {
            VQ_UNUSED(position);
            VQ_UNUSED(direction);
            VQ_UNUSED(radius);
            VQ_UNUSED(height);
            VQ_UNUSED(drawShaded);
        }
        //! A filled cylinder centred on the centre along the direction.
        virtual void DrawSolidCylinder(const VQ::Vector3& center, const VQ::Vector3& direction, float radius, float height, bool drawShaded)
        {
            VQ_UNUSED(center);
            VQ_UNUSED(direction);
            VQ_UNUSED(radius);
            VQ_UNUSED(height);
            VQ_UNUSED(drawShaded);
        }
        virtual void DrawBall(const VQ::Vector3& position, float radius, bool drawShaded)
        {
            VQ_UNUSED(position);
            VQ_UNUSED(radius);
            VQ_UNUSED(drawShaded);
        }
        //! The width of the lines that follow.
        virtual void SetLineWidth(float width) { VQ_UNUSED(width); }
        //! Back-face culling off (on) for the draw calls that follow.
        virtual void CullOff() {}
        virtual void CullOn() {}
        //! Bracket a group of draw calls (2D drawing, highlights, manipulators): the first before, its counterpart after.
        virtual void BeginDrawGroup() {}
        virtual void EndDrawGroup() {}
        //! A segment between two points in normalised screen coordinates (0 to 1 from the top left).
        virtual void DrawLine2d(const VQ::Vector2& from, const VQ::Vector2& to, float depth)
        {
            VQ_UNUSED(from);
            VQ_UNUSED(to);
            VQ_UNUSED(depth);
        }
        //! The outline of the rectangle between two corners in normalised screen coordinates.
        virtual void DrawWireQuad2d(const VQ::Vector2& from, const VQ::Vector2& to, float depth)
        {
            VQ_UNUSED(from);
            VQ_UNUSED(to);
            VQ_UNUSED(depth);
        }
        //! A circle in normalised screen coordinates, its radius in the same units.
        virtual void DrawWireCircle2d(const VQ::Vector2& center, float radius, float depth)
        {
            VQ_UNUSED(center);
            VQ_UNUSED(radius);
            VQ_UNUSED(depth);
        }
        //! Text at a pixel position, centred on it or starting at it.
        virtual void Draw2dTextLabel(float x, float y, float size, const char* text, bool center)
        {
            VQ_UNUSED(x);
            VQ_UNUSED(y);
            VQ_UNUSED(size);
            VQ_UNUSED(text);
            VQ_UNUSED(center);
        }
        //! Text at a world position, centred on it or starting there, moved on screen by the offset in pixels.
        virtual void DrawTextLabel(const VQ::Vector3& position, float size, const char* text, bool center = false, int srcOffsetX = 0,
            int srcOffsetY = 0)
        {
            VQ_UNUSED(position);
            VQ_UNUSED(size);
            VQ_UNUSED(text);
            VQ_UNUSED(center);
            VQ_UNUSED(srcOffsetX);
            VQ_UNUSED(srcOffsetY);
        }
    };
    using DebugDisplayRequestBus = VQ::EBus<DebugDisplayRequests>;
} // namespace VqFramework

#include <VqCore/Component/ComponentBus.h>
#include <VqCore/Math/Uuid.h>

namespace VqFramework
{
    //! The viewport an entity debug display is drawn into.
    struct ViewportInfo
    {
        int m_viewportId = -1;
    };

    //! Addressed by entity id: the viewport draws the entities' debug displays.
    class EntityDebugDisplayEvents : public VQ::ComponentBus
    {
    public:
        virtual void DisplayEntityViewport(const ViewportInfo& viewportInfo, DebugDisplayRequests& debugDisplay)
        {
            VQ_UNUSED(viewportInfo);
            VQ_UNUSED(debugDisplay);
        }
    };
    using EntityDebugDisplayEventBus = VQ::EBus<EntityDebugDisplayEvents>;

    //! Addressed by entity context id: a viewport's per-frame drawing, 3D pass then screen-space pass.
    class ViewportDebugDisplayEvents : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::Uuid;

        virtual void DisplayViewport(const ViewportInfo& /*viewportInfo*/, DebugDisplayRequests& /*debugDisplay*/) {}
        virtual void DisplayViewport2d(const ViewportInfo& /*viewportInfo*/, DebugDisplayRequests& /*debugDisplay*/) {}

        virtual ~ViewportDebugDisplayEvents() = default;
    };
    using ViewportDebugDisplayEventBus = VQ::EBus<ViewportDebugDisplayEvents>;
} // namespace VqFramework
