/*
 * Turns frusta and lists of boxes into line and wire box calls on a debug display. A frustum given
 * as a camera pose gets its corners from the tangent of half the field of view, while one given as
 * planes gets them by intersecting the planes three at a time. The octree drawing passes its lists
 * to one helper that sets a colour per list and does not restore the previous one.
 */
#include <VqFramework/Visibility/VisibilityDebugDraw.h>

#include <VqFramework/Visibility/EntityVisibilityQuery.h>

#include <VqCore/Debug/Report.h>

#include <array>
#include <cmath>
#include <limits>

namespace VqFramework
{
    namespace
    {
        //! The meeting point of three planes n.x + d = 0.
        VQ::Vector3 PlaneIntersection(const VQ::Plane& a, const VQ::Plane& b, const VQ::Plane& c)
        {
            // Cramer's rule in vector form. For the planes x = 1, y = 2 and z = 3, with the axes
            // as normals and distances -1, -2 and -3, the divisor is 1 and the result is (1, 2,
            // 3).
            const VQ::Vector3 na = a.GetNormal();
            const VQ::Vector3 nb = b.GetNormal();
            const VQ::Vector3 nc = c.GetNormal();
            const VQ::Vector3 bc = nb.Cross(nc);
            // The triple product is zero when the three normals lie in one plane, for instance
            // when two of the planes are parallel.
            const float divisor = na.Dot(bc);
            // Written as a negated `>` so that a NaN divisor is caught as well; a `<=` test would
            // be false for it and let it through.
            if (!(std::fabs(divisor) > std::numeric_limits<float>::min()))
            {
                VQ_Assert(false, "Plane intersection of Frustum failed");
                return VQ::Vector3::CreateZero();
            }
            return -(bc * a.GetDistance() + nc.Cross(na) * b.GetDistance() + na.Cross(nb) * c.GetDistance()) / divisor;
        }

        void DrawBoxes(const std::vector<VQ::Aabb>& boxes, const VQ::Color& color, DebugDisplayRequests& debugDisplay)
        {
            // Set once ahead of the loop, so even an empty list changes the display's current
            // colour.
            debugDisplay.SetColor(color);
            for (const VQ::Aabb& box : boxes)
            {
                debugDisplay.DrawWireBox(box.GetMin(), box.GetMax());
            }
        }
    } // namespace

    void DisplayFrustum(const VQ::ViewFrustumAttributes& attributes, DebugDisplayRequests& debugDisplay)
    {
        // Aspect, field of view and clip distances are all floats, so swapping two of them here
        // would still compile.
        DisplayFrustum(attributes.m_worldTransform, attributes.m_aspectRatio, attributes.m_verticalFovRadians, attributes.m_nearClip,
            attributes.m_farClip, debugDisplay);
    }

    void DisplayFrustum(const VQ::Transform& worldFromView, float aspect, float fovRadians, float nearClip, float farClip,
        DebugDisplayRequests& debugDisplay)
    {
        // The field of view is vertical, so t gives half heights and the aspect ratio turns them
        // into half widths. With an angle of pi / 2, t is 1: a near distance of 1 and an aspect of
        // 2 give hn = 1 and wn = 2, and a far distance of 10 gives hf = 10 and wf = 20.
        const float t = std::tan(fovRadians * 0.5f);
        const float hn = t * nearClip;
        const float wn = aspect * hn;
        const float hf = t * farClip;
        const float wf = aspect * hf;
        // Seen from the camera the corners run clockwise from the top left: 1 top left, 2 top
        // right, 3 bottom right, 4 bottom left. Near and far corners of the same number lie on one
        // view ray, which makes n1 to f1 a side edge.
        const VQ::Vector3 n1 = worldFromView.TransformPoint(VQ::Vector3(-wn, nearClip, hn));
        const VQ::Vector3 n2 = worldFromView.TransformPoint(VQ::Vector3(wn, nearClip, hn));
        const VQ::Vector3 n3 = worldFromView.TransformPoint(VQ::Vector3(wn, nearClip, -hn));
        const VQ::Vector3 n4 = worldFromView.TransformPoint(VQ::Vector3(-wn, nearClip, -hn));
        const VQ::Vector3 f1 = worldFromView.TransformPoint(VQ::Vector3(-wf, farClip, hf));
        const VQ::Vector3 f2 = worldFromView.TransformPoint(VQ::Vector3(wf, farClip, hf));
        const VQ::Vector3 f3 = worldFromView.TransformPoint(VQ::Vector3(wf, farClip, -hf));
        const VQ::Vector3 f4 = worldFromView.TransformPoint(VQ::Vector3(-wf, farClip, -hf));
        debugDisplay.DrawLine(n1, n2);
        debugDisplay.DrawLine(n1, n4);
        debugDisplay.DrawLine(n2, n3);
        debugDisplay.DrawLine(n4, n3);
        debugDisplay.DrawLine(f1, f2);
        debugDisplay.DrawLine(f1, f4);
        debugDisplay.DrawLine(f2, f3);
        debugDisplay.DrawLine(f4, f3);
        debugDisplay.DrawLine(n1, f1);
        debugDisplay.DrawLine(n2, f2);
        debugDisplay.DrawLine(n3, f3);
        debugDisplay.DrawLine(n4, f4);
    }

    void DisplayFrustum(const VQ::Frustum& frustum, DebugDisplayRequests& debugDisplay)
    {
        const auto plane = [&frustum](int id) -> const VQ::Plane& { return frustum.GetPlane(VQ::Frustum::PlaneId(id)); };
        const auto corner = [&plane](int a, int b, int c) { return PlaneIntersection(plane(a), plane(b), plane(c)); };
        // A corner takes one plane from each of the pairs 0/1, 2/3 and 4/5. The face table below
        // matches these numbers to Near/Far, Left/Right and Top/Bottom, so the PlaneId values must
        // keep that order or the normals start from the wrong faces.
        const VQ::Vector3 a = corner(0, 2, 4);
        const VQ::Vector3 b = corner(0, 3, 4);
        const VQ::Vector3 c = corner(0, 2, 5);
        const VQ::Vector3 d = corner(0, 3, 5);
        const VQ::Vector3 e = corner(1, 2, 4);
        const VQ::Vector3 f = corner(1, 3, 4);
        const VQ::Vector3 g = corner(1, 2, 5);
        const VQ::Vector3 h = corner(1, 3, 5);

        // The four corners that lie on each plane, planes in the order their normals are drawn.
        struct PlaneCorners
        {
            int m_plane;
            std::array<VQ::Vector3, 4> m_corners;
        };
        const std::array<PlaneCorners, 6> faces{ {
            { VQ::Frustum::Far, { e, f, g, h } },
            { VQ::Frustum::Near, { a, b, c, d } },
            { VQ::Frustum::Left, { a, c, e, g } },
            { VQ::Frustum::Right, { b, d, f, h } },
            { VQ::Frustum::Top, { a, b, e, f } },
            { VQ::Frustum::Bottom, { c, d, g, h } },
        } };
        for (const PlaneCorners& face : faces)
        {
            // The mean of the corners does not depend on their order in the table. The normal is
            // drawn at its own length.
            const VQ::Vector3 centre = (face.m_corners[0] + face.m_corners[1] + face.m_corners[2] + face.m_corners[3]) * 0.25f;
            debugDisplay.DrawLine(centre, centre + plane(face.m_plane).GetNormal());
        }

        // An edge joins two corners that share two planes: a (0, 2, 4) and b (0, 3, 4) meet along
        // planes 0 and 4. The near rectangle comes first, then the far one, then the four sides.
        debugDisplay.DrawLine(a, b);
        debugDisplay.DrawLine(a, c);
        debugDisplay.DrawLine(b, d);
        debugDisplay.DrawLine(c, d);
        debugDisplay.DrawLine(e, f);
        debugDisplay.DrawLine(e, g);
        debugDisplay.DrawLine(f, h);
        debugDisplay.DrawLine(g, h);
        debugDisplay.DrawLine(a, e);
        debugDisplay.DrawLine(b, f);
        debugDisplay.DrawLine(d, h);
        debugDisplay.DrawLine(c, g);
    }

    void DisplayOctreeDebug(const OctreeDebug& octreeDebug, DebugDisplayRequests& debugDisplay)
    {
        if (ed_visibility_debugOctreeEntriesInBounds)
        {
            DrawBoxes(octreeDebug.m_entryBoxesInBounds, VQ::Color(1.0f, 1.0f, 1.0f, 1.0f), debugDisplay);
        }
        if (ed_visibility_debugOctreeEntriesInFrustum)
        {
            DrawBoxes(octreeDebug.m_entryBoxesInFrustum, VQ::Color(0.565f, 0.933f, 0.565f, 1.0f), debugDisplay);
        }
        // No switch guards the node boxes, so this runs on each call and leaves grey as the last
        // colour set.
        DrawBoxes(octreeDebug.m_nodeBoxes, VQ::Color(0.502f, 0.502f, 0.502f, 1.0f), debugDisplay);
    }
} // namespace VqFramework
