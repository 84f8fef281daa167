/*
 * Checks which entities a camera sees in a small octree and what the debug drawing shows for it.
 * The fixture places three entries by hand; UpdateVisibility then stores the camera and the
 * visible ids, and DisplayVisibility draws from that stored state. The ed_visibility variables
 * steer both calls and outlive a test, so each test sets them back once it is done.
 */
#include <VqFramework/Viewport/ViewportScreen.h>
#include <VqFramework/Visibility/EntityVisibilityQuery.h>
#include <VqFramework/Visibility/OctreeSystemComponent.h>

#include <VqFramework/Visibility/VisibilityDebugDraw.h>

#include <Tests/Common/NameDictionaryScope.h>
#include <Tests/Common/TestDebugDisplayRequests.h>

#include <VqCore/Component/Entity.h>

#include <gtest/gtest.h>

namespace
{
    using VqFramework::VisibilityEntry;

    struct VisibilityQuery : ::testing::Test
    {
        VisibilityQuery()
        {
            // The camera sits at the origin and looks along +y, so y = 10 is in view and y = -10
            // is behind it.
            Place(m_front, m_frontEntry, VQ::Vector3(0, 10, 0), VisibilityEntry::TYPE_Entity);
            Place(m_behind, m_behindEntry, VQ::Vector3(0, -10, 0), VisibilityEntry::TYPE_Entity);
            // Shares the front entity but has another type, and lies in view as well. If types
            // were not filtered, id 1 would show up twice in the results.
            Place(m_front, m_otherKind, VQ::Vector3(1, 10, 0), VisibilityEntry::TYPE_None);
        }
        // The scene holds pointers to the entries, and the entries are declared after the octree,
        // so they would be destroyed first. Removing them here, before any member goes, keeps the
        // octree from pointing at dead entries.
        ~VisibilityQuery() override
        {
            for (VisibilityEntry* entry : { &m_frontEntry, &m_behindEntry, &m_otherKind })
            {
                m_octree.GetDefaultVisibilityScene()->RemoveEntry(*entry);
            }
        }
        void Place(VQ::Entity& entity, VisibilityEntry& entry, const VQ::Vector3& at, VisibilityEntry::TypeFlags type)
        {
            entry.m_boundingBox = VQ::Aabb::CreateCenterRadius(at, 0.5f);
            // Stores a plain pointer, so the entity has to outlive the entry's stay in the scene.
            entry.m_userData = &entity;
            entry.m_typeFlags = type;
            m_octree.GetDefaultVisibilityScene()->InsertOrUpdateEntry(entry);
        }

        VqTest::NameDictionaryScope m_names;
        VqFramework::OctreeSystemComponent m_octree;
        // The entities are never initialised or activated; the tests only need them to carry an
        // id.
        VQ::Entity m_front{ VQ::EntityId(1), "front" };
        VQ::Entity m_behind{ VQ::EntityId(2), "behind" };
        VisibilityEntry m_frontEntry;
        VisibilityEntry m_behindEntry;
        VisibilityEntry m_otherKind;
        VqFramework::EntityVisibilityQuery m_query;
        const VqFramework::CameraState m_camera =
            VqFramework::CreateIdentityDefaultCamera(VQ::Vector3::CreateZero(), VqFramework::ScreenSize{ 800, 600 });
    };

    TEST_F(VisibilityQuery, OnlyEntityEntriesInsideTheFrustumAreVisible)
    {
        // The debug boxes are gathered during UpdateVisibility, so the variable only has to be on
        // around that call.
        ed_visibility_showDebug = true;
        m_query.UpdateVisibility(m_camera);
        ed_visibility_showDebug = false;
        EXPECT_EQ(m_query.GetVisibleEntityIds(), (std::vector<VQ::EntityId>{ VQ::EntityId(1) }));
        const VqFramework::OctreeDebug& debug = m_query.GetOctreeDebug();
        EXPECT_EQ(debug.m_nodeBoxes.size(), 1u);
        // All three entries count here, even the one behind the camera, while the frustum list
        // below holds just the visible entity's box.
        EXPECT_EQ(debug.m_entryBoxesInBounds.size(), 3u);
        EXPECT_EQ(debug.m_entryBoxesInFrustum.size(), 1u);

        m_query.UpdateVisibility(m_camera);
        // An update with debugging off empties the boxes left by the previous one, yet still finds
        // the visible entity.
        EXPECT_TRUE(m_query.GetOctreeDebug().m_nodeBoxes.empty());
        EXPECT_EQ(m_query.GetVisibleEntityIds().size(), 1u);
    }

    TEST_F(VisibilityQuery, APinnedCameraStaysInUse)
    {
        // Half a turn about z makes this camera look along -y, towards the entity that the other
        // camera cannot see.
        const VqFramework::CameraState turned = VqFramework::CreateDefaultCamera(
            VQ::Transform::CreateRotationZ(3.1415927f), VqFramework::ScreenSize{ 800, 600 });
        ed_visibility_pinCamera = true;
        m_query.UpdateVisibility(m_camera);
        // While pinned, the first camera stays in use and the one passed here is ignored, so the
        // result is still entity 1.
        m_query.UpdateVisibility(turned);
        ed_visibility_pinCamera = false;
        EXPECT_EQ(m_query.GetVisibleEntityIds(), (std::vector<VQ::EntityId>{ VQ::EntityId(1) }));
        m_query.UpdateVisibility(turned);
        EXPECT_EQ(m_query.GetVisibleEntityIds(), (std::vector<VQ::EntityId>{ VQ::EntityId(2) }));
    }

    //! Keeps the colours set as well as the points.
    struct ColouredDisplay : UnitTest::TestDebugDisplayRequests
    {
        // Records each colour in call order, so the tests can check how many were set as well as
        // which.
        void SetColor(const VQ::Color& color) override { m_colours.push_back(color); }
        std::vector<VQ::Color> m_colours;
    };

    TEST_F(VisibilityQuery, DisplayVisibilityDrawsWhatItsVariablesSelect)
    {
        // Debugging must be on for this update, or there would be no octree boxes for the octree
        // row to draw.
        ed_visibility_showDebug = true;
        m_query.UpdateVisibility(m_camera);

        UnitTest::TestDebugDisplayRequests fromAttributes;
        // Draws the same camera's frustum directly, as the reference for the attributes row.
        VqFramework::DisplayFrustum(VqFramework::ViewFrustumAttributesFromCameraState(m_camera), fromAttributes);
        const VQ::Color white(1, 1, 1, 1);
        const VQ::Color green(0.565f, 0.933f, 0.565f, 1);
        const VQ::Color grey(0.502f, 0.502f, 0.502f, 1);

        struct Case
        {
            const char* name;
            bool showDebug, fromPlanes, fromAttributes, octree;
            size_t points;
            std::vector<VQ::Color> colours;
        };
        // The first row turns everything on except showDebug, which shows that it gates the rest.
        // The octree row expects 8 points for each of 5 boxes: 1 node, 3 entries in bounds and 1
        // in the frustum.
        const Case cases[] = {
            { "debug off", false, true, true, true, 0, {} },
            { "planes", true, true, false, false, 36, { white } },
            { "attributes", true, false, true, false, 24, { white } },
            { "octree", true, false, false, true, 5 * 8, { white, white, green, grey } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Sets all four variables for each row, so none carries over from the row before.
            ed_visibility_showDebug = c.showDebug;
            ed_visibility_debugFrustumFromPlanes = c.fromPlanes;
            ed_visibility_debugFrustumFromAttributes = c.fromAttributes;
            ed_visibility_debugOctree = c.octree;
            ColouredDisplay display;
            m_query.DisplayVisibility(display);
            EXPECT_EQ(display.GetPoints().size(), c.points);
            // Must stop on a mismatch, because the loop below indexes both lists with the same
            // counter.
            ASSERT_EQ(display.m_colours.size(), c.colours.size());
            for (size_t i = 0; i < c.colours.size(); ++i)
            {
                EXPECT_TRUE(display.m_colours[i].IsClose(c.colours[i])) << i;
            }
            if (c.fromAttributes && c.showDebug)
            {
                EXPECT_EQ(display.GetPoints(), fromAttributes.GetPoints()) << "the stored camera's attributes";
            }
        }

        // Without a stored camera only the octree is drawn.
        ed_visibility_showDebug = true;
        // Relies on the variables the last row left behind, with the octree on and both frustum
        // drawings off. Three colours are set but no points drawn, as a query that was never
        // updated has no boxes.
        ColouredDisplay fresh;
        VqFramework::EntityVisibilityQuery().DisplayVisibility(fresh);
        EXPECT_EQ(fresh.m_colours.size(), 3u);
        EXPECT_TRUE(fresh.GetPoints().empty());

        ed_visibility_showDebug = false;
        ed_visibility_debugFrustumFromPlanes = false;
        ed_visibility_debugFrustumFromAttributes = false;
        ed_visibility_debugOctree = true;
    }
} // namespace
