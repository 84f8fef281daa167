/*
 * Tests the ragdoll and character collider records: allocation, defaults, lookup by name, saving
 * and loading, and the conversion of streams stored by older versions. The fixture reflects the
 * needed types into one serialize context, and the tests pass records through SaveXml and LoadXml
 * with it. Old data is obtained in two ways: by editing the XML that the current code writes, and
 * by assembling a stream from text. Loading either one sends it through the version converters,
 * whose result is then compared with the expected colliders and shapes.
 */
#include <VqFramework/Physics/Configuration/RagdollConfiguration.h>

#include "Common/RecordingTrace.h"
#include "Physics/ObjectStreamText.h"

#include <VqCore/Asset/AssetManagerComponent.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace Physics;

    // Each test gets its own context and trace, since GoogleTest creates a new fixture object per
    // test.
    class RagdollTest : public ::testing::Test
    {
    protected:
        // Reflects what the two ragdoll records hold, directly or through nested records, along
        // with the records themselves. A shape type used by a test has to be listed here, or a
        // stream that holds it cannot be read back; sphere and box are the ones in use.
        void SetUp() override
        {
            VQ::AssetManagerComponent::Reflect(&m_context);
            VQ::EntityId::Reflect(&m_context);
            VqPhysicsTest::ReflectCollisionTypes(&m_context);
            MaterialAsset::Reflect(&m_context);
            MaterialSlots::Reflect(&m_context);
            ShapeConfiguration::Reflect(&m_context);
            SphereShapeConfiguration::Reflect(&m_context);
            BoxShapeConfiguration::Reflect(&m_context);
            ColliderConfiguration::Reflect(&m_context);
            VqPhysics::SimulatedBodyConfiguration::Reflect(&m_context);
            VqPhysics::RigidBodyConfiguration::Reflect(&m_context);
            VqPhysics::JointConfiguration::Reflect(&m_context);
            RagdollNodeConfiguration::Reflect(&m_context);
            RagdollConfiguration::Reflect(&m_context);
            CharacterColliderNodeConfiguration::Reflect(&m_context);
            CharacterColliderConfiguration::Reflect(&m_context);
        }

        // Gives a node with just its name set, so the joint stays null and the mass keeps its
        // default unless the test changes them.
        static RagdollNodeConfiguration Node(const char* name)
        {
            RagdollNodeConfiguration node;
            node.m_debugName = name;
            return node;
        }

        // Declared ahead of the context, so it is constructed first and destroyed last and is
        // there for the whole life of the context.
        VqTest::RecordingTrace m_trace;
        VQ::SerializeContext m_context;
    };

    // Both records derive from body records whose class allocators check the size of what they allocate; a
    // factory or a new-expression that makes them on the heap must not trip that check.
    TEST_F(RagdollTest, HeapInstancesAreMadeWithoutASizeMismatch)
    {
        // The factory is the path a loader takes when it knows a type only by its id. What Create
        // returned goes back through Destroy of the same factory, so allocation and release match.
        for (const VQ::Uuid& typeId : { RagdollNodeConfiguration::RTTI_Type(), RagdollConfiguration::RTTI_Type() })
        {
            const VQ::SerializeContext::ClassData* data = m_context.FindClassData(typeId);
            ASSERT_NE(data, nullptr);
            ASSERT_NE(data->m_factory, nullptr);
            void* instance = data->m_factory->Create(data->m_name);
            ASSERT_NE(instance, nullptr) << data->m_name;
            data->m_factory->Destroy(instance);
        }
        // Here a new-expression makes the objects, the second way onto the heap. The recorded
        // asserts are read after both ways have run.
        EXPECT_TRUE(VQStd::make_unique<RagdollNodeConfiguration>()->m_debugName.empty());
        EXPECT_TRUE(VQStd::make_unique<RagdollConfiguration>()->m_nodes.empty());
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts()[0];
    }

    TEST_F(RagdollTest, DefaultsDifferFromTheirBases)
    {
        const RagdollConfiguration ragdoll;
        EXPECT_TRUE(ragdoll.m_nodes.empty());
        EXPECT_TRUE(ragdoll.m_colliders.m_nodes.empty());
        EXPECT_FALSE(ragdoll.m_startSimulationEnabled);
        const RagdollNodeConfiguration node;
        EXPECT_EQ(node.m_jointConfig, nullptr);
        EXPECT_EQ(node.m_propertyVisibilityFlags, 446);
    }

    // Lookup compares the whole name with its case: "Hip" and "HIPS" find nothing, and "Hips"
    // skips the "hips" at index 0.
    TEST_F(RagdollTest, NamesMatchExactlyAndTheFirstMatchWins)
    {
        RagdollConfiguration ragdoll;
        ragdoll.m_nodes = { Node("hips"), Node("Hips"), Node("Hips") };
        // The two "Hips" nodes are otherwise equal; the mass marks the one at index 1, so the
        // lookup can be seen to return it and not the one at index 2.
        ragdoll.m_nodes[1].m_mass = 2.0f;
        ASSERT_NE(ragdoll.FindNodeConfigByName("Hips"), nullptr);
        EXPECT_EQ(ragdoll.FindNodeConfigByName("Hips")->m_mass, 2.0f);
        EXPECT_EQ(ragdoll.FindNodeConfigIndexByName("Hips"), VQStd::optional<std::size_t>(1));
        EXPECT_EQ(ragdoll.FindNodeConfigByName("Hip"), nullptr);
        EXPECT_FALSE(ragdoll.FindNodeConfigIndexByName("HIPS").has_value());
        // One call removes one node although two carry the name, which leaves "hips" and a single
        // "Hips". Removing a name that is not there changes nothing.
        ragdoll.RemoveNodeConfigByName("Hips");
        ASSERT_EQ(ragdoll.m_nodes.size(), 2u);
        EXPECT_EQ(ragdoll.m_nodes[0].m_debugName, "hips");
        EXPECT_EQ(ragdoll.m_nodes[1].m_debugName, "Hips");
        ragdoll.RemoveNodeConfigByName("Spine");
        EXPECT_EQ(ragdoll.m_nodes.size(), 2u);

        // The collider configuration follows the same rules. "Hand" is first found at index 1;
        // once "Head" at index 0 is removed it is found at index 0, so an index kept from before a
        // removal is stale.
        CharacterColliderConfiguration colliders;
        colliders.m_nodes.resize(3);
        colliders.m_nodes[0].m_name = "Head";
        colliders.m_nodes[1].m_name = "Hand";
        colliders.m_nodes[2].m_name = "Hand";
        EXPECT_EQ(colliders.FindNodeConfigByName("Hand"), &colliders.m_nodes[1]);
        colliders.RemoveNodeConfigByName("Head");
        EXPECT_EQ(colliders.FindNodeConfigIndexByName("Hand"), VQStd::optional<std::size_t>(0));
    }

    // The record under test nests a shared joint and a list of collider and shape pairs held by
    // pointer, so this also covers pointers to a base type that must come back as the derived
    // type.
    TEST_F(RagdollTest, RoundTripKeepsNodesJointsAndColliders)
    {
        RagdollConfiguration ragdoll;
        ragdoll.m_debugName = "Hero";
        RagdollNodeConfiguration pelvis = Node("Pelvis");
        pelvis.m_jointConfig = VQStd::make_shared<VqPhysics::JointConfiguration>();
        pelvis.m_jointConfig->m_name = "pelvis joint";
        ragdoll.m_nodes.push_back(pelvis);
        CharacterColliderNodeConfiguration head;
        head.m_name = "Head";
        // The pair's second member is a pointer to the base shape; the stream has to keep the
        // sphere type for the radius to survive.
        head.m_shapes.emplace_back(VQStd::make_shared<ColliderConfiguration>(), VQStd::make_shared<SphereShapeConfiguration>(0.2f));
        ragdoll.m_colliders.m_nodes.push_back(head);

        const std::string xml = VqPhysicsTest::SaveXml(m_context, ragdoll);
        RagdollConfiguration loaded;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(m_context, xml, loaded)) << xml;
        EXPECT_EQ(loaded.m_debugName, "Hero");
        ASSERT_EQ(loaded.m_nodes.size(), 1u);
        EXPECT_EQ(loaded.m_nodes[0].m_debugName, "Pelvis");
        ASSERT_NE(loaded.m_nodes[0].m_jointConfig, nullptr);
        EXPECT_EQ(loaded.m_nodes[0].m_jointConfig->m_name, "pelvis joint");
        ASSERT_EQ(loaded.m_colliders.m_nodes.size(), 1u);
        ASSERT_EQ(loaded.m_colliders.m_nodes[0].m_shapes.size(), 1u);
        // The static_cast relies on the loader having made a sphere again. The radius is compared
        // exactly, so the text form must give back the very same float.
        EXPECT_EQ(static_cast<SphereShapeConfiguration*>(loaded.m_colliders.m_nodes[0].m_shapes[0].second.get())->m_radius, 0.2f);
        EXPECT_TRUE(m_trace.Asserts().empty()) << m_trace.Asserts()[0];
    }

    TEST_F(RagdollTest, OlderRagdollsMoveTheirNodeShapesIntoColliders)
    {
        // Stored the way the current version writes a ragdoll, then marked as version 2 with the
        // shapes inside the nodes, as older ragdolls kept them.
        RagdollConfiguration current;
        // Arm comes first in the node list, which the search for the first JointConfig element
        // further down depends on. Leg never has shapes, so it shows what happens to a node
        // without them.
        RagdollNodeConfiguration arm = Node("Arm");
        current.m_nodes = { arm, Node("Leg") };
        CharacterColliderNodeConfiguration armShapes;
        armShapes.m_name = "Arm";
        armShapes.m_shapes.emplace_back(VQStd::make_shared<ColliderConfiguration>(), VQStd::make_shared<BoxShapeConfiguration>(VQ::Vector3(1, 2, 3)));
        current.m_colliders.m_nodes.push_back(armShapes);
        std::string xml = VqPhysicsTest::SaveXml(m_context, current);

        // The search for "shapes" starts at this offset, so it finds the element inside the
        // colliders and nothing stored earlier in the text.
        const std::size_t collidersAt = xml.find("field=\"colliders\"");
        ASSERT_NE(collidersAt, std::string::npos) << xml;
        // Cut the "shapes" element of the collider node out of the stored colliders.
        const std::size_t shapesStart = xml.rfind('<', xml.find("field=\"shapes\"", collidersAt));
        // Finds the end of the shapes element by counting open Class tags. An opening tag adds
        // one, a self-closing tag adds nothing, a closing tag takes one away, and the element ends
        // where the count is back at zero. For an element with one self-closing child the count
        // runs 1, 1, 0.
        std::size_t depth = 0;
        std::size_t shapesEnd = shapesStart;
        for (std::size_t i = shapesStart; i < xml.size(); ++i)
        {
            if (xml.compare(i, 7, "<Class ") == 0)
            {
                const std::size_t close = xml.find('>', i);
                depth += xml[close - 1] == '/' ? 0 : 1;
                // Jumps to the end of the tag so its attributes are not scanned; the loop's own
                // increment then steps past the '>'.
                i = close;
                // Zero at this point means that the very first tag closed itself, so the element
                // is just that one tag.
                if (depth == 0)
                {
                    shapesEnd = close + 1;
                    break;
                }
            }
            else if (xml.compare(i, 8, "</Class>") == 0)
            {
                if (--depth == 0)
                {
                    // 8 is the length of "</Class>", so the end offset lies just past the closing
                    // tag and the substring below includes it.
                    shapesEnd = i + 8;
                    break;
                }
            }
        }
        const std::string shapes = xml.substr(shapesStart, shapesEnd - shapesStart);
        // Steps back from the attribute to the '<' of its tag. Everything from there on is
        // dropped, and the two closing tags appended below end the ragdoll element and the stream
        // again.
        const std::size_t collidersStart = xml.rfind('<', collidersAt);
        // The old form: no colliders element; the arm node holds the shapes after its joint.
        std::string old = xml.substr(0, collidersStart) + "\t</Class>\n</ObjectStream>\n";
        // The first JointConfig in the text belongs to Arm, as the nodes are stored in order.
        // Inserting after the '>' of its tag puts the shapes beside the joint and not inside it,
        // provided that this tag closes itself.
        const std::size_t armJoint = old.find("field=\"JointConfig\"");
        ASSERT_NE(armJoint, std::string::npos) << old;
        const std::size_t afterJoint = old.find('>', armJoint) + 1;
        old.insert(afterJoint, "\n" + shapes);
        // Both strings are 39 characters long, so just the version digit changes, from 2 to 1. The
        // opening quote before the name keeps the search from matching RagdollNodeConfiguration.
        old.replace(old.find("name=\"RagdollConfiguration\" version=\"2\""), 39, "name=\"RagdollConfiguration\" version=\"1\"");

        RagdollConfiguration loaded;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(m_context, old, loaded)) << old;
        ASSERT_EQ(loaded.m_nodes.size(), 2u);
        // One collider node for two ragdoll nodes: Arm's shapes produce an entry under Arm's name,
        // while Leg, which has none, produces no empty entry.
        ASSERT_EQ(loaded.m_colliders.m_nodes.size(), 1u) << old;
        EXPECT_EQ(loaded.m_colliders.m_nodes[0].m_name, "Arm");
        ASSERT_EQ(loaded.m_colliders.m_nodes[0].m_shapes.size(), 1u);
        EXPECT_EQ(static_cast<BoxShapeConfiguration*>(loaded.m_colliders.m_nodes[0].m_shapes[0].second.get())->m_dimensions, VQ::Vector3(1, 2, 3));
    }

    // A node of the first version kept plain shapes whose base carried the collider settings.
    constexpr const char* OldShapeEntry = R"(				<Class name="shared_ptr" field="element" type="{SHAREDPTR}">
					<Class name="SphereShapeConfiguration" field="element" version="1" type="{0B9F3D2E-0780-4B0B-BFEE-B41C5FDE774A}">
						<Class name="ShapeConfiguration" field="BaseClass1" version="1" type="{1FD56C72-6055-4B35-9253-07D432B94E91}">
							<Class name="bool" field="Trigger" value="true" type="{A0CA880C-AFE4-43CB-926C-59AC48496112}"/>
							<Class name="Vector3" field="Position" value="1.0000000 2.0000000 3.0000000" type="{8379EB7D-01FA-4538-B64B-A6543B4BE73D}"/>
							<Class name="CollisionLayer" field="CollisionLayer" version="1" type="{5AA459C8-2D92-46D2-9154-ED49EE4FE70E}">
								<Class name="unsigned char" field="Index" value="4" type="{72B9409A-7D1A-4831-9CFE-FCB3FADD3426}"/>
							</Class>
						</Class>
						<Class name="float" field="Radius" value="RADIUS" type="{EA2C3E90-AFBE-44D4-A90D-FAAF79BAF93D}"/>
					</Class>
				</Class>
)";

    TEST_F(RagdollTest, FirstVersionNodeShapesBecomeColliderShapePairs)
    {
        using OldShapes = VQStd::vector<VQStd::shared_ptr<ShapeConfiguration>>;
        // The old list held bare shape pointers, a vector type with an id of its own. It is
        // reflected by hand so that the context knows the type named in the stream.
        VQ::SerializeGenericTypeInfo<OldShapes>::GetGenericInfo()->Reflect(&m_context);
        const std::string pointerId = VQ::VqTypeInfo<VQStd::shared_ptr<ShapeConfiguration>>::Uuid().ToString<VQStd::string>().c_str();
        // Builds one list entry by filling in the pointer type id and the radius. The lengths 11
        // and 6 match the texts being replaced, and the search is case-sensitive, so the "Radius"
        // field name stays untouched.
        const auto entry = [&pointerId](const char* radius)
        {
            std::string text = OldShapeEntry;
            text.replace(text.find("{SHAREDPTR}"), 11, pointerId);
            text.replace(text.find("RADIUS"), 6, radius);
            return text;
        };
        // A pointer element without a child stands for a null shape. It sits between two real
        // entries, so skipping it and keeping the order are both tested.
        const std::string emptyEntry = "\t\t\t\t<Class name=\"shared_ptr\" field=\"element\" type=\"" + pointerId + "\"/>\n";
        const std::string xml = std::string(R"(<ObjectStream version="3">
	<Class name="RagdollNodeConfiguration" version="1" type="{A1796586-85AB-496E-93C9-C5841F03B1AD}">
		<Class name="vector" field="shapes" type=")") +
            VQ::VqTypeInfo<OldShapes>::Uuid().ToString<VQStd::string>().c_str() + "\">\n" + entry("0.5000000") + emptyEntry + entry("0.2500000") +
            R"(		</Class>
	</Class>
</ObjectStream>
)";
        // The converted shapes are not a field of the current node: they are checked in the converted element.
        RagdollNodeConfiguration node;
        // Receives a copy of the node's record as the converter left it, since the loaded object
        // has no member that could show the shapes.
        VQ::Serialize::DataElementNode converted;
        ASSERT_TRUE(VqPhysicsTest::LoadXmlKeepingConverted(m_context, xml, node, converted)) << xml;

        VQ::Serialize::DataElementNode* shapes = converted.FindSubElement(VQ::Serialize::NameCrc("shapes"));
        ASSERT_NE(shapes, nullptr);
        ColliderShapePairList pairs;
        // Reading with the pair list's type id succeeds only if the converter has rebuilt the
        // element as the new list type, not merely kept the old vector under the same name.
        ASSERT_TRUE(shapes->GetDataHierarchy(&pairs, VQ::VqTypeInfo<ColliderShapePairList>::Uuid()));
        // Three entries went in and two come out: the null one is dropped instead of becoming a
        // pair without a shape.
        ASSERT_EQ(pairs.size(), 2u);
        for (const auto& [collider, shape] : pairs)
        {
            ASSERT_NE(collider, nullptr);
            ASSERT_NE(shape, nullptr);
            // Trigger, Position and CollisionLayer were stored in the shape's base class and must
            // now be in the collider, with the values written in the entry: true, (1, 2, 3) and 4.
            EXPECT_TRUE(collider->m_isTrigger);
            EXPECT_EQ(collider->m_position, VQ::Vector3(1, 2, 3));
            EXPECT_EQ(collider->m_collisionLayer.GetIndex(), 4);
            EXPECT_EQ(collider->m_contactOffset, 0.02f) << "everything else keeps its default";
            EXPECT_EQ(shape->m_scale, VQ::Vector3::CreateOne());
        }
        // Radii 0.5 and 0.25 in this order show that each pair kept its own shape and that the
        // list order survived.
        EXPECT_EQ(static_cast<SphereShapeConfiguration*>(pairs[0].second.get())->m_radius, 0.5f);
        EXPECT_EQ(static_cast<SphereShapeConfiguration*>(pairs[1].second.get())->m_radius, 0.25f);
    }
} // namespace

namespace
{
    // An older ragdoll that already stores colliders (beside node shapes) loses neither.
    TEST_F(RagdollTest, AnOlderRagdollThatAlreadyStoresCollidersKeepsThem)
    {
        // Starts from the same data as the test that moves node shapes, but leaves the colliders
        // element in place and writes no shapes into the nodes.
        RagdollConfiguration current;
        current.m_nodes = { Node("Arm"), Node("Leg") };
        CharacterColliderNodeConfiguration armShapes;
        armShapes.m_name = "Arm";
        armShapes.m_shapes.emplace_back(VQStd::make_shared<ColliderConfiguration>(), VQStd::make_shared<BoxShapeConfiguration>(VQ::Vector3(1, 2, 3)));
        current.m_colliders.m_nodes.push_back(armShapes);
        std::string xml = VqPhysicsTest::SaveXml(m_context, current);
        const std::size_t version = xml.find("name=\"RagdollConfiguration\" version=\"2\"");
        ASSERT_NE(version, std::string::npos) << xml;
        // Replaces the version digit alone, so loading treats a complete current layout as version
        // 1 and the conversion meets colliders it did not create.
        xml.replace(version, 39, "name=\"RagdollConfiguration\" version=\"1\"");

        RagdollConfiguration loaded;
        ASSERT_TRUE(VqPhysicsTest::LoadXml(m_context, xml, loaded)) << xml;
        EXPECT_EQ(loaded.m_nodes.size(), 2u);
        // Exactly one entry means that the stored colliders were neither replaced by an empty set
        // nor added a second time.
        ASSERT_EQ(loaded.m_colliders.m_nodes.size(), 1u);
        EXPECT_EQ(loaded.m_colliders.m_nodes[0].m_name, "Arm");
        ASSERT_EQ(loaded.m_colliders.m_nodes[0].m_shapes.size(), 1u);
        EXPECT_EQ(static_cast<BoxShapeConfiguration*>(loaded.m_colliders.m_nodes[0].m_shapes[0].second.get())->m_dimensions, VQ::Vector3(1, 2, 3));
    }
} // namespace
