/*
 * Checks the terrain query region, the surface records, and the terrain and viewport buses as C++
 * and scripts use them. FlatTerrain answers the request bus with fixed values from its
 * construction to its destruction, so a test that makes one gets answers and a test that makes
 * none sees unanswered queries. Tests that look up types or run scripts first reflect the records
 * and buses into contexts of their own, then read back class data or script globals. The buses are
 * shared between the tests, so each test has to leave them without handlers: FlatTerrain
 * disconnects in its destructor, and the notification handlers are destroyed from inside the event
 * they hear.
 */
#include <VqFramework/Render/ViewportRequestBus.h>
#include <VqFramework/Terrain/SurfaceData.h>
#include <VqFramework/Terrain/TerrainDataNotificationHandler.h>
#include <VqFramework/Terrain/TerrainDataRequestBus.h>

#include <Common/RecordingTrace.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <latch>
#include <thread>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using VqFramework::RenderGeometry::NoHitDistance;
    using VqFramework::Terrain::TerrainDataRequests;
    using VqFramework::Terrain::TerrainQueryRegion;

    VQ::Aabb Box(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        return VQ::Aabb::CreateFromMinMax(VQ::Vector3(x0, y0, z0), VQ::Vector3(x1, y1, z1));
    }

    // The count on each axis is the box's extent divided by the step, rounded up, and the origin
    // is the box's minimum corner with its z. In the first case x gives 10 / 3 = 3.33, so 4 steps,
    // and y gives 4 / 2 = 2 exactly. Input that makes no region gives zeros throughout, the origin
    // and step included.
    TEST(TerrainQueryRegion, CoversTheBoxWithWholeStepsOrIsAllZero)
    {
        struct Case
        {
            const char* name;
            VQ::Aabb box;
            VQ::Vector2 step;
            VQ::Vector3 origin;
            VQ::u64 countX;
            VQ::u64 countY;
        };
        const VQ::Vector3 zero = VQ::Vector3::CreateZero();
        const Case cases[] = {
            { "ceil of 3.33 and 2", Box(0, 0, 5, 10, 4, 7), VQ::Vector2(3, 2), VQ::Vector3(0, 0, 5), 4, 2 },
            { "no extra step", Box(0, 0, 0, 10, 10, 0), VQ::Vector2(2.5f, 5), zero, 4, 2 },
            { "zero extent", Box(1, 2, 3, 1, 2, 3), VQ::Vector2(1, 1), VQ::Vector3(1, 2, 3), 0, 0 },
            { "inverted box", Box(5, 0, 0, 1, 4, 4), VQ::Vector2(1, 1), zero, 0, 0 },
            { "zero step", Box(0, 0, 0, 4, 4, 4), VQ::Vector2(0, 1), zero, 0, 0 },
            { "negative step", Box(0, 0, 0, 4, 4, 4), VQ::Vector2(1, -1), zero, 0, 0 },
            // A count that no 64-bit number holds is no region either: converted, it would be garbage.
            { "infinite extent", Box(0, 0, 0, std::numeric_limits<float>::infinity(), 4, 4), VQ::Vector2(1, 1), zero, 0, 0 },
            { "steps too small to count", Box(0, 0, 0, 16384, 4, 4), VQ::Vector2(1e-30f, 1), zero, 0, 0 },
        };
        // One table drives all the checks, so every expectation carries the case's name; without
        // it a failure would not tell which row broke.
        for (const Case& c : cases)
        {
            const TerrainQueryRegion region = TerrainQueryRegion::CreateFromAabbAndStepSize(c.box, c.step);
            EXPECT_EQ(region.m_origin, c.origin) << c.name;
            EXPECT_EQ(region.m_countX, c.countX) << c.name;
            EXPECT_EQ(region.m_countY, c.countY) << c.name;
            // Tells an empty region from a refused one. The zero extent box has no counts, but its
            // origin (1, 2, 3) is kept and so is its step, while the inverted box loses all three.
            // A new row with zero extent at the world's origin would be taken for a refused one
            // here.
            EXPECT_EQ(region.m_step, c.countX || c.countY || c.origin != zero ? c.step : VQ::Vector2::CreateZero()) << c.name;
        }
        // The constructor that takes a flat origin puts the region at z = 0.
        const TerrainQueryRegion flat(VQ::Vector2(3, 4), 2, 5, VQ::Vector2(1, 1));
        EXPECT_EQ(flat.m_origin, VQ::Vector3(3, 4, 0));
        EXPECT_EQ(flat.m_countY, 5u);
    }

    TEST(SurfaceRecords, DefaultsAndTheSerializedLayoutOfTheRange)
    {
        // A const object with no initializer compiles only while the type itself gives its members
        // their starting values, so this line guards the defaults as well as the checks below it.
        const VqFramework::SurfaceData::SurfaceTagWeight weight;
        // A weight that nobody has set carries this particular tag and not a zero one, so
        // comparing with zero does not find unset weights.
        EXPECT_EQ(weight.m_surfaceType, VQ::Crc32(0x43DB22C2));
        EXPECT_EQ(weight.m_weight, 0.0f);
        const VqFramework::SurfaceData::SurfacePoint point{};
        EXPECT_EQ(point.m_position, VQ::Vector3::CreateZero());
        EXPECT_EQ(point.m_normal, VQ::Vector3::CreateZero());
        EXPECT_TRUE(point.m_surfaceTags.empty());
        const VqFramework::Terrain::FloatRange range;
        EXPECT_EQ(range.m_min, 0.0f);
        EXPECT_EQ(range.m_max, 0.0f);

        VQ::SerializeContext serialize;
        // The surface point has vectors among its members, so the math types go into the same
        // context ahead of the records.
        VQ::MathReflect(&serialize);
        VqFramework::SurfaceData::SurfaceTagWeight::Reflect(&serialize);
        VqFramework::SurfaceData::SurfacePoint::Reflect(&serialize);
        TerrainDataRequests::Reflect(&serialize);
        // No call above names the float range: it is reflected as part of the terrain requests,
        // and this lookup would fail if that were dropped.
        const VQ::SerializeContext::ClassData* floatRange = serialize.FindClassData(VQ::VqTypeInfo<VqFramework::Terrain::FloatRange>::Uuid());
        // Stops the test on null, since the checks that follow read through the pointer.
        ASSERT_NE(floatRange, nullptr);
        EXPECT_EQ(floatRange->m_version, 1u);
        // Version, number, names and order of the elements are pinned together. A change to any of
        // them changes the stored layout and has to be made knowingly.
        ASSERT_EQ(floatRange->m_elements.size(), 2u);
        EXPECT_STREQ(floatRange->m_elements[0].m_name, "Min");
        EXPECT_STREQ(floatRange->m_elements[1].m_name, "Max");
        EXPECT_NE(serialize.FindClassData(VQ::VqTypeInfo<VqFramework::SurfaceData::SurfacePoint>::Uuid()), nullptr);
    }

    //! A terrain that is flat at height 3 everywhere and hits rays only when told to.
    struct FlatTerrain : VqFramework::Terrain::TerrainDataRequestBus::Handler
    {
        // Connects once the members have their starting values, and disconnects in the
        // destructor's body while members and overrides are still whole. A query from another
        // thread can therefore find the handler only as a complete object.
        FlatTerrain() { BusConnect(); }
        ~FlatTerrain() override { BusDisconnect(); }
        float GetTerrainHeightQueryResolution() const override { return 1.0f; }
        void SetTerrainHeightQueryResolution(float) override {}
        float GetTerrainSurfaceDataQueryResolution() const override { return 1.0f; }
        void SetTerrainSurfaceDataQueryResolution(float) override {}
        VQ::Aabb GetTerrainAabb() const override { return Box(0, 0, 0, 1, 1, 1); }
        VqFramework::Terrain::FloatRange GetTerrainHeightBounds() const override { return { 0.0f, 3.0f }; }
        // Reads and writes no member, so several threads may ask at once, as the last test does.
        // The flag is optional and is written only when the caller passes one.
        float GetHeight(const VQ::Vector3&, Sampler, bool* terrainExists) const override
        {
            if (terrainExists)
            {
                *terrainExists = true;
            }
            return 3.0f;
        }
        bool GetIsHole(const VQ::Vector3&, Sampler) const override { return false; }
        // Leaves the flag alone, unlike GetHeight, which lets a test see the value the script
        // version of the query starts it with.
        VQ::Vector3 GetNormal(const VQ::Vector3&, Sampler, bool*) const override { return VQ::Vector3(0, 0, 1); }
        VqFramework::SurfaceData::SurfaceTagWeight GetMaxSurfaceWeight(const VQ::Vector3&, Sampler, bool*) const override { return {}; }
        void GetSurfaceWeights(const VQ::Vector3&, VqFramework::SurfaceData::SurfaceTagWeightList& weights, Sampler, bool*) const override
        {
            // Adds to the caller's list without clearing it, so the expected size of 1 also shows
            // that the script version starts from an empty list.
            weights.push_back({ VQ::Crc32(5), 0.5f });
        }
        void GetSurfacePoint(const VQ::Vector3&, VqFramework::SurfaceData::SurfacePoint&, Sampler, bool*) const override {}
        VqFramework::RenderGeometry::RayResult GetClosestIntersection(const VqFramework::RenderGeometry::RayRequest& ray) const override
        {
            m_lastRay = ray;
            VqFramework::RenderGeometry::RayResult result;
            // Only the distance differs between hit and miss. Position and normal are filled in
            // either way, so a caller that judged by them would take a miss for a hit.
            result.m_hitDistance = m_hits ? 2.0f : NoHitDistance;
            result.m_hitPosition = VQ::Vector3(1, 2, 3);
            result.m_hitDetailA = VQ::Vector3(0, 0, 1);
            return result;
        }
        bool m_hits = false;
        // Mutable because the query that records the ray is const.
        mutable VqFramework::RenderGeometry::RayRequest m_lastRay;
    };

    TEST(TerrainScriptQueries, ReturnTheValueWithTheFlagAndTellRayHitsByTheDistance)
    {
        FlatTerrain terrain;
        // These calls go straight to the interface and not through the bus. FlatTerrain does not
        // define the script versions, so what runs is the base class's code, which calls back into
        // the overrides above.
        const TerrainDataRequests& requests = terrain;
        EXPECT_EQ(requests.GetHeightForScript(VQ::Vector3::CreateZero(), TerrainDataRequests::Sampler::Exact), std::make_tuple(3.0f, true));
        EXPECT_EQ(std::get<1>(requests.GetNormalForScript(VQ::Vector3::CreateZero(), TerrainDataRequests::Sampler::Exact)), false)
            << "the flag starts false and this terrain leaves it";
        EXPECT_EQ(std::get<0>(requests.GetSurfaceWeightsForScript(VQ::Vector3::CreateZero(), TerrainDataRequests::Sampler::Exact)).size(), 1u);

        const auto miss = requests.GetClosestIntersectionForScript(VQ::Vector3(0, 0, 10), VQ::Vector3(0, 0, -10));
        EXPECT_FALSE(std::get<0>(miss)) << "the no-hit distance is no hit";
        // The ray is passed as two points, not as a start and a direction: read as a direction,
        // (0, 0, -10) from a start at height 10 would end at height 0.
        EXPECT_EQ(terrain.m_lastRay.m_rayStart, VQ::Vector3(0, 0, 10));
        EXPECT_EQ(terrain.m_lastRay.m_rayEnd, VQ::Vector3(0, 0, -10));
        EXPECT_TRUE(terrain.m_lastRay.m_handlerFlag);
        terrain.m_hits = true;
        const auto hit = requests.GetClosestIntersectionForScript(VQ::Vector3(0, 0, 10), VQ::Vector3(0, 0, -10));
        // The script gets the verdict, the position and then the normal, which comes from
        // m_hitDetailA. The distance itself is not handed on.
        EXPECT_EQ(hit, std::make_tuple(true, VQ::Vector3(1, 2, 3), VQ::Vector3(0, 0, 1)));
    }

    TEST(TerrainScriptQueries, ScriptsSeeTheBusesAndTheRecords)
    {
        VqTest::RecordingTrace trace;
        VQ::BehaviorContext behavior;
        VQ::MathReflect(&behavior);
        VqFramework::SurfaceData::SurfaceTagWeight::Reflect(&behavior);
        VqFramework::SurfaceData::SurfacePoint::Reflect(&behavior);
        TerrainDataRequests::Reflect(&behavior);
        VqFramework::ViewportRequests::Reflect(&behavior);
        for (const char* bus : { "TerrainDataRequestBus", "TerrainDataNotificationBus", "ViewportRequestBus" })
        {
            EXPECT_NE(behavior.FindEBusByReflectedName(bus), nullptr) << bus;
        }
        // This form of the view matrix is not offered to scripts, so the bus must not list it.
        EXPECT_EQ(behavior.FindEBusByReflectedName("ViewportRequestBus")->m_events.count("GetCameraViewMatrixAsMatrix3x4"), 0u);
        // An exact count, so an event added to or dropped from the script side of the bus shows up
        // here and the number has to follow.
        EXPECT_EQ(behavior.FindEBusByReflectedName("TerrainDataRequestBus")->m_events.size(), 13u);

        FlatTerrain terrain;
        // Declared before the script context, whose error hook writes to it by reference, so it
        // outlives the hook. The behavior context comes earlier still for the same reason.
        std::string errors;
        VQ::ScriptContext script;
        script.BindTo(&behavior);
        script.SetErrorHook([&errors](VQ::ScriptContext*, VQ::ScriptContext::ErrorType, const char* message) { errors += message; });
        // Follows two paths: a record returned from a bus query and read by the script, and a
        // record made, written and read in the script alone. Scripts know the range's field as
        // max, while stored data calls it Max.
        ASSERT_TRUE(script.Execute(R"(
            bounds = TerrainDataRequestBus.Broadcast.GetTerrainHeightBounds()
            top = bounds.max
            weight = SurfaceTagWeight()
            weight.weight = 0.25
            w = weight.weight
        )")) << errors;
        float top = 0.0f;
        float w = 0.0f;
        VQ::ScriptDataContext dc;
        ASSERT_TRUE(script.FindGlobal("top", dc) && dc.ReadValue(0, top));
        dc.Reset();
        ASSERT_TRUE(script.FindGlobal("w", dc) && dc.ReadValue(0, w));
        dc.Reset();
        // Both numbers have an exact binary form, so they can be compared without a tolerance
        // after the trip through the script. The 3 is the upper bound that FlatTerrain reports.
        EXPECT_EQ(top, 3.0f);
        EXPECT_EQ(w, 0.25f);
        script.GarbageCollect();
    }
} // namespace

namespace
{
    using VqFramework::Terrain::TerrainDataNotificationBus;
    using VqFramework::Terrain::TerrainDataNotificationHandler;
    using VqFramework::Terrain::TerrainDataNotifications;

    //! What the script side of one handler does when a terrain event reaches it.
    struct ScriptSide
    {
        std::vector<std::string>* m_heard = nullptr;
        const char* m_name = "";
        std::vector<VQ::BehaviorEBusHandler*> m_destroy; //!< handlers it destroys, itself among them
        // Static, because the hook is a plain function: the user data given at installation is the
        // only link back to the side that hears the event.
        static void Hook(void* userData, const char* eventName, int, VQ::BehaviorArgument*, int, VQ::BehaviorArgument*)
        {
            auto* side = static_cast<ScriptSide*>(userData);
            side->m_heard->push_back(std::string(side->m_name) + " " + eventName);
            // The list is emptied before anything is destroyed, so a side can never destroy the
            // same handlers twice. The loop walks a local copy, which does not depend on the
            // handler that is being called and may be going away.
            const std::vector<VQ::BehaviorEBusHandler*> destroy = std::exchange(side->m_destroy, {});
            for (VQ::BehaviorEBusHandler* handler : destroy)
            {
                TerrainDataNotificationHandler::Destroy(handler);
            }
        }
    };

    // A script may drop its handler, and another one's, from inside a terrain event (an area that goes when the
    // terrain changes): the event goes on to those still connected and never reaches one that is gone.
    TEST(TerrainScriptNotifications, AHandlerDestroyedFromInsideAnEventIsNotCalledAgainAndTheRestHearIt)
    {
        std::vector<std::string> heard;
        ScriptSide sides[3] = { { &heard, "a", {} }, { &heard, "b", {} }, { &heard, "c", {} } };
        VQ::BehaviorEBusHandler* handlers[3] = {};
        for (int i = 0; i < 3; ++i)
        {
            handlers[i] = TerrainDataNotificationHandler::Create();
            // The hook is bound to one event by its name, and to one element of the array, which
            // has to stay in place for as long as the handler lives.
            ASSERT_TRUE(handlers[i]->InstallGenericHook("OnTerrainDataChanged", &ScriptSide::Hook, &sides[i]));
            EXPECT_TRUE(handlers[i]->Connect());
            EXPECT_TRUE(handlers[i]->Connect()) << "connecting twice is one connection";
        }
        // Whichever of them hears first destroys the other two and itself.
        for (ScriptSide& side : sides)
        {
            // Filled in only after all three handlers exist. Each side gets the full list because
            // the test does not rely on the order in which the bus calls them: whoever is first
            // clears all three, and no other line destroys them.
            side.m_destroy.assign(std::begin(handlers), std::end(handlers));
        }
        TerrainDataNotificationBus::Broadcast(&TerrainDataNotifications::OnTerrainDataChanged, Box(0, 0, 0, 1, 1, 1),
            TerrainDataNotifications::TerrainDataChangedMask{});
        // One entry means that two of the three were taken off the bus while the event was still
        // on its way to them. Which name it holds is left open.
        ASSERT_EQ(heard.size(), 1u) << "the other two went before their turn";
        EXPECT_FALSE(TerrainDataNotificationBus::HasHandlers());
        // A second event after everyone has gone: a bus that still kept one of the destroyed
        // handlers would call into it here.
        TerrainDataNotificationBus::Broadcast(&TerrainDataNotifications::OnTerrainDataCreateBegin);
        EXPECT_EQ(heard.size(), 1u);
    }
} // namespace

namespace
{
    // This program has no terrain, and a viewport may be asked for before any is made: every script query then finds
    // no handler, and none may read a result that nobody gave (the matrices are answered by reference).
    TEST(TerrainScriptQueries, QueriesWithoutAHandlerGiveTheScriptNothing)
    {
        VqTest::RecordingTrace trace;
        VQ::BehaviorContext behavior;
        VQ::MathReflect(&behavior);
        VqFramework::SurfaceData::SurfaceTagWeight::Reflect(&behavior);
        VqFramework::SurfaceData::SurfacePoint::Reflect(&behavior);
        VqFramework::Terrain::TerrainDataRequests::Reflect(&behavior);
        VqFramework::ViewportRequests::Reflect(&behavior);
        std::string errors;
        VQ::ScriptContext script;
        script.BindTo(&behavior);
        script.SetErrorHook([&errors](VQ::ScriptContext*, VQ::ScriptContext::ErrorType, const char* message) { errors += message; });
        // Each line is run as a script of its own, so one that fails does not keep the rest from
        // being tried. The setters return nothing and only have to run. The last line shows that
        // the script context still works after all the unanswered calls.
        const char* const lines[] = {
            R"(resolution = TerrainDataRequestBus.Broadcast.GetTerrainHeightQueryResolution())",
            R"(TerrainDataRequestBus.Broadcast.SetTerrainHeightQueryResolution(2.0))",
            R"(bounds = TerrainDataRequestBus.Broadcast.GetTerrainHeightBounds())",
            R"(hole = TerrainDataRequestBus.Broadcast.GetIsHole(Vector3(1, 2, 3), 0))",
            R"(point = TerrainDataRequestBus.Broadcast.GetSurfacePoint(Vector3(1, 2, 3), 0))",
            R"(height = TerrainDataRequestBus.Broadcast.GetHeight(Vector3(1, 2, 3), 0))",
            R"(weights = TerrainDataRequestBus.Broadcast.GetSurfaceWeights(Vector3(1, 2, 3), 0))",
            R"(hit = TerrainDataRequestBus.Broadcast.GetClosestIntersection(Vector3(0, 0, 1), Vector3(0, 0, -1)))",
            R"(view = ViewportRequestBus.Event.GetCameraViewMatrix(7))",
            R"(projection = ViewportRequestBus.Event.GetCameraProjectionMatrix(7))",
            R"(camera = ViewportRequestBus.Event.GetCameraTransform(7))",
            R"(ViewportRequestBus.Event.SetCameraTransform(7, Transform.CreateIdentity()))",
            R"(done = 1)",
        };
        for (const char* line : lines)
        {
            // A global that was never assigned is nil too, so the nil check further down means
            // something only because every line is required to succeed here. The error text
            // gathers over the lines and may include messages from earlier ones.
            EXPECT_TRUE(script.Execute(line)) << line << ": " << errors;
        }
        // Nobody answers: the script is given nothing (nil) for each result, never a reference to nothing.
        ASSERT_TRUE(script.Execute(R"(
            unanswered = resolution == nil and bounds == nil and hole == nil and point == nil and height == nil and weights == nil
                and hit == nil and view == nil and projection == nil and camera == nil
        )")) << errors;
        // Starts as false, and done as 0, so a value that was not really read cannot pass for the
        // expected one.
        bool unanswered = false;
        VQ::ScriptDataContext dc;
        ASSERT_TRUE(script.FindGlobal("unanswered", dc) && dc.ReadValue(0, unanswered));
        dc.Reset();
        EXPECT_TRUE(unanswered);
        int done = 0;
        ASSERT_TRUE(script.FindGlobal("done", dc) && dc.ReadValue(0, done));
        dc.Reset();
        EXPECT_EQ(done, 1);
        EXPECT_TRUE(trace.Asserts().empty());
        script.GarbageCollect();
    }
} // namespace

namespace
{
    using VqFramework::SurfaceData::SurfacePoint;
    using VqFramework::SurfaceData::SurfaceTagWeight;
    using VqFramework::Terrain::FloatRange;

    //! The application's reflection pass for these records and buses, in its order.
    void ReflectTerrainRecords(VQ::ReflectContext* context)
    {
        // The same calls serve both kinds of context and both directions: once a context has
        // removal switched on, they take out what they would otherwise add. A type reflected here
        // is therefore also removed here, with no second list to keep in step.
        VqFramework::ViewportRequests::Reflect(context);
        SurfaceTagWeight::Reflect(context);
        SurfacePoint::Reflect(context);
        VqFramework::Terrain::TerrainDataRequests::Reflect(context);
    }

    // An application reflects its types again after taking them out (a module unloaded and loaded again): the records
    // and buses go without a trace and come back whole, with nothing reported twice.
    TEST(TerrainReflection, RecordsAndBusesAreTakenOutAndReflectedAgain)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext serialize;
        VQ::BehaviorContext behavior;
        // Reflected once, outside the passes, so the math types stay in place while the records
        // that use them come and go.
        VQ::MathReflect(&behavior);
        const VQ::Uuid records[] = { SurfaceTagWeight::TYPEINFO_Uuid(), SurfacePoint::TYPEINFO_Uuid(), FloatRange::TYPEINFO_Uuid() };
        const char* const buses[] = { "TerrainDataRequestBus", "TerrainDataNotificationBus", "ViewportRequestBus" };
        // The second pass is the real check of removal: anything left behind by the first would
        // meet its own registration again and be reported in the trace.
        for (int pass = 0; pass < 2; ++pass)
        {
            SCOPED_TRACE(pass);
            ReflectTerrainRecords(&serialize);
            ReflectTerrainRecords(&behavior);
            for (const VQ::Uuid& record : records)
            {
                EXPECT_NE(serialize.FindClassData(record), nullptr);
            }
            for (const char* bus : buses)
            {
                EXPECT_NE(behavior.FindEBusByReflectedName(bus), nullptr) << bus;
            }
            EXPECT_NE(behavior.FindClassByReflectedName("SurfaceTagWeight"), nullptr);
            serialize.EnableRemoveReflection();
            ReflectTerrainRecords(&serialize);
            // Removal has to be switched off again, or the next pass would take types out where it
            // means to add them.
            serialize.DisableRemoveReflection();
            behavior.EnableRemoveReflection();
            ReflectTerrainRecords(&behavior);
            behavior.DisableRemoveReflection();
            for (const VQ::Uuid& record : records)
            {
                EXPECT_EQ(serialize.FindClassData(record), nullptr);
            }
            for (const char* bus : buses)
            {
                EXPECT_EQ(behavior.FindEBusByReflectedName(bus), nullptr) << bus;
            }
            EXPECT_EQ(behavior.FindClassByReflectedName("SurfaceTagWeight"), nullptr);
        }
        // Compared with an empty list instead of asking whether it is empty, so that a failure
        // prints the messages themselves.
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{});
    }
} // namespace

namespace
{
    using VqFramework::SurfaceData::SurfacePoint;
    using VqFramework::SurfaceData::SurfaceTagWeight;

    // A stored surface point is outside data: one that lists more tags than a point holds (16, inline) must not be
    // read past its room, and the point read keeps what fits; a full point round-trips whole.
    TEST(SurfaceRecords, AStoredPointWithMoreTagsThanItHoldsIsReadWithinItsRoom)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext serialize;
        VQ::MathReflect(&serialize);
        SurfaceTagWeight::Reflect(&serialize);
        SurfacePoint::Reflect(&serialize);
        SurfacePoint full;
        full.m_position = VQ::Vector3(1, 2, 3);
        for (VQ::u32 i = 0; i < 16; ++i)
        {
            // Each tag and weight is different, from tag 100 with weight 0 to tag 115 with weight
            // 15, so a tag that is lost or out of place can be noticed.
            full.m_surfaceTags.push_back({ VQ::Crc32(100 + i), static_cast<float>(i) });
        }
        VQStd::vector<VQ::u8> bytes;
        {
            // The inner scope ends the stream before the bytes it wrote are read.
            VQ::IO::ByteContainerStream out(&bytes);
            ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &full, SurfacePoint::TYPEINFO_Uuid(), &serialize));
        }
        std::string xml(bytes.begin(), bytes.end());
        {
            SurfacePoint loaded;
            VQStd::vector<VQ::u8> copy(xml.begin(), xml.end());
            VQ::IO::ByteContainerStream in(&copy);
            ASSERT_TRUE(VQ::Utils::LoadObjectFromStreamInPlace(in, &serialize, SurfacePoint::TYPEINFO_Uuid(), &loaded));
            ASSERT_EQ(loaded.m_surfaceTags.size(), 16u);
            // The last tag proves that the limit is not one short: all 16 places are usable, and
            // only the seventeenth is too many.
            EXPECT_EQ(loaded.m_surfaceTags[15].m_weight, 15.0f);
        }
        // Four more tag elements, copies of the last one.
        const std::size_t lastTag = xml.rfind("<Class name=\"SurfaceTagWeight\"");
        ASSERT_NE(lastTag, std::string::npos) << xml;
        // A tag's element closes its surface type first, then itself.
        const std::size_t tagEnd = xml.find("</Class>", xml.find("</Class>", lastTag) + 1);
        ASSERT_NE(tagEnd, std::string::npos);
        // Taking the whole line keeps the indentation in the copy. If no line break came before
        // the tag, the search result plus one wraps to 0, the start of the text.
        const std::size_t lineStart = xml.rfind('\n', lastTag) + 1;
        // The 8 is the length of the closing tag, </Class>, which the copy has to include.
        const std::string tag = xml.substr(lineStart, tagEnd + 8 - lineStart) + "\n";
        // One more than that length steps over the line break as well, so the copies go in at the
        // start of the next line, still inside the list of tags.
        const std::size_t insertAt = tagEnd + 9;
        for (int i = 0; i < 4; ++i)
        {
            xml.insert(insertAt, tag);
        }
        // Makes sure that the edit took effect: 16 tags written and 4 inserted give 20. Without
        // this check, a change in the way the text is laid out could leave the point within its
        // limit and the test would pass while proving nothing.
        std::size_t listed = 0;
        for (std::size_t at = xml.find("name=\"SurfaceTagWeight\""); at != std::string::npos; at = xml.find("name=\"SurfaceTagWeight\"", at + 1))
        {
            ++listed;
        }
        ASSERT_EQ(listed, 20u) << xml;
        SurfacePoint loaded;
        VQStd::vector<VQ::u8> copy(xml.begin(), xml.end());
        VQ::IO::ByteContainerStream in(&copy);
        // The result is not checked, as the load may report the surplus or not. What counts is
        // that the point holds no more than its 16 tags and that the position is still read.
        VQ::Utils::LoadObjectFromStreamInPlace(in, &serialize, SurfacePoint::TYPEINFO_Uuid(), &loaded);
        EXPECT_LE(loaded.m_surfaceTags.size(), 16u) << xml;
        EXPECT_EQ(loaded.m_position, VQ::Vector3(1, 2, 3));
    }
} // namespace

namespace
{
    // Terrain queries come from several threads at once (the request bus shares its dispatch): they are answered
    // side by side, also while the terrain goes away, with each asker getting the terrain's answer or nothing.
    TEST(TerrainScriptQueries, QueriesFromSeveralThreadsAreAnsweredWhileTheTerrainGoes)
    {
        VqTest::RecordingTrace trace;
        // Held by pointer so that it can be destroyed in the middle of the test, while the threads
        // are still asking.
        auto terrain = std::make_unique<FlatTerrain>();
        constexpr int Askers = 4;
        constexpr int Rounds = 2000;
        // Counts the four askers and the main thread, so the queries and the removal of the
        // terrain start together and not as each thread happens to be created.
        std::latch start(Askers + 1);
        std::atomic<int> wrong{ 0 };
        std::atomic<int> answered{ 0 };
        std::vector<std::thread> askers;
        for (int t = 0; t < Askers; ++t)
        {
            askers.emplace_back(
                [&]
                {
                    start.arrive_and_wait();
                    for (int i = 0; i < Rounds; ++i)
                    {
                        // Starting values that the terrain never gives, so an unanswered query can
                        // be told from an answered one.
                        float height = -1.0f;
                        bool exists = false;
                        VqFramework::Terrain::TerrainDataRequestBus::BroadcastResult(height, &TerrainDataRequests::GetHeight, VQ::Vector3::CreateZero(),
                            TerrainDataRequests::Sampler::Exact, &exists);
                        const bool heard = height == 3.0f && exists;
                        const bool unheard = height == -1.0f && !exists;
                        // Only two outcomes are right: 3 with the flag set, or both values
                        // untouched. A mix, such as 3 with the flag still false, would be half an
                        // answer and counts as wrong.
                        wrong += heard || unheard ? 0 : 1;
                        answered += heard ? 1 : 0;
                    }
                });
        }
        start.arrive_and_wait();
        // Gives the askers a chance to get going but promises nothing. The checks hold wherever
        // the removal falls among the 8000 queries, even before the first or after the last.
        std::this_thread::yield();
        terrain.reset();
        for (std::thread& asker : askers)
        {
            // All threads are joined before the counters are read and before the locals, which
            // they use by reference, go out of scope.
            asker.join();
        }
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
    }
} // namespace
