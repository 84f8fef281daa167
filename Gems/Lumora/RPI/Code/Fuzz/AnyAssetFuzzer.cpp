// libFuzzer entry point for "vqasset" products: any bytes handed to the any
// asset handler must load or fail with a report, never crash or leak, whatever
// root objects the stream claims. A value that loads must save again.

#include "../../../../../Code/Framework/VqCore/Fuzz/QuietTrace.h"
#include "../../../../../Code/TestSupport/Tests/Common/ReflectionApplicationStub.h"

#include <Lumora/RHI/ReflectSystemComponent.h>
#include <Lumora/RPI.Reflect/Shader/PrecompiledShaderAssetSourceData.h>
#include <Lumora/RPI.Reflect/System/AnyAsset.h>
#include <Lumora/RPI.Reflect/System/AssetAliases.h>
#include <Lumora/RPI.Reflect/System/PipelineRenderSettings.h>

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/IO/ByteContainerStream.h>
#include <VqCore/Name/NameDictionary.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
    struct Setup
    {
        Setup()
        {
            VQ::NameDictionary::Create();
            VQ::SerializeContext& serialize = m_application.Serialize();
            VQ::Name::Reflect(&serialize);
            VQ::Data::AssetId::Reflect(&serialize);
            VQ::RHI::ReflectSystemComponent::Reflect(&serialize);
            VQ::RPI::PipelineRenderSettings::Reflect(&serialize);
            VQ::RPI::AssetAliases::Reflect(&serialize);
            // Registered but not copyable: such a root is refused as a value.
            VQ::RPI::PrecompiledShaderAssetSourceData::Reflect(&serialize);
            m_handler = std::make_unique<VQ::RPI::AnyAssetHandler>();
        }
        VqFuzz::QuietTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
        std::unique_ptr<VQ::RPI::AnyAssetHandler> m_handler;
    };

    Setup& Instance()
    {
        static Setup* setup = new Setup();
        return *setup;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& setup = Instance();
    // No asset manager runs here: the asset holds one use of its own and is deleted by its owner.
    auto anyAsset = std::make_unique<VQ::RPI::AnyAsset>();
    anyAsset->Acquire();
    {
        const VQ::Data::Asset<VQ::Data::AssetData> asset(anyAsset.get(), VQ::Data::AssetLoadBehavior::Default);
        auto stream = std::make_shared<VQ::Data::AssetDataStream>();
        stream->Open(VQ::Data::AssetDataStream::Buffer(data, data + size));
        const auto noLoads = [](const VQ::Data::AssetFilterInfo&) { return false; };
        if (setup.m_handler->LoadAssetData(asset, stream, noLoads) == VQ::Data::AssetHandler::LoadResult::LoadComplete)
        {
            VQ::IO::ByteContainerStream::Container bytes;
            VQ::IO::ByteContainerStream out(&bytes);
            if (!setup.m_handler->SaveAssetData(asset, &out))
            {
                std::abort();
            }
        }
    }
    return 0;
}
