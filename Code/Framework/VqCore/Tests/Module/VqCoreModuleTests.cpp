#include <VqCore/Module/VqCoreModule.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    std::vector<std::string> Names(const VQStd::vector<VQ::ComponentDescriptor*>& descriptors)
    {
        std::vector<std::string> names;
        for (const VQ::ComponentDescriptor* descriptor : descriptors)
        {
            names.push_back(descriptor ? descriptor->GetName() : "<null>");
        }
        return names;
    }

    TEST(VqCoreModule, ListsTheCoreDescriptorsAndRequiredSystemComponentsInTheirOrder)
    {
        VQ::VqCoreModule module;
        EXPECT_EQ(Names(module.GetComponentDescriptors()), (std::vector<std::string>{ "StreamerComponent", "VQ::JobManagerComponent", "JsonSystemComponent", "VQ::AssetManagerComponent", "UserSettingsComponent", "SliceComponent",
                                                               "SliceSystemComponent", "SliceMetadataInfoComponent", "LoggerSystemComponent",
                                                               "EventSchedulerSystemComponent", "VQ::TaskGraphSystemComponent", "ScriptSystemComponent" }));
        const VQStd::vector<VQ::Uuid> required = module.GetRequiredSystemComponents();
        ASSERT_EQ(required.size(), 3u);
        EXPECT_EQ(required[0], VQ::Uuid::CreateString("{56746640-9258-4D41-B255-663737493811}"));
        EXPECT_EQ(required[1], VQ::Uuid::CreateString("{7D902EAC-A382-4530-8DE2-E7A3D7985DF9}"));
        EXPECT_EQ(required[2], VQ::Uuid::CreateString("{5D56B829-1FEB-43D5-A0BD-E33C0497EFE2}"));
    }

    TEST(VqCoreModule, AClashingTypeIdLeavesANullEntryThatRegistrationSkips)
    {
        class Impostor : public VQ::Component
        {
        public:
            VQ_COMPONENT(Impostor, "{56746640-9258-4D41-B255-663737493811}", VQ::Component)
            void Activate() override {}
            void Deactivate() override {}
            static void Reflect(VQ::ReflectContext*) {}
        };
        VqTest::RecordingTrace trace;
        VQ::ComponentDescriptor* impostor = Impostor::CreateDescriptor();
        {
            VQ::VqCoreModule module;
            EXPECT_EQ(Names(module.GetComponentDescriptors())[8], "<null>");
            EXPECT_EQ(trace.Errors().size(), 1u);
            module.RegisterComponentDescriptors();
            EXPECT_EQ(trace.Warnings(),
                (std::vector<std::string>{ "VQ::Module: Null module descriptor is being skipped ({898CE9C5-B4CC-4331-811E-3B44B967A1C1})" }));
        }
        impostor->ReleaseDescriptor();
    }
    TEST(VqCoreModule, TwoModulesListingTheSameComponentsShareTheirDescriptorsUntilTheLastGoes)
    {
        auto first = std::make_unique<VQ::VqCoreModule>();
        auto second = std::make_unique<VQ::VqCoreModule>();
        const VQStd::vector<VQ::ComponentDescriptor*> shared = second->GetComponentDescriptors();
        ASSERT_EQ(first->GetComponentDescriptors(), shared) << "the registered descriptors are handed out again";
        std::vector<VQ::Uuid> types;
        for (const VQ::ComponentDescriptor* descriptor : shared)
        {
            types.push_back(descriptor->GetUuid());
        }

        first.reset();
        for (std::size_t i = 0; i < types.size(); ++i)
        {
            EXPECT_EQ(VQ::FindComponentDescriptor(types[i]), shared[i]) << "still held by the second module: " << i;
        }
        second.reset();
        for (const VQ::Uuid& type : types)
        {
            EXPECT_EQ(VQ::FindComponentDescriptor(type), nullptr);
        }
    }
} // namespace
