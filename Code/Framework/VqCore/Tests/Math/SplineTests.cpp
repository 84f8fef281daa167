/*
 * Checks the geometry and the notifications of the splines. The first tests ask for nearest
 * points, addresses and lengths on small shapes whose answers can be worked out by hand, including
 * very large coordinates and splines with too few vertices. The middle part records events to pin
 * the order in which a spline's own handlers and the user's callbacks run, what happens when a
 * callback destroys or rewires its spline, and what copying carries over. The last tests cover
 * straight segments, degenerate ones and the bounding box.
 */
#include "SplineTestUtils.h"

#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/BezierSpline.h>
#include <VqCore/Math/CatmullRomSpline.h>
#include <VqCore/Math/LinearSpline.h>
#include <VqCore/Math/Transform.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
    using namespace VQ;
    using VqTest::ExpectAddressNear;
    using VqTest::ExpectVector3Near;
    using VqTest::MakeSpline;

    // The distance reported by nearest-point queries when a spline has no segments.
    constexpr float LargestFloat = std::numeric_limits<float>::max();

    // Two sides of length 1, first along X and then along Y. Closing adds a third segment, the
    // diagonal of length sqrt(2) back to the origin.
    LinearSpline MakeCorner(bool closed = false)
    {
        return MakeSpline<LinearSpline>({ Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 0.0f) }, closed);
    }

    TEST(Spline, NearestAddressToAPointIsOnTheNearestPiece)
    {
        const LinearSpline spline = MakeCorner();
        // The point lies 0.5 from the second side, at half its height, so the squared distance is
        // 0.25.
        const PositionSplineQueryResult result = spline.GetNearestAddressPosition(Vector3(1.5f, 0.5f, 0.0f));
        ExpectAddressNear(result.m_splineAddress, 1, 0.5f);
        EXPECT_FLOAT_EQ(result.m_distanceSq, 0.25f);

        // Equally near two segments: the lower one wins, also where they meet.
        const LinearSpline square = MakeSpline<LinearSpline>({ Vector3(0.0f, 0.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f), Vector3(2.0f, 2.0f, 0.0f) });
        // The point is 0.5 from the first side at 1.5 / 2 = 0.75, and also 0.5 from the second
        // side at fraction 0.25. In the line below, the nearest point is the shared corner,
        // reported as the end of segment 0 and not as the start of segment 1.
        ExpectAddressNear(square.GetNearestAddressPosition(Vector3(1.5f, 0.5f, 0.0f)).m_splineAddress, 0, 0.75f);
        ExpectAddressNear(spline.GetNearestAddressPosition(Vector3(2.0f, -1.0f, 0.0f)).m_splineAddress, 0, 1.0f);
    }

    TEST(Spline, AddressesByDistanceAndFractionWalkTheSegments)
    {
        struct Case
        {
            float m_distance;
            u64 m_segment;
            float m_fraction;
        };
        const LinearSpline spline = MakeCorner();
        // Distances outside the spline stop at its ends. A distance of exactly 1.0 falls on the
        // joint and gives the start of segment 1, whereas the nearest-point query above names a
        // joint by the end of the lower segment.
        const Case byDistance[] = { { 1.5f, 1, 0.5f }, { 5.0f, 1, 1.0f }, { -1.0f, 0, 0.0f }, { 0.25f, 0, 0.25f }, { 1.0f, 1, 0.0f } };
        for (const Case& c : byDistance)
        {
            SCOPED_TRACE(c.m_distance);
            ExpectAddressNear(spline.GetAddressByDistance(c.m_distance), c.m_segment, c.m_fraction);
        }
        // Uses the same struct, with the fraction of the whole length in m_distance. On a length
        // of 2, the fraction 0.75 means distance 1.5, which is halfway along segment 1.
        const Case byFraction[] = { { 0.25f, 0, 0.5f }, { 0.75f, 1, 0.5f }, { 1.0f, 1, 1.0f }, { 7.0f, 1, 1.0f }, { -0.5f, 0, 0.0f } };
        for (const Case& c : byFraction)
        {
            SCOPED_TRACE(c.m_distance);
            ExpectAddressNear(spline.GetAddressByFraction(c.m_distance), c.m_segment, c.m_fraction);
        }

        // A segment of zero length is never landed on.
        const LinearSpline doubled = MakeSpline<LinearSpline>({ Vector3(0.0f), Vector3(0.0f), Vector3(1.0f, 0.0f, 0.0f) });
        EXPECT_EQ(doubled.GetSegmentLength(0), 0.0f);
        // Distance 0 would fit the start of segment 0, but its length is zero, so the answer is
        // the start of segment 1.
        ExpectAddressNear(doubled.GetAddressByDistance(0.0f), 1, 0.0f);
    }

    TEST(Spline, LengthsSumTheSegmentsUpToTheAddress)
    {
        const LinearSpline open = MakeCorner();
        EXPECT_FLOAT_EQ(open.GetSplineLength(), 2.0f);
        // The full first side plus a quarter of the second.
        EXPECT_FLOAT_EQ(open.GetLength(SplineAddress(1, 0.25f)), 1.25f);
        const LinearSpline closed = MakeCorner(true);
        EXPECT_EQ(closed.GetSegmentCount(), 3u);
        EXPECT_FLOAT_EQ(closed.GetSplineLength(), 2.0f + std::sqrt(2.0f));
        // An index far beyond the last segment adds nothing more, and returns at once.
        EXPECT_FLOAT_EQ(closed.GetLength(SplineAddress(u64(1) << 40, 0.5f)), 2.0f + std::sqrt(2.0f));
    }

    //! A zigzag over four vertices with sides of three lengths (so that centripetal knots are not uniform ones),
    //! stretched by scale; a Catmull-Rom one takes the knot exponent alpha.
    template<class SplineType>
    std::unique_ptr<Spline> MakeZigzag(float scale, float alpha = 0.0f)
    {
        auto spline = std::make_unique<SplineType>();
        // The knot member exists only in the Catmull-Rom class. The compile-time branch drops this
        // code for the other kinds, which would not compile with it.
        if constexpr (std::is_same_v<SplineType, CatmullRomSpline>)
        {
            spline->m_knotParameterization = alpha;
        }
        for (const Vector3& vertex : { Vector3(0.0f), Vector3(1.0f, 1.0f, 0.0f), Vector3(3.0f, 0.0f, 0.0f), Vector3(4.0f, 2.0f, 0.0f) })
        {
            // At the largest scale used below, 3e37, the greatest coordinate is 4 * 3e37 = 1.2e38.
            // It still fits a float, while its square does not.
            spline->m_vertexContainer.AddVertex(vertex * scale);
        }
        return spline;
    }

    // Lengths are floats like any other up to the float range: a spline a hundred quintillion units wide (whose
    // squared extents overflow) measures its unit form's lengths, scaled, and the centripetal Catmull-Rom form
    // keeps its shape. The unit form is the same vertex list at scale 1.
    TEST(Spline, AHugeSplineMeasuresTheScaledLengthsOfItsUnitForm)
    {
        struct Case
        {
            const char* m_name;
            // A plain function pointer, so the lambdas in the table cannot capture anything; the
            // knot exponent is written into the Catmull-Rom one.
            std::unique_ptr<Spline> (*m_make)(float scale);
        };
        const Case cases[] = {
            { "linear", [](float scale) { return MakeZigzag<LinearSpline>(scale); } },
            { "Bezier", [](float scale) { return MakeZigzag<BezierSpline>(scale); } },
            { "centripetal Catmull-Rom", [](float scale) { return MakeZigzag<CatmullRomSpline>(scale, 0.5f); } },
        };
        for (const Case& c : cases)
        {
            const std::unique_ptr<Spline> unit = c.m_make(1.0f);
            // Rules out a comparison of zeros: a spline without segments would have length 0 at
            // each scale and pass the length checks.
            ASSERT_GT(unit->GetSplineLength(), 1.0f) << c.m_name;
            const struct
            {
                float m_scale;
                const char* m_name;
            } scales[] = { { 1e20f, "1e20" }, { 3e37f, "3e37" } };
            for (const auto& [scale, scaleName] : scales)
            {
                SCOPED_TRACE(std::string(c.m_name) + " at " + scaleName);
                const std::unique_ptr<Spline> huge = c.m_make(scale);
                // Dividing by the scale brings the result back to the size of the unit form, so
                // the tolerance means the same at both scales.
                EXPECT_NEAR(huge->GetSplineLength() / scale, unit->GetSplineLength(), 1e-4f);
                EXPECT_NEAR(huge->GetSegmentLength(1) / scale, unit->GetSegmentLength(1), 1e-4f);
                EXPECT_NEAR(huge->GetLength(SplineAddress(1, 0.5f)) / scale, unit->GetLength(SplineAddress(1, 0.5f)), 1e-4f);
                // An address by fraction does not depend on the scale, so it is compared without
                // dividing.
                const SplineAddress half = unit->GetAddressByFraction(0.5f);
                ExpectAddressNear(huge->GetAddressByFraction(0.5f), half.m_segmentIndex, half.m_segmentFraction, 1e-4f);
                ExpectVector3Near(huge->GetPosition(SplineAddress(1, 0.25f)) / scale, unit->GetPosition(SplineAddress(1, 0.25f)), 1e-4f);
            }
        }
    }

    // Among equally near pieces the one met first along the ray wins, whatever its index. This
    // differs from the point query, where the lower segment wins.
    TEST(Spline, NearestAddressToARayPrefersTheNearerRayPointAmongEquallyNearPieces)
    {
        // Two vertical pieces at distance 1 from the ray, crossed 3 and 6 along it.
        const std::vector<Vector3> vertices = { Vector3(5.0f, 0.0f, -1.0f), Vector3(5.0f, 0.0f, 1.0f), Vector3(2.0f, 0.0f, 1.0f),
            Vector3(2.0f, 0.0f, -1.0f) };
        // The two splines hold the same vertices in opposite order. The piece at x = 2 is segment
        // 2 in one and segment 0 in the other, so a choice by index would fail for one of them.
        LinearSpline forward;
        LinearSpline backward;
        for (std::size_t i = 0; i < vertices.size(); ++i)
        {
            forward.m_vertexContainer.AddVertex(vertices[i]);
            backward.m_vertexContainer.AddVertex(vertices[vertices.size() - 1 - i]);
        }
        const Vector3 start(-1.0f, 1.0f, 0.0f);
        const Vector3 direction(1.0f, 0.0f, 0.0f);
        for (const auto& [spline, segment] : { std::pair<const LinearSpline*, u64>{ &forward, 2 }, { &backward, 0 } })
        {
            const RaySplineQueryResult result = spline->GetNearestAddressRay(start, direction);
            // The ray runs at y = 1 and z = 0 and passes both vertical pieces at their middle,
            // hence fraction 0.5. It starts at x = -1, so x = 2 is 3 along it. The horizontal
            // piece at z = 1 is sqrt(2) away and does not compete.
            ExpectAddressNear(result.m_splineAddress, segment, 0.5f);
            EXPECT_NEAR(result.m_distanceSq, 1.0f, 1e-4f);
            EXPECT_NEAR(result.m_rayDistance, 3.0f, 1e-3f);
        }
    }

    TEST(Spline, TooFewVerticesAnswerEveryQueryWithTheStartAddress)
    {
        // A linear spline needs two vertices for a segment and an open Catmull-Rom spline more
        // than three. The third case has no vertices at all.
        const LinearSpline single = MakeSpline<LinearSpline>({ Vector3(1.0f, 2.0f, 3.0f) });
        const CatmullRomSpline three =
            MakeSpline<CatmullRomSpline>({ Vector3(0.0f), Vector3(1.0f, 0.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f) });
        const BezierSpline empty;
        // The list type is spelled out because it cannot be deduced from pointers to three
        // different classes.
        for (const Spline* spline : std::initializer_list<const Spline*>{ &single, &three, &empty })
        {
            EXPECT_EQ(spline->GetSegmentCount(), 0u);
            const PositionSplineQueryResult position = spline->GetNearestAddressPosition(Vector3(1.0f));
            ExpectAddressNear(position.m_splineAddress, 0, 0.0f);
            // A caller can tell the missing answer from a real one by this distance; the address
            // alone looks like a valid start address.
            EXPECT_EQ(position.m_distanceSq, LargestFloat);
            const RaySplineQueryResult ray = spline->GetNearestAddressRay(Vector3(0.0f), Vector3(1.0f, 0.0f, 0.0f));
            ExpectAddressNear(ray.m_splineAddress, 0, 0.0f);
            EXPECT_EQ(ray.m_distanceSq, LargestFloat);
            EXPECT_EQ(ray.m_rayDistance, LargestFloat);
            ExpectAddressNear(spline->GetAddressByDistance(1.0f), 0, 0.0f);
            ExpectAddressNear(spline->GetAddressByFraction(0.5f), 0, 0.0f);
            EXPECT_EQ(spline->GetSplineLength(), 0.0f);
            EXPECT_EQ(spline->GetLength(SplineAddress(0, 1.0f)), 0.0f);
            // The position is the origin even for the spline whose only vertex is (1, 2, 3).
            // Tangent and normal are both the X axis here, whereas a segment of zero length gives
            // zero vectors.
            EXPECT_TRUE(spline->GetPosition(SplineAddress(0, 0.5f)) == Vector3::CreateZero());
            EXPECT_TRUE(spline->GetTangent(SplineAddress(0, 0.5f)) == Vector3::CreateAxisX());
            EXPECT_TRUE(spline->GetNormal(SplineAddress(0, 0.5f)) == Vector3::CreateAxisX());
        }
    }

    // Records the spline's own handlers, so tests can check their order against the user callbacks.
    class RecordingSpline : public LinearSpline
    {
    public:
        // The overrides write through m_events without a check, so it has to be set before the
        // first change to the vertices or the closed flag.
        void OnSplineChanged() override { m_events->push_back("changed"); }
        void OnVertexAdded(std::size_t index) override { m_events->push_back("added " + std::to_string(index)); }
        void OnVertexRemoved(std::size_t index) override { m_events->push_back("removed " + std::to_string(index)); }
        void OnVerticesCleared() override { m_events->push_back("cleared"); }

        std::vector<std::string>* m_events = nullptr;
    };

    TEST(Spline, UserCallbacksRunAfterTheSplinesOwnHandler)
    {
        std::vector<std::string> events;
        RecordingSpline spline;
        spline.m_events = &events;
        // This form has one callback for a changed vertex, one for a changed container and one for
        // the closed flag. Adding, removing and clearing report to the container callback,
        // updating to the element callback.
        spline.SetCallbacks([&] { events.push_back("element"); }, [&] { events.push_back("container"); },
            [&](bool closed) { events.push_back(closed ? "closed" : "open"); });
        spline.m_vertexContainer.AddVertex(Vector3(0.0f));
        spline.m_vertexContainer.AddVertex(Vector3(1.0f));
        spline.m_vertexContainer.UpdateVertex(0, Vector3(2.0f));
        spline.m_vertexContainer.RemoveVertex(1);
        spline.m_vertexContainer.Clear();
        EXPECT_EQ(events, (std::vector<std::string>{ "added 0", "container", "added 1", "container", "changed", "element", "removed 1",
                              "container", "cleared", "container" }));

        events.clear();
        // This form has a callback per kind of change, and those for adding and updating receive
        // the index. Null entries are allowed: the removal below leaves only the spline's own
        // "removed 0".
        spline.SetCallbacks([&](std::size_t i) { events.push_back("user add " + std::to_string(i)); }, nullptr,
            [&](std::size_t i) { events.push_back("user update " + std::to_string(i)); }, nullptr, [&] { events.push_back("user clear"); },
            nullptr);
        spline.m_vertexContainer.AddVertex(Vector3(0.0f));
        spline.m_vertexContainer.UpdateVertex(0, Vector3(1.0f));
        spline.m_vertexContainer.RemoveVertex(0);
        // The container is already empty here, as its only vertex was just removed. Clearing it
        // still runs both the spline's handler and the user's callback.
        spline.m_vertexContainer.Clear();
        spline.SetClosed(true);
        // Closing reshapes the curve, so the spline's own handler hears it; no container callback does.
        EXPECT_EQ(events, (std::vector<std::string>{ "added 0", "user add 0", "changed", "user update 0", "removed 0", "cleared",
                              "user clear", "changed" }));
    }

    TEST(Spline, OpenCloseCallbackHearsOnlyChangesOfTheFlag)
    {
        std::vector<std::string> events;
        RecordingSpline spline;
        spline.m_events = &events;
        spline.SetCallbacks(nullptr, nullptr, [&](bool closed) { events.push_back(closed ? "closed" : "open"); });
        spline.SetClosed(true);
        // Sets the flag to the value it already has, which adds no event.
        spline.SetClosed(true);
        EXPECT_TRUE(spline.IsClosed());
        // The spline rebuilds its own shape before its owner is told.
        EXPECT_EQ(events, (std::vector<std::string>{ "changed", "closed" }));
        // The direct notification does not compare the flag, so it reports although nothing
        // changed. Its order is the reverse of SetClosed: the callback comes first, then the
        // spline's own handler.
        spline.OnOpenCloseChanged();
        EXPECT_EQ(events, (std::vector<std::string>{ "changed", "closed", "closed", "changed" }));
        spline.SetClosed(false);
        EXPECT_EQ(events.back(), "open");
    }

    // An open-close callback that rewires the spline's callbacks (its owner switching handlers)
    // or destroys the spline runs to its end with its own captures.
    TEST(Spline, AnOpenCloseCallbackThatRewiresOrDestroysTheSplineFinishesWithItsCaptures)
    {
        // The callback writes its finding to static variables, which can be reached even if its
        // captures are gone. The weak pointer observes the captured string without keeping it
        // alive.
        static std::weak_ptr<std::string> s_watch;
        static bool s_alive = false;
        for (const bool destroy : { false, true })
        {
            SCOPED_TRACE(destroy ? "destroying" : "rewiring");
            auto spline = std::make_unique<VQ::LinearSpline>();
            // The callback needs the owning pointer itself to destroy the spline from within; this
            // variable lives until the end of the loop body.
            std::unique_ptr<VQ::LinearSpline>* owner = &spline;
            auto token = std::make_shared<std::string>("captured");
            s_watch = token;
            s_alive = false;
            spline->SetCallbacks({}, {},
                [token, owner, destroy](bool)
                {
                    if (destroy)
                    {
                        owner->reset();
                    }
                    else
                    {
                        (*owner)->SetCallbacks({}, {}, {});
                    }
                    // Evaluated after the spline has been destroyed or its callbacks replaced. The
                    // expiry test comes first so that a freed string is not read.
                    s_alive = !s_watch.expired() && *token == "captured";
                });
            // Leaves the callback's copy as the only owner, so the weak pointer expires exactly
            // when the captures are released.
            token.reset();
            spline->SetClosed(true);
            EXPECT_TRUE(s_alive) << "the callback's captures were freed while it ran";
            EXPECT_EQ(spline == nullptr, destroy);
            // Once SetClosed has returned, the captures must be gone in both variants; nothing may
            // keep the replaced or destroyed callback alive.
            EXPECT_TRUE(s_watch.expired());
        }
    }

    // The editor's change notification runs the callback before the spline's own change
    // handling; a callback that destroys the spline ends the notification there.
    TEST(Spline, AnOpenCloseNotificationWhoseCallbackDestroysTheSplineEndsThere)
    {
        for (const bool destroy : { false, true })
        {
            SCOPED_TRACE(destroy ? "destroying" : "keeping");
            std::vector<std::string> events;
            auto spline = std::make_unique<RecordingSpline>();
            spline->m_events = &events;
            // The event list is captured by reference and lives outside the spline, so it can
            // still be read after the spline is gone.
            spline->SetCallbacks(nullptr, nullptr, [&events, &spline, destroy](bool) {
                events.push_back("callback");
                if (destroy)
                {
                    spline.reset();
                }
            });
            spline->OnOpenCloseChanged();
            EXPECT_EQ(spline == nullptr, destroy);
            // After a destroying callback the missing "changed" shows that the notification did
            // not go on to the spline's own handler, which would run on a destroyed object.
            const std::vector<std::string> expected = destroy ? std::vector<std::string>{ "callback" } : std::vector<std::string>{ "callback", "changed" };
            EXPECT_EQ(events, expected);
        }
    }

    TEST(Spline, CopiesAndAssignmentsBindTheContainerToTheirOwnSpline)
    {
        int openCloseCalls = 0;
        int changes = 0;
        LinearSpline source = MakeCorner(true);
        // Changes made to the copies below would raise these counters if the callbacks had come
        // along.
        source.SetCallbacks([&] { ++changes; }, [&] { ++changes; }, [&](bool) { ++openCloseCalls; });

        LinearSpline copy(source);
        EXPECT_TRUE(copy.IsClosed());
        EXPECT_EQ(copy.m_vertexContainer.GetVertices(), source.m_vertexContainer.GetVertices());
        copy.m_vertexContainer.AddVertex(Vector3(5.0f));
        copy.SetClosed(false); // the open/close callback is not copied
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(openCloseCalls, 0);
        // The source still has its three vertices and its closing segment, so the vertex added to
        // the copy did not reach it.
        EXPECT_EQ(source.GetSegmentCount(), 3u);

        // Assignment takes the open/close callback too, but no container callbacks.
        LinearSpline target;
        // Done on an existing spline so that the assignment operator runs and not the copy
        // constructor, as the two treat the open-close callback differently.
        target = source;
        EXPECT_TRUE(target.IsClosed());
        target.m_vertexContainer.AddVertex(Vector3(5.0f));
        EXPECT_EQ(changes, 0);
        target.SetClosed(false);
        EXPECT_EQ(openCloseCalls, 1);
        // The added vertex makes four, and four vertices in an open linear spline give three
        // segments. The count thus reflects both the addition and the opening.
        EXPECT_EQ(target.GetSegmentCount(), 3u);

        // Between kinds through the base.
        const CatmullRomSpline catmullRom(source);
        EXPECT_EQ(catmullRom.m_vertexContainer.GetVertices(), source.m_vertexContainer.GetVertices());
        EXPECT_TRUE(catmullRom.IsClosed());
        EXPECT_EQ(catmullRom.GetSegmentGranularity(), 8u); // a linear source's granularity 1 is not taken
    }

    // An index past the end gives the end of the last segment whatever the fraction is: address
    // (7, 0.5) on the open shape gives (2, 2, 0), not the middle of its last side. The fraction
    // itself is not clamped for a valid index, so 1.5 on a side of length 2 gives x = 3.
    TEST(LinearSpline, EvaluatesStraightSegmentsAndClampsIndicesPastTheEnd)
    {
        struct Case
        {
            bool m_closed;
            SplineAddress m_address;
            Vector3 m_position;
        };
        const Case cases[] = {
            { false, SplineAddress(1, 0.25f), Vector3(2.0f, 0.5f, 0.0f) },
            { false, SplineAddress(7, 0.5f), Vector3(2.0f, 2.0f, 0.0f) },
            { false, SplineAddress(0, 1.5f), Vector3(3.0f, 0.0f, 0.0f) }, // extrapolates
            { true, SplineAddress(2, 0.5f), Vector3(1.0f, 1.0f, 0.0f) },
            { true, SplineAddress(9, 0.5f), Vector3(0.0f, 0.0f, 0.0f) }, // past the end: the end of the closing segment
        };
        for (const Case& c : cases)
        {
            const LinearSpline spline =
                MakeSpline<LinearSpline>({ Vector3(0.0f), Vector3(2.0f, 0.0f, 0.0f), Vector3(2.0f, 2.0f, 0.0f) }, c.m_closed);
            SCOPED_TRACE(c.m_address.m_segmentIndex);
            ExpectVector3Near(spline.GetPosition(c.m_address), c.m_position);
        }

        const LinearSpline spline = MakeSpline<LinearSpline>({ Vector3(0.0f), Vector3(2.0f, 0.0f, 0.0f), Vector3(2.0f, 2.0f, 0.0f) });
        EXPECT_EQ(spline.GetSegmentCount(), 2u);
        EXPECT_FLOAT_EQ(spline.GetSplineLength(), 4.0f);
        ExpectVector3Near(spline.GetTangent(SplineAddress(0, 0.9f)), Vector3(1.0f, 0.0f, 0.0f));
        ExpectVector3Near(spline.GetTangent(SplineAddress(5, 0.0f)), Vector3(0.0f, 1.0f, 0.0f));
        // The normal is the tangent turned a quarter turn about Z, so it stays in the XY plane: X
        // becomes Y, and Y becomes -X.
        ExpectVector3Near(spline.GetNormal(SplineAddress(0, 0.0f)), Vector3(0.0f, 1.0f, 0.0f));
        ExpectVector3Near(spline.GetNormal(SplineAddress(1, 0.7f)), Vector3(-1.0f, 0.0f, 0.0f));
    }

    TEST(LinearSpline, DegenerateSegmentsGiveZeroTangentsAndNormals)
    {
        const LinearSpline vertical = MakeSpline<LinearSpline>({ Vector3(0.0f), Vector3(0.0f, 0.0f, 1.0f) });
        ExpectVector3Near(vertical.GetTangent(SplineAddress(0, 0.5f)), Vector3(0.0f, 0.0f, 1.0f));
        // A tangent along Z leaves no direction across it in the XY plane, so the normal is zero
        // while the tangent is still valid. With coincident vertices there is no direction at all
        // and both are zero.
        EXPECT_TRUE(vertical.GetNormal(SplineAddress(0, 0.5f)) == Vector3::CreateZero());
        const LinearSpline coincident = MakeSpline<LinearSpline>({ Vector3(1.0f), Vector3(1.0f) });
        EXPECT_TRUE(coincident.GetTangent(SplineAddress(0, 0.5f)) == Vector3::CreateZero());
        EXPECT_TRUE(coincident.GetNormal(SplineAddress(0, 0.5f)) == Vector3::CreateZero());
    }

    TEST(LinearSpline, BoxHoldsTheTransformedVertices)
    {
        const LinearSpline spline = MakeSpline<LinearSpline>({ Vector3(0.0f), Vector3(2.0f, 0.0f, 0.0f), Vector3(2.0f, 2.0f, 0.0f) });
        Transform transform = Transform::CreateTranslation(Vector3(1.0f, 0.0f, 0.0f));
        transform.SetUniformScale(2.0f);
        Aabb box;
        spline.GetAabb(box, transform);
        ExpectVector3Near(box.GetMin(), Vector3(1.0f, 0.0f, 0.0f));
        // Scaling comes before the translation: (2, 2, 0) becomes (4, 4, 0) and then (5, 4, 0).
        ExpectVector3Near(box.GetMax(), Vector3(5.0f, 4.0f, 0.0f));

        // The box still holds the values from above, so a spline without vertices has to overwrite
        // it with the null box and cannot just leave it alone.
        LinearSpline().GetAabb(box, transform);
        EXPECT_TRUE(box == Aabb::CreateNull());
    }
} // namespace
