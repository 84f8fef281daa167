#include <Lumora/RPI.Public/Model/ModelSystem.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>

#include <Tests/Asset/AssetTestFixture.h>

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
        const std::vector<std::string> extensions = { "vqlod", "vqmodel", "morphTargetMeta", "skinMeta" };
        for (std::size_t i = 0; i < handlers.size(); ++i)
        {
            VQ::Data::AssetTypeList types;
            handlers[i]->GetHandledAssetTypes(types);
            ASSERT_EQ(types.size(), 1u);
            EXPECT_EQ(VQ::Data::AssetManager::Instance().GetHandler(types[0]), handlers[i].get());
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
} // namespace
