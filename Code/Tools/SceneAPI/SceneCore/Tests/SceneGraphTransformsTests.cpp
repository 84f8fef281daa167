/*
 * Checks how the transforms along a chain of scene nodes combine into one matrix, and when a
 * coordinate system rule takes over. The fixture fills a scene with transforms that are pure moves
 * along different axes, so the position in a result tells which nodes contributed.
 * BuildWorldTransform works from the graph alone, while DetermineWorldTransform also takes the
 * scene and a rule container. ExpectMatrix does the comparing for both.
 */
#include <SceneCore/Containers/RuleContainer.h>
#include <SceneCore/Containers/Scene.h>
#include <SceneCore/DataTypes/SceneDataInterfaces.h>
#include <SceneCore/Utilities/SceneGraphTransforms.h>

#include <gtest/gtest.h>

namespace SceneGraphTransformsTests
{
    using namespace VQ::SceneAPI;
    using VQ::Matrix3x4;
    using VQ::Vector3;
    using NodeIndex = Containers::SceneGraph::NodeIndex;

    // The world flag says that the matrix already includes what lies above the node.
    // DetermineWorldTransform heeds it and BuildWorldTransform does not.
    class Transform : public DataTypes::ITransform
    {
    public:
        VQ_RTTI(Transform, "{3C4D5E6F-7A8B-4C9D-8E0F-1A2B3C4D5E70}", DataTypes::ITransform);
        Transform(const Matrix3x4& matrix, bool world = false)
            : m_matrix(matrix)
            , m_world(world)
        {
        }
        Matrix3x4& GetMatrix() override { return m_matrix; }
        const Matrix3x4& GetMatrix() const override { return m_matrix; }
        bool IsWorldTransform() const override { return m_world; }
        Matrix3x4 m_matrix;
        bool m_world;
    };

    // Gives arm a first child that is no transform, so searches for a transform have to step past
    // it.
    class Marker : public DataTypes::IBoneData
    {
    public:
        VQ_RTTI(Marker, "{4D5E6F7A-8B9C-4D0E-9F1A-2B3C4D5E6F81}", DataTypes::IBoneData);
        const Matrix3x4& GetWorldTransform() const override { return m_world; }
        Matrix3x4 m_world = Matrix3x4::CreateIdentity();
    };

    // The defaults describe an identity system that is switched on, so a test sets just the parts
    // it wants to differ.
    class CoordinateSystemRule : public DataTypes::ICoordinateSystemRule
    {
    public:
        VQ_RTTI(CoordinateSystemRule, "{5E6F7A8B-9C0D-4E1F-8A2B-3C4D5E6F7A92}", DataTypes::ICoordinateSystemRule);
        bool GetUseAdvancedData() const override { return m_advanced; }
        const VQStd::string& GetOriginNodeName() const override { return m_origin; }
        const VQ::Quaternion& GetRotation() const override { return m_rotation; }
        const Vector3& GetTranslation() const override { return m_translation; }
        float GetScale() const override { return m_scale; }

        bool m_advanced = true;
        VQStd::string m_origin;
        VQ::Quaternion m_rotation = VQ::Quaternion::CreateIdentity();
        Vector3 m_translation = Vector3::CreateZero();
        float m_scale = 1.0f;
    };

    Matrix3x4 Move(float x, float y, float z)
    {
        return Matrix3x4::CreateTranslation(Vector3(x, y, z));
    }

    // Compares all 12 elements within 0.00001 and names the row and column of a mismatch. The
    // tolerance is small enough to notice a rotation of a thousandth of a radian.
    void ExpectMatrix(const Matrix3x4& actual, const Matrix3x4& expected)
    {
        for (int row = 0; row < 3; ++row)
        {
            for (int column = 0; column < 4; ++column)
            {
                EXPECT_NEAR(actual.GetElement(row, column), expected.GetElement(row, column), 1e-5f) << row << "," << column;
            }
        }
    }

    // root -> body (moved 1,0,0; world when asked) -> arm (own content 0,2,0, end-point child 0,0,3) -> hand (nothing)
    class TransformsTest : public ::testing::Test
    {
    protected:
        // The flag decides whether body counts as a world transform; the rest of the tree is the
        // same in both cases.
        explicit TransformsTest(bool bodyIsWorld = false)
        {
            Containers::SceneGraph& graph = m_scene.GetGraph();
            m_top = graph.AddChild(graph.GetRoot(), "top", VQStd::make_shared<Transform>(Move(0, 0, 10)));
            m_body = graph.AddChild(m_top, "body", VQStd::make_shared<Transform>(Move(1, 0, 0), bodyIsWorld));
            m_arm = graph.AddChild(m_body, "arm", VQStd::make_shared<Transform>(Move(0, 2, 0)));
            m_marker = graph.AddChild(m_arm, "marker", VQStd::make_shared<Marker>());
            const NodeIndex local = graph.AddChild(m_arm, "local", VQStd::make_shared<Transform>(Move(0, 0, 3)));
            // The mark is what makes this transform belong to arm. Without it, local would be an
            // ordinary child with a place of its own, as body is below top.
            graph.MakeEndPoint(local);
            // Without content or children, hand adds nothing and takes over the matrix of arm.
            m_hand = graph.AddChild(m_arm, "hand");
            m_loose = graph.AddChild(graph.GetRoot(), "loose");
        }

        Containers::Scene m_scene{ "s" };
        NodeIndex m_top, m_body, m_arm, m_marker, m_hand, m_loose;
    };

    // For body the moves of top and body add up to (1, 0, 10). For arm, the end-point child adds 3
    // on z and arm's own move of 2 on y is dropped, giving (1, 0, 13). A node without any
    // transform above it, or an invalid index, gives the identity.
    TEST_F(TransformsTest, WorldTransformsMultiplyDownFromTheTop)
    {
        const Containers::SceneGraph& graph = m_scene.GetGraph();
        ExpectMatrix(Utilities::BuildWorldTransform(graph, m_loose), Matrix3x4::CreateIdentity());
        ExpectMatrix(Utilities::BuildWorldTransform(graph, NodeIndex()), Matrix3x4::CreateIdentity());
        ExpectMatrix(Utilities::BuildWorldTransform(graph, m_body), Move(1, 0, 10));
        // The end-point child's transform wins over the node's own content.
        ExpectMatrix(Utilities::BuildWorldTransform(graph, m_arm), Move(1, 0, 13));
        ExpectMatrix(Utilities::BuildWorldTransform(graph, m_hand), Move(1, 0, 13));
    }

    // Pure moves give the same result in either order, so this test needs a rotation. A quarter
    // turn about z carries the child's move (1, 0, 0) to about (0, 1, 0); with the factors swapped
    // it would stay at (1, 0, 0).
    TEST_F(TransformsTest, TheOrderIsParentFirst)
    {
        Containers::SceneGraph& graph = m_scene.GetGraph();
        const Matrix3x4 turn = Matrix3x4::CreateRotationZ(1.5707963f);
        const NodeIndex turned = graph.AddChild(graph.GetRoot(), "turned", VQStd::make_shared<Transform>(turn));
        const NodeIndex moved = graph.AddChild(turned, "moved", VQStd::make_shared<Transform>(Move(1, 0, 0)));
        ExpectMatrix(Utilities::BuildWorldTransform(graph, moved), turn * Move(1, 0, 0));
    }

    // TEST_F creates the fixture without arguments, so a subclass is needed to pass the flag.
    class WorldSpaceTransformsTest : public TransformsTest
    {
    protected:
        WorldSpaceTransformsTest()
            : TransformsTest(true)
        {
        }
    };

    TEST_F(WorldSpaceTransformsTest, WithoutRulesTheWalkStopsAtAWorldTransform)
    {
        const Containers::RuleContainer none;
        // The walk takes 3 on z from arm and 1 on x from body, then stops, so the 10 on z from top
        // is missing. The call after it ignores the flag and reaches 13.
        ExpectMatrix(Utilities::DetermineWorldTransform(m_scene, m_arm, none), Move(1, 0, 3));
        ExpectMatrix(Utilities::BuildWorldTransform(m_scene.GetGraph(), m_arm), Move(1, 0, 13));
    }

    TEST_F(TransformsTest, AnAdvancedCoordinateSystemRuleReplacesTheNodesTransform)
    {
        Containers::RuleContainer rules;
        auto rule = VQStd::make_shared<CoordinateSystemRule>();
        // This tiny rotation would put about 0.001 into the matrix, far above the tolerance of
        // ExpectMatrix. The exact identity is expected, so a rotation this close to none has to be
        // ignored.
        rule->m_rotation = VQ::Quaternion(0.0f, 0.0f, 0.0005f, 1.0f);
        // This container gets its own copy of the rule, while the second one below holds the
        // object itself, so the later edits to it take effect there without adding it again.
        rules.AddRule(VQStd::make_shared<CoordinateSystemRule>(*rule));
        ExpectMatrix(Utilities::DetermineWorldTransform(m_scene, m_arm, rules), Matrix3x4::CreateIdentity());

        Containers::RuleContainer moving;
        rule->m_rotation = VQ::Quaternion::CreateIdentity();
        rule->m_translation = Vector3(0, 0, 5);
        rule->m_scale = 2.0f;
        // An origin that names no node is skipped, and translation and scale still apply.
        rule->m_origin = "no.such.node";
        moving.AddRule(rule);
        Matrix3x4 expected = Move(0, 0, 5);
        for (int axis = 0; axis < 3; ++axis)
        {
            // The scale goes on the diagonal and leaves the translation at 5, so points are scaled
            // first and moved afterwards.
            expected.SetElement(axis, axis, 2.0f);
        }
        ExpectMatrix(Utilities::DetermineWorldTransform(m_scene, m_arm, moving), expected);

        rule->m_origin = "top.body";
        // The inverse of body's world matrix is applied first, which makes body the origin. Its
        // move (-1, 0, -10) is doubled and then shifted by 5 on z, so the result sits at (-2, 0,
        // -15).
        ExpectMatrix(Utilities::DetermineWorldTransform(m_scene, m_arm, moving), expected * Move(1, 0, 10).GetInverseFull());

        rule->m_advanced = false;
        // With the advanced data switched off the rule has no effect, and the result is the one
        // BuildWorldTransform gives for arm.
        ExpectMatrix(Utilities::DetermineWorldTransform(m_scene, m_arm, moving), Move(1, 0, 13));
    }

    // The search covers direct children and accepts classes derived from the requested type. It
    // passes over marker to find local, does not return arm itself although arm holds a transform,
    // and finds no bone below top because marker lies deeper.
    TEST_F(TransformsTest, ImmediateChildrenAreSearchedInOrder)
    {
        const Containers::SceneGraph& graph = m_scene.GetGraph();
        EXPECT_EQ(Utilities::GetImmediateChildOfType(graph, m_arm, DataTypes::IBoneData::RTTI_Type()), m_marker);
        EXPECT_EQ(Utilities::GetImmediateChildOfType(graph, m_arm, DataTypes::ITransform::RTTI_Type()), graph.Find("top.body.arm.local"));
        EXPECT_FALSE(Utilities::GetImmediateChildOfType(graph, m_top, DataTypes::IBoneData::RTTI_Type()).IsValid());
        EXPECT_FALSE(Utilities::GetImmediateChildOfType(graph, m_hand, DataTypes::ITransform::RTTI_Type()).IsValid());
        EXPECT_FALSE(Utilities::GetImmediateChildOfType(graph, NodeIndex(), DataTypes::ITransform::RTTI_Type()).IsValid());
    }
} // namespace SceneGraphTransformsTests
