/*
 * Runs the character physics drawing code against a display that turns draw calls into text, then
 * compares the recorded lists with expected ones. Helpers build colliders and node data, the tests
 * pass them in through callbacks, and the colours act as tags that RecordingDisplay turns back
 * into names. Call order is part of what is checked, so a change in the sequence of depth, colour
 * and shape calls fails a test even when the picture would look the same. Ragdoll collision and
 * joint limits also need a back end, which the tests supply through objects that are connected
 * only while they are in scope.
 */
#include <VqFramework/Physics/Collision/CollisionRequestBus.h>
#include <VqFramework/Physics/Common/PhysicsJointHelpers.h>
#include <VqFramework/Physics/DebugDraw/CharacterPhysicsDebugDraw.h>
#include <VqFramework/Physics/ShapeConfiguration.h>

#include <Common/RecordingTrace.h>

#include <VqCore/Interface/Interface.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace CharacterPhysicsDebugDrawTests
{
    using Physics::CharacterColliderConfiguration;
    using Physics::CharacterColliderNodeConfiguration;
    using Physics::CharacterPhysicsDebugDraw;

    // %g drops trailing zeros, so 12.0f prints as 12 and the expected strings stay short. Three
    // floats in this form fit well within the 64 bytes.
    std::string Text(const VQ::Vector3& v)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "(%g %g %g)", v.GetX(), v.GetY(), v.GetZ());
        return buffer;
    }

    //! Writes every draw call as one line; colours by the name the test gave them.
    struct RecordingDisplay : VqFramework::DebugDisplayRequests
    {
        // Only the red channel identifies a colour. The exact float comparisons hold because 1, 2
        // and 3 are exactly representable and are passed through unchanged; any other value reads
        // as "error", including the 4 used in Colors.
        std::string Name(const VQ::Color& color) const
        {
            return color.GetR() == 1.0f ? "default" : color.GetR() == 2.0f ? "selected" : color.GetR() == 3.0f ? "hovered" : "error";
        }
        void SetColor(const VQ::Color& color) override { m_calls.push_back("color " + Name(color)); }
        void DepthTestOff() override { m_calls.push_back("depth off"); }
        void DrawWireSphere(const VQ::Vector3& center, float radius) override
        {
            // std::to_string writes six decimals and substr cuts, not rounds, to four characters:
            // 0.5 becomes "0.500000" and then "0.50".
            m_calls.push_back("sphere " + Text(center) + " " + std::to_string(radius).substr(0, 4));
        }
        void DrawWireCapsule(const VQ::Vector3& center, const VQ::Vector3& axis, float radius, float height) override
        {
            // A negative height would keep its sign, as in "-0.2", so it can't be mistaken for the
            // "0.00" of a capsule without a straight section.
            m_calls.push_back("capsule " + Text(center) + " " + Text(axis) + " " + std::to_string(radius).substr(0, 4) + " " +
                std::to_string(height).substr(0, 4));
        }
        // Only the first axis is recorded; the other two are ignored, so a test can't tell from
        // the text how they were passed.
        void DrawWireOBB(const VQ::Vector3& center, const VQ::Vector3& x, const VQ::Vector3&, const VQ::Vector3&, const VQ::Vector3& half) override
        {
            m_calls.push_back("box " + Text(center) + " " + Text(x) + " " + Text(half));
        }
        void DrawArrow(const VQ::Vector3& from, const VQ::Vector3& to, float, bool) override { m_calls.push_back("arrow " + Text(from) + Text(to)); }
        // Line colours arrive as a Vector4, so Name can't be used. Only the first colour is looked
        // at, and anything but a red of 2 counts as an error.
        void DrawLine(const VQ::Vector3& from, const VQ::Vector3& to, const VQ::Vector4& color, const VQ::Vector4&) override
        {
            m_calls.push_back("line " + Text(from) + Text(to) + (color.GetX() == 2.0f ? " selected" : " error"));
        }
        // Calls in the order they were issued. Nothing empties the list by itself, so a test that
        // reuses a display clears it before the next draw.
        std::vector<std::string> m_calls;
    };

    // The values are tags, not real colours: red 1 to 4 in the order default, selected, hovered,
    // error. They must stay in step with RecordingDisplay::Name and with the red of 2 that
    // DrawLine tests for.
    const CharacterPhysicsDebugDraw::ColorSettings Colors{ VQ::Color(1.0f, 0.0f, 0.0f, 1.0f), VQ::Color(2.0f, 0.0f, 0.0f, 1.0f),
        VQ::Color(3.0f, 0.0f, 0.0f, 1.0f), VQ::Color(4.0f, 0.0f, 0.0f, 1.0f) };

    // Each call allocates its own collider and its own copy of the shape, so colliders built in a
    // loop share no state.
    template<class Shape>
    Physics::ColliderShapePair Collider(Shape shape, VQ::Vector3 position = VQ::Vector3::CreateZero())
    {
        auto collider = VQStd::make_shared<Physics::ColliderConfiguration>();
        collider->m_position = position;
        return { collider, VQStd::make_shared<Shape>(shape) };
    }

    Physics::SphereShapeConfiguration Sphere(float radius)
    {
        Physics::SphereShapeConfiguration sphere;
        sphere.m_radius = radius;
        return sphere;
    }

    // Builds data for a node on the x axis with no rotation. Setting m_valid matters:
    // default-constructed data is treated as invalid and draws nothing.
    CharacterPhysicsDebugDraw::NodeDebugDrawData At(float x, float scale = 1.0f, bool selected = false)
    {
        CharacterPhysicsDebugDraw::NodeDebugDrawData data;
        data.m_worldTransform = VQ::Transform(VQ::Vector3(x, 0.0f, 0.0f), VQ::Quaternion::CreateIdentity(), scale);
        data.m_selected = selected;
        data.m_valid = true;
        return data;
    }

    TEST(CharacterPhysicsDebugDraw, NodesDrawTheirCollidersInTheHighlightThatApplies)
    {
        CharacterPhysicsDebugDraw draw;
        RecordingDisplay display;
        CharacterColliderNodeConfiguration node;
        draw.RenderColliders(&display, node, [](const auto&) { return CharacterPhysicsDebugDraw::NodeDebugDrawData(); }, Colors, 0);
        EXPECT_TRUE(display.m_calls.empty()) << "an invalid node issues nothing";
        // A valid node without shapes still turns the depth test off, which separates it from the
        // invalid node above.
        draw.RenderColliders(&display, node, [](const auto&) { return At(0.0f); }, Colors, 0);
        EXPECT_EQ(display.m_calls, std::vector<std::string>{ "depth off" });

        Physics::CapsuleShapeConfiguration capsule;
        capsule.m_height = 1.0f;
        capsule.m_radius = 0.6f;
        Physics::BoxShapeConfiguration box;
        box.m_dimensions = VQ::Vector3(2.0f, 4.0f, 6.0f);
        node.m_shapes = { Collider(Sphere(0.5f), VQ::Vector3(1.0f, 0.0f, 0.0f)), Collider(capsule), Collider(box) };
        display.m_calls.clear();
        // Mask 0b10 marks collider 1, the capsule, as an error. The sphere lands at 10 + 2 * 1 =
        // 12 because its offset is scaled. The capsule's straight part would be 1.0 - 2 * 0.6 =
        // -0.2 and is drawn as 0. The box has half extents (1 2 3), with the scale carried by its
        // axis (2 0 0) instead.
        draw.RenderColliders(&display, node, [](const auto&) { return At(10.0f, 2.0f); }, Colors, 0b10);
        EXPECT_EQ(display.m_calls, (std::vector<std::string>{ "depth off", "color default", "sphere (12 0 0) 0.50", "color error",
                                       "capsule (10 0 0) (0 0 2) 0.60 0.00", "color default", "box (10 0 0) (2 0 0) (1 2 3)" }))
            << "the scale doubles the offset, not the radius; a short capsule has no straight section";

        display.m_calls.clear();
        // Every mask bit is set, so all three colliders would be errors if selection did not take
        // precedence.
        draw.RenderColliders(&display, node, [](const auto&) { return At(0.0f, 1.0f, true); }, Colors, ~0u);
        EXPECT_EQ(std::count(display.m_calls.begin(), display.m_calls.end(), "color selected"), 3) << "selection wins over errors";

        // Collider 33 reads bit 1 of the mask.
        CharacterColliderNodeConfiguration many;
        // 34 colliders give indices 0 to 33, just enough to go past the 32 bits of the mask.
        for (int i = 0; i < 34; ++i)
        {
            many.m_shapes.push_back(Collider(Sphere(0.1f)));
        }
        display.m_calls.clear();
        draw.RenderColliders(&display, many, [](const auto&) { return At(0.0f); }, Colors, 0b10);
        // One depth call comes first, then a colour and a sphere for each collider, so the colour
        // of collider n sits at 1 + 2n. Collider 33 is at 67 and collider 32 at 65; the latter
        // wraps to bit 0, which is clear.
        EXPECT_EQ(display.m_calls[1 + 2 * 33], "color error");
        EXPECT_EQ(display.m_calls[1 + 2 * 32], "color default");
    }

    // Answers the collision bus with "everything collides", leaving geometry and kinship between
    // nodes as the only things that can rule a pair out.
    struct CollideAll : Physics::CollisionRequestBus::Handler
    {
        // The object's lifetime is the switch: colliders can collide from its construction until
        // its destruction, so where it is declared in a test matters.
        CollideAll() { BusConnect(); }
        ~CollideAll() override { BusDisconnect(); }
        VqPhysics::CollisionLayer ResolveCollisionLayer(const VQStd::string&) override { return {}; }
        VqPhysics::CollisionGroup ResolveCollisionGroup(const VQStd::string&) override { return VqPhysics::CollisionGroup::All; }
        VqPhysics::CollisionGroup ResolveCollisionGroupById(const VqPhysics::CollisionGroups::Id&) override { return VqPhysics::CollisionGroup::All; }
        bool ShouldCollide(const Physics::ColliderConfiguration&, const Physics::ColliderConfiguration&) override { return true; }
    };

    // The distances are 0.5 for nodes 0 and 1, 0.3 for 1 and 2, and 0.8 for 0 and 2, all under the
    // 1.0 at which two such spheres just touch. Only the parent list can therefore separate the
    // pairs.
    TEST(CharacterPhysicsDebugDraw, OverlappingRagdollCollidersOfUnrelatedNodesAreErrors)
    {
        // Three nodes at x 0, 0.5 and 0.8, each one sphere of radius 0.5: every pair overlaps.
        CharacterColliderConfiguration colliders;
        for (int i = 0; i < 3; ++i)
        {
            CharacterColliderNodeConfiguration node;
            node.m_name = std::to_string(i).c_str();
            node.m_shapes = { Collider(Sphere(0.5f)) };
            colliders.m_nodes.push_back(node);
        }
        // The callback receives just the node's configuration, so the position is looked up by the
        // name given in the loop.
        const auto where = [](const CharacterColliderNodeConfiguration& node)
        { return At(node.m_name == "0" ? 0.0f : node.m_name == "1" ? 0.5f : 0.8f); };
        // Entry i is the parent index of node i: node 1 hangs from 0 and node 2 from 1, while the
        // root names itself. Nodes 0 and 2 are the one pair without a direct link.
        const VQStd::vector<std::size_t> parents{ 0, 0, 1 };
        // Keeps the colour calls alone. rfind with position 0 is a prefix test, and substr(6)
        // skips "color " to leave the name.
        const auto colours = [](const RecordingDisplay& display)
        {
            std::vector<std::string> lines;
            for (const std::string& call : display.m_calls)
            {
                if (call.rfind("color", 0) == 0)
                {
                    lines.push_back(call.substr(6));
                }
            }
            return lines;
        };

        CharacterPhysicsDebugDraw draw;
        RecordingDisplay unanswered;
        // Has to run before CollideAll is constructed below, since it checks the result with no
        // handler on the bus.
        draw.RenderRagdollColliders(&unanswered, &colliders, where, parents, Colors);
        EXPECT_EQ(colours(unanswered), (std::vector<std::string>{ "default", "default", "default" })) << "no back end: nothing collides";

        CollideAll backEnd;
        RecordingDisplay display;
        draw.RenderRagdollColliders(&display, &colliders, where, parents, Colors);
        EXPECT_EQ(colours(display), (std::vector<std::string>{ "error", "default", "error" })) << "0 and 2 are unrelated; 1 is next to both";
        RecordingDisplay none;
        // A null configuration is accepted and issues no call at all, not even the one for depth.
        draw.RenderRagdollColliders(&none, nullptr, where, parents, Colors);
        EXPECT_TRUE(none.m_calls.empty());
    }

    //! A back end whose limit geometry has two lines, one of them invalid, or a missing validity entry.
    struct JointHelpers : VqPhysics::JointHelpersInterface
    {
        // Registers itself as the process-wide helper, and the destructor takes it out again so
        // that no dangling pointer is left for later tests.
        JointHelpers() { VQ::Interface<VqPhysics::JointHelpersInterface>::Register(this); }
        ~JointHelpers() override { VQ::Interface<VqPhysics::JointHelpersInterface>::Unregister(this); }
        // Points are read in pairs, so four of them make two lines, and validity holds one entry
        // for each line. With m_mismatch set there is one entry for two lines, which is the
        // inconsistent answer the drawing code must reject.
        void BuildJointLimitVisualization(const VqPhysics::JointConfiguration&, const VQ::Quaternion&, const VQ::Quaternion&, float scale,
            VQ::u32, VQ::u32, VQStd::vector<VQ::Vector3>&, VQStd::vector<VQ::u32>&, VQStd::vector<VQ::Vector3>& lines,
            VQStd::vector<bool>& validity) override
        {
            m_scale = scale;
            lines = { VQ::Vector3(0, 0, 0), VQ::Vector3(1, 0, 0), VQ::Vector3(0, 1, 0), VQ::Vector3(0, 2, 0) };
            validity = m_mismatch ? VQStd::vector<bool>{ true } : VQStd::vector<bool>{ true, false };
        }
        bool m_mismatch = false;
        float m_scale = 0.0f;
    };

    TEST(CharacterPhysicsDebugDraw, JointsDrawTheirLimitLinesAndFrameOrReportAMismatchOnce)
    {
        VqTest::RecordingTrace trace;
        JointHelpers helpers;
        Physics::RagdollConfiguration ragdoll;
        // Both nodes have a joint. The second differs by its name, which the callback below turns
        // into m_visible = false, so anything it drew would show up as extra calls.
        ragdoll.m_nodes.resize(2);
        ragdoll.m_nodes[0].m_debugName = "hip";
        ragdoll.m_nodes[0].m_jointConfig = VQStd::make_shared<VqPhysics::JointConfiguration>();
        ragdoll.m_nodes[1].m_debugName = "hidden";
        ragdoll.m_nodes[1].m_jointConfig = VQStd::make_shared<VqPhysics::JointConfiguration>();
        const auto data = [](const Physics::RagdollNodeConfiguration& node)
        {
            CharacterPhysicsDebugDraw::JointDebugDrawData joint;
            // Parent and child sit at different places so the output shows which frame was used.
            // Limit lines are offset by the parent: (0 0 0)-(1 0 0) becomes (10 0 0)-(11 0 0). The
            // arrow starts at the child's 5.
            joint.m_parentWorldTransform = VQ::Transform::CreateTranslation(VQ::Vector3(10, 0, 0));
            joint.m_childWorldTransform = VQ::Transform(VQ::Vector3(5, 0, 0), VQ::Quaternion::CreateIdentity(), 2.0f);
            joint.m_valid = true;
            joint.m_visible = node.m_debugName != "hidden";
            return joint;
        };

        CharacterPhysicsDebugDraw draw;
        RecordingDisplay display;
        draw.RenderJointLimits(&display, ragdoll, data, Colors);
        EXPECT_EQ(display.m_calls, (std::vector<std::string>{ "depth off", "line (10 0 0)(11 0 0) selected", "depth off",
                                       "line (10 1 0)(10 2 0) error", "color selected", "arrow (5 0 0)(7 0 0)" }));
        EXPECT_FLOAT_EQ(helpers.m_scale, 0.1f);

        helpers.m_mismatch = true;
        display.m_calls.clear();
        // The two identical calls must draw nothing and leave a single error between them, so a
        // joint redrawn each frame does not flood the log.
        draw.RenderJointLimit(&display, ragdoll.m_nodes[0], data(ragdoll.m_nodes[0]), Colors);
        draw.RenderJointLimit(&display, ragdoll.m_nodes[0], data(ragdoll.m_nodes[0]), Colors);
        EXPECT_TRUE(display.m_calls.empty());
        EXPECT_EQ(trace.Errors(), std::vector<std::string>{ "Ragdoll Debug Draw: Unexpected buffer size in joint limit visualization for node hip" });
    }
} // namespace CharacterPhysicsDebugDrawTests
