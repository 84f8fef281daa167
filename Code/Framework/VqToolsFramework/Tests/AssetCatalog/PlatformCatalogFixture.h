#pragma once
// A project cache with catalog files for some platforms, and the settings key
// that names the cache, for the platform-addressed catalog tests.

#include <VqToolsFramework/AssetCatalog/PlatformAddressedAssetCatalogManager.h>

#include <Common/RecordingTrace.h>
#include <Tests/Support/CatalogFixture.h>
#include <Tests/Support/ScopedSettingsRegistry.h>

#include <VqFramework/Asset/AssetRegistry.h>

#include <filesystem>
#include <initializer_list>
#include <utility>

namespace VqTest
{
    using VqFrameworkTest::DependsOn;
    using VqFrameworkTest::ProductId;
    using VqFrameworkTest::ProductInfo;

    class PlatformCatalogTest : public VqFrameworkTest::CatalogTest
    {
    protected:
        void SetUp() override
        {
            CatalogTest::SetUp();
            m_settings->Set("/ZENO/Runtime/FilePaths/CacheProjectRootFolder", File("Cache"));
        }

        //! Writes a platform's catalog file with the products and the dependencies given as (product, dependency) pairs.
        void WriteCatalog(const char* platform, const std::vector<const char*>& products,
            const std::vector<std::pair<const char*, const char*>>& dependencies = {})
        {
            VqFramework::AssetRegistry registry;
            for (const char* product : products)
            {
                registry.RegisterAsset(ProductId(product), ProductInfo(product));
            }
            for (const auto& [product, dependency] : dependencies)
            {
                registry.RegisterAssetDependency(ProductId(product), DependsOn(dependency));
            }
            std::filesystem::create_directories(File(std::string("Cache/") + platform));
            ASSERT_TRUE(VqFramework::AssetCatalog::SaveCatalog(File(std::string("Cache/") + platform + "/assetcatalog.xml").c_str(), &registry));
        }

        VqTest::RecordingTrace m_trace;
        VqFrameworkTest::ScopedSettingsRegistry m_settings;
    };
} // namespace VqTest
