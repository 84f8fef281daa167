/*
 * Pins the points and colours that the visibility debug drawing emits, and then the recorder that
 * captures them. Known frustums and boxes are drawn into a TestDebugDisplayRequests, whose points
 * are compared in order, two per line, so a change of drawing order fails as surely as a wrong
 * corner. The later tests turn to the recorder itself: its matrix stack, drawing from its own
 * list, and popping an empty stack. The octree test switches global variables and sets them to
 * true when it ends.
 */
#include <VqFramework/Visibility/EntityVisibilityQuery.h>
#include <VqFramework/Visibility/VisibilityDebugDraw.h>

#include <Common/RecordingTrace.h>
#include <Common/TestDebugDisplayRequests.h>

#include <VqCore/Math/Quaternion.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using UnitTest::TestDebugDisplayRequests;

    //! Also keeps the colours set, one per SetColor, with the number of points recorded before it.
    struct ColourRecorder : TestDebugDisplayRequests
    {
        // The point count places a colour change in the drawing sequence: a wire box records 8
        // points, so a count of 16 means two boxes came before it.
        void SetColor(const VQ::Color& color) override { m_colours.push_back({ color, GetPoints().size() }); }
        std::vector<std::pair<VQ::Color, size_t>> m_colours;
    };

    void ExpectPoints(const VQStd::vector<VQ::Vector3>& actual, const std::vector<VQ::Vector3>& expected)
    {
        // A fatal failure leaves only this helper, which protects the indexing below; the calling
        // test goes on.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_TRUE(actual[i].IsClose(expected[i], 1e-4f))
                << "point " << i << ": (" << actual[i].GetX() << ", " << actual[i].GetY() << ", " << actual[i].GetZ() << ")";
        }
    }

    TEST(DisplayFrustum, FromAttributesDrawsTheNearThenFarRectangleThenTheSides)
    {
        // The view looks along +y. With a 90 degree angle and an aspect of 1, the half extent
        // equals the distance: 1 at the near plane, 2 at the far one. Corners run top left, top
        // right, bottom right, bottom left.
        const VQ::Vector3 n1(-1, 1, 1), n2(1, 1, 1), n3(1, 1, -1), n4(-1, 1, -1);
        const VQ::Vector3 f1(-2, 2, 2), f2(2, 2, 2), f3(2, 2, -2), f4(-2, 2, -2);
        // Twelve edges make 24 points: four edges of the near rectangle, four of the far one, then
        // the four sides joining them.
        const std::vector<VQ::Vector3> expected{ n1, n2, n1, n4, n2, n3, n4, n3, f1, f2, f1, f4, f2, f3, f4, f3, n1, f1, n2, f2, n3, f3, n4, f4 };

        TestDebugDisplayRequests display;
        VqFramework::DisplayFrustum(VQ::ViewFrustumAttributes(VQ::Transform::CreateIdentity(), 1.0f, 1.5707964f, 1.0f, 2.0f), display);
        ExpectPoints(display.GetPoints(), expected);

        // The transform places the corners: a camera turned a half turn about z and moved.
        TestDebugDisplayRequests moved;
        const VQ::Transform placed = VQ::Transform::CreateFromQuaternionAndTranslation(
            VQ::Quaternion::CreateRotationZ(3.1415927f), VQ::Vector3(10, 0, 0));
        // Uses the overload with separate values, so both ways of passing the same attributes are
        // covered.
        VqFramework::DisplayFrustum(placed, 1.0f, 1.5707964f, 1.0f, 2.0f, moved);
        std::vector<VQ::Vector3> expectedMoved;
        for (const VQ::Vector3& point : expected)
        {
            // A half turn about z negates x and y, and the translation then adds 10 to x: (-1, 1,
            // 1) becomes (11, -1, 1).
            expectedMoved.push_back(VQ::Vector3(10 - point.GetX(), -point.GetY(), point.GetZ()));
        }
        ExpectPoints(moved.GetPoints(), expectedMoved);
    }

    // Builds a box with x from -1 to 1, y from 1 to 3 and a floor at z = -1; the caller supplies
    // the top plane. A point lies on a plane when normal · point + distance is 0, so normal (0,
    // -1, 0) with distance 3 gives y = 3. The normals point into the box.
    VQ::Frustum BoxFrustum(const VQ::Plane& top)
    {
        return VQ::Frustum(VQ::Plane::CreateFromNormalAndDistance(VQ::Vector3(0, 1, 0), -1), // y = 1
            VQ::Plane::CreateFromNormalAndDistance(VQ::Vector3(0, -1, 0), 3), // y = 3
            VQ::Plane::CreateFromNormalAndDistance(VQ::Vector3(1, 0, 0), 1), // x = -1
            VQ::Plane::CreateFromNormalAndDistance(VQ::Vector3(-1, 0, 0), 1), // x = 1
            top, VQ::Plane::CreateFromNormalAndDistance(VQ::Vector3(0, 0, 1), 1)); // z = -1
    }

    TEST(DisplayFrustum, FromPlanesDrawsEachNormalFromItsFaceCentreThenTheEdges)
    {
        VqTest::RecordingTrace trace;
        TestDebugDisplayRequests display;
        VqFramework::DisplayFrustum(BoxFrustum(VQ::Plane::CreateFromNormalAndDistance(VQ::Vector3(0, 0, -1), 1)), display);

        // a to d are the near corners at y = 1 and e to h the far ones at y = 3. Within each four,
        // the order is top left, top right, bottom left, bottom right.
        const VQ::Vector3 a(-1, 1, 1), b(1, 1, 1), c(-1, 1, -1), d(1, 1, -1), e(-1, 3, 1), f(1, 3, 1), g(-1, 3, -1), h(1, 3, -1);
        const VQ::Vector3 middle(0, 2, 0); // every inward normal ends at the box's centre
        // Six normals come first, 12 points, in the order far, near, left, right, top, bottom.
        // Each has length 1, so the far one runs from (0, 3, 0) to (0, 2, 0). The 24 points of the
        // twelve edges follow.
        ExpectPoints(display.GetPoints(),
            { VQ::Vector3(0, 3, 0), middle, VQ::Vector3(0, 1, 0), middle, VQ::Vector3(-1, 2, 0), middle, VQ::Vector3(1, 2, 0), middle,
                VQ::Vector3(0, 2, 1), middle, VQ::Vector3(0, 2, -1), middle,
                a, b, a, c, b, d, c, d, e, f, e, g, f, h, g, h, a, e, b, f, d, h, c, g });
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(DisplayFrustum, CornersOfPlanesThatDoNotMeetAreReportedAndDrawnAtTheOrigin)
    {
        VqTest::RecordingTrace trace;
        TestDebugDisplayRequests display;
        // The top plane parallel to both side planes: every corner on it fails.
        VqFramework::DisplayFrustum(BoxFrustum(VQ::Plane::CreateFromNormalAndDistance(VQ::Vector3(1, 0, 0), 1)), display);
        // This top plane is x = -1, parallel to the left and right planes. A top corner needs the
        // top plane and one of those two, so the four top corners fail, one report each, while the
        // four bottom corners are still found.
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>(4, "Plane intersection of Frustum failed"));
        const VQStd::vector<VQ::Vector3>& points = display.GetPoints();
        // Failed corners do not shorten the drawing: 12 normal points and 24 edge points are
        // recorded as usual.
        ASSERT_EQ(points.size(), 36u);
        const VQ::Vector3 zero = VQ::Vector3::CreateZero();
        // Edges start at index 12, after the normals. Points 12 and 13 are the near top edge, both
        // ends failed; 14 and 15 are the near left edge, whose lower end is valid.
        EXPECT_TRUE(points[12] == zero && points[13] == zero) << "the near top edge";
        EXPECT_TRUE(points[14] == zero && points[15].IsClose(VQ::Vector3(-1, 1, -1))) << "the near left edge keeps its bottom corner";
    }

    TEST(DisplayOctreeDebug, EntryBoxesFollowTheirVariablesAndNodeBoxesAreAlwaysGrey)
    {
        VqFramework::OctreeDebug debug;
        // The numbers of boxes differ on purpose of the counts below: two here give 16 points,
        // while the single frustum box and the single node box give 8 each.
        debug.m_entryBoxesInBounds = { VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 1, 1, 1), VQ::Aabb::CreateFromMinMaxValues(2, 2, 2, 3, 3, 3) };
        debug.m_entryBoxesInFrustum = { VQ::Aabb::CreateFromMinMaxValues(0, 0, 0, 1, 1, 1) };
        debug.m_nodeBoxes = { VQ::Aabb::CreateFromMinMaxValues(-4, -4, -4, 4, 4, 4) };
        const VQ::Color white(1, 1, 1, 1), green(0.565f, 0.933f, 0.565f, 1), grey(0.502f, 0.502f, 0.502f, 1);

        struct Case
        {
            bool inBounds;
            bool inFrustum;
            std::vector<std::pair<VQ::Color, size_t>> colours; // with the points drawn before each
        };
        // With both variables on, white starts at 0, green after 16 points and grey after 16 + 8 =
        // 24. A group that is switched off sets no colour either, so its entry is missing from the
        // row.
        const Case cases[] = {
            { true, true, { { white, 0 }, { green, 16 }, { grey, 24 } } },
            { true, false, { { white, 0 }, { grey, 16 } } },
            { false, true, { { green, 0 }, { grey, 8 } } },
            { false, false, { { grey, 0 } } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "in bounds " << c.inBounds << ", in frustum " << c.inFrustum);
            ed_visibility_debugOctreeEntriesInBounds = c.inBounds;
            ed_visibility_debugOctreeEntriesInFrustum = c.inFrustum;
            ColourRecorder display;
            VqFramework::DisplayOctreeDebug(debug, display);
            // One colour per group is expected, not one per box: the two white boxes share a
            // single SetColor.
            ASSERT_EQ(display.m_colours.size(), c.colours.size());
            for (size_t i = 0; i < c.colours.size(); ++i)
            {
                EXPECT_TRUE(display.m_colours[i].first.IsClose(c.colours[i].first)) << i;
                EXPECT_EQ(display.m_colours[i].second, c.colours[i].second) << i;
            }
            // Grey is the last colour in each row, and the one node box adds 8 points: 24 + 8 = 32
            // with both variables on, 0 + 8 = 8 with both off.
            EXPECT_EQ(display.GetPoints().size(), c.colours.back().second + 8);
            EXPECT_TRUE(display.GetPoints().back() == VQ::Vector3(4, 4, 4)) << "the node box last";
        }
        // The variables are global and outlive this test, so they are not left at the last row's
        // false.
        ed_visibility_debugOctreeEntriesInBounds = true;
        ed_visibility_debugOctreeEntriesInFrustum = true;
    }

    TEST(TestDebugDisplayRequests, RecordsPointsThroughItsMatrixStack)
    {
        TestDebugDisplayRequests display;
        EXPECT_TRUE(display.GetPoints().empty());
        // Before anything is recorded there is no extent, so the bounds are invalid and not a box
        // at the origin.
        EXPECT_FALSE(display.GetAabb().IsValid());

        display.PushMatrix(VQ::Transform::CreateTranslation(VQ::Vector3(10, 0, 0)));
        display.DrawWireBox(VQ::Vector3(-1, -1, -1), VQ::Vector3(1, 1, 1));
        EXPECT_TRUE(display.GetPoints().front() == VQ::Vector3(9, -1, -1));
        EXPECT_TRUE(display.GetPoints()[1] == VQ::Vector3(9, -1, 1)) << "z varies fastest";
        EXPECT_TRUE(display.GetPoints().back() == VQ::Vector3(11, 1, 1));
        EXPECT_TRUE(display.GetAabb() == VQ::Aabb::CreateFromMinMaxValues(9, -1, -1, 11, 1, 1));

        // A pushed frame combines with the top; a premultiplied one replaces it.
        display.ClearPoints();
        // Joins the translation already on the stack, with the scale applied to the point first: x
        // = 1 becomes 1 * 2 + 10 = 12. The opposite order would give (1 + 10) * 2 = 22.
        display.PushMatrix(VQ::Transform::CreateUniformScale(2.0f));
        display.DrawLine(VQ::Vector3(1, 0, 0), VQ::Vector3(0, 1, 0));
        display.PushPremultipliedMatrix(VQ::Matrix3x4::CreateTranslation(VQ::Vector3(0, 0, 5)));
        // The quad lies in the xz plane, 2 wide in x and 4 high in z. Around z = 5 that gives x of
        // -1 and 1, z of 3 and 7; the absence of the 10 in x shows that the lower matrices were
        // not applied.
        display.DrawWireQuad(2.0f, 4.0f);
        ExpectPoints(display.GetPoints(),
            { VQ::Vector3(12, 0, 0), VQ::Vector3(10, 2, 0), VQ::Vector3(-1, 0, 3), VQ::Vector3(-1, 0, 7), VQ::Vector3(1, 0, 3),
                VQ::Vector3(1, 0, 7) });
        EXPECT_TRUE(display.PopPremultipliedMatrix().GetTranslation().IsClose(VQ::Vector3(0, 0, 5)));
        // These two pops match the two PushMatrix calls and bring back the identity, which the
        // sphere check below relies on.
        display.PopMatrix();
        display.PopMatrix();

        display.ClearPoints();
        display.DrawWireSphere(VQ::Vector3(0, 0, 3), 2.0f);
        ASSERT_EQ(display.GetPoints().size(), 60u * 64u);
        for (const VQ::Vector3& point : display.GetPoints())
        {
            // Only the distance from the centre is checked, so the test fixes the number of sphere
            // points but not their order.
            ASSERT_NEAR((point - VQ::Vector3(0, 0, 3)).GetLength(), 2.0f, 1e-4f);
        }
    }

    TEST(TestDebugDisplayRequests, DrawingWhatItRecordedRecordsItAgain)
    {
        // A caller may hand back the recorded points themselves, to draw them again: each drawing takes them as
        // they were at the call, though recording moves the list that holds them.
        using Draw = void (*)(TestDebugDisplayRequests&);
        struct Case
        {
            const char* m_name;
            Draw m_draw;
            std::vector<VQ::Vector3> m_added; //!< before the pushed translation of (10, 0, 0)
        };
        const VQ::Vector3 p0(1, 2, 3);
        const VQ::Vector3 p1(4, 5, 6);
        // Entries that pass points through add p0 and p1 again. The box entry expands its two
        // corners to eight points, z varying fastest and x slowest.
        const Case cases[] = {
            { "DrawPoints", [](TestDebugDisplayRequests& d) { d.DrawPoints(d.GetPoints()); }, { p0, p1 } },
            { "DrawLines", [](TestDebugDisplayRequests& d) { d.DrawLines(d.GetPoints(), VQ::Color()); }, { p0, p1 } },
            { "DrawTriangles", [](TestDebugDisplayRequests& d) { d.DrawTriangles(d.GetPoints(), VQ::Color()); }, { p0, p1 } },
            { "DrawTrianglesIndexed", [](TestDebugDisplayRequests& d) { d.DrawTrianglesIndexed(d.GetPoints(), { 0, 1 }, VQ::Color()); },
                { p0, p1 } },
            { "DrawLine", [](TestDebugDisplayRequests& d) { d.DrawLine(d.GetPoints()[0], d.GetPoints()[1]); }, { p0, p1 } },
            { "DrawLine with colours",
                [](TestDebugDisplayRequests& d) { d.DrawLine(d.GetPoints()[0], d.GetPoints()[1], VQ::Vector4(1.0f), VQ::Vector4(1.0f)); }, { p0, p1 } },
            { "DrawWireBox", [](TestDebugDisplayRequests& d) { d.DrawWireBox(d.GetPoints()[0], d.GetPoints()[1]); },
                { VQ::Vector3(1, 2, 3), VQ::Vector3(1, 2, 6), VQ::Vector3(1, 5, 3), VQ::Vector3(1, 5, 6), VQ::Vector3(4, 2, 3), VQ::Vector3(4, 2, 6),
                    VQ::Vector3(4, 5, 3), VQ::Vector3(4, 5, 6) } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            TestDebugDisplayRequests display;
            display.DrawLine(p0, p1);
            // A full list has to reallocate on the next append, which would invalidate references
            // into it. With spare capacity the case would pass without testing that.
            ASSERT_EQ(display.GetPoints().size(), display.GetPoints().capacity()) << "the next point must move the list";
            // Pushed after the first line, so repeated points can be told from the originals: p0
            // stays (1, 2, 3) and its repeat is (11, 2, 3).
            display.PushMatrix(VQ::Transform::CreateTranslation(VQ::Vector3(10, 0, 0)));
            c.m_draw(display);
            std::vector<VQ::Vector3> expected{ p0, p1 };
            for (const VQ::Vector3& point : c.m_added)
            {
                expected.push_back(point + VQ::Vector3(10, 0, 0));
            }
            ExpectPoints(display.GetPoints(), expected);
        }

        TestDebugDisplayRequests sphere;
        sphere.DrawLine(p0, p1);
        ASSERT_EQ(sphere.GetPoints().size(), sphere.GetPoints().capacity());
        // The centre refers to an element of the list being extended, so it has to keep its value
        // through all 3840 appended points.
        sphere.DrawWireSphere(sphere.GetPoints()[0], 2.0f);
        ASSERT_EQ(sphere.GetPoints().size(), 2u + 60u * 64u);
        // Starts at 2 to skip the ends of the initial line, which are not on the sphere.
        for (size_t i = 2; i < sphere.GetPoints().size(); ++i)
        {
            ASSERT_NEAR((sphere.GetPoints()[i] - p0).GetLength(), 2.0f, 1e-4f) << "point " << i;
        }
    }

    TEST(TestDebugDisplayRequests, PoppingTheIdentityIsReportedAndKeepsIt)
    {
        VqTest::RecordingTrace trace;
        TestDebugDisplayRequests display;
        display.PopMatrix();
        const VQ::Matrix3x4 popped = display.PopPremultipliedMatrix();
        // An unmatched pop still returns a usable matrix, the identity.
        EXPECT_TRUE(popped.IsClose(VQ::Matrix3x4::CreateIdentity()));
        EXPECT_EQ(trace.Errors(), (std::vector<std::string>{ "TestDebugDisplayRequest: Invalid call to PopMatrix when no matrices were pushed.",
                                      "TestDebugDisplayRequest: Invalid call to PopPremultipliedMatrix when no matrices were pushed." }));
        // The points come out unmoved, which shows that the base identity is still in place after
        // both refused pops.
        display.DrawLine(VQ::Vector3(1, 2, 3), VQ::Vector3(4, 5, 6));
        ExpectPoints(display.GetPoints(), { VQ::Vector3(1, 2, 3), VQ::Vector3(4, 5, 6) });
    }
} // namespace
