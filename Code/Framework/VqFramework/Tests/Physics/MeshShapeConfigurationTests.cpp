/*
 * Exercises the mesh, heightfield and asset shape configurations: who gives cached native objects
 * back, how grid counts and samples are bounded, and what survives saving and loading.
 * Configurations return native objects over the system request bus, where ReleasingBackEnd records
 * each pointer and can run one callback from inside a release. Tests use that callback to write to
 * or destroy the configuration in the middle of its own call, then compare the recorded pointers.
 * The native objects are addresses of local integers, which are compared and not read. The back
 * end has to be connected before a configuration lets go of an object, or the release is not
 * recorded.
 */
#include <VqFramework/Physics/HeightfieldProviderBus.h>
#include <VqFramework/Physics/MeshShapeConfiguration.h>
#include <VqFramework/Physics/SystemBus.h>

#include "Common/QuarantinedObject.h"
#include "Common/RecordingTrace.h"
#include "Physics/ObjectStreamText.h"

#include <VqCore/Asset/AssetManagerComponent.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBus.h>
#include <VqCore/Serialization/EditContext.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using namespace Physics;

    // Records what a back end is asked to release.
    class ReleasingBackEnd : public SystemRequestBus::Handler
    {
    public:
        // Connected for as long as it lives. Tests declare it ahead of the shape under test, so
        // that the shape is destroyed first and its last release is still recorded.
        ReleasingBackEnd() { BusConnect(); }
        ~ReleasingBackEnd() override { BusDisconnect(); }
        void ReleaseNativeHeightfield(void* heightfield) override
        {
            // The pointer is recorded before the callback runs, so a release nested inside this
            // one appears after it in the list.
            m_heightfields.push_back(heightfield);
            RunInside();
        }
        void ReleaseNativeMesh(void* mesh) override
        {
            m_meshes.push_back(mesh);
            RunInside();
        }

        // Pointers are kept in release order with repeats, so an object that is given back twice
        // shows up as a second entry.
        std::vector<void*> m_heightfields;
        std::vector<void*> m_meshes;
        //! Run once, from inside the next release.
        std::function<void()> m_inside;

    private:
        // Moves the callback out of the member before calling it. A release that the callback
        // itself causes then finds the member empty and does not run it again, which stops the
        // recursion after one level.
        void RunInside()
        {
            if (std::function<void()> inside = std::exchange(m_inside, nullptr))
            {
                inside();
            }
        }
    };

    //! The cached native object of either configuration, and what the back end released of that kind.
    template<class Configuration>
    struct NativeObject;
    // The two specializations give the mesh and the heightfield calls the same three names, so
    // that one test body serves both kinds.
    template<>
    struct NativeObject<CookedMeshShapeConfiguration>
    {
        static void Set(CookedMeshShapeConfiguration& shape, void* object) { shape.SetCachedNativeMesh(object); }
        static void* Get(CookedMeshShapeConfiguration& shape) { return shape.GetCachedNativeMesh(); }
        static const std::vector<void*>& Released(const ReleasingBackEnd& backEnd) { return backEnd.m_meshes; }
    };
    // Released reads the heightfield list here, so an object handed back through the mesh call
    // would leave that list empty and fail the comparison.
    template<>
    struct NativeObject<HeightfieldShapeConfiguration>
    {
        static void Set(HeightfieldShapeConfiguration& shape, void* object) { shape.SetCachedNativeHeightfield(object); }
        static void* Get(HeightfieldShapeConfiguration& shape) { return shape.GetCachedNativeHeightfield(); }
        static const std::vector<void*>& Released(const ReleasingBackEnd& backEnd) { return backEnd.m_heightfields; }
    };

    // The back end may call back into the configuration from inside its release: each native object still goes
    // back once, one handed over meanwhile is kept, and a configuration destroyed meanwhile is not touched again.
    template<class Configuration>
    void ExpectOneReleaseWhateverTheBackEndDoesInside()
    {
        using Object = NativeObject<Configuration>;
        int held = 0;
        int other = 0;
        // The callbacks are plain function pointers, so the lambdas capture nothing and get the
        // second object as an argument. The owning pointer is passed by reference, so that a case
        // can destroy the shape.
        struct Case
        {
            const char* m_name;
            void (*m_inside)(std::unique_ptr<Configuration>& shape, void* other);
            bool m_keepsOther;
        };
        const Case cases[] = {
            { "lets it go again", [](std::unique_ptr<Configuration>& shape, void*) { Object::Set(*shape, nullptr); }, false },
            { "hands over another object", [](std::unique_ptr<Configuration>& shape, void* object) { Object::Set(*shape, object); }, true },
            { "destroys the configuration", [](std::unique_ptr<Configuration>& shape, void*) { shape.reset(); }, false },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            ReleasingBackEnd backEnd;
            auto shape = std::make_unique<Configuration>();
            Object::Set(*shape, &held);
            // Names the object apart from its owner, because the last case empties the owner while
            // the call on the object is still running.
            Configuration* const releasing = shape.get();
            backEnd.m_inside = [&] { c.m_inside(shape, &other); };
            Object::Set(*releasing, nullptr); // lets the held object go
            // One entry at this point in each case: an object handed over from inside is stored,
            // not released along with the first.
            EXPECT_EQ(Object::Released(backEnd), std::vector<void*>{ &held });
            if (shape)
            {
                // The outer call was asked to store null, but it must not overwrite what the
                // callback stored during the release. In the second case the shape therefore still
                // holds the other object.
                EXPECT_EQ(Object::Get(*shape), c.m_keepsOther ? static_cast<void*>(&other) : nullptr);
            }
            // Destruction gives back what is still held: the list grows to both objects in the
            // second case and stays at one in the others. After the last case the pointer is
            // already null and this does nothing.
            shape.reset();
            EXPECT_EQ(Object::Released(backEnd), c.m_keepsOther ? (std::vector<void*>{ &held, &other }) : std::vector<void*>{ &held });
        }
    }

    TEST(CookedMeshShapeConfiguration, ABackEndCallingBackFromItsReleaseGetsEachMeshOnce)
    {
        ExpectOneReleaseWhateverTheBackEndDoesInside<CookedMeshShapeConfiguration>();
    }

    TEST(HeightfieldShapeConfiguration, ABackEndCallingBackFromItsReleaseGetsEachHeightfieldOnce)
    {
        ExpectOneReleaseWhateverTheBackEndDoesInside<HeightfieldShapeConfiguration>();
    }

    // Builds a sample from a height and a material index; whatever else the record holds keeps its
    // default.
    HeightMaterialPoint Point(float height, VQ::u8 material)
    {
        HeightMaterialPoint point;
        point.m_height = height;
        point.m_materialIndex = material;
        return point;
    }

    TEST(HeightfieldShapeConfiguration, CountsBelowTwoMakeAnEmptyGrid)
    {
        VqTest::RecordingTrace trace;
        HeightfieldShapeConfiguration heightfield;
        EXPECT_EQ(heightfield.GetNumColumnVertices(), 0u);
        EXPECT_EQ(heightfield.GetNumRowSquares(), 0u);
        EXPECT_TRUE(heightfield.GetSamples().empty());
        // Without samples the height bounds span the whole float range, so they do not describe a
        // flat surface at zero.
        EXPECT_EQ(heightfield.GetMinHeightBounds(), std::numeric_limits<float>::lowest());
        EXPECT_EQ(heightfield.GetMaxHeightBounds(), std::numeric_limits<float>::max());
        EXPECT_EQ(heightfield.GetGridResolution(), VQ::Vector2(1, 1));
        EXPECT_EQ(heightfield.GetShapeType(), ShapeType::Heightfield);

        // Zero is the accepted way to ask for an empty grid and raises no assert, unlike the count
        // of 1 further down.
        heightfield.SetNumColumnVertices(0);
        EXPECT_TRUE(trace.Asserts().empty());
        // Squares lie between vertices: 5 vertices in a line give 4 squares.
        heightfield.SetNumColumnVertices(5);
        EXPECT_EQ(heightfield.GetNumColumnSquares(), 4u);
        // One vertex makes no square. The count drops to 0 and does not stay at the earlier 5.
        heightfield.SetNumColumnVertices(1);
        EXPECT_EQ(heightfield.GetNumColumnVertices(), 0u);
        heightfield.SetNumRowVertices(1);
        // The two messages, columns then rows, follow the order of the calls. Neither the 0 nor
        // the 5 has added one.
        EXPECT_EQ(trace.Asserts(),
            (std::vector<std::string>{ "A non-empty heightfield must have at least 2 column vertices to define 1 square. Num columns provided: 1",
                "A non-empty heightfield must have at least 2 row vertices to define 1 square. Num rows provided: 1" }));
    }

    TEST(HeightfieldShapeConfiguration, CountsBeyond32BitsMakeAnEmptyGridInsteadOfWrapping)
    {
        // 2^32 + 1 would wrap to a single vertex, 2^32 + 3 to three.
        for (const std::size_t count : { (std::size_t(1) << 32) + 1, (std::size_t(1) << 32) + 3, std::numeric_limits<std::size_t>::max() })
        {
            VqTest::RecordingTrace trace;
            HeightfieldShapeConfiguration heightfield;
            // Valid counts go in first, so that a refused count has to clear them; a setter that
            // merely ignored the bad value would leave 4 behind.
            heightfield.SetNumColumnVertices(4);
            heightfield.SetNumRowVertices(4);
            heightfield.SetNumColumnVertices(count);
            heightfield.SetNumRowVertices(count);
            EXPECT_EQ(heightfield.GetNumColumnVertices(), 0u) << count;
            EXPECT_EQ(heightfield.GetNumRowVertices(), 0u) << count;
            // Zero vertices must also mean zero squares. Taking one from an unsigned zero would
            // wrap to a huge number.
            EXPECT_EQ(heightfield.GetNumColumnSquares(), 0u) << count;
            // One assert from each of the two refused calls, and none from the valid counts of 4.
            EXPECT_EQ(trace.Asserts().size(), 2u) << count;
        }
    }

    TEST(HeightfieldShapeConfiguration, SamplesOutsideTheGridAreRefused)
    {
        VqTest::RecordingTrace trace;
        HeightfieldShapeConfiguration heightfield;
        heightfield.SetNumColumnVertices(3);
        heightfield.SetNumRowVertices(2);
        heightfield.SetSamples(VQStd::vector<HeightMaterialPoint>(6));
        // Arguments are column, then row. In a grid 3 columns wide, column 2 of row 1 is sample 1
        // * 3 + 2 = 5, the last of the six.
        heightfield.ModifySample(2, 1, Point(7.0f, 2));
        EXPECT_EQ(heightfield.GetSamples()[5], Point(7.0f, 2));
        EXPECT_TRUE(trace.Errors().empty());

        const VQStd::vector<HeightMaterialPoint> before = heightfield.GetSamples();
        // Column 3 is one past the last column, and row 2 in the next call is one past the last
        // row. The messages name the row first, the reverse of the argument order.
        heightfield.ModifySample(3, 0, Point(1.0f, 1));
        heightfield.ModifySample(0, 2, Point(1.0f, 1));
        // An index beyond 32 bits is reported whole, not as the in-range value its low bits name.
        heightfield.ModifySample((std::size_t(1) << 32) + 1, 0, Point(1.0f, 1));
        // Four samples are fewer than the six the grid calls for. Column 2 of row 1 is inside the
        // grid, but its index 5 has no sample behind it, so that write is refused as well.
        heightfield.SetSamples(VQStd::vector<HeightMaterialPoint>(4));
        heightfield.ModifySample(2, 1, Point(1.0f, 1));
        EXPECT_EQ(trace.Errors(),
            (std::vector<std::string>{ "HeightfieldShapeConfiguration: Trying to modify a sample out of range. Row: 0, Col: 3, NumColumns: 3, NumRows: 2",
                "HeightfieldShapeConfiguration: Trying to modify a sample out of range. Row: 2, Col: 0, NumColumns: 3, NumRows: 2",
                "HeightfieldShapeConfiguration: Trying to modify a sample out of range. Row: 0, Col: 4294967297, NumColumns: 3, NumRows: 2",
                "HeightfieldShapeConfiguration: Trying to modify a sample out of range. Row: 1, Col: 2, NumColumns: 3, NumRows: 2" }));
        // Still four default samples: the refused write has neither changed one nor made the list
        // longer.
        EXPECT_EQ(heightfield.GetSamples(), VQStd::vector<HeightMaterialPoint>(4));
        // Pins the size of a sample, so that a change which makes the record larger is noticed
        // here.
        EXPECT_EQ(sizeof(HeightMaterialPoint), 8u);
    }

    // Follows two mesh addresses through the ways a configuration lets go of its object:
    // replacement, assignment, new cooked data and destruction. Then it checks that a cloned
    // heightfield does not share its object.
    TEST(CookedMeshShapeConfiguration, CachedNativeObjectsGoBackToTheBackEndExactlyOnce)
    {
        ReleasingBackEnd backEnd;
        int meshA = 0;
        int meshB = 0;
        {
            CookedMeshShapeConfiguration mesh;
            const std::uint8_t bytes[] = { 1, 2, 3 };
            mesh.SetCookedMeshData(bytes, 3, CookedMeshShapeConfiguration::MeshType::Convex);
            mesh.SetCachedNativeMesh(&meshA);
            // Setting the pointer that is already held must not release it, since the
            // configuration goes on using it.
            mesh.SetCachedNativeMesh(&meshA);
            EXPECT_TRUE(backEnd.m_meshes.empty());

            // A copy takes the bytes and the mesh type but not the native object. With the pointer
            // in both, each would give the same object back when destroyed.
            const CookedMeshShapeConfiguration copy(mesh);
            EXPECT_EQ(copy.GetCachedNativeMesh(), nullptr);
            EXPECT_EQ(copy.GetCookedMeshData(), (VQStd::vector<std::uint8_t>{ 1, 2, 3 }));
            EXPECT_EQ(copy.GetMeshType(), CookedMeshShapeConfiguration::MeshType::Convex);

            mesh.SetCachedNativeMesh(&meshB);
            EXPECT_EQ(backEnd.m_meshes, std::vector<void*>{ &meshA });
            mesh = copy; // the held mesh is not lost with its pointer
            EXPECT_EQ(backEnd.m_meshes, (std::vector<void*>{ &meshA, &meshB }));
            EXPECT_EQ(mesh.GetCachedNativeMesh(), nullptr);
            mesh.SetCachedNativeMesh(&meshA);
            // The cached mesh belongs to the old bytes, so new cooked data gives it back; this is
            // the third release.
            mesh.SetCookedMeshData(bytes, 1, CookedMeshShapeConfiguration::MeshType::TriangleMesh);
            EXPECT_EQ(backEnd.m_meshes.size(), 3u);
            // Left in place on purpose: the end of the scope destroys the configuration, which
            // gives this one back as the fourth release.
            mesh.SetCachedNativeMesh(&meshB);
        }
        // In order: A was replaced, B was assigned over, A was dropped for new data and B went
        // with the destructor. Both addresses appear twice because both were handed over twice.
        EXPECT_EQ(backEnd.m_meshes, (std::vector<void*>{ &meshA, &meshB, &meshA, &meshB }));

        int field = 0;
        {
            HeightfieldShapeConfiguration heightfield;
            heightfield.SetCachedNativeHeightfield(&field);
            // The clone comes back as a pointer to the base class, hence the cast below. Original
            // and clone both end with this scope, yet a single release is expected.
            const VQStd::shared_ptr<ShapeConfiguration> clone = heightfield.Clone();
            EXPECT_EQ(static_cast<HeightfieldShapeConfiguration*>(clone.get())->GetCachedNativeHeightfield(), nullptr);
        }
        EXPECT_EQ(backEnd.m_heightfields, std::vector<void*>{ &field });
    }

    // Saves each configuration as XML and loads it into a fresh object, to show which members are
    // stored and which are not.
    TEST(MeshShapeConfigurations, StoredFormsKeepWhatTheyPersist)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext context;
        VQ::AssetManagerComponent::Reflect(&context);
        // The base class is reflected ahead of the configurations that are saved below.
        ShapeConfiguration::Reflect(&context);
        PhysicsAssetShapeConfiguration::Reflect(&context);
        CookedMeshShapeConfiguration::Reflect(&context);
        HeightfieldShapeConfiguration::Reflect(&context);

        HeightfieldShapeConfiguration heightfield;
        heightfield.m_scale = VQ::Vector3(2, 3, 4);
        heightfield.SetNumColumnVertices(2);
        heightfield.SetNumRowVertices(2);
        heightfield.SetSamples(VQStd::vector<HeightMaterialPoint>(4, Point(1.0f, 1)));
        HeightfieldShapeConfiguration loadedHeightfield;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, VqPhysicsTest::SaveXml(context, heightfield), loadedHeightfield));
        // The scale comes back, while the column count and the samples stay at their empty
        // defaults. A heightfield that has been loaded must be filled again before its grid is of
        // use.
        EXPECT_EQ(loadedHeightfield.m_scale, VQ::Vector3(2, 3, 4));
        EXPECT_EQ(loadedHeightfield.GetNumColumnVertices(), 0u);
        EXPECT_TRUE(loadedHeightfield.GetSamples().empty());

        CookedMeshShapeConfiguration mesh;
        const std::uint8_t bytes[] = { 9, 8, 7, 6 };
        mesh.SetCookedMeshData(bytes, 4, CookedMeshShapeConfiguration::MeshType::Convex);
        CookedMeshShapeConfiguration loadedMesh;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, VqPhysicsTest::SaveXml(context, mesh), loadedMesh));
        // Unlike heightfield samples, cooked bytes and their mesh type are part of the stored
        // form.
        EXPECT_EQ(loadedMesh.GetCookedMeshData(), mesh.GetCookedMeshData());
        EXPECT_EQ(loadedMesh.GetMeshType(), CookedMeshShapeConfiguration::MeshType::Convex);

        const PhysicsAssetShapeConfiguration defaults;
        EXPECT_EQ(defaults.m_asset.GetAutoLoadBehavior(), VQ::Data::AssetLoadBehavior::PreLoad);
        EXPECT_EQ(defaults.m_subdivisionLevel, 4);
        // The loaded object starts from the defaults, so a member is given another value to prove
        // it was stored: a subdivision level of 4 would match even if it had been left out, 2 does
        // not.
        PhysicsAssetShapeConfiguration asset;
        // The ids are made from names, so the reference is the same on each run.
        asset.m_asset = VQ::Data::Asset<VQ::Data::AssetData>(VQ::Data::AssetId(VQ::Uuid::CreateName("car.pxmesh"), 1), VQ::Uuid::CreateName("mesh type"), "car.pxmesh");
        asset.m_assetScale = VQ::Vector3(0.5f);
        asset.m_useMaterialsFromAsset = false;
        asset.m_subdivisionLevel = 2;
        // Kept in a variable so that a failed load can print the text it was given.
        const std::string xml = VqPhysicsTest::SaveXml(context, asset);
        PhysicsAssetShapeConfiguration loadedAsset;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, xml, loadedAsset)) << xml;
        EXPECT_EQ(loadedAsset.m_asset.GetId(), asset.m_asset.GetId());
        EXPECT_EQ(loadedAsset.m_assetScale, VQ::Vector3(0.5f));
        EXPECT_FALSE(loadedAsset.m_useMaterialsFromAsset);
        EXPECT_EQ(loadedAsset.m_subdivisionLevel, 2);
        EXPECT_TRUE(trace.Asserts().empty());
    }

    TEST(HeightfieldProviderRequests, ScriptsSeeTheTenEventsAndTheSampleRecord)
    {
        VQ::BehaviorContext behavior;
        HeightfieldProviderRequests::Reflect(&behavior);
        ReflectPhysicsTypes(&behavior);
        const VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName("HeightfieldProviderRequestsBus");
        ASSERT_NE(bus, nullptr);
        // The exact count and the ten lookups below work together: the lookups catch a missing or
        // renamed event, the count an extra one.
        EXPECT_EQ(bus->m_events.size(), 10u);
        for (const char* event : { "GetHeightfieldGridSpacing", "GetHeightfieldAabb", "GetHeightfieldTransform", "GetMaterialList", "GetHeights",
                 "GetHeightsAndMaterials", "GetHeightfieldMinHeight", "GetHeightfieldMaxHeight", "GetHeightfieldGridColumns", "GetHeightfieldGridRows" })
        {
            EXPECT_NE(bus->m_events.find(event), bus->m_events.end()) << event;
        }
        const VQ::BehaviorClass* point = behavior.FindClassByReflectedName("HeightMaterialPoint");
        ASSERT_NE(point, nullptr);
        // Scripts get the sample record without any methods on it.
        EXPECT_TRUE(point->m_methods.empty());

        VQ::SerializeContext serialize;
        HeightfieldProviderRequests::Reflect(&serialize);
        ReflectPhysicsTypes(&serialize);
        // The same two calls leave the sample record out of a serialize context, which fits the
        // heightfield not storing its samples.
        EXPECT_EQ(serialize.FindClassData(HeightMaterialPoint::TYPEINFO_Uuid()), nullptr);
    }
} // namespace

namespace
{
    using namespace Physics;

    // New bytes and an assignment each hand the cached object back to the back end; a back end that destroys the
    // configuration from inside that release (the last user of the shape let go there) must find its work done:
    // the configuration is not written to after the release, and the object still goes back once.
    TEST(CookedMeshShapeConfiguration, ABackEndDestroyingTheConfigurationFromTheReleaseOfNewDataOrAnAssignmentIsNotOutlived)
    {
        int held = 0;
        const std::uint8_t bytes[] = { 1, 2, 3, 4 };
        // Holds no native object of its own, so the one release expected in the assignment case
        // comes from the shape being assigned to.
        const CookedMeshShapeConfiguration source;
        struct Case
        {
            const char* m_name;
            // A std::function rather than a plain pointer, because two of the cases capture the
            // bytes or the source.
            std::function<void(CookedMeshShapeConfiguration&)> m_change;
        };
        // The second case passes the shape's own buffer back in, so the input lives in the very
        // object that the release destroys.
        const Case cases[] = {
            { "new data", [&bytes](CookedMeshShapeConfiguration& shape)
                { shape.SetCookedMeshData(bytes, sizeof(bytes), CookedMeshShapeConfiguration::MeshType{ 1 }); } },
            { "its own data again", [](CookedMeshShapeConfiguration& shape)
                { shape.SetCookedMeshData(shape.GetCookedMeshData().data(), shape.GetCookedMeshData().size(), shape.GetMeshType()); } },
            { "an assignment", [&source](CookedMeshShapeConfiguration& shape) { shape = source; } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            ReleasingBackEnd backEnd;
            // The quarantined type lets the test look at the object's memory after its deletion,
            // so that a late write is detected instead of passing unnoticed.
            std::unique_ptr<CookedMeshShapeConfiguration> shape = std::make_unique<VqTest::Quarantined<CookedMeshShapeConfiguration>>();
            shape->SetCookedMeshData(bytes, 2, CookedMeshShapeConfiguration::MeshType{ 0 });
            shape->SetCachedNativeMesh(&held);
            // Destroys the shape from inside the release, while the change that caused the release
            // is still running on it.
            backEnd.m_inside = [&shape] { shape.reset(); };
            c.m_change(*shape);
            // Null proves that the callback ran; without it the checks below would say nothing
            // about a destroyed configuration.
            EXPECT_EQ(shape, nullptr);
            EXPECT_EQ(backEnd.m_meshes, std::vector<void*>{ &held });
            // Receives the number of deleted objects that were looked at. Expecting 1 makes sure
            // the check did not pass for want of an object.
            std::size_t deleted = 0;
            EXPECT_TRUE(VqTest::Quarantined<CookedMeshShapeConfiguration>::UntouchedSinceDeleted(deleted)) << "written to after its destruction";
            EXPECT_EQ(deleted, 1u);
        }
    }

    // The heightfield counterpart of the assignment case above.
    TEST(HeightfieldShapeConfiguration, ABackEndDestroyingTheConfigurationFromTheReleaseOfAnAssignmentIsNotOutlived)
    {
        int held = 0;
        HeightfieldShapeConfiguration source;
        // The source gets a real grid of 2 by 2 with four samples, so the assignment has data to
        // copy that could be written too late.
        source.SetNumColumnVertices(2);
        source.SetNumRowVertices(2);
        source.SetSamples(VQStd::vector<HeightMaterialPoint>(4));
        ReleasingBackEnd backEnd;
        std::unique_ptr<HeightfieldShapeConfiguration> shape = std::make_unique<VqTest::Quarantined<HeightfieldShapeConfiguration>>();
        shape->SetCachedNativeHeightfield(&held);
        // Captures the owning pointer by reference, so the assignment on the next line destroys
        // its own target partway through.
        backEnd.m_inside = [&shape] { shape.reset(); };
        *shape = source;
        EXPECT_EQ(shape, nullptr);
        EXPECT_EQ(backEnd.m_heightfields, std::vector<void*>{ &held });
        std::size_t deleted = 0;
        EXPECT_TRUE(VqTest::Quarantined<HeightfieldShapeConfiguration>::UntouchedSinceDeleted(deleted)) << "written to after its destruction";
        EXPECT_EQ(deleted, 1u);
    }
} // namespace

namespace
{
    using namespace Physics;

    // New bytes may be taken from the configuration's own (a back end trimming a header it wrote), and the back end
    // may write the configuration again from inside the release that new bytes cause: the later write is what stays.
    TEST(CookedMeshShapeConfiguration, BytesFromItsOwnAndWritesFromInsideTheReleaseLeaveTheLastWrite)
    {
        using Bytes = VQStd::vector<std::uint8_t>;
        const std::uint8_t later[] = { 9, 8 };
        // Holds the same bytes and type that the other callback writes directly, so both of the
        // cases with a callback expect the same result.
        CookedMeshShapeConfiguration laterSource;
        laterSource.SetCookedMeshData(later, sizeof(later), CookedMeshShapeConfiguration::MeshType{ 7 });
        // A case may have a callback for the release, and has a change to make and the bytes and
        // mesh type that must be left afterwards.
        struct Case
        {
            const char* m_name;
            std::function<void(CookedMeshShapeConfiguration&)> m_inside; //!< run from inside the release, or null
            std::function<void(CookedMeshShapeConfiguration&)> m_change;
            Bytes m_bytes;
            int m_type;
        };
        // The shape starts with bytes 1, 2, 3, 4 and type 0. Its own tail, 3 bytes from the second
        // on, must give 2, 3, 4 although source and target overlap; its own head of 2 gives 1, 2.
        // In the last two cases the outer change causes the release, the callback writes 9, 8 with
        // type 7, and that must stay.
        const Case cases[] = {
            { "its own tail", nullptr,
                [](CookedMeshShapeConfiguration& shape)
                { shape.SetCookedMeshData(shape.GetCookedMeshData().data() + 1, 3, CookedMeshShapeConfiguration::MeshType{ 2 }); },
                Bytes{ 2, 3, 4 }, 2 },
            { "its own head", nullptr,
                [](CookedMeshShapeConfiguration& shape) { shape.SetCookedMeshData(shape.GetCookedMeshData().data(), 2, shape.GetMeshType()); },
                Bytes{ 1, 2 }, 0 },
            { "new bytes written over from the release",
                [&later](CookedMeshShapeConfiguration& shape) { shape.SetCookedMeshData(later, sizeof(later), CookedMeshShapeConfiguration::MeshType{ 7 }); },
                [](CookedMeshShapeConfiguration& shape)
                {
                    // This 5 with type 3 is the earlier write. It must not be put back over 9, 8
                    // once the release returns.
                    const std::uint8_t bytes[] = { 5 };
                    shape.SetCookedMeshData(bytes, sizeof(bytes), CookedMeshShapeConfiguration::MeshType{ 3 });
                },
                Bytes{ 9, 8 }, 7 },
            { "an assignment assigned over from the release",
                [&laterSource](CookedMeshShapeConfiguration& shape) { shape = laterSource; },
                [](CookedMeshShapeConfiguration& shape) { shape = CookedMeshShapeConfiguration(); }, Bytes{ 9, 8 }, 7 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            int held = 0;
            ReleasingBackEnd backEnd;
            CookedMeshShapeConfiguration shape;
            const std::uint8_t first[] = { 1, 2, 3, 4 };
            shape.SetCookedMeshData(first, sizeof(first), CookedMeshShapeConfiguration::MeshType{ 0 });
            // Without a cached object the change would cause no release, and the callbacks would
            // not run.
            shape.SetCachedNativeMesh(&held);
            // The first two cases have no callback. Calling an empty std::function throws, so
            // nothing is installed for them.
            if (c.m_inside)
            {
                backEnd.m_inside = [&c, &shape] { c.m_inside(shape); };
            }
            c.m_change(shape);
            EXPECT_EQ(shape.GetCookedMeshData(), c.m_bytes);
            EXPECT_EQ(static_cast<int>(shape.GetMeshType()), c.m_type);
            // The callbacks write while the release is under way, and such a write would give back
            // any object still cached. The single entry below shows that the shape had already let
            // go of its pointer by then.
            EXPECT_EQ(shape.GetCachedNativeMesh(), nullptr);
            EXPECT_EQ(backEnd.m_meshes, std::vector<void*>{ &held });
        }
    }
} // namespace
