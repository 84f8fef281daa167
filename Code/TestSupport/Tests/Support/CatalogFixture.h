#pragma once
// What a catalog test needs around the catalog: a serialize context published
// as the process's, a local file IO over a temporary folder, and a way to make
// product infos and dependencies in one line.

#include <VqFramework/Asset/AssetCatalog.h>
#include <VqFramework/Asset/AssetCatalogBus.h>
#include <VqFramework/Asset/LegacyAssetEventBus.h>
#include <VqFramework/Asset/AssetRegistry.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <Settings/SettingsTempFolder.h>
#include <Tests/Support/MessageContext.h>

#include <VqCore/Component/TickBus.h>

#include <gtest/gtest.h>

#include <string>

namespace VqFrameworkTest
{
    inline VQ::Data::AssetId ProductId(const char* name, VQ::u32 subId = 0)
    {
        return VQ::Data::AssetId(VQ::Uuid::CreateName(name), subId);
    }

    inline VQ::Data::AssetInfo ProductInfo(const char* path, VQ::u64 size = 1, const char* type = "Model")
    {
        VQ::Data::AssetInfo info;
        info.m_assetId = ProductId(path);
        info.m_assetType = VQ::Uuid::CreateName(type);
        info.m_sizeBytes = size;
        info.m_relativePath = path;
        return info;
    }

    //! Flags with the load behaviour in the two lowest bits: 0 preload, 1 queue load, 2 no load.
    inline VQ::Data::ProductDependency DependsOn(const char* path, unsigned loadBehavior = 1)
    {
        return VQ::Data::ProductDependency(ProductId(path), VQStd::bitset<64>(loadBehavior));
    }

    class CatalogTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            VqFramework::AssetRegistry::ReflectSerialize(&m_context.Get());
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            // An application stopped by an earlier test switches the queues off.
            VQ::SystemTickBus::AllowFunctionQueuing(true);
            VqFramework::LegacyAssetEventBus::AllowFunctionQueuing(true);
            VqFramework::AssetCatalogEventBus::AllowFunctionQueuing(true);
        }
        void TearDown() override
        {
            VQ::SystemTickBus::ClearQueuedEvents();
            VqFramework::LegacyAssetEventBus::ClearQueuedEvents();
            VqFramework::AssetCatalogEventBus::ClearQueuedEvents();
            VQ::IO::FileIOBase::SetInstance(nullptr);
        }

        //! Registers a product in the catalog under the id made from its path.
        void Register(VqFramework::AssetCatalog& catalog, const char* path)
        {
            VQ::Data::AssetInfo info = ProductInfo(path);
            catalog.RegisterAsset(info.m_assetId, info);
        }

        std::string File(const std::string& relative) const { return m_temp.Path(relative); }

        MessageContext m_context;
        VQ::IO::LocalFileIO m_fileIO;
        VqTest::SettingsTempFolder m_temp;
    };
} // namespace VqFrameworkTest
