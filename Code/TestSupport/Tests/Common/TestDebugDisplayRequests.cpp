/*
 * Turns draw calls into points in one list: a shape's points are worked out in local coordinates,
 * mapped by the last entry of m_transforms and appended to m_points in call order. Boxes, quads,
 * lines and spheres go through Record; point lists and triangles go through DrawPoints. Pushing
 * and popping changes only the frame for later draws, so points already recorded keep their place.
 */
#include <Common/TestDebugDisplayRequests.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Geometry3DUtils.h>

namespace UnitTest
{
    namespace
    {
        constexpr const char* Window = "TestDebugDisplayRequest";
    } // namespace

    // Record and DrawPoints read the last frame without checking that there is one, so the stack
    // must never be empty.
    TestDebugDisplayRequests::TestDebugDisplayRequests() { m_transforms.push_back(VQ::Transform::CreateIdentity()); }

    VQ::Aabb TestDebugDisplayRequests::GetAabb() const
    {
        VQ::Aabb box = VQ::Aabb::CreateNull();
        for (const VQ::Vector3& point : m_points)
        {
            box.AddPoint(point);
        }
        return box;
    }

    // The point is mapped into a temporary before the list grows, so it may itself be a reference
    // to a recorded point.
    void TestDebugDisplayRequests::Record(const VQ::Vector3& point) { m_points.push_back(m_transforms.back().TransformPoint(point)); }

    void TestDebugDisplayRequests::DrawWireBox(const VQ::Vector3& minCorner, const VQ::Vector3& maxCorner)
    {
        // Copies: the corners may be recorded points, which the first new point moves.
        const VQ::Vector3 min = minCorner;
        const VQ::Vector3 max = maxCorner;
        // The bits of i choose the corner: 5 is binary 101, so it takes x from max, y from min and
        // z from max.
        for (int i = 0; i < 8; ++i)
        {
            Record(VQ::Vector3((i & 4) ? max.GetX() : min.GetX(), (i & 2) ? max.GetY() : min.GetY(), (i & 1) ? max.GetZ() : min.GetZ()));
        }
    }

    void TestDebugDisplayRequests::DrawSolidBox(const VQ::Vector3& min, const VQ::Vector3& max) { DrawWireBox(min, max); }

    void TestDebugDisplayRequests::DrawWireQuad(float width, float height)
    {
        // The quad lies in the local XZ plane around the origin: width 4 and height 2 give corners
        // at x = -2 and 2, z = -1 and 1.
        const float x = width * 0.5f;
        const float z = height * 0.5f;
        Record(VQ::Vector3(-x, 0.0f, -z));
        Record(VQ::Vector3(-x, 0.0f, z));
        Record(VQ::Vector3(x, 0.0f, -z));
        Record(VQ::Vector3(x, 0.0f, z));
    }

    void TestDebugDisplayRequests::DrawQuad(float width, float height, bool /*drawShaded*/) { DrawWireQuad(width, height); }

    void TestDebugDisplayRequests::DrawPoints(const VQStd::vector<VQ::Vector3>& points)
    {
        // The list may be the recorded points themselves: they are all mapped before the first is added.
        VQStd::vector<VQ::Vector3> mapped;
        mapped.reserve(points.size());
        for (const VQ::Vector3& point : points)
        {
            mapped.push_back(m_transforms.back().TransformPoint(point));
        }
        m_points.insert(m_points.end(), mapped.begin(), mapped.end());
    }

    void TestDebugDisplayRequests::DrawTriangles(const VQStd::vector<VQ::Vector3>& vertices, const VQ::Color& /*color*/) { DrawPoints(vertices); }

    void TestDebugDisplayRequests::DrawTrianglesIndexed(
        const VQStd::vector<VQ::Vector3>& vertices, const VQStd::vector<VQ::u32>& /*indices*/, const VQ::Color& /*color*/)
    {
        // Each vertex is recorded once, in list order, however often the indices use it.
        DrawPoints(vertices);
    }

    void TestDebugDisplayRequests::DrawLine(const VQ::Vector3& from, const VQ::Vector3& to)
    {
        // A copy: the end may be a recorded point, which recording the start moves.
        const VQ::Vector3 end = to;
        Record(from);
        Record(end);
    }

    void TestDebugDisplayRequests::DrawLine(const VQ::Vector3& from, const VQ::Vector3& to, const VQ::Vector4&, const VQ::Vector4&) { DrawLine(from, to); }

    void TestDebugDisplayRequests::DrawLines(const VQStd::vector<VQ::Vector3>& lines, const VQ::Color& /*color*/) { DrawPoints(lines); }

    void TestDebugDisplayRequests::DrawWireSphere(const VQ::Vector3& centre, float radius)
    {
        // Copied because the centre may be a recorded point, and it is read again after each
        // Record.
        const VQ::Vector3 center = centre;
        for (const VQ::Vector3& vertex : VQ::Geometry3dUtils::GenerateIcoSphere(3))
        {
            Record(vertex * radius + center);
        }
    }

    // The new frame nests inside the current one: with a translation by (1, 0, 0) on top, pushing
    // one by (0, 2, 0) maps the origin to (1, 2, 0).
    void TestDebugDisplayRequests::PushMatrix(const VQ::Transform& transform) { m_transforms.push_back(m_transforms.back() * transform); }

    void TestDebugDisplayRequests::PopMatrix()
    {
        if (m_transforms.size() <= 1)
        {
            VQ_Error(Window, false, "Invalid call to PopMatrix when no matrices were pushed.");
            return;
        }
        m_transforms.pop_back();
    }

    void TestDebugDisplayRequests::PushPremultipliedMatrix(const VQ::Matrix3x4& matrix)
    {
        // Not multiplied by the frame below: until it is popped, this matrix alone maps the
        // points, and a later PushMatrix builds on it.
        m_transforms.push_back(VQ::Transform::CreateFromMatrix3x4(matrix));
    }

    VQ::Matrix3x4 TestDebugDisplayRequests::PopPremultipliedMatrix()
    {
        if (m_transforms.size() <= 1)
        {
            VQ_Error(Window, false, "Invalid call to PopPremultipliedMatrix when no matrices were pushed.");
            return VQ::Matrix3x4::CreateIdentity();
        }
        // A reference into the stack, so the matrix must be built before pop_back destroys the
        // entry.
        const VQ::Transform& top = m_transforms.back();
        const VQ::Matrix3x4 matrix = VQ::Matrix3x4::CreateFromColumns(top.GetBasisX(), top.GetBasisY(), top.GetBasisZ(), top.GetTranslation());
        m_transforms.pop_back();
        return matrix;
    }
} // namespace UnitTest
