/*
 * Supplies reflected component classes and one shared log in which their lifecycle calls appear in
 * the order they happen. The fixture creates a descriptor for each class of its list, reflects it
 * into the stub's serialize context and releases it at the end, and a test can hand over further
 * descriptors through AddDescriptor. The log outlives a single test, so the fixture empties it
 * before anything else.
 */
#pragma once
// Scene behaviour and scene system components for the entity-constructor and
// module tests, registered with the application stub's serialize context and
// descriptor bus for the life of the fixture. Components log their lifecycle.

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>

#include <SceneCore/Components/BehaviorComponent.h>
#include <SceneCore/Components/SceneSystemComponent.h>

#include <VqCore/Component/ComponentDescriptor.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SceneCoreTest
{
    // A static inside an inline function is one object for the whole program, so all sources that
    // include this header write to the same log.
    inline std::vector<std::string>& Lifecycle()
    {
        static std::vector<std::string> log;
        return log;
    }

    // Destruction is logged too, so a test can tell a deleted entity from one that was merely
    // deactivated.
    class LoggingBehavior : public VQ::SceneAPI::SceneCore::BehaviorComponent
    {
    public:
        VQ_COMPONENT(LoggingBehavior, "{C7E0A3B1-94D2-4F6A-8E5B-1D3C5A7F9B20}", VQ::SceneAPI::SceneCore::BehaviorComponent);
        void Activate() override { Lifecycle().push_back("activate behavior"); }
        void Deactivate() override { Lifecycle().push_back("deactivate behavior"); }
        ~LoggingBehavior() override { Lifecycle().push_back("destroy behavior"); }
        static void Reflect(VQ::ReflectContext* context)
        {
            // The cast gives null for a context of another kind, and then nothing is reflected.
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<LoggingBehavior, VQ::SceneAPI::SceneCore::BehaviorComponent>();
            }
        }
    };

    //! A behaviour that needs a service no component provides: an entity holding it cannot be activated.
    class NeedyBehavior : public VQ::SceneAPI::SceneCore::BehaviorComponent
    {
    public:
        VQ_COMPONENT(NeedyBehavior, "{5A9C3E71-2B4D-4F86-A1E0-7C3B9D5F2E48}", VQ::SceneAPI::SceneCore::BehaviorComponent);
        void Activate() override { Lifecycle().push_back("activate needy"); }
        void Deactivate() override { Lifecycle().push_back("deactivate needy"); }
        static void GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required)
        {
            // Services are matched by this hash, so a component that provided the same name would
            // let the entity activate.
            required.push_back(VQ::Crc32("NoOneProvidesThisService"));
        }
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<NeedyBehavior, VQ::SceneAPI::SceneCore::BehaviorComponent>();
            }
        }
    };

    // Logs its activation only, so its deactivation and destruction leave no entry.
    class LoggingSystem : public VQ::SceneAPI::SceneCore::SceneSystemComponent
    {
    public:
        VQ_COMPONENT(LoggingSystem, "{2F8D6B4A-1C3E-4A5B-9D7F-0E2C4A6B8D11}", VQ::SceneAPI::SceneCore::SceneSystemComponent);
        void Activate() override { Lifecycle().push_back("activate system"); }
        static void Reflect(VQ::ReflectContext* context)
        {
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<LoggingSystem, VQ::SceneAPI::SceneCore::SceneSystemComponent>();
            }
        }
    };

    class SceneComponentTest : public ::testing::Test
    {
    protected:
        SceneComponentTest()
        {
            Lifecycle().clear();
            // The list holds both base classes ahead of the classes derived from them, so bases
            // are reflected first.
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                descriptor->Reflect(&m_host.Serialize());
            }
        }
        // This body runs before the members are destroyed, so the descriptors are released while
        // the host still exists.
        ~SceneComponentTest() override
        {
            for (VQ::ComponentDescriptor* descriptor : m_descriptors)
            {
                descriptor->ReleaseDescriptor();
            }
        }

        //! Adds a component class to the ones the builders find, for the rest of the test.
        void AddDescriptor(VQ::ComponentDescriptor* descriptor)
        {
            // The fixture takes over the descriptor and releases it in its destructor, so the
            // caller must not do so.
            descriptor->Reflect(&m_host.Serialize());
            m_descriptors.push_back(descriptor);
        }

        // Members are built in declaration order: the trace comes first to record the others, and
        // the host has to exist before the descriptors are created.
        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_host;
        std::vector<VQ::ComponentDescriptor*> m_descriptors{ VQ::SceneAPI::SceneCore::BehaviorComponent::CreateDescriptor(),
            VQ::SceneAPI::SceneCore::SceneSystemComponent::CreateDescriptor(), LoggingBehavior::CreateDescriptor(),
            LoggingSystem::CreateDescriptor() };
    };
} // namespace SceneCoreTest
