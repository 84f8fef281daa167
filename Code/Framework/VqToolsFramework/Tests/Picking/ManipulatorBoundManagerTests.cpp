/*
 * Checks a registry of pickable bounds and the ray intersection of the shapes it holds. A request
 * object describes a shape and is turned into a bound, either by registering it with the manager
 * or by calling the request's own factory. Rays then go through the manager, which gathers pairs
 * of id and distance, or straight at a single bound. The manager tests pin down how ids are
 * issued, how hits are ordered and when a bound is skipped, while the shape tests run tables of
 * requests against rays. Each test builds its own manager or bounds, so none depends on another
 * having run.
 */
#include <VqToolsFramework/Picking/Manipulators/ManipulatorBoundManager.h>

#include <VqCore/Math/LinearSpline.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::Picking;

    // Fills both fields, so a test that uses it does not lean on the request's defaults.
    BoundShapeSphere Sphere(const VQ::Vector3& center, float radius)
    {
        BoundShapeSphere sphere;
        sphere.m_center = center;
        sphere.m_radius = radius;
        return sphere;
    }

    // Casts one ray with a fresh RaySelectInfo, because RaySelect appends to the hits it is given
    // and a reused one would carry over earlier results. The pairs keep the order the manager left
    // them in, which the ordering test relies on. Ids are unwrapped to plain integers so that they
    // compare directly with literals.
    std::vector<std::pair<std::uint64_t, float>> Hits(ManipulatorBoundManager& manager, const VQ::Vector3& origin, const VQ::Vector3& direction)
    {
        RaySelectInfo info;
        info.m_origin = origin;
        info.m_direction = direction;
        manager.RaySelect(info);
        std::vector<std::pair<std::uint64_t, float>> hits;
        for (const auto& hit : info.m_hits)
        {
            hits.emplace_back(hit.first.Value(), hit.second);
        }
        return hits;
    }

    // Unit length, so a distance along it equals the drop in z: from z 10 onto a sphere of radius
    // 1 at the origin it is 10 - 1 = 9.
    const VQ::Vector3 Down = -VQ::Vector3::CreateAxisZ();

    TEST(ManipulatorBoundManager, IssuesGrowingIdsAndRefreshesKnownOnesWithoutNewBounds)
    {
        ManipulatorBoundManager manager;
        const RegisteredBoundId first = manager.UpdateOrRegisterBound(Sphere(VQ::Vector3(0, 0, 0), 1), RegisteredBoundId());
        const RegisteredBoundId second = manager.UpdateOrRegisterBound(Sphere(VQ::Vector3(5, 0, 0), 1), RegisteredBoundId());
        // A default-constructed id asks for a new one. The exact values matter here: issuing
        // starts at 1 and goes up by one.
        EXPECT_EQ(first.Value(), 1u);
        EXPECT_EQ(second.Value(), 2u);

        // Moving the first sphere keeps its id, replaces its geometry and adds nothing.
        EXPECT_EQ(manager.UpdateOrRegisterBound(Sphere(VQ::Vector3(10, 0, 0), 1), first), first);
        // The sphere's old place must be empty. If the refresh had added a second bound instead of
        // replacing the first, this ray would still meet it.
        EXPECT_TRUE(Hits(manager, VQ::Vector3(0, 0, 10), Down).empty());
        const auto moved = Hits(manager, VQ::Vector3(10, 0, 10), Down);
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(moved[0].first, 1u);
        EXPECT_FLOAT_EQ(moved[0].second, 9.0f);

        // The refresh above used up no id, so the third new registration gets 3 and not 4.
        EXPECT_EQ(manager.UpdateOrRegisterBound(Sphere(VQ::Vector3(0, 0, 0), 1), RegisteredBoundId()).Value(), 3u);
    }

    TEST(ManipulatorBoundManager, AKnownIdTakesTheShapeOfANewRequestKind)
    {
        // A view that turns from a sphere into a box keeps its id: picking must follow the box, not the old sphere.
        ManipulatorBoundManager manager;
        const RegisteredBoundId id = manager.UpdateOrRegisterBound(Sphere(VQ::Vector3(0, 0, 0), 1), RegisteredBoundId());
        // A bystander at x 20, far from both rays aimed at the changing bound. It shows that
        // replacing one bound by another kind leaves its neighbours registered.
        const RegisteredBoundId other = manager.UpdateOrRegisterBound(Sphere(VQ::Vector3(20, 0, 0), 1), RegisteredBoundId());
        BoundShapeBox box;
        box.m_center = VQ::Vector3(10, 0, 0);
        box.m_orientation = VQ::Quaternion::CreateIdentity();
        box.m_halfExtents = VQ::Vector3(1, 1, 1);
        // The id was registered with a sphere, and a bound ignores data of another shape, so
        // refreshing the old bound in place would not be enough: the bound behind the id has to
        // become a box.
        EXPECT_EQ(manager.UpdateOrRegisterBound(box, id), id);

        EXPECT_TRUE(Hits(manager, VQ::Vector3(0, 0, 10), Down).empty());
        const auto hits = Hits(manager, VQ::Vector3(10, 0, 10), Down);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].first, id.Value());
        // The box reaches from z -1 to z 1, so the ray from z 10 enters it after 9.
        EXPECT_FLOAT_EQ(hits[0].second, 9.0f);
        const auto kept = Hits(manager, VQ::Vector3(20, 0, 10), Down);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].first, other.Value());
    }

    // The order of hits decides which bound a press goes to, so ties need a fixed rule as well: at
    // equal distance the bound registered last comes first.
    TEST(ManipulatorBoundManager, OrdersHitsNearestFirstAndLaterBoundsFirstAtEqualDistance)
    {
        ManipulatorBoundManager manager;
        const RegisteredBoundId far = manager.UpdateOrRegisterBound(Sphere(VQ::Vector3(0, 0, 0), 1), RegisteredBoundId());
        const RegisteredBoundId near = manager.UpdateOrRegisterBound(Sphere(VQ::Vector3(0, 0, 5), 1), RegisteredBoundId());
        // Same centre and radius as the bound before it, so both are met at 10 - 6 = 4 and only
        // the order of registration can separate them.
        const RegisteredBoundId twin = manager.UpdateOrRegisterBound(Sphere(VQ::Vector3(0, 0, 5), 1), RegisteredBoundId());

        auto hits = Hits(manager, VQ::Vector3(0, 0, 10), Down);
        ASSERT_EQ(hits.size(), 3u);
        // Sorted distances are 4, 4 and 9. The far sphere was registered first yet comes last, so
        // distance outranks registration order.
        EXPECT_EQ(hits[0].first, twin.Value());
        EXPECT_EQ(hits[1].first, near.Value());
        EXPECT_EQ(hits[2].first, far.Value());
        EXPECT_FLOAT_EQ(hits[0].second, 4.0f);
        EXPECT_FLOAT_EQ(hits[2].second, 9.0f);

        // Brought back under its old id, a bound joins the end of the test order.
        manager.UnregisterBound(near);
        EXPECT_EQ(Hits(manager, VQ::Vector3(0, 0, 10), Down).size(), 2u);
        // An id that is no longer registered is accepted and kept, not exchanged for a new one.
        EXPECT_EQ(manager.UpdateOrRegisterBound(Sphere(VQ::Vector3(0, 0, 5), 1), near), near);
        hits = Hits(manager, VQ::Vector3(0, 0, 10), Down);
        ASSERT_EQ(hits.size(), 3u);
        // The tie now falls the other way: this bound was added after its twin, although its id is
        // the smaller one. Position in the test order counts, not the value of the id.
        EXPECT_EQ(hits[0].first, near.Value());
        EXPECT_EQ(hits[1].first, twin.Value());

        // The counter never reissues an id.
        EXPECT_EQ(manager.UpdateOrRegisterBound(Sphere(VQ::Vector3(0, 0, 0), 1), RegisteredBoundId()).Value(), 4u);
    }

    TEST(ManipulatorBoundManager, NeverIssuesAnIdThatACallerAlreadyRegistered)
    {
        // A view that brings its own id (one handed out by another manager, say) must not later have its
        // bound taken over by a fresh registration that the counter gives the same id.
        ManipulatorBoundManager manager;
        // Chosen to lie in the path of the counter: counting 1, 2, 3 from the start would collide
        // on the third fresh registration.
        const RegisteredBoundId given(3);
        EXPECT_EQ(manager.UpdateOrRegisterBound(Sphere(VQ::Vector3(0, 0, 0), 1), given), given);

        std::vector<std::uint64_t> issued;
        // Four registrations carry the counter past the given id. The spheres stand 10 apart with
        // radius 1, at x 10, 20, 30 and 40, so a ray down through one centre cannot touch another.
        for (int i = 0; i < 4; ++i)
        {
            issued.push_back(manager.UpdateOrRegisterBound(Sphere(VQ::Vector3(10.0f * (i + 1), 0, 0), 1), RegisteredBoundId()).Value());
        }
        for (std::size_t i = 0; i < issued.size(); ++i)
        {
            EXPECT_NE(issued[i], given.Value()) << i;
            // Compares each id with the ones before it, which covers every pair once.
            for (std::size_t j = 0; j < i; ++j)
            {
                EXPECT_NE(issued[i], issued[j]) << i << ' ' << j;
            }
        }

        // Distinct ids alone do not prove that no bound was overwritten, so each sphere is also
        // picked at its own place and must answer with its own id.
        const auto hits = Hits(manager, VQ::Vector3(0, 0, 10), Down);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].first, given.Value());
        for (int i = 0; i < 4; ++i)
        {
            const auto own = Hits(manager, VQ::Vector3(10.0f * (i + 1), 0, 10), Down);
            ASSERT_EQ(own.size(), 1u) << i;
            EXPECT_EQ(own[0].first, issued[i]) << i;
        }
    }

    TEST(ManipulatorBoundManager, SkipsInvalidBoundsUntilUpdatedAndAppendsToExistingHits)
    {
        ManipulatorBoundManager manager;
        RaySelectInfo info;
        info.m_origin = VQ::Vector3(0, 0, 10);
        info.m_direction = Down;
        // A hit from elsewhere, under an id this manager does not know. RaySelect has to keep it,
        // since the list belongs to the caller and may already hold results.
        info.m_hits.emplace_back(RegisteredBoundId(99), 0.5f);
        manager.RaySelect(info);
        ASSERT_EQ(info.m_hits.size(), 1u);

        const RegisteredBoundId id = manager.UpdateOrRegisterBound(Sphere(VQ::Vector3(0, 0, 0), 1), RegisteredBoundId());
        manager.SetBoundValidity(id, false);
        // Changing the validity of an unknown id, or unregistering it, must have no effect on the
        // registered bounds.
        manager.SetBoundValidity(RegisteredBoundId(42), false);
        manager.UnregisterBound(RegisteredBoundId(42));
        manager.RaySelect(info);
        EXPECT_EQ(info.m_hits.size(), 1u);

        // Updating is what makes the bound valid again; no call to SetBoundValidity is needed.
        manager.UpdateOrRegisterBound(Sphere(VQ::Vector3(0, 0, 0), 1), id);
        manager.RaySelect(info);
        ASSERT_EQ(info.m_hits.size(), 2u);
        // The list now holds the foreign hit at 0.5 and the sphere at 9, so the nearer one still
        // leads.
        EXPECT_EQ(info.m_hits[0].first, RegisteredBoundId(99));
        EXPECT_EQ(info.m_hits[1].first, id);
    }

    // One row of the intersection table. The request comes from a factory that returns the base
    // type, which lets requests of different shapes share one array.
    struct IntersectionCase
    {
        const char* m_name;
        std::function<std::unique_ptr<BoundRequestShapeBase>()> m_request;
        VQ::Vector3 m_origin;
        VQ::Vector3 m_direction;
        bool m_hit;
        // Compared only when a hit is expected; the rows that miss carry 0 as filler.
        float m_distance;
    };

    // Wraps a filling function into a factory that makes a new request per call. The request type
    // has to be named at the call, since it cannot be deduced from a lambda; naming it also fixes
    // what the lambda's auto parameter stands for. Fields that the function leaves alone keep the
    // request's defaults.
    template<typename Request>
    std::function<std::unique_ptr<BoundRequestShapeBase>()> Make(std::function<void(Request&)> fill)
    {
        return [fill]()
        {
            auto request = std::make_unique<Request>();
            fill(*request);
            return request;
        };
    }

    TEST(ManipulatorBound, IntersectsEachShapeWithTheRay)
    {
        // The first rows show that shapes differ for a ray that starts inside: a sphere reports no
        // hit, while a box reports the way out, from z 1 down to z -3, which is 4. Several rows
        // leave the centre or base unset and expect distances that hold for a shape placed at the
        // origin.
        const IntersectionCase cases[] = {
            { "sphere from outside", Make<BoundShapeSphere>([](auto& s) { s = Sphere(VQ::Vector3(0, 0, 0), 2); }), VQ::Vector3(0, 0, 10), Down, true, 8.0f },
            { "sphere from inside", Make<BoundShapeSphere>([](auto& s) { s = Sphere(VQ::Vector3(0, 0, 0), 2); }), VQ::Vector3(0, 0, 1), Down, false, 0.0f },
            { "sphere behind", Make<BoundShapeSphere>([](auto& s) { s = Sphere(VQ::Vector3(0, 0, 0), 2); }), VQ::Vector3(0, 0, 10), -Down, false, 0.0f },
            { "box from inside reports its exit",
              Make<BoundShapeBox>([](auto& b) { b.m_halfExtents = VQ::Vector3(1, 1, 3); }), VQ::Vector3(0, 0, 1), Down, true, 4.0f },
            { "rotated box", Make<BoundShapeBox>([](auto& b) {
                  // A quarter turn about y brings the long x half extent onto z, so the top lies
                  // at 3 and the distance is 10 - 3 = 7. Without the rotation it would be 9.
                  b.m_orientation = VQ::Quaternion::CreateRotationY(VQ::Constants::HalfPi);
                  b.m_halfExtents = VQ::Vector3(3, 1, 1); }), VQ::Vector3(0, 0, 10), Down, true, 7.0f },
            { "capped cylinder", Make<BoundShapeCylinder>([](auto& c) {
                  // The height is measured from the base, not from the middle: the cylinder spans
                  // z 0 to 2 and its cap is met at 10 - 2 = 8. Centred on the origin it would give
                  // 9.
                  c.m_axis = VQ::Vector3::CreateAxisZ(); c.m_height = 2; c.m_radius = 1; }), VQ::Vector3(0, 0, 10), Down, true, 8.0f },
            { "beside the cylinder", Make<BoundShapeCylinder>([](auto& c) {
                  // The ray passes at x 1.5, outside the radius of 1.
                  c.m_axis = VQ::Vector3::CreateAxisZ(); c.m_height = 2; c.m_radius = 1; }), VQ::Vector3(1.5f, 0, 10), Down, false, 0.0f },
            { "cone base disc from beyond the base", Make<BoundShapeCone>([](auto& c) {
                  // The ray runs upwards from z -5 and meets the disc at z 0 first, so the
                  // distance is 5, not the 7 to the apex.
                  c.m_axis = VQ::Vector3::CreateAxisZ(); c.m_base = VQ::Vector3(0, 0, 0); c.m_height = 2; c.m_radius = 1; }),
              VQ::Vector3(0, 0, -5), -Down, true, 5.0f },
            { "cone mantle", Make<BoundShapeCone>([](auto& c) {
                  // The radius shrinks from 1 at z 0 to nothing at z 2, so at x 0.5 the mantle
                  // stands at z 1 and the distance is 10 - 1 = 9.
                  c.m_axis = VQ::Vector3::CreateAxisZ(); c.m_height = 2; c.m_radius = 1; }), VQ::Vector3(0.5f, 0, 10), Down, true, 9.0f },
            // A bound behind the ray's origin is not in front of the press: reported at a negative distance it would
            // sort before every bound the ray does meet.
            { "cone behind, seen from beyond its base", Make<BoundShapeCone>([](auto& c) {
                  c.m_axis = VQ::Vector3::CreateAxisZ(); c.m_base = VQ::Vector3(0, 0, 0); c.m_height = 2; c.m_radius = 1; }),
              VQ::Vector3(0, 0, -5), Down, false, 0.0f },
            { "cone mantle behind, seen from beyond its base", Make<BoundShapeCone>([](auto& c) {
                  // Along this ray the mantle at z 1 lies 11 behind the origin at z -10, so
                  // solving for the crossing without checking its sign would give -11.
                  c.m_axis = VQ::Vector3::CreateAxisZ(); c.m_height = 2; c.m_radius = 1; }), VQ::Vector3(0.5f, 0, -10), Down, false, 0.0f },
            { "quad", Make<BoundShapeQuad>([](auto& q) {
                  // The point (0.5, 0.5) lies on the diagonal from corner 0 to corner 2, so a quad
                  // treated as two triangles split there must count their shared edge as inside.
                  q.m_corner0 = VQ::Vector3(-1, -1, 0); q.m_corner1 = VQ::Vector3(1, -1, 0);
                  q.m_corner2 = VQ::Vector3(1, 1, 0); q.m_corner3 = VQ::Vector3(-1, 1, 0); }), VQ::Vector3(0.5f, 0.5f, 3), Down, true, 3.0f },
            { "beside the quad", Make<BoundShapeQuad>([](auto& q) {
                  q.m_corner0 = VQ::Vector3(-1, -1, 0); q.m_corner1 = VQ::Vector3(1, -1, 0);
                  q.m_corner2 = VQ::Vector3(1, 1, 0); q.m_corner3 = VQ::Vector3(-1, 1, 0); }), VQ::Vector3(2, 0, 3), Down, false, 0.0f },
            { "torus hole", Make<BoundShapeTorus>([](auto& t) {
                  // The ring begins at 2 - 0.1 = 1.9 from the axis, so a ray at 0.5 goes through
                  // the hole.
                  t.m_axis = VQ::Vector3::CreateAxisZ(); t.m_majorRadius = 2; t.m_minorRadius = 0.1f; }), VQ::Vector3(0.5f, 0, 10), Down, false, 0.0f },
            { "torus ring enters at the upper cap", Make<BoundShapeTorus>([](auto& t) {
                  t.m_axis = VQ::Vector3::CreateAxisZ(); t.m_majorRadius = 2; t.m_minorRadius = 0.1f; }), VQ::Vector3(2, 0, 10), Down, true, 9.9f },
            { "segment within its width adds the miss distance", Make<BoundShapeLineSegment>([](auto& l) {
                  // The segment passes 0.05 beside the ray, within the width of 0.1. The miss is
                  // added to the distance, 10 + 0.05, so of two lines at the same depth the one
                  // closer to the ray sorts first.
                  l.m_start = VQ::Vector3(0.05f, -1, 0); l.m_end = VQ::Vector3(0.05f, 1, 0); l.m_width = 0.1f; }),
              VQ::Vector3(0, 0, 10), Down, true, 10.05f },
            { "segment beyond its width", Make<BoundShapeLineSegment>([](auto& l) {
                  l.m_start = VQ::Vector3(0.2f, -1, 0); l.m_end = VQ::Vector3(0.2f, 1, 0); l.m_width = 0.1f; }),
              VQ::Vector3(0, 0, 10), Down, false, 0.0f },
            { "segment beyond the ray's reach", Make<BoundShapeLineSegment>([](auto& l) {
                  // The ray points exactly at this segment and misses only because of its depth of
                  // 1500: segments are tested against a ray of limited length.
                  l.m_start = VQ::Vector3(0, -1, -1500); l.m_end = VQ::Vector3(0, 1, -1500); l.m_width = 0.1f; }),
              VQ::Vector3(0, 0, 0), Down, false, 0.0f },
        };

        for (const IntersectionCase& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const std::unique_ptr<BoundRequestShapeBase> request = c.m_request();
            // A bound straight from the factory is still marked invalid, yet IntersectRay answers
            // for it. Validity is a matter for the manager's selection, not for the intersection
            // itself.
            const VQStd::shared_ptr<BoundShapeInterface> bound = request->MakeBoundShape(RegisteredBoundId(7));
            // No row expects a negative distance, so -1 reveals a write on a miss.
            float distance = -1.0f;
            EXPECT_EQ(bound->IntersectRay(c.m_origin, c.m_direction, distance), c.m_hit);
            if (c.m_hit)
            {
                // Fine enough to tell 10.05 from 10 and 9.9 from 10, the smallest differences the
                // table depends on.
                EXPECT_NEAR(distance, c.m_distance, 1e-3f);
            }
            else
            {
                EXPECT_EQ(distance, -1.0f);
            }
        }
    }

    // Comparisons with not-a-number are false, so a range check written as a rejection lets such a
    // value through as a hit. Each shape here has one broken field and is tried with every ray.
    TEST(ManipulatorBound, AShapeWithoutOrientationOrAxisOrOfNotANumberIsNeverHit)
    {
        // A view can ask for a bound before it knows its frame: a zero quaternion or a zero axis has no volume to
        // hit, and a hit reported at 3.4e38 would still take the press from everything else. A frame of a
        // degenerate transform gives not-a-number data: a hit at not-a-number would be taken by every ray.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const std::pair<const char*, std::function<std::unique_ptr<BoundRequestShapeBase>()>> shapes[] = {
            { "sphere of not-a-number radius", Make<BoundShapeSphere>([nan](auto& s) { s = Sphere(VQ::Vector3(0, 0, 0), nan); }) },
            { "sphere of not-a-number centre", Make<BoundShapeSphere>([nan](auto& s) { s = Sphere(VQ::Vector3(nan, 0, 0), 2); }) },
            { "quad of a not-a-number corner", Make<BoundShapeQuad>([nan](auto& q) {
                  q.m_corner0 = VQ::Vector3(-1, -1, 0); q.m_corner1 = VQ::Vector3(1, -1, 0);
                  q.m_corner2 = VQ::Vector3(1, 1, nan); q.m_corner3 = VQ::Vector3(-1, 1, 0); }) },
            { "cylinder of not-a-number radius", Make<BoundShapeCylinder>([nan](auto& c) {
                  c.m_axis = VQ::Vector3::CreateAxisZ(); c.m_height = 2; c.m_radius = nan; }) },
            { "segment of a not-a-number end", Make<BoundShapeLineSegment>([nan](auto& l) {
                  l.m_start = VQ::Vector3(0, -1, 0); l.m_end = VQ::Vector3(0, 1, nan); l.m_width = 0.1f; }) },
            { "box of a not-a-number half extent", Make<BoundShapeBox>([nan](auto& b) { b.m_halfExtents = VQ::Vector3(1, nan, 1); }) },
            { "cone of not-a-number radius", Make<BoundShapeCone>([nan](auto& c) {
                  c.m_axis = VQ::Vector3::CreateAxisZ(); c.m_height = 2; c.m_radius = nan; }) },
            { "torus of not-a-number major radius", Make<BoundShapeTorus>([nan](auto& t) {
                  t.m_axis = VQ::Vector3::CreateAxisZ(); t.m_majorRadius = nan; t.m_minorRadius = 0.5f; }) },
            { "box of zero orientation", Make<BoundShapeBox>([](auto& b) {
                  b.m_orientation = VQ::Quaternion::CreateFromVector3AndValue(VQ::Vector3::CreateZero(), 0.0f);
                  b.m_halfExtents = VQ::Vector3(1, 1, 1); }) },
            { "cylinder of zero axis", Make<BoundShapeCylinder>([](auto& c) {
                  c.m_axis = VQ::Vector3::CreateZero(); c.m_height = 2; c.m_radius = 1; }) },
            { "torus of zero axis", Make<BoundShapeTorus>([](auto& t) {
                  t.m_axis = VQ::Vector3::CreateZero(); t.m_majorRadius = 2; t.m_minorRadius = 0.5f; }) },
            { "cone of zero axis", Make<BoundShapeCone>([](auto& c) {
                  c.m_axis = VQ::Vector3::CreateZero(); c.m_height = 2; c.m_radius = 1; }) },
        };
        struct Ray
        {
            const char* m_name;
            VQ::Vector3 m_origin;
            VQ::Vector3 m_direction;
        };
        // The rays vary which part of a calculation meets the broken value. The second one passes
        // at x 2, on the ring of the torus, and the last stays clear of all these shapes even with
        // sound data, so a hit there means a bound that catches everything.
        const Ray rays[] = {
            { "down through the centre", VQ::Vector3(0, 0, 10), Down },
            { "down beside the centre", VQ::Vector3(2, 0, 10), Down },
            { "sideways through the centre", VQ::Vector3(10, 0, 0), -VQ::Vector3::CreateAxisX() },
            { "from the centre", VQ::Vector3(0, 0, 0), Down },
            { "far away", VQ::Vector3(30, 30, 10), Down },
        };
        for (const auto& shape : shapes)
        {
            const std::unique_ptr<BoundRequestShapeBase> request = shape.second();
            const VQStd::shared_ptr<BoundShapeInterface> bound = request->MakeBoundShape(RegisteredBoundId(7));
            for (const auto& ray : rays)
            {
                SCOPED_TRACE(std::string(shape.first) + ", " + ray.m_name);
                float distance = -1.0f;
                EXPECT_FALSE(bound->IntersectRay(ray.m_origin, ray.m_direction, distance)) << "hit at " << distance;
                // A rejected shape must not leave a half-computed distance or not-a-number with
                // the caller.
                EXPECT_EQ(distance, -1.0f);
            }
        }
    }

    TEST(ManipulatorBound, FactoryMakesTheMatchingBoundFilledAndInvalid)
    {
        BoundShapeCone cone;
        cone.m_axis = VQ::Vector3::CreateAxisZ();
        cone.m_base = VQ::Vector3(1, 2, 3);
        cone.m_height = 2;
        cone.m_radius = 0.5f;
        const auto bound = cone.MakeBoundShape(RegisteredBoundId(12));
        EXPECT_EQ(bound->GetBoundId(), RegisteredBoundId(12));
        // The manager skips invalid bounds but picks a newly registered one at once, so a bound
        // becomes valid through registration, not through the factory.
        EXPECT_FALSE(bound->IsValid());
        EXPECT_STREQ(bound->RTTI_GetTypeName(), "ManipulatorBoundCone");
        EXPECT_TRUE(bound->RTTI_IsTypeOf(BoundShapeInterface::RTTI_Type()));
        EXPECT_STREQ(cone.RTTI_GetTypeName(), "BoundShapeCone");
        EXPECT_TRUE(cone.RTTI_IsTypeOf(BoundRequestShapeBase::RTTI_Type()));
        const auto* made = VQ::RttiCast<ManipulatorBoundCone>(bound.get());
        ASSERT_NE(made, nullptr);
        // The request gives base and axis, the bound stores apex and the direction back to the
        // base: (1, 2, 3) plus 2 along z is (1, 2, 5), and the direction is the axis reversed.
        EXPECT_TRUE(made->m_apex.IsClose(VQ::Vector3(1, 2, 5)));
        EXPECT_TRUE(made->m_direction.IsClose(-VQ::Vector3::CreateAxisZ()));
        EXPECT_FLOAT_EQ(made->m_height, 2.0f);
        EXPECT_FLOAT_EQ(made->m_radius, 0.5f);
    }

    TEST(ManipulatorBound, IgnoresRequestsOfAnotherShape)
    {
        BoundShapeBox box;
        box.m_center = VQ::Vector3(1, 2, 3);
        box.m_halfExtents = VQ::Vector3(1, 1, 1);
        const auto bound = box.MakeBoundShape(RegisteredBoundId(1));
        // The sphere also has a centre, so taking over even the fields both shapes share would
        // move the box to (9, 9, 9).
        bound->SetShapeData(Sphere(VQ::Vector3(9, 9, 9), 4));
        const auto* kept = VQ::RttiCast<ManipulatorBoundBox>(bound.get());
        ASSERT_NE(kept, nullptr);
        EXPECT_TRUE(kept->m_center.IsClose(VQ::Vector3(1, 2, 3)));
        EXPECT_TRUE(kept->m_halfExtents.IsClose(VQ::Vector3(1, 1, 1)));
        // The request's orientation was never set; its default leaves the first axis of the box
        // along x.
        EXPECT_TRUE(kept->m_axis1.IsClose(VQ::Vector3::CreateAxisX()));
    }

    TEST(ManipulatorBound, SplineHitsOnlyWhileTheSplineLives)
    {
        auto spline = std::make_shared<VQ::LinearSpline>();
        spline->m_vertexContainer.AddVertex(VQ::Vector3(-1, 0, 0));
        spline->m_vertexContainer.AddVertex(VQ::Vector3(1, 0, 0));

        BoundShapeSpline request;
        request.m_spline = spline;
        request.m_transform = VQ::Transform::CreateTranslation(VQ::Vector3(0, 0, 2));
        request.m_width = 0.1f;
        ManipulatorBoundManager manager;
        const RegisteredBoundId id = manager.UpdateOrRegisterBound(request, RegisteredBoundId());
        // Both the request and the registered bound refer to the spline at this point, yet the
        // count stays 1: neither owns it, so picking cannot keep a deleted spline alive.
        EXPECT_EQ(spline.use_count(), 1);

        const auto hits = Hits(manager, VQ::Vector3(0.5f, 0, 10), Down);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].first, id.Value());
        // The transform lifts the spline to z 2, hence 10 - 2 = 8. The ray at y 0.5 below misses,
        // being farther off than the width of 0.1.
        EXPECT_NEAR(hits[0].second, 8.0f, 1e-2f);
        EXPECT_TRUE(Hits(manager, VQ::Vector3(0.5f, 0.5f, 10), Down).empty());

        spline.reset();
        // The bound is still registered and valid; it goes quiet because its spline is gone.
        EXPECT_TRUE(Hits(manager, VQ::Vector3(0.5f, 0, 10), Down).empty());

        // The temporary request is destroyed at the end of this statement, so the bound has to
        // work without it, and without a spline ever having been set.
        const auto unset = BoundShapeSpline().MakeBoundShape(RegisteredBoundId(3));
        float distance = 0.0f;
        EXPECT_FALSE(unset->IntersectRay(VQ::Vector3(0, 0, 10), Down, distance));
    }
} // namespace
