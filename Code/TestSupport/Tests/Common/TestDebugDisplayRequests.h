#pragma once
// A debug display that draws nothing and records every point it is given,
// mapped by the frame on top of its matrix stack, so that a test can check
// what would have been drawn. Colours, flags and indices are ignored; the
// operations not overridden here record nothing.

#include <VqFramework/Entity/EntityDebugDisplayBus.h>

#include <VqCore/Math/Aabb.h>

#include <deque>


namespace UnitTest
{
    class TestDebugDisplayRequests : public VqFramework::DebugDisplayRequests
    {
    public:
        //! The stack starts with the identity, which is never popped.
        TestDebugDisplayRequests();

        const VQStd::vector<VQ::Vector3>& GetPoints() const { return m_points; }
        //! Keeps the matrix stack.
        void ClearPoints() { m_points.clear(); }
        //! The box around every recorded point; the null box when there are none.
        VQ::Aabb GetAabb() const;

        //! The eight corners, x from max when bit 2 of the corner's index is set, y on bit 1, z on bit 0.
        void DrawWireBox(const VQ::Vector3& min, const VQ::Vector3& max) override;
        void DrawSolidBox(const VQ::Vector3& min, const VQ::Vector3& max) override;
        void DrawWireQuad(float width, float height) override;
        void DrawQuad(float width, float height, bool drawShaded) override;
        void DrawPoints(const VQStd::vector<VQ::Vector3>& points);
        void DrawTriangles(const VQStd::vector<VQ::Vector3>& vertices, const VQ::Color& color) override;
        void DrawTrianglesIndexed(const VQStd::vector<VQ::Vector3>& vertices, const VQStd::vector<VQ::u32>& indices, const VQ::Color& color) override;
        void DrawLine(const VQ::Vector3& from, const VQ::Vector3& to) override;
        void DrawLine(const VQ::Vector3& from, const VQ::Vector3& to, const VQ::Vector4& fromColor, const VQ::Vector4& toColor) override;
        void DrawLines(const VQStd::vector<VQ::Vector3>& lines, const VQ::Color& color) override;
        //! The vertices of an icosphere of three subdivisions, scaled by the radius and moved to the centre.
        void DrawWireSphere(const VQ::Vector3& center, float radius) override;

        void PushMatrix(const VQ::Transform& transform) override;
        void PopMatrix() override;
        void PushPremultipliedMatrix(const VQ::Matrix3x4& matrix) override;
        VQ::Matrix3x4 PopPremultipliedMatrix() override;

    private:
        void Record(const VQ::Vector3& point);

        VQStd::vector<VQ::Vector3> m_points;
        std::deque<VQ::Transform> m_transforms;
    };
} // namespace UnitTest
