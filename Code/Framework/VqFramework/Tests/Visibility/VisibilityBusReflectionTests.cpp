/*
 * Checks what the occlusion and visible-geometry types offer to serialization and to scripts. One
 * test inspects the reflected contexts directly; the others run script source against a C++
 * handler and compare both ends of the call, the arguments the handler kept and the globals the
 * script left. Those tests follow a fixed order: reflect, connect the handler under an id, bind
 * the script, execute, disconnect, collect garbage, and only then read the recorded asserts.
 */
#include <VqFramework/Visibility/OcclusionBus.h>
#include <VqFramework/Visibility/VisibleGeometryBus.h>

#include "Common/RecordingTrace.h"
#include "Common/ScriptGlobals.h"

#include <VqCore/Component/Entity.h>
#include <VqCore/Math/MathReflection.h>
#include <VqCore/Name/Name.h>
#include <VqCore/RTTI/BehaviorClass.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBus.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Script/ScriptDataContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
    TEST(VisibilityBusReflection, BusesAndGeometryAreOfferedToScriptsAndSerialized)
    {
        VQ::SerializeContext serialize;
        VqFramework::VisibleGeometry::Reflect(&serialize);
        VqFramework::OcclusionRequests::Reflect(&serialize);
        const auto* geometry = serialize.FindClassData(VQ::VqTypeInfo<VqFramework::VisibleGeometry>::Uuid());
        ASSERT_NE(geometry, nullptr);
        std::vector<std::string> fields;
        for (const auto& element : geometry->m_elements)
        {
            fields.push_back(element.m_name);
        }
        // The comparison covers order as well as names, so adding, renaming or moving a reflected
        // field fails here.
        EXPECT_EQ(fields, (std::vector<std::string>{ "transform", "vertices", "indices", "transparent" }));

        VQ::BehaviorContext behavior;
        VqFramework::OcclusionRequests::Reflect(&behavior);
        VqFramework::VisibleGeometry::Reflect(&behavior);
        VqFramework::VisibleGeometryRequests::Reflect(&behavior);
        for (const char* bus : { "OcclusionRequestBus", "VisibleGeometryRequestBus" })
        {
            EXPECT_EQ(behavior.m_eBusesByName.count(bus), 1u) << bus;
        }
        EXPECT_EQ(behavior.m_eBusesByName["OcclusionRequestBus"]->m_events.count("CreateOcclusionView"), 1u);
        EXPECT_EQ(behavior.m_eBusesByName["VisibleGeometryRequestBus"]->m_events.count("BuildVisibleGeometry"), 1u);
        // A state is offered both as this flat global and as a property of the OcclusionState
        // class; a later test checks that the two compare equal.
        EXPECT_EQ(behavior.m_globalProperties.count("OcclusionState_Visible"), 1u);
        const auto found = behavior.m_classesByName.find("VisibleGeometry");
        ASSERT_NE(found, behavior.m_classesByName.end());
        // Looks at the behavior side on its own, since reflecting a field for serialization does
        // not by itself offer it to scripts.
        EXPECT_EQ(found->second->m_properties.count("transparent"), 1u);
    }

    //! Answers only the sphere query, keeping what it was asked.
    class SphereOcclusion : public VqFramework::OcclusionRequestBus::Handler
    {
    public:
        using State = VqFramework::OcclusionState;
        void ClearOcclusionViewDebugInfo() override {}
        bool IsOcclusionView(const VQ::Name&) const override { return false; }
        bool CreateOcclusionView(const VQ::Name&) override { return false; }
        bool DestroyOcclusionView(const VQ::Name&) override { return false; }
        bool UpdateOcclusionView(const VQ::Name&, const VQ::Vector3&, const VQ::Matrix4x4&) override { return false; }
        State GetOcclusionViewEntityVisibility(const VQ::Name&, const VQ::EntityId&) const override { return State::Unknown; }
        // Hidden is the answer the script tests for in its box variable, which covers a query that
        // returns a single state and not a list.
        State GetOcclusionViewAabbVisibility(const VQ::Name&, const VQ::Aabb&) const override { return State::Hidden; }
        VQStd::vector<State> GetOcclusionViewAabbToAabbVisibility(const VQ::Name&, const VQ::Aabb&, const VQStd::vector<VQ::Aabb>&) const override
        {
            return {};
        }
        // Keeps its arguments for the test to inspect and returns one state per target. The query
        // is const, which is why the members it writes are mutable.
        VQStd::vector<State> GetOcclusionViewSphereToSphereVisibility(
            const VQ::Name& view, const VQ::Sphere& source, const VQStd::vector<VQ::Sphere>& targets) const override
        {
            // Copies are stored because the arguments are references into the caller's data, and
            // the test reads them after the script has finished.
            m_view = view;
            m_source = source;
            m_targets = targets;
            // Every state in turn, so that a reader that mixes them up is seen.
            VQStd::vector<State> states;
            for (std::size_t i = 0; i < targets.size(); ++i)
            {
                // Indices 0, 1, 2, 3 give Visible, Hidden, Unknown, Visible: four targets show all
                // three states and the start of the next round.
                states.push_back(i % 3 == 0 ? State::Visible : i % 3 == 1 ? State::Hidden : State::Unknown);
            }
            return states;
        }
        VQStd::vector<State> GetOcclusionViewEntityToEntityVisibility(
            const VQ::Name&, const VQ::EntityId&, const VQStd::vector<VQ::EntityId>&) const override
        {
            return {};
        }
        mutable VQ::Name m_view;
        mutable VQ::Sphere m_source;
        mutable VQStd::vector<VQ::Sphere> m_targets;
    };

    //! The occlusion bus and what its queries take, as a script sees them.
    void ReflectOcclusionForScripts(VQ::BehaviorContext& behavior)
    {
        // The scripts build vectors, spheres and names as arguments, so those types have to be
        // reflected along with the bus that takes them.
        VQ::MathReflect(&behavior);
        VQ::Name::Reflect(&behavior);
        VQ::Entity::Reflect(&behavior);
        VqFramework::OcclusionRequests::Reflect(&behavior);
    }

    //! Binds the script to the context; what the script raises is appended to errors.
    void BindCollectingErrors(VQ::ScriptContext& script, VQ::BehaviorContext& behavior, std::string& errors)
    {
        script.BindTo(&behavior);
        // The hook holds a reference to errors, so the string must outlive the script context.
        // Both callers declare it before the context, which makes it the later of the two to be
        // destroyed. Messages are joined without a separator.
        script.SetErrorHook([&errors](VQ::ScriptContext*, VQ::ScriptContext::ErrorType, const char* message) { errors += message; });
    }

    TEST(VisibilityBusReflection, AScriptAsksTheSphereQueryWithSpheresItBuilds)
    {
        // Created before the contexts, so asserts raised during reflection and binding are
        // recorded as well.
        VqTest::RecordingTrace trace;
        VQ::BehaviorContext behavior;
        ReflectOcclusionForScripts(behavior);
        // The script below begins by constructing a vector_Sphere, so without this class it would
        // fail before reaching the query. Checking first gives a clearer failure.
        ASSERT_NE(behavior.FindClassByTypeId(VQ::VqTypeInfo<VQStd::vector<VQ::Sphere>>::Uuid()), nullptr)
            << "the query's list of spheres is offered to scripts with it";

        const VQ::Uuid viewId = VQ::Uuid::CreateString("{6C1D7B0E-35A4-4F0B-9D52-2C8E1B7A4F10}");
        SphereOcclusion occlusion;
        // The handler is addressed by this id, and the script creates an equal one from the same
        // text. If the two texts differed, the event would not reach the handler.
        occlusion.BusConnect(viewId);
        std::string errors;
        VQ::ScriptContext script;
        BindCollectingErrors(script, behavior, errors);
        // count and radius are not declared local, which makes them globals that the test can read
        // after execution. The other variables stay inside the chunk.
        const char* source = R"(
            local targets = vector_Sphere()
            targets:push_back(Sphere(Vector3(1.5, 0, 0), 1))
            targets:push_back(Sphere(Vector3(0, 5, 0), 1))
            local center = Sphere(Vector3(0, 0, 0), 1)
            local states = OcclusionRequestBus.Event.GetOcclusionViewSphereToSphereVisibility(
                Uuid.CreateString("{6C1D7B0E-35A4-4F0B-9D52-2C8E1B7A4F10}"), Name("main"), center, targets)
            count = states:Size()
            radius = center:GetRadius()
        )";
        ASSERT_TRUE(script.Execute(source)) << errors;
        int count = 0;
        float radius = 0.0f;
        ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "count", count));
        ASSERT_TRUE(VqScriptTest::ReadGlobal(script, "radius", radius));
        EXPECT_EQ(count, 2);
        // Fatal on a mismatch, because the lines below index both targets.
        ASSERT_EQ(occlusion.m_targets.size(), 2u);
        EXPECT_EQ(occlusion.m_targets[0].GetCenter(), VQ::Vector3(1.5f, 0, 0));
        EXPECT_EQ(occlusion.m_targets[1].GetCenter(), VQ::Vector3(0, 5, 0));
        EXPECT_EQ(occlusion.m_targets[1].GetRadius(), 1.0f);
        EXPECT_EQ(occlusion.m_source.GetRadius(), 1.0f);
        EXPECT_EQ(radius, 1.0f);
        EXPECT_EQ(occlusion.m_view, VQ::Name("main"));
        occlusion.BusDisconnect();
        // Collecting before the assert check brings in whatever is raised while the script's
        // spheres and lists are released.
        script.GarbageCollect();
        // The streamed front() is evaluated only when the expectation fails, and then the list has
        // at least one entry.
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
    }

    TEST(VisibilityBusReflection, AScriptReadsTheStatesOfAQueryAsTheStateClassNamesThem)
    {
        VqTest::RecordingTrace trace;
        VQ::BehaviorContext behavior;
        ReflectOcclusionForScripts(behavior);
        SphereOcclusion occlusion;
        const VQ::Uuid viewId = VQ::Uuid::CreateString("{6C1D7B0E-35A4-4F0B-9D52-2C8E1B7A4F10}");
        occlusion.BusConnect(viewId);
        std::string errors;
        VQ::ScriptContext script;
        BindCollectingErrors(script, behavior, errors);
        // Script lists count from 1, so states:At(1) is the handler's index 0 and states:At(3) its
        // index 2, which is Unknown. Each value is compared with the class properties, and one
        // that matches none is written out with tostring, so a wrong value shows in the failure
        // text. The last part feeds states back into a list, together with a number that must be
        // refused.
        const char* source = R"(
            local view = Uuid.CreateString("{6C1D7B0E-35A4-4F0B-9D52-2C8E1B7A4F10}")
            local targets = vector_Sphere()
            for i = 1, 4 do targets:push_back(Sphere(Vector3(i, 0, 0), 1)) end
            local states = OcclusionRequestBus.Event.GetOcclusionViewSphereToSphereVisibility(view, Name("main"), Sphere(Vector3(0, 0, 0), 1), targets)
            read = {}
            for i = 1, states:Size() do
                local state = states:At(i)
                if state == OcclusionState.Visible then read[i] = "Visible"
                elseif state == OcclusionState.Hidden then read[i] = "Hidden"
                elseif state == OcclusionState.Unknown then read[i] = "Unknown"
                else read[i] = tostring(state) end
            end
            named = table.concat(read, ",")
            firstIsTheGlobal = states:At(1) == OcclusionState_Visible
            box = OcclusionRequestBus.Event.GetOcclusionViewAabbVisibility(view, Name("main"), Aabb.CreateCenterRadius(Vector3(0, 0, 0), 1)) == OcclusionState.Hidden
            -- States go back in as they came out; a number that names no state stays out.
            local kept = vector_OcclusionState()
            kept:push_back(OcclusionState.Hidden)
            kept:push_back(states:At(3))
            kept:push_back(7)
            keptText = string.format("%d:%d,%d", kept:Size(), kept:At(1), kept:At(2))
        )";
        // The refused push_back(7) reaches the error hook without stopping the chunk: execution
        // still succeeds and the lines after it run.
        ASSERT_TRUE(script.Execute(source)) << errors;
        EXPECT_STREQ(VqScriptTest::Global<const char*>(script, "named"), "Visible,Hidden,Unknown,Visible");
        EXPECT_TRUE(VqScriptTest::Global<bool>(script, "firstIsTheGlobal"));
        EXPECT_TRUE(VqScriptTest::Global<bool>(script, "box"));
        // Two entries remain after three pushes. Hidden is formatted as 1 and Unknown as 0, so the
        // refused 7 left no element behind.
        EXPECT_STREQ(VqScriptTest::Global<const char*>(script, "keptText"), "2:1,0");
        occlusion.BusDisconnect();
        script.GarbageCollect();
        EXPECT_TRUE(trace.Asserts().empty()) << trace.Asserts().front();
        // The refused number is the script's only error.
        EXPECT_NE(errors.find("cannot convert parameter 2"), std::string::npos) << errors;
        // The inner search finds the first message and the outer one starts a character after it,
        // so npos means there was no second. Had there been no message at all, npos + 1 wraps to 0
        // and this would still pass; the expectation above covers that case.
        EXPECT_EQ(errors.find("cannot convert", errors.find("cannot convert") + 1), std::string::npos) << errors;

        const auto stateClass = behavior.m_classesByName.find("OcclusionState");
        ASSERT_NE(stateClass, behavior.m_classesByName.end());
        for (const char* name : { "Unknown", "Hidden", "Visible" })
        {
            const auto property = stateClass->second->m_properties.find(name);
            ASSERT_NE(property, stateClass->second->m_properties.end()) << name;
            EXPECT_NE(property->second->m_getter, nullptr) << name;
            // Without a setter a script cannot reassign a state and so change what later
            // comparisons mean.
            EXPECT_EQ(property->second->m_setter, nullptr) << name << " is read-only";
        }
    }
} // namespace
