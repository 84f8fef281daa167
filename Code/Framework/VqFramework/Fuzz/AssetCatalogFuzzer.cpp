// libFuzzer entry point for the asset catalog file: any bytes, loaded as the
// catalog the asset processor writes, must give a catalog (possibly empty) or
// a refusal with a report, and every query over what was loaded must answer:
// every entry's info, path and dependencies, the whole dependency tree of
// every entry (the file may describe cycles) and the load-behaviour walk, then
// a save and a load of the catalog as it stands. Nothing may crash, hang, leak
// or allocate without bound.

#include "../../VqCore/Fuzz/QuietTrace.h"

#include <VqFramework/Asset/AssetCatalog.h>
#include <VqFramework/Asset/AssetCatalogBus.h>
#include <VqFramework/Asset/AssetRegistry.h>
#include <VqFramework/Asset/DazazIredizireMessages.h>
#include <VqFramework/Asset/LegacyAssetEventBus.h>
#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/Component/TickBus.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
    using VqFramework::AssetCatalog;
    using VqFramework::AssetRegistry;

    //! The process's serialize context, as the application publishes it, with the catalog's types.
    struct Context
    {
        Context()
        {
            VqFramework::AssetSystem::ReflectDazazIredizireMessages(&m_context);
            AssetRegistry::ReflectSerialize(&m_context);
            VQ::Interface<VQ::SerializeContext>::Register(&m_context);
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
        }
        VQ::SerializeContext m_context;
        VQ::IO::LocalFileIO m_fileIO;
    };

    Context& Setup()
    {
        static VqFuzz::QuietTrace trace;
        static Context context;
        return context;
    }

    std::string TempPath(const char* what)
    {
        return "/tmp/VqAssetCatalogFuzzer-" + std::to_string(getpid()) + "-" + what;
    }

    void QueryEverything(AssetCatalog& catalog)
    {
        std::vector<std::pair<VQ::Data::AssetId, VQ::Data::AssetInfo>> entries;
        catalog.EnumerateAssets(nullptr,
            [&entries](const VQ::Data::AssetId id, const VQ::Data::AssetInfo& info) { entries.emplace_back(id, info); }, nullptr);
        for (const auto& [id, info] : entries)
        {
            catalog.GetAssetInfoById(id);
            catalog.GetAssetPathById(id);
            catalog.GetAssetIdByPath(info.m_relativePath.c_str(), info.m_assetType, false);
            catalog.GetDirectProductDependencies(id);
            catalog.GetAllProductDependencies(id);
            VQStd::unordered_set<VQ::Data::AssetId> noLoad;
            VQ::Data::PreloadAssetListType preloads;
            catalog.GetLoadBehaviorProductDependencies(id, noLoad, preloads);
        }
    }
} // namespace

// With VQ_FUZZ_WRITE_SEEDS set to a folder, writes a few catalogs there and exits: the seeds of
// corpus/AssetCatalog were made this way.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* folder = std::getenv("VQ_FUZZ_WRITE_SEEDS");
    if (!folder)
    {
        return 0;
    }
    Setup();
    auto product = [](const char* path, VQ::u32 subId) {
        VQ::Data::AssetInfo info;
        info.m_assetId = VQ::Data::AssetId(VQ::Uuid::CreateName(path), subId);
        info.m_assetType = VQ::Uuid::CreateName("Model");
        info.m_sizeBytes = 40;
        info.m_relativePath = path;
        return info;
    };
    const VQ::Data::AssetInfo arm = product("robots/arm.usda", 0);
    const VQ::Data::AssetInfo hand = product("robots/hand.usda", 1);
    const VQ::Data::AssetInfo texture = product("textures/metal.png", 2);
    AssetCatalog catalog(false);
    AssetRegistry one;
    one.RegisterAsset(arm.m_assetId, arm);
    catalog.SaveCatalog((std::string(folder) + "/one.catalog").c_str(), &one);
    AssetRegistry cyclic = one;
    cyclic.RegisterAsset(hand.m_assetId, hand);
    cyclic.RegisterAsset(texture.m_assetId, texture);
    // Every load behaviour, and a cycle arm -> hand -> arm beside a plain dependency.
    cyclic.RegisterAssetDependency(arm.m_assetId, VQ::Data::ProductDependency(hand.m_assetId, VQStd::bitset<64>(0)));
    cyclic.RegisterAssetDependency(hand.m_assetId, VQ::Data::ProductDependency(arm.m_assetId, VQStd::bitset<64>(1)));
    cyclic.RegisterAssetDependency(hand.m_assetId, VQ::Data::ProductDependency(texture.m_assetId, VQStd::bitset<64>(2)));
    catalog.SaveCatalog((std::string(folder) + "/cyclic.catalog").c_str(), &cyclic);
    // The reader takes every form of the object stream; the asset processor writes the binary one.
    VQ::Utils::SaveObjectToFile((std::string(folder) + "/cyclic-xml.catalog").c_str(), VQ::DataStream::StreamXml, &cyclic,
        VQ::VqTypeInfo<AssetRegistry>::Uuid(), &Setup().m_context, 0);
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Setup();
    static const std::string input = TempPath("input.xml");
    static const std::string saved = TempPath("saved.xml");
    {
        std::ofstream(input, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        AssetCatalog catalog(false);
        catalog.LoadCatalog(input.c_str());
        QueryEverything(catalog);
        if (catalog.SaveCatalog(saved.c_str()))
        {
            // What was saved loads again, as the next start of the program would load it.
            if (!catalog.LoadCatalogFromFile(saved.c_str()))
            {
                std::abort();
            }
        }
        catalog.StopMonitoringAssets();
    }
    // The load announces itself through the event queues; nothing here dispatches them.
    VqFramework::AssetCatalogEventBus::ClearQueuedEvents();
    VqFramework::LegacyAssetEventBus::ClearQueuedEvents();
    VQ::SystemTickBus::ClearQueuedEvents();
    std::remove(input.c_str());
    std::remove(saved.c_str());
    return 0;
}
