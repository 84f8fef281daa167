/*
 * Checks how AssetCatalogComponent creates, publishes and drops its catalog, with two smaller
 * checks on seed lists and simple asset types. Activate makes a catalog and publishes it as the
 * network update interface; Deactivate removes both, and the tests also call it before activation
 * and twice in a row. The seed list test writes to a byte buffer and reads it back through the
 * fixture's serialize context. The last test needs no fixture, because it works on environment
 * variables.
 */
#include <Tests/Support/CatalogFixture.h>

#include <VqFramework/Asset/AssetCatalogComponent.h>
#include <VqFramework/Asset/AssetSeedList.h>
#include <VqFramework/Asset/SimpleAsset.h>

#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Module/Environment.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <memory>

namespace
{
    using namespace VqFrameworkTest;
    using VqFramework::AssetCatalogComponent;

    // Makes Activate and Deactivate callable from the tests, which drive the component directly.
    struct ExposedComponent : AssetCatalogComponent
    {
        using AssetCatalogComponent::Activate;
        using AssetCatalogComponent::Deactivate;
    };

    class AssetCatalogComponentTest : public CatalogTest
    {
    };

    TEST_F(AssetCatalogComponentTest, AnActiveComponentHoldsOneMonitoringCatalogAndDeactivationDropsQueuedLegacyEvents)
    {
        using Updates = VQ::Interface<VqFramework::AssetSystem::NetworkAssetUpdateInterface>;
        ExposedComponent component;
        // Deactivating a component that was never activated must leave it without a catalog.
        component.Deactivate();
        EXPECT_EQ(component.GetCatalog(), nullptr);
        component.Activate();
        ASSERT_NE(component.GetCatalog(), nullptr);
        EXPECT_EQ(Updates::Get(), component.GetCatalog());

        struct Counting : VqFramework::LegacyAssetEventBus::Handler
        {
            void LegacyFileChanged(const VQStd::string&) override { ++m_count; }
            int m_count = 0;
        } counting;
        counting.BusConnect(0);
        // The event waits in the queue and is not delivered before Deactivate. If deactivation
        // left it there, ExecuteQueuedEvents would hand it to the connected handler and the count
        // would be 1.
        VqFramework::LegacyAssetEventBus::QueueEvent(0, &VqFramework::LegacyAssetEvents::LegacyFileChanged, VQStd::string("a"));
        component.Deactivate();
        EXPECT_EQ(Updates::Get(), nullptr);
        VqFramework::LegacyAssetEventBus::ExecuteQueuedEvents();
        EXPECT_EQ(counting.m_count, 0);
        counting.BusDisconnect();
    }

    TEST_F(AssetCatalogComponentTest, ActivatingAgainKeepsTheCatalogAndWhatItHolds)
    {
        ExposedComponent component;
        component.Activate();
        VqFramework::AssetCatalog* catalog = component.GetCatalog();
        ASSERT_NE(catalog, nullptr);
        const VQ::Data::AssetId id(VQ::Uuid::CreateString("{0C0C0C0C-0000-4000-8000-000000000001}"), 0);
        VQ::Data::AssetInfo info;
        info.m_assetId = id;
        info.m_relativePath = "robots/arm.usda";
        catalog->RegisterAsset(id, info);

        component.Activate(); // a second time: the catalog loaded at start-up stays
        EXPECT_EQ(component.GetCatalog(), catalog);
        // The entry registered above would be lost if the second Activate emptied the catalog,
        // even if the pointer stayed the same.
        EXPECT_EQ(component.GetCatalog()->GetAssetInfoById(id).m_relativePath, "robots/arm.usda");
        component.Deactivate();
        component.Deactivate();
        EXPECT_EQ(component.GetCatalog(), nullptr);
    }

    TEST_F(AssetCatalogComponentTest, ASeedListKeepsIdsFlagsAndPathsButNotWhereItWasRead)
    {
        VqFramework::SeedInfo::Reflect(&m_context.Get());
        VqFramework::AssetSeedListReflector::Reflect(&m_context.Get());
        VqFramework::AssetSeedListReflector seeds;
        // The last argument is the path of the seed list itself. It is set here so that finding it
        // empty after loading shows that it did not pass through the stream.
        seeds.m_sourceAssetList.emplace_back(ProductId("arm.usd", 3),
            VQ::PlatformDefaults::PlatformFlags::Platform_PC | VQ::PlatformDefaults::PlatformFlags::Platform_LINUX, "robots/arm.usd",
            "seeds/robot.seed");

        VQStd::vector<VQ::u8> bytes;
        VQ::IO::ByteContainerStream out(&bytes);
        ASSERT_TRUE(VQ::Utils::SaveObjectToStream(out, VQ::DataStream::StreamXml, &seeds, VQ::VqTypeInfo<VqFramework::AssetSeedListReflector>::Uuid(), &m_context.Get()));
        // The input stream reads the memory of bytes, so that vector must stay alive and unchanged
        // until the load is done.
        VQ::IO::MemoryStream in(bytes.data(), bytes.size());
        std::unique_ptr<VqFramework::AssetSeedListReflector> loaded(
            VQ::Utils::LoadObjectFromStream<VqFramework::AssetSeedListReflector>(in, &m_context.Get()));
        ASSERT_TRUE(loaded);
        ASSERT_EQ(loaded->m_sourceAssetList.size(), 1u);
        const VqFramework::SeedInfo& seed = loaded->m_sourceAssetList[0];
        EXPECT_EQ(seed.m_assetId, ProductId("arm.usd", 3));
        EXPECT_EQ(seed.GetPlatformFlags(), VQ::PlatformDefaults::PlatformFlags::Platform_PC | VQ::PlatformDefaults::PlatformFlags::Platform_LINUX);
        EXPECT_EQ(seed.m_assetRelativePath, "robots/arm.usd");
        EXPECT_TRUE(seed.m_seedListPath.empty());
    }

    TEST(SimpleAssetType, NamesAndFiltersComeFromTheirEnvironmentVariables)
    {
        const VQ::Uuid type = VQ::Uuid::CreateName("SimpleType");
        EXPECT_STREQ(VqFramework::SimpleAssetTypeGetName(type), "");
        // The type's name is looked up in a variable called "assetname" followed by the type id as
        // text. Until that variable exists the result is an empty string, not null; no variable is
        // made for the file filter, so it stays empty.
        const VQStd::string name = "assetname" + type.ToString<VQStd::string>();
        VQ::EnvironmentVariable<const char*> variable = VQ::Environment::CreateVariable<const char*>(name.c_str(), "Simple type");
        EXPECT_STREQ(VqFramework::SimpleAssetTypeGetName(type), "Simple type");
        EXPECT_STREQ(VqFramework::SimpleAssetTypeGetFileFilter(type), "");
    }
} // namespace
