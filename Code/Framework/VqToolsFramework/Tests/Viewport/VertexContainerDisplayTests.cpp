/*
 * Checks where index labels land when a vertex container is drawn in the viewport. A recording
 * display takes the place of the real one, so a test passes it with a small container to the draw
 * call and then reads back the stored colours and labels. The container can be told to fail on
 * chosen indices. Between them the tests cover the order of offset, scale and transform, the lift
 * of 2D vertices into 3D, skipped vertices and the switched-off display.
 */
#include <VqToolsFramework/Viewport/VertexContainerDisplay.h>

#include <VqCore/Math/Quaternion.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::VertexContainerDisplay::DisplayVertexContainerIndices;

    // One recorded draw call. The members stand in the parameter order of DrawTextLabel, which the
    // braced push_back there relies on. The text is an owned string, so it stays readable after
    // the caller's character buffer has gone.
    struct Label
    {
        VQ::Vector3 m_position;
        float m_size;
        std::string m_text;
        bool m_center;
        int m_offsetX;
        int m_offsetY;
    };

    //! Records the colour it is given and every text label it is asked to draw.
    class LabelRecorder : public VqFramework::DebugDisplayRequests
    {
    public:
        void SetColor(const VQ::Color& color) override { m_colors.push_back(color); }
        void DrawTextLabel(const VQ::Vector3& position, float size, const char* text, bool center, int offsetX, int offsetY) override
        {
            m_labels.push_back({ position, size, text, center, offsetX, offsetY });
        }

        std::vector<VQ::Color> m_colors;
        std::vector<Label> m_labels;
    };

    //! A fixed container whose unreadable indices are listed.
    template<typename Vertex>
    class Vertices : public VQ::FixedVertices<Vertex>
    {
    public:
        // The unreadable list holds indices, not vertices, and is empty by default, which makes
        // every vertex readable.
        explicit Vertices(std::vector<Vertex> vertices, std::vector<size_t> unreadable = {})
            : m_vertices(std::move(vertices))
            , m_unreadable(std::move(unreadable))
        {
        }
        bool GetVertex(size_t index, Vertex& vertex) const override
        {
            // A listed index fails before the output is written, so the caller's vertex keeps its
            // former value. Size still counts that index.
            for (size_t bad : m_unreadable)
            {
                if (bad == index)
                {
                    return false;
                }
            }
            // There is no range check here: an index that is not listed must be below Size.
            vertex = m_vertices[index];
            return true;
        }
        bool UpdateVertex(size_t, const Vertex&) override { return false; }
        size_t Size() const override { return m_vertices.size(); }

    private:
        std::vector<Vertex> m_vertices;
        std::vector<size_t> m_unreadable;
    };

    // Turned a quarter about z, doubled, and moved 10 along x.
    VQ::Transform ShapeTransform()
    {
        // The scale is set after the rotation and translation are built and leaves the translation
        // alone, so the shape moves by 10, not 20.
        VQ::Transform transform = VQ::Transform::CreateFromQuaternionAndTranslation(
            VQ::Quaternion::CreateRotationZ(static_cast<float>(M_PI) / 2.0f), VQ::Vector3(10.0f, 0.0f, 0.0f));
        transform.SetUniformScale(2.0f);
        return transform;
    }

    TEST(VertexContainerDisplay, ATriangleIsLabelledAtItsTransformedVertices)
    {
        const Vertices<VQ::Vector3> triangle({ VQ::Vector3(0.0f, 0.0f, 0.0f), VQ::Vector3(1.0f, 0.0f, 0.0f), VQ::Vector3(0.0f, 1.0f, 1.0f) });
        LabelRecorder display;
        const VQ::Color yellow(1.0f, 1.0f, 0.0f, 1.0f);
        // Offset, scale and transform all differ from their neutral values, so a swapped order
        // shows up in the positions. Vertex 1: (1,0,0) plus (0,1,0) is (1,1,0), times (2,3,1) is
        // (2,3,0), doubled (4,6,0), turned (-6,4,0), moved (4,4,0).
        DisplayVertexContainerIndices(display, triangle, ShapeTransform(), VQ::Vector3(2.0f, 3.0f, 1.0f), true, 1.5f, yellow,
            VQ::Vector3(0.0f, 1.0f, 0.0f));

        // The colour is set once for the whole container, not once per label. The size checks are
        // fatal because the lines after them index into the vectors.
        ASSERT_EQ(display.m_colors.size(), 1u);
        EXPECT_EQ(display.m_colors[0], yellow);
        ASSERT_EQ(display.m_labels.size(), 3u);
        // ((v + offset) * scale) doubled, turned a quarter (x, y) -> (-y, x), moved 10 along x.
        const VQ::Vector3 expected[] = { VQ::Vector3(4.0f, 0.0f, 0.0f), VQ::Vector3(4.0f, 4.0f, 0.0f), VQ::Vector3(-2.0f, 0.0f, 2.0f) };
        for (size_t i = 0; i < 3; ++i)
        {
            const Label& label = display.m_labels[i];
            EXPECT_EQ(label.m_text, "[" + std::to_string(i) + "]");
            EXPECT_TRUE(label.m_position.IsClose(expected[i], 1e-4f))
                << label.m_position.GetX() << " " << label.m_position.GetY() << " " << label.m_position.GetZ();
            EXPECT_EQ(label.m_size, 1.5f);
            EXPECT_TRUE(label.m_center);
            EXPECT_EQ(label.m_offsetX, 0);
            EXPECT_EQ(label.m_offsetY, 0);
        }
    }

    TEST(VertexContainerDisplay, TwoDimensionalVerticesLieAtZeroAndUnreadableOnesAreSkipped)
    {
        // Index 1 is unreadable, which leaves a gap in the middle of the container.
        const Vertices<VQ::Vector2> square(
            { VQ::Vector2(1.0f, 1.0f), VQ::Vector2(2.0f, 2.0f), VQ::Vector2(3.0f, 3.0f) }, { 1 });
        LabelRecorder display;
        DisplayVertexContainerIndices(display, square, VQ::Transform::CreateIdentity(), VQ::Vector3(1.0f), true, 1.0f,
            VQ::Color(1.0f, 1.0f, 1.0f, 1.0f), VQ::Vector3(0.0f, 0.0f, 5.0f));
        ASSERT_EQ(display.m_labels.size(), 2u);
        // Labels carry the container index, not a running count: after the gap the second label
        // reads [2]. The vertex (3,3) gets z 0, and the offset of 5 lifts it to (3,3,5).
        EXPECT_EQ(display.m_labels[0].m_text, "[0]");
        EXPECT_TRUE(display.m_labels[0].m_position.IsClose(VQ::Vector3(1.0f, 1.0f, 5.0f)));
        EXPECT_EQ(display.m_labels[1].m_text, "[2]");
        EXPECT_TRUE(display.m_labels[1].m_position.IsClose(VQ::Vector3(3.0f, 3.0f, 5.0f)));
    }

    TEST(VertexContainerDisplay, WithTheDisplayOffNothingIsDrawnAndTheColourIsKept)
    {
        const Vertices<VQ::Vector3> triangle({ VQ::Vector3(0.0f), VQ::Vector3(1.0f), VQ::Vector3(2.0f) });
        LabelRecorder display;
        DisplayVertexContainerIndices(display, triangle, VQ::Transform::CreateIdentity(), VQ::Vector3(1.0f), false, 1.0f,
            VQ::Color(1.0f, 0.0f, 0.0f, 1.0f), VQ::Vector3(0.0f));
        // Not even the colour may be set, since that would change the state of a display that
        // draws nothing.
        EXPECT_TRUE(display.m_colors.empty());
        EXPECT_TRUE(display.m_labels.empty());
    }
} // namespace
