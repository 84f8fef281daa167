/*
 * Exercises the physics body configuration records: which editor rows they show, when CCD is
 * locked, how older streams load, and what survives a save and load. The fixture reflects the
 * record types into a serialize context, and the stream tests pass XML text through that context
 * into a body and compare its fields. A trace recorder collects asserts, which several tests
 * expect to be empty at their end. The CCD test uses no stream; it registers a stub physics system
 * for part of its run and asks the same body again as conditions change.
 */
#include <VqFramework/Physics/Common/PhysicsJoint.h>
#include <VqFramework/Physics/Configuration/RigidBodyConfiguration.h>
#include <VqFramework/Physics/PhysicsSystem.h>

#include "Common/RecordingTrace.h"
#include "Physics/ObjectStreamText.h"

#include <VqCore/Asset/AssetManagerComponent.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

#include <string>

namespace BodyConfigurationTests
{
    using namespace VqPhysics;

    // The visibility getters return a CRC, so the tests wrap these raw numbers in VQ::Crc32 before
    // comparing. A changed return value in the getters therefore shows up as a failure here.
    constexpr VQ::u32 Show = 0xA43C82DD;
    constexpr VQ::u32 Hide = 0x32AB90F7;

    // A physics system whose default scene has CCD off unless told otherwise.
    class CcdSystem : public SystemInterface
    {
    public:
        // Registration lasts exactly as long as the object, so a test controls whether a physics
        // system exists by opening and closing a scope.
        CcdSystem() { VQ::Interface<SystemInterface>::Register(this); }
        ~CcdSystem() override { VQ::Interface<SystemInterface>::Unregister(this); }
        SceneHandle GetSceneHandle(const VQStd::string&) override { return InvalidSceneHandle; }
        Scene* GetScene(SceneHandle) override { return nullptr; }
        VQStd::pair<SceneHandle, SimulatedBodyHandle> GetBodyHandlesForEntity(VQ::EntityId) override { return { InvalidSceneHandle, InvalidSimulatedBodyHandle }; }
        const SystemConfiguration* GetConfiguration() const override { return &m_configuration; }
        // Returns a reference to the member, so a test can change m_scene after construction and
        // the next query sees the new value without registering again.
        const SceneConfiguration& GetDefaultSceneConfiguration() const override { return m_scene; }

        SystemConfiguration m_configuration;
        SceneConfiguration m_scene;
    };

    // GoogleTest builds a new fixture object for each test, so reflected types and recorded
    // asserts never carry over from one test to the next.
    class BodyConfigurationTest : public ::testing::Test
    {
    protected:
        // The context can only load and save types it has been told about, so the base record, the
        // collider and shape types and the material types are reflected along with the bodies
        // themselves.
        void SetUp() override
        {
            VQ::AssetManagerComponent::Reflect(&m_context);
            VQ::EntityId::Reflect(&m_context);
            VqPhysicsTest::ReflectCollisionTypes(&m_context);
            Physics::MaterialAsset::Reflect(&m_context);
            Physics::MaterialSlots::Reflect(&m_context);
            Physics::ShapeConfiguration::Reflect(&m_context);
            Physics::SphereShapeConfiguration::Reflect(&m_context);
            Physics::ColliderConfiguration::Reflect(&m_context);
            SimulatedBodyConfiguration::Reflect(&m_context);
            RigidBodyConfiguration::Reflect(&m_context);
            StaticRigidBodyConfiguration::Reflect(&m_context);
            Joint::Reflect(&m_context);
        }

        // Declared before the context, so it is constructed first and destroyed last, and is alive
        // for the context's whole lifetime.
        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_context;
    };

    // A row for mass, inertia or centre of mass is hidden while that value is computed. It needs
    // both its compute flag cleared and its visibility bit set to appear.
    TEST_F(BodyConfigurationTest, MassFlagsAndRowsOfANewRigidBody)
    {
        RigidBodyConfiguration body;
        // A new body computes all three mass properties, which gives 0x7, the three low bits set.
        EXPECT_EQ(static_cast<int>(body.GetMassComputeFlags()), 0x7);
        EXPECT_EQ(body.m_mass, 1.0f);
        EXPECT_EQ(body.m_inertiaTensor, VQ::Matrix3x3::CreateIdentity());
        EXPECT_TRUE(std::holds_alternative<std::monostate>(body.m_colliderAndShapeData));
        for (const VQ::Crc32 visibility : { body.GetInitialVelocitiesVisibility(), body.GetInertiaSettingsVisibility(), body.GetDampingVisibility(),
                 body.GetSleepOptionsVisibility(), body.GetInterpolationVisibility(), body.GetGravityVisibility(), body.GetKinematicVisibility(),
                 body.GetCcdVisibility(), body.GetMaxVelocitiesVisibility() })
        {
            EXPECT_EQ(visibility, VQ::Crc32(Show));
        }
        EXPECT_EQ(body.GetMassVisibility(), VQ::Crc32(Hide));
        EXPECT_EQ(body.GetInertiaVisibility(), VQ::Crc32(Hide));
        EXPECT_EQ(body.GetCoMVisibility(), VQ::Crc32(Hide));

        // Setting ComputeInertia alone replaces the earlier flags instead of adding to them: 0x7
        // becomes 0x2. Mass is then no longer computed, so its row appears.
        body.SetMassComputeFlags(MassComputeFlags::ComputeInertia);
        EXPECT_EQ(body.GetMassVisibility(), VQ::Crc32(Show));
        EXPECT_EQ(static_cast<int>(body.GetMassComputeFlags()), 0x2);
        // Mass is still not computed here, yet its row disappears, because cleared visibility bits
        // win over the compute flags.
        body.m_propertyVisibilityFlags = 0;
        EXPECT_EQ(body.GetMassVisibility(), VQ::Crc32(Hide));
        EXPECT_EQ(body.GetCcdVisibility(), VQ::Crc32(Hide));
    }

    // Walks one body through the combinations in order; each expectation depends on the state left
    // by the lines before it.
    TEST_F(BodyConfigurationTest, CcdLocksAndTooltipsFollowKinematicAndTheDefaultScene)
    {
        RigidBodyConfiguration body;
        // With no physics system registered there is no default scene to consult, and a body that
        // is not kinematic stays editable.
        EXPECT_FALSE(body.CcdReadOnly());
        {
            CcdSystem system;
            EXPECT_TRUE(body.CcdReadOnly());
            system.m_scene.m_enableCcd = true;
            EXPECT_FALSE(body.CcdReadOnly());
            // The scene now allows CCD, so the lock that follows comes from the kinematic flag
            // alone.
            body.m_kinematic = true;
            EXPECT_TRUE(body.CcdReadOnly());
        }
        // The stub has been unregistered by the end of its scope, and the kinematic flag still
        // locks the field without it.
        EXPECT_TRUE(body.CcdReadOnly());
        EXPECT_NE(body.GetCcdTooltip().find("<b>CCD cannot be enabled if the rigid body is Kinematic"), std::string_view::npos);
        body.m_kinematic = false;
        EXPECT_TRUE(body.GetCcdTooltip().ends_with("CCD must be activated in the global PhysX configuration."));
        EXPECT_EQ(body.GetKinematicTooltip(), "Determines how the movement/position of the rigid body is controlled.");
        // Enabling CCD appends a bold note to the kinematic tooltip, after the same base sentence
        // checked above.
        body.m_ccdEnabled = true;
        EXPECT_TRUE(body.GetKinematicTooltip().starts_with("Determines how the movement/position of the rigid body is controlled. \n<b>"));
    }

    // Builds a one-object stream around the given field elements. The version applies to the rigid
    // body element only, while its base class element stays at version 2. The fields are spliced
    // in directly before the closing tag, so each must bring its own indentation and line end.
    std::string RigidBodyStream(int version, const std::string& fields)
    {
        return R"(<ObjectStream version="3">
	<Class name="RigidBodyConfiguration" version=")" +
            std::to_string(version) + R"(" type="{ACFA8900-8530-4744-AF00-AA533C868A8E}">
		<Class name="VqPhysics::SimulatedBodyConfiguration" field="BaseClass1" version="2" type="{52844E3D-79C8-4F34-AF63-5C45ADE77F85}">
			<Class name="VQStd::string" field="name" value="Crate" type="{03AAAB3F-5C47-5A66-9EBC-D5FA4DB353C9}"/>
		</Class>
)" + fields + R"(	</Class>
</ObjectStream>
)";
    }

    // Version 1 derives the centre of mass flag from the stored offset: zero means compute, 0.5 on
    // z means keep the given value. Version 2 does the same for mass, so 0 gives true and 2.5
    // gives false. From version 3 on the same values leave both flags true.
    TEST_F(BodyConfigurationTest, OlderRigidBodiesAreUpgraded)
    {
        const auto offset = [](const char* value)
        {
            return std::string(R"(		<Class name="Vector3" field="Centre of mass offset" value=")") + value +
                R"(" type="{8379EB7D-01FA-4538-B64B-A6543B4BE73D}"/>
)";
        };
        const auto mass = [](const char* value)
        {
            return std::string(R"(		<Class name="float" field="Mass" value=")") + value + R"(" type="{EA2C3E90-AFBE-44D4-A90D-FAAF79BAF93D}"/>
)";
        };
        const std::string simulated = R"(		<Class name="bool" field="Simulated" value="true" type="{A0CA880C-AFE4-43CB-926C-59AC48496112}"/>
)";
        struct Case
        {
            std::string m_xml;
            bool m_computeCom;
            bool m_computeMass;
        };
        const Case cases[] = {
            { RigidBodyStream(1, offset("0.0000000 0.0000000 0.0000000")), true, true },
            { RigidBodyStream(1, offset("0.0000000 0.0000000 0.5000000")), false, true },
            { RigidBodyStream(2, mass("0.0000000")), true, true },
            { RigidBodyStream(2, mass("2.5000000")), true, false },
            // Newer records keep what they store.
            { RigidBodyStream(3, offset("0.0000000 0.0000000 0.5000000") + mass("2.5000000")), true, true },
            { RigidBodyStream(4, simulated), true, true },
        };
        for (const Case& c : cases)
        {
            // A new body for each case, so a flag set by one stream cannot leak into the next.
            RigidBodyConfiguration body;
            ASSERT_TRUE(VqPhysicsTest::LoadXml(m_context, c.m_xml, body)) << c.m_xml;
            // The name sits in the base class element, so this shows that the upgrade leaves base
            // data intact.
            EXPECT_EQ(body.m_debugName, "Crate");
            EXPECT_EQ(body.m_computeCenterOfMass, c.m_computeCom) << c.m_xml;
            EXPECT_EQ(body.m_computeMass, c.m_computeMass) << c.m_xml;
        }
        // The streamed message is evaluated only when the expectation fails, which means the list
        // has an entry, so index 0 is never read from an empty list.
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts()[0];
    }

    TEST_F(BodyConfigurationTest, RetiredWorldBodiesLoadAsSimulatedBodiesKeepingOnlyTheirName)
    {
        const std::string xml = R"(<ObjectStream version="3">
	<Class name="WorldBodyConfiguration" version="1" type="{6EEB377C-DC60-4E10-AF12-9626C0763B2D}">
		<Class name="VQStd::string" field="name" value="Crate" type="{03AAAB3F-5C47-5A66-9EBC-D5FA4DB353C9}"/>
		<Class name="Vector3" field="position" value="1.0000000 2.0000000 3.0000000" type="{8379EB7D-01FA-4538-B64B-A6543B4BE73D}"/>
	</Class>
</ObjectStream>
)";
        std::vector<VQ::u8> bytes(xml.begin(), xml.end());
        VQStd::vector<VQ::u8> stored(bytes.begin(), bytes.end());
        // The stream works on the vector through its address, so the vector has to outlive the
        // load.
        VQ::IO::ByteContainerStream stream(&stored);
        // No target type is passed; the stream's own type id decides what is created, and the
        // result comes back untyped.
        void* loaded = VQ::Utils::LoadObjectFromStream(stream, &m_context);
        ASSERT_NE(loaded, nullptr);
        auto* body = static_cast<SimulatedBodyConfiguration*>(loaded);
        // The cast from void* checks nothing, so the runtime type is compared to confirm that the
        // old id produced a simulated body.
        EXPECT_EQ(body->RTTI_GetType(), SimulatedBodyConfiguration::RTTI_Type());
        EXPECT_EQ(body->m_debugName, "Crate");
        // The stream holds position 1 2 3, but the loaded body has zero: the stored position is
        // dropped.
        EXPECT_EQ(body->m_position, VQ::Vector3::CreateZero());
        EXPECT_FALSE(body->m_entityId.IsValid());
        // The loader hands over ownership of the object it created.
        delete body;
    }

    TEST_F(BodyConfigurationTest, RoundTripsOfBodiesAndJoints)
    {
        RigidBodyConfiguration body;
        body.m_debugName = "Wheel";
        body.m_entityId = VQ::EntityId(1234);
        body.m_mass = 3.0f;
        body.m_lockAngularZ = true;
        body.m_ccdMinAdvanceCoefficient = 0.5f;
        body.m_propertyVisibilityFlags = 0x1; // not stored
        RigidBodyConfiguration loaded;
        const std::string xml = VqPhysicsTest::SaveXml(m_context, body);
        ASSERT_TRUE(VqPhysicsTest::LoadXml(m_context, xml, loaded)) << xml << (m_trace.Reports().empty() ? "" : m_trace.Reports()[0].m_message);
        EXPECT_EQ(loaded.m_debugName, "Wheel");
        EXPECT_EQ(loaded.m_entityId, VQ::EntityId(1234));
        EXPECT_EQ(loaded.m_mass, 3.0f);
        EXPECT_TRUE(loaded.m_lockAngularZ);
        EXPECT_EQ(loaded.m_ccdMinAdvanceCoefficient, 0.5f);
        // The saved body had 0x1, so 0xFFFF is the loaded body's own default, untouched by the
        // stream.
        EXPECT_EQ(loaded.m_propertyVisibilityFlags, 0xFFFF);

        StaticRigidBodyConfiguration ground;
        auto collider = VQStd::make_shared<Physics::ColliderConfiguration>();
        collider->m_tag = "floor";
        // The variant holds a collider and shape pair through shared pointers, so the save must
        // follow both pointers and the load must create new objects behind them.
        ground.m_colliderAndShapeData = Physics::ColliderShapePair(collider, VQStd::make_shared<Physics::SphereShapeConfiguration>(2.0f));
        StaticRigidBodyConfiguration loadedGround;
        const std::string groundXml = VqPhysicsTest::SaveXml(m_context, ground);
        ASSERT_TRUE(VqPhysicsTest::LoadXml(m_context, groundXml, loadedGround)) << groundXml;
        // A fatal check, because std::get throws when the variant holds another alternative.
        ASSERT_TRUE(std::holds_alternative<Physics::ColliderShapePair>(loadedGround.m_colliderAndShapeData)) << groundXml;
        const auto& pair = std::get<Physics::ColliderShapePair>(loadedGround.m_colliderAndShapeData);
        ASSERT_NE(pair.first, nullptr);
        EXPECT_EQ(pair.first->m_tag, "floor");
        ASSERT_NE(pair.second, nullptr);
        EXPECT_EQ(static_cast<Physics::SphereShapeConfiguration*>(pair.second.get())->m_radius, 2.0f);
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts()[0];
    }
} // namespace BodyConfigurationTests
