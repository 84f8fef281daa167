/*
 * Checks how a VqCoreModule gets, shares and gives up its component descriptors, which are
 * registered process-wide by type id. Building a module fills its descriptor list, and
 * FindComponentDescriptor or a second module then shows what the registry holds. The tests cover
 * the fixed order of the list, an id that is already taken, two modules holding the same
 * descriptors, and modules built on several threads. Because that registry is shared, each test
 * lets its modules and its own descriptor go before it ends.
 */
#include <VqCore/Module/VqCoreModule.h>

#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace
{
    // A null entry becomes "<null>" instead of being dropped, so positions in the result match
    // positions in the module's list.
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
        EXPECT_EQ(Names(module.GetComponentDescriptors()), (std::vector<std::string>{ "StreamerComponent", "VQ::JobManagerComponent", "JsonSystemComponent", "AssetManagerComponent", "UserSettingsComponent", "SliceComponent",
                                                               "SliceSystemComponent", "SliceMetadataInfoComponent", "LoggerSystemComponent",
                                                               "EventSchedulerSystemComponent", "VQ::TaskGraphSystemComponent", "ScriptSystemComponent" }));
        // The names are compared as they stand (two carry the namespace), and each goes with its type id.
        const char* const typeIds[] = { "{DA47D715-2710-49E2-BC94-EF81C311D89C}", "{CAE3A025-FAC9-4537-B39E-0A800A2326DF}",
                                        "{3C2C7234-9512-4E24-86F0-C40865D7EECE}", "{D5A73BCC-0098-4D1E-8FE4-C86101E374AC}",
                                        "{A316662A-6C3E-43E6-BC61-4B375D0D83B4}", "{AFD304E4-1773-47C8-855A-8B622398934F}",
                                        "{1712C054-1C84-4995-BA06-AFE99CCFE08B}", "{25EE4D75-8A17-4449-81F4-E561005BAABD}",
                                        "{56746640-9258-4D41-B255-663737493811}", "{7D902EAC-A382-4530-8DE2-E7A3D7985DF9}",
                                        "{5D56B829-1FEB-43D5-A0BD-E33C0497EFE2}", "{EE57B2C2-4CF4-4CC1-9BA0-88F3BB298B2B}" };
        const auto& descriptors = module.GetComponentDescriptors();
        ASSERT_EQ(descriptors.size(), std::size(typeIds));
        // The size check above must stop the test on a mismatch, since this loop indexes typeIds
        // by the descriptor's position. The null check likewise comes before the dereference.
        for (std::size_t index = 0; index < descriptors.size(); ++index)
        {
            ASSERT_NE(descriptors[index], nullptr) << index;
            EXPECT_EQ(descriptors[index]->GetUuid(), VQ::Uuid::CreateString(typeIds[index])) << descriptors[index]->GetName();
        }
        // These are entries 8, 9 and 10 of typeIds: the logger, event scheduler and task graph
        // components. The other nine are described by the module but not required.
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
        // Impostor carries the logger component's type id and has to register before the module is
        // built, so that the module is the one that meets the clash.
        VQ::ComponentDescriptor* impostor = Impostor::CreateDescriptor();
        {
            VQ::VqCoreModule module;
            // Index 8 is where LoggerSystemComponent stands in the ordered list. The refused
            // descriptor keeps its slot as null, so later entries do not move up.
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
        // A copy, not a reference: the pointers are still compared after the first module is gone.
        const VQStd::vector<VQ::ComponentDescriptor*> shared = second->GetComponentDescriptors();
        ASSERT_EQ(first->GetComponentDescriptors(), shared) << "the registered descriptors are handed out again";
        // The ids are taken while the descriptors are alive. Once the second module goes, the
        // pointers in shared must not be dereferenced, so the last lookups need ids of their own.
        std::vector<VQ::Uuid> types;
        for (const VQ::ComponentDescriptor* descriptor : shared)
        {
            types.push_back(descriptor->GetUuid());
        }

        // The module that was built first goes first, which shows that a descriptor's life does
        // not hang on the module that was first to list it.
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

    // Modules made on several threads at once: two threads that both found no descriptor made one each for one type
    // id, and the holders were counted without a lock (in a test of four threads the program died in most runs).
    TEST(VqCoreModule, ModulesMadeOnSeveralThreadsAtOnceShareOneDescriptorPerType)
    {
        VqTest::RecordingTrace trace;
        std::vector<std::thread> threads;
        for (int thread = 0; thread < 4; ++thread)
        {
            threads.emplace_back([]() {
                // Each module dies at the end of its round, so the 4 x 300 = 1200 builds mix with
                // as many releases, and both the first creation and the last release of a
                // descriptor can meet another thread.
                for (int round = 0; round < 300; ++round)
                {
                    VQ::VqCoreModule module;
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{});
        // Built after the joins, this module shows that the registry is still consistent: no null
        // entries, and each id leads back to the very descriptor listed.
        VQ::VqCoreModule last;
        for (const VQ::ComponentDescriptor* descriptor : last.GetComponentDescriptors())
        {
            ASSERT_NE(descriptor, nullptr);
            EXPECT_EQ(VQ::FindComponentDescriptor(descriptor->GetUuid()), descriptor) << descriptor->GetName();
        }
    }
} // namespace
