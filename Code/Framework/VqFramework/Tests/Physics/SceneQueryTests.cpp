/*
 * Tests the scene query records from several sides: their defaults, the helpers that build them,
 * saving and loading, the preset list shown when editing a request, and the query type as set from
 * scripts. The first two work on plain objects, the round trip uses a serialize context, and the
 * last two call reflected functions the way an editor or a script would. The preset test also
 * brings in a registered physics system and a collision back end, which both share one set of
 * collision groups.
 */
#include <VqFramework/Physics/Common/PhysicsSceneQueries.h>

#include <VqFramework/Physics/Collision/CollisionRequestBus.h>
#include <VqFramework/Physics/PhysicsEditAttributes.h>

#include "Common/RecordingTrace.h"
#include "Physics/ObjectStreamText.h"
#include "Physics/RegisteredPhysicsSystem.h"

#include <VqFramework/Physics/PhysicsReflection.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/EditContext.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    using namespace VqPhysics;
    using SceneQuery::QueryType;

    // The base request starts as Undefined, and the three derived requests set their own type.
    // Code that switches on m_requestType depends on this.
    TEST(SceneQuery, RequestDefaults)
    {
        const RayCastRequest ray;
        EXPECT_EQ(ray.m_requestType, SceneQueryRequest::RequestType::Raycast);
        EXPECT_EQ(ray.m_maxResults, 32u);
        EXPECT_EQ(ray.m_collisionGroup, CollisionGroup::All);
        EXPECT_EQ(ray.m_queryType, QueryType::StaticAndDynamic);
        EXPECT_EQ(ray.m_distance, 500.0f);
        EXPECT_EQ(static_cast<VQ::u16>(ray.m_hitFlags), 0x0403);
        EXPECT_FALSE(ray.m_reportMultipleHits);
        const ShapeCastRequest cast;
        EXPECT_EQ(cast.m_requestType, SceneQueryRequest::RequestType::Shapecast);
        // Differs from the ray's flags in one bit, 0x0200, so the two request types do not share a
        // default.
        EXPECT_EQ(static_cast<VQ::u16>(cast.m_hitFlags), 0x0603);
        const OverlapRequest overlap;
        EXPECT_EQ(overlap.m_requestType, SceneQueryRequest::RequestType::Overlap);
        EXPECT_EQ(overlap.m_pose, VQ::Transform::CreateIdentity());
        EXPECT_EQ(SceneQueryRequest().m_requestType, SceneQueryRequest::RequestType::Undefined);
        const SceneQueryHit hit;
        // A default hit names neither a body nor an entity, so it can be told from a real one.
        EXPECT_EQ(hit.m_bodyHandle, InvalidSimulatedBodyHandle);
        EXPECT_FALSE(hit.m_entityId.IsValid());
    }

    // The helpers must put each argument into the right field of the request and its shape.
    // Distinct values are used so that a swapped pair shows.
    TEST(SceneQuery, HelpersBuildTheirShapes)
    {
        VQ::Transform pose = VQ::Transform::CreateIdentity();
        pose.SetTranslation(VQ::Vector3(1, 2, 3));
        int filtered = 0;
        // The cast helper takes the radius first and then the height. The overlap helper below
        // takes the height first; both are floats, so the compiler does not notice a mix-up.
        const ShapeCastRequest capsuleCast = ShapeCastRequestHelpers::CreateCapsuleCastRequest(0.5f, 2.0f, pose, VQ::Vector3(0, 0, -1), 10.0f,
            QueryType::Static, CollisionGroup(6), [&filtered](const SimulatedBody*, const Physics::Shape*)
            {
                ++filtered;
                return SceneQuery::QueryHitType::Block;
            });
        const auto* castCapsule = VQ::RttiCast<Physics::CapsuleShapeConfiguration>(capsuleCast.m_shapeConfiguration.get());
        ASSERT_NE(castCapsule, nullptr);
        EXPECT_EQ(castCapsule->m_radius, 0.5f);
        EXPECT_EQ(castCapsule->m_height, 2.0f);
        EXPECT_EQ(castCapsule->m_scale, VQ::Vector3::CreateOne());
        EXPECT_EQ(capsuleCast.m_start, pose);
        EXPECT_EQ(capsuleCast.m_distance, 10.0f);
        EXPECT_EQ(capsuleCast.m_queryType, QueryType::Static);
        EXPECT_EQ(capsuleCast.m_collisionGroup.GetMask(), 6u);
        ASSERT_TRUE(capsuleCast.m_filterCallback);
        // Null arguments are fine here because this lambda ignores both. The counter going to 1
        // shows that the stored callback is the one handed in.
        capsuleCast.m_filterCallback(nullptr, nullptr);
        EXPECT_EQ(filtered, 1);

        // The same capsule as above with the arguments the other way round: 2.0 is the height and
        // 0.5 the radius.
        const OverlapRequest capsuleOverlap = OverlapRequestHelpers::CreateCapsuleOverlapRequest(2.0f, 0.5f, pose);
        const auto* overlapCapsule = VQ::RttiCast<Physics::CapsuleShapeConfiguration>(capsuleOverlap.m_shapeConfiguration.get());
        ASSERT_NE(overlapCapsule, nullptr);
        EXPECT_EQ(overlapCapsule->m_radius, 0.5f);
        EXPECT_EQ(overlapCapsule->m_height, 2.0f);

        // Called without the trailing arguments, the helper must leave the defaults that the
        // request itself starts with.
        const OverlapRequest sphere = OverlapRequestHelpers::CreateSphereOverlapRequest(3.0f, pose);
        EXPECT_EQ(sphere.m_queryType, QueryType::StaticAndDynamic);
        EXPECT_EQ(sphere.m_collisionGroup, CollisionGroup::All);
        EXPECT_EQ(sphere.m_maxResults, 32u);
        EXPECT_EQ(VQ::RttiCast<Physics::SphereShapeConfiguration>(sphere.m_shapeConfiguration.get())->m_radius, 3.0f);
        const ShapeCastRequest box = ShapeCastRequestHelpers::CreateBoxCastRequest(VQ::Vector3(1, 2, 3), pose, VQ::Vector3(1, 0, 0), 4.0f);
        EXPECT_EQ(VQ::RttiCast<Physics::BoxShapeConfiguration>(box.m_shapeConfiguration.get())->m_dimensions, VQ::Vector3(1, 2, 3));
    }

    // The request base, the shapes and the collision types are all reflected first, as the saved
    // requests and hits contain them.
    TEST(SceneQuery, RequestsAndHitsRoundTrip)
    {
        VqTest::RecordingTrace trace;
        VQ::SerializeContext context;
        VQ::EntityId::Reflect(&context);
        VqPhysicsTest::ReflectCollisionTypes(&context);
        Physics::ShapeConfiguration::Reflect(&context);
        Physics::SphereShapeConfiguration::Reflect(&context);
        SceneQuery::ReflectSceneQueryObjects(&context);

        // The values differ from the known defaults, such as 4 results against 32 and a distance
        // of 20 against 500, so a field that was not stored would show after loading.
        RayCastRequest ray;
        ray.m_maxResults = 4;
        ray.m_collisionGroup = CollisionGroup(9);
        ray.m_queryType = QueryType::Dynamic;
        ray.m_start = VQ::Vector3(1, 1, 1);
        ray.m_direction = VQ::Vector3(0, 1, 0);
        ray.m_distance = 20.0f;
        ray.m_reportMultipleHits = true;
        // A callback is code and has no stored form: it is set here so that its absence after
        // loading means something. Whoever loads a request has to attach the filter again.
        ray.m_filterCallback = [](const SimulatedBody*, const Physics::Shape*) { return SceneQuery::QueryHitType::None; };
        RayCastRequest loaded;
        const std::string xml = VqPhysicsTest::SaveXml(context, ray);
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, xml, loaded)) << xml;
        EXPECT_EQ(loaded.m_maxResults, 4u);
        EXPECT_EQ(loaded.m_collisionGroup.GetMask(), 9u);
        EXPECT_EQ(loaded.m_queryType, QueryType::Dynamic);
        EXPECT_EQ(loaded.m_start, VQ::Vector3(1, 1, 1));
        EXPECT_EQ(loaded.m_direction, VQ::Vector3(0, 1, 0));
        EXPECT_EQ(loaded.m_distance, 20.0f);
        EXPECT_TRUE(loaded.m_reportMultipleHits);
        EXPECT_FALSE(loaded.m_filterCallback);

        const ShapeCastRequest cast = ShapeCastRequestHelpers::CreateSphereCastRequest(0.25f, VQ::Transform::CreateIdentity(), VQ::Vector3(0, 0, 1), 3.0f);
        ShapeCastRequest loadedCast;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, VqPhysicsTest::SaveXml(context, cast), loadedCast));
        ASSERT_NE(loadedCast.m_shapeConfiguration, nullptr);
        // The request holds the shape through its base type, so the cast succeeds only if the
        // stream kept the sphere type.
        EXPECT_EQ(VQ::RttiCast<Physics::SphereShapeConfiguration>(loadedCast.m_shapeConfiguration.get())->m_radius, 0.25f);

        SceneQueryHits hits;
        SceneQueryHit hit;
        hit.m_distance = 2.5f;
        // The handle is made of two parts, and comparing it as a whole after loading covers both.
        hit.m_bodyHandle = { VQ::Crc32(3u), 7 };
        hit.m_entityId = VQ::EntityId(99);
        hit.m_position = VQ::Vector3(1, 2, 3);
        hits.m_hits = { hit };
        SceneQueryHits loadedHits;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(context, VqPhysicsTest::SaveXml(context, hits), loadedHits));
        ASSERT_EQ(loadedHits.m_hits.size(), 1u);
        EXPECT_EQ(loadedHits.m_hits[0].m_distance, 2.5f);
        EXPECT_EQ(loadedHits.m_hits[0].m_bodyHandle, hit.m_bodyHandle);
        EXPECT_EQ(loadedHits.m_hits[0].m_entityId, VQ::EntityId(99));
        EXPECT_EQ(loadedHits.m_hits[0].m_position, VQ::Vector3(1, 2, 3));
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts()[0];
    }

    // A back end that answers every group name with the mask 5 and, as it goes, adds a preset of its own.
    class PresetAddingBackEnd : public Physics::CollisionRequestBus::Handler
    {
    public:
        // Keeps a reference, so the groups must outlive this object. Connecting in the constructor
        // means that resolve calls reach it as soon as it exists.
        explicit PresetAddingBackEnd(CollisionGroups& groups)
            : m_groups(groups)
        {
            BusConnect();
        }
        // Leaves the bus before the object is gone, so that no later call is sent to a destroyed
        // handler.
        ~PresetAddingBackEnd() override { BusDisconnect(); }
        CollisionLayer ResolveCollisionLayer(const VQStd::string&) override { return CollisionLayer(); }
        CollisionGroup ResolveCollisionGroup(const VQStd::string& name) override
        {
            // Growing the preset list in the middle of a caller's walk can move its storage. A
            // caller that iterates over the list itself would then hold invalid iterators; one
            // that walks a copy is not affected.
            m_groups.CreateGroup(name + " (resolved)", CollisionGroup(3), CollisionGroups::Id{ VQ::Uuid::CreateName(name.c_str()) }, false);
            return CollisionGroup(5);
        }
        CollisionGroup ResolveCollisionGroupById(const CollisionGroups::Id&) override { return CollisionGroup::All; }
        bool ShouldCollide(const Physics::ColliderConfiguration&, const Physics::ColliderConfiguration&) override { return false; }

    private:
        CollisionGroups& m_groups;
    };

    // The collision-group row lists the registered system's presets, each name resolved through the back end;
    // a back end that adds presets while it resolves does not disturb the walk over the presets there were.
    TEST(SceneQuery, CollisionGroupRowListsThePresetsOfTheRegisteredSystem)
    {
        // The row's list is a function stored as an attribute in the edit data of
        // SceneQueryRequest. The test digs it out and calls it directly, without any user
        // interface.
        VqTest::RecordingTrace trace;
        VQ::SerializeContext context(true, true);
        VQ::EntityId::Reflect(&context);
        VqPhysicsTest::ReflectCollisionTypes(&context);
        SceneQuery::ReflectSceneQueryObjects(&context);
        const VQ::SerializeContext::ClassData* data = context.FindClassData(SceneQueryRequest::RTTI_Type());
        ASSERT_NE(data, nullptr);
        ASSERT_NE(data->m_editData, nullptr);
        using Presets = VQStd::vector<VQStd::pair<CollisionGroup, VQStd::string>>;
        // Stays null if no element carries the attribute or if the stored function has another
        // signature, as RttiCast then gives null. With several matches the last one counts.
        VQ::AttributeFunction<Presets()>* presets = nullptr;
        for (const auto& element : data->m_editData->m_elements)
        {
            for (const auto& [id, attribute] : element.m_attributes)
            {
                if (static_cast<VQ::u32>(id) == Physics::Edit::EnumValues)
                {
                    presets = VQ::RttiCast<VQ::AttributeFunction<Presets()>>(attribute);
                }
            }
        }
        ASSERT_NE(presets, nullptr);
        // Nothing is registered yet, so the function must cope with a missing system and give an
        // empty list.
        EXPECT_TRUE(presets->Invoke(nullptr).empty()) << "no physics system";

        // Registers itself on construction and unregisters at the end of the test. It is declared
        // before the back end and therefore destroyed after it, which keeps the referenced groups
        // alive.
        VqPhysicsTest::RegisteredPhysicsSystem system;
        CollisionGroups& groups = system.m_configuration.m_collisionConfig.m_collisionGroups;
        const std::vector<std::string> names = { "Terrain", "Water", "Props", "Characters", "Vehicles" };
        for (const std::string& name : names)
        {
            // The presets are created with mask 1 while the back end answers 5, so the masks in
            // the list tell where they came from.
            groups.CreateGroup(name.c_str(), CollisionGroup(1), CollisionGroups::Id{ VQ::Uuid::CreateName(name.c_str()) }, false);
        }
        PresetAddingBackEnd backEnd(groups);
        // Each of the five names is resolved during this call, and each resolve adds a preset to
        // the list being shown.
        const Presets listed = presets->Invoke(nullptr);
        std::vector<std::string> listedNames;
        for (const auto& [group, name] : listed)
        {
            listedNames.push_back(name.c_str());
            EXPECT_EQ(group.GetMask(), 5u) << name.c_str();
        }
        // Same names in the same order: none is skipped or repeated, and none of the "(resolved)"
        // presets shows up.
        EXPECT_EQ(listedNames, names);
        // Five presets plus one added per resolved name make ten, which proves that the list did
        // grow during the walk.
        EXPECT_EQ(groups.GetPresets().size(), 10u);
    }

    // Scripts hand the query type over as a plain integer; one that names no query type is refused, never narrowed
    // into the byte of the enumeration, where 257 would read as Dynamic and -1 as a kind no back end knows.
    TEST(SceneQuery, ScriptsCannotStoreAQueryTypeOutsideItsValues)
    {
        VqTest::RecordingTrace trace;
        VQ::BehaviorContext behavior;
        VQ::MathReflect(&behavior);
        VQ::Entity::Reflect(&behavior);
        Physics::ReflectionUtils::ReflectPhysicsApi(&behavior);
        const VQ::BehaviorClass* requestClass = behavior.FindClassByReflectedName("SceneQueryRequest");
        ASSERT_NE(requestClass, nullptr);
        // Fetches the reflected setter and the reflected helper, the two ways by which an integer
        // from a script can reach the query type.
        const VQ::BehaviorProperty* property = requestClass->FindPropertyByReflectedName("QueryType");
        ASSERT_NE(property, nullptr);
        ASSERT_NE(property->m_setter, nullptr);
        VQ::BehaviorMethod* sphereCast = behavior.FindMethodByReflectedName("CreateSphereCastRequest");
        ASSERT_NE(sphereCast, nullptr);

        // The valid values are 0 to 2. For a refused value m_stored is Dynamic because the request
        // is set to that beforehand, so it means "unchanged".
        const struct
        {
            int m_given;
            QueryType m_stored;
            bool m_refused;
        } cases[] = {
            { 0, QueryType::Static, false },
            { 1, QueryType::Dynamic, false },
            { 2, QueryType::StaticAndDynamic, false },
            { 3, QueryType::Dynamic, true },
            { 257, QueryType::Dynamic, true },
            { -1, QueryType::Dynamic, true },
        };
        for (const auto& c : cases)
        {
            // Clears the trace for each case and once more before the cast, so each error count
            // belongs to a single call.
            trace.Clear();
            SceneQueryRequest request;
            request.m_queryType = QueryType::Dynamic;
            VQ::BehaviorObject object(&request, SceneQueryRequest::RTTI_Type());
            int given = c.m_given;
            VQ::BehaviorArgument arguments[2];
            arguments[0].Set(&object);
            // Argument 0 is the object and argument 1 the new value. Set copies the setter's own
            // parameter description, and m_value then points at the integer, so it has to be
            // assigned afterwards.
            arguments[1].Set(*property->m_setter->GetArgument(1));
            arguments[1].m_value = &given;
            // The call itself succeeds even for a refused value; the refusal shows in the
            // unchanged field and in one recorded error.
            ASSERT_TRUE(property->m_setter->Call(arguments, 2)) << c.m_given;
            EXPECT_EQ(request.m_queryType, c.m_stored) << c.m_given;
            EXPECT_EQ(trace.Errors().size(), c.m_refused ? 1u : 0u) << c.m_given;

            // A cast request made from such an integer keeps the default query type.
            trace.Clear();
            float radius = 0.5f;
            VQ::Transform pose = VQ::Transform::CreateIdentity();
            VQ::Vector3 direction = VQ::Vector3::CreateAxisX();
            float distance = 10.0f;
            CollisionGroup group = CollisionGroup::All;
            // Untyped pointers in the order of the helper's parameters: a wrong order would make
            // the call read a value as another type. The count check below guards the number of
            // arguments but not their order.
            void* values[] = { &radius, &pose, &direction, &distance, &given, &group };
            ASSERT_EQ(sphereCast->GetNumArguments(), 6u);
            VQ::BehaviorArgument castArguments[6];
            for (size_t i = 0; i < 6; ++i)
            {
                castArguments[i].Set(*sphereCast->GetArgument(i));
                castArguments[i].m_value = values[i];
            }
            ShapeCastRequest made;
            VQ::BehaviorArgument result;
            result.Set(*sphereCast->GetResult());
            // The result is written into this request, so it must be of the type the helper
            // returns.
            result.m_value = &made;
            ASSERT_TRUE(sphereCast->Call(castArguments, 6, &result)) << c.m_given;
            // A new request has no earlier value to keep, so a refused integer such as 257 leaves
            // the default StaticAndDynamic, whereas the setter above left Dynamic in place.
            EXPECT_EQ(made.m_queryType, c.m_refused ? QueryType::StaticAndDynamic : c.m_stored) << c.m_given;
            EXPECT_EQ(trace.Errors().size(), c.m_refused ? 1u : 0u) << c.m_given;
        }
    }
} // namespace
