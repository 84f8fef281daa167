#include "ModelTestFixture.h"

#include <Lumora/RPI.Reflect/Model/ModelKdTree.h>

namespace RpiTest
{
    class ModelKdTreeTest : public ModelTest
    {
    protected:
        //! Builds the tree over the model kept by the test, so the tree's views stay valid.
        const ModelKdTree& Build(const std::vector<MeshSource>& meshes)
        {
            m_model = Model({ Lod(meshes) });
            EXPECT_TRUE(m_tree.Build(m_model.Get()));
            return m_tree;
        }
        static std::size_t Leaves(const ModelKdTreeNode* node)
        {
            return !node ? 0 : node->IsLeaf() ? 1 : Leaves(node->GetChild(0)) + Leaves(node->GetChild(1));
        }

        Asset<ModelAsset> m_model;
        ModelKdTree m_tree;
    };

    TEST_F(ModelKdTreeTest, NodesSplitOnlyAboveThirtyTrianglesAndWhenFewAreDuplicated)
    {
        EXPECT_FALSE(ModelKdTree().Build(nullptr));

        const ModelKdTree& thirty = Build({ Strip(30) });
        ASSERT_NE(thirty.GetRoot(), nullptr);
        EXPECT_TRUE(thirty.GetRoot()->IsLeaf());
        EXPECT_EQ(thirty.GetRoot()->GetTriangles().size(), 30u);

        ModelKdTree separated;
        const Asset<ModelAsset> model = Model({ Lod({ Strip(31) }) });
        ASSERT_TRUE(separated.Build(model.Get()));
        const ModelKdTreeNode* root = separated.GetRoot();
        ASSERT_FALSE(root->IsLeaf());
        EXPECT_EQ(root->GetSplitAxis(), ModelKdTree::X);
        EXPECT_TRUE(root->GetChild(0)->IsLeaf());
        EXPECT_TRUE(root->GetChild(1)->IsLeaf());
        // The middle triangle crosses the split and is kept on both sides.
        EXPECT_EQ(root->GetChild(0)->GetTriangles().size(), 16u);
        EXPECT_EQ(root->GetChild(1)->GetTriangles().size(), 16u);
        EXPECT_TRUE(root->GetTriangles().empty());

        // Forty triangles that all cross the middle of the longest extent stay together.
        MeshSource crossing;
        for (int i = 0; i < 40; ++i)
        {
            const float z = 0.01f * static_cast<float>(i);
            const uint32_t first = static_cast<uint32_t>(crossing.m_positions.size() / 3);
            crossing.m_positions.insert(crossing.m_positions.end(), { 0, 0, z, 10, 0, z, 0, 1, z });
            crossing.m_indices.insert(crossing.m_indices.end(), { first, first + 1, first + 2 });
        }
        ModelKdTree straddled;
        const Asset<ModelAsset> crossingModel = Model({ Lod({ crossing }) });
        ASSERT_TRUE(straddled.Build(crossingModel.Get()));
        EXPECT_TRUE(straddled.GetRoot()->IsLeaf());
        EXPECT_EQ(straddled.GetRoot()->GetTriangles().size(), 40u);
    }

    TEST_F(ModelKdTreeTest, TheSplitAxisIsTheLongestExtentPreferringXThenY)
    {
        struct Case
        {
            VQ::Aabb box;
            ModelKdTree::ESplitAxis axis;
            float position;
        };
        const Case cases[] = {
            { VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 2, 2, 1), ModelKdTree::X, 1.0f },
            { VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 1, 4, 4), ModelKdTree::Y, 2.0f },
            { VQ::Aabb::CreateFromMinMaxValues(0, 0, -3, 1, 1, 3), ModelKdTree::Z, 0.0f },
            { VQ::Aabb::CreateFromMinMaxValues(1, 1, 1, 1, 1, 1), ModelKdTree::X, 1.0f },
        };
        for (const Case& c : cases)
        {
            const auto [axis, position] = ModelKdTree::SearchForBestSplitAxis(c.box);
            EXPECT_EQ(axis, c.axis);
            EXPECT_FLOAT_EQ(position, c.position);
        }
    }

    TEST_F(ModelKdTreeTest, RaysFindTheSameNearestHitAsTheBruteForceTest)
    {
        // Three layers of strips at different heights, front faces up, so each ray has one nearest answer.
        const ModelKdTree& tree = Build({ Strip(120, 0.0f), Strip(120, 1.0f), Strip(60, 2.0f) });
        ASSERT_FALSE(tree.GetRoot()->IsLeaf());
        EXPECT_GT(Leaves(tree.GetRoot()), 4u);
        for (float x = 0.05f; x < 121.0f; x += 0.7f)
        {
            SCOPED_TRACE(x);
            const VQ::Vector3 start(x, 0.1f, 3.0f);
            const VQ::Vector3 direction(0, 0, -4.0f);
            float treeDistance = -1;
            float bruteDistance = -1;
            VQ::Vector3 treeNormal;
            VQ::Vector3 bruteNormal;
            const bool treeHit = tree.RayIntersection(start, direction, treeDistance, treeNormal);
            ASSERT_EQ(treeHit, m_model->BruteForceRayIntersect(start, direction, bruteDistance, bruteNormal));
            EXPECT_FLOAT_EQ(treeDistance, bruteDistance);
            if (treeHit)
            {
                EXPECT_TRUE(treeNormal.IsClose(bruteNormal));
            }
        }
    }

    TEST_F(ModelKdTreeTest, AMissLeavesTheOutputsAndStillListsTheBoxesTheRayStartsIn)
    {
        const ModelKdTree& tree = Build({ Strip(10) });
        float distance = -1;
        VQ::Vector3 normal(7, 7, 7);
        // Starts inside the root box, above the gap of the first triangle, pointing away from all faces.
        const VQ::Vector3 start(0.8f, 0.8f, 0.0f);
        EXPECT_FALSE(tree.RayIntersection(start, VQ::Vector3(0, 0, 1), distance, normal));
        EXPECT_EQ(distance, -1);
        EXPECT_EQ(normal, VQ::Vector3(7, 7, 7));
        VQStd::vector<VQ::Aabb> boxes{ VQ::Aabb::CreateNull() };
        tree.GetPenetratedBoxes(start, VQ::Vector3(0, 0, 1), boxes);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1], tree.GetRoot()->GetBoundBox());

        VQStd::vector<VQ::Aabb> missed;
        tree.GetPenetratedBoxes(VQ::Vector3(0, 50, 0), VQ::Vector3(0, 1, 0), missed);
        EXPECT_TRUE(missed.empty());
    }

    TEST_F(ModelKdTreeTest, MeshesPastTheIndexWidthAreLeftOutWithAWarning)
    {
        for (const std::size_t count : { std::size_t{ 256 }, std::size_t{ 257 } })
        {
            SCOPED_TRACE(count);
            m_trace.Clear();
            std::vector<MeshSource> meshes;
            for (std::size_t i = 0; i < count; ++i)
            {
                meshes.push_back(Strip(1, static_cast<float>(i)));
            }
            ModelKdTree tree;
            const Asset<ModelAsset> model = Model({ Lod(meshes) });
            ASSERT_TRUE(tree.Build(model.Get()));
            EXPECT_EQ(tree.GetMeshes().size(), 256u);
            EXPECT_EQ(m_trace.Warnings().size(), count > 256 ? 1u : 0u);
        }
    }

    TEST_F(ModelKdTreeTest, TrianglesWithoutPositionsOrWithIndicesPastThemAreIgnored)
    {
        MeshSource broken = Strip(40);
        broken.m_indices[0] = 1000;
        MeshSource wide = Strip(2, 5.0f);
        wide.m_positionElementSize = 24;
        const ModelKdTree& tree = Build({ broken, wide });
        ASSERT_EQ(tree.GetMeshes().size(), 2u);
        float distance = 0;
        VQ::Vector3 normal;
        // The first triangle's corner is outside the mesh; the second triangle is still found.
        EXPECT_FALSE(tree.RayIntersection(VQ::Vector3(0.2f, 0.2f, 1), VQ::Vector3(0, 0, -2), distance, normal));
        EXPECT_TRUE(tree.RayIntersection(VQ::Vector3(1.2f, 0.2f, 1), VQ::Vector3(0, 0, -2), distance, normal));
        EXPECT_FLOAT_EQ(distance, 0.5f);
    }
} // namespace RpiTest
