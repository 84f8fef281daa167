/*
 * Checks what the model system hands out and what it keeps alive. One test walks the asset
 * handlers it creates and looks each one up again through the asset manager and the type info bus.
 * The other follows the instance databases of models and LODs from before Init to after a repeated
 * Shutdown, with misuse expected to assert and not to crash.
 */
#include <Lumora/RPI.Public/Model/Model.h>
#include <Lumora/RPI.Public/Model/ModelLod.h>
#include <Lumora/RPI.Public/Model/ModelSystem.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <Tests/Asset/AssetTestFixture.h>
#include <Tests/Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using ModelSystemTest = VqAssetTest::AssetFixture;

    TEST_F(ModelSystemTest, TheModelHandlersAreFourInTheModelGroupAndRegistered)
    {
        VQStd::vector<std::unique_ptr<VQ::Data::AssetHandler>> handlers;
        VQ::RPI::ModelSystem::GetAssetHandlers(handlers);
        ASSERT_EQ(handlers.size(), 4u);
        // The handlers are matched by position, so their order counts as well as their extensions.
        const std::vector<std::string> extensions = { "vqlod", "vqmodel", "morphTargetMeta", "skinMeta" };
        for (std::size_t i = 0; i < handlers.size(); ++i)
        {
            VQ::Data::AssetTypeList types;
            handlers[i]->GetHandledAssetTypes(types);
            ASSERT_EQ(types.size(), 1u);
            // The manager finds the very object that the vector owns, so the handlers work only as
            // long as the caller keeps the vector.
            EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(types[0]), handlers[i].get());
            // Starting from null makes the check fail if nothing answers on the bus for this type.
            const char* group = nullptr;
            VQ::AssetTypeInfoBus::EventResult(group, types[0], &VQ::AssetTypeInfo::GetGroup);
            EXPECT_STREQ(group, "Model");
            VQStd::vector<VQStd::string> found;
            VQ::AssetTypeInfoBus::Event(types[0], &VQ::AssetTypeInfo::GetAssetTypeExtensions, found);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0], extensions[i].c_str());
        }
        // The handlers leave the manager as they go.
        handlers.clear();
        EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(VQ::VqTypeInfo<VQ::RPI::ModelAsset>::Uuid()), nullptr);
    }

    TEST_F(ModelSystemTest, TheInstanceDatabasesLiveFromInitToShutdown)
    {
        using VQ::Data::InstanceDatabase;
        EXPECT_FALSE(InstanceDatabase<VQ::RPI::Model>::IsReady());
        VQ::RPI::ModelSystem::Init();
        EXPECT_TRUE(InstanceDatabase<VQ::RPI::ModelLod>::IsReady());
        EXPECT_TRUE(InstanceDatabase<VQ::RPI::Model>::IsReady());
        {
            VqTest::RecordingTrace trace;
            // One assert for each of the two databases. Init does not count its calls: a single
            // Shutdown below ends both.
            VQ::RPI::ModelSystem::Init();
            EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "InstanceDatabase already created!", "InstanceDatabase already created!" }));
        }
        VQ::RPI::ModelSystem::Shutdown();
        EXPECT_FALSE(InstanceDatabase<VQ::RPI::Model>::IsReady());
        EXPECT_FALSE(InstanceDatabase<VQ::RPI::ModelLod>::IsReady());

        VqTest::RecordingTrace trace;
        // Without a database the request asserts and returns null.
        EXPECT_FALSE(VQ::RPI::Model::FindOrCreate({}));
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "InstanceDatabase<Model> has not been initialized yet." });
        trace.Clear();
        VQ::RPI::ModelSystem::Shutdown();
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "InstanceDatabase not created!", "InstanceDatabase not created!" }));
    }
} // namespace
