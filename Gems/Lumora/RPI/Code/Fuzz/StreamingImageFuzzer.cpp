// libFuzzer entry point for streaming image products: any bytes handed to the
// streaming image loader must be refused or give an image whose chains, tail
// and level queries answer without reading outside its data, and which can
// drop its detailed chains. The same bytes are also read as a mip chain
// product, whose sub-images must stay inside its own data.

#include "../../../../../Code/Framework/VqCore/Fuzz/QuietTrace.h"
#include "../../../../../Code/TestSupport/Tests/Common/ReflectionApplicationStub.h"

#include <Lumora/RPI.Reflect/Image/ImageMipChainAsset.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAsset.h>
#include <Lumora/RPI.Reflect/Image/StreamingImageAssetHandler.h>

#include <Lumora/RHI/ReflectSystemComponent.h>

#include <VqCore/Asset/AssetDataStream.h>
#include <VqCore/Name/NameDictionary.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
    using namespace VQ::RPI;

    struct Setup
    {
        Setup()
        {
            VQ::NameDictionary::Create();
            VQ::SerializeContext* context = &m_application.Serialize();
            VQ::Data::AssetData::Reflect(context);
            VQ::RHI::ReflectSystemComponent::Reflect(context);
            ImageAsset::Reflect(context);
            ImageMipChainAsset::Reflect(context);
            StreamingImageAsset::Reflect(context);
            m_images = std::make_unique<StreamingImageAssetHandler>();
            m_chains = std::make_unique<ImageMipChainAssetHandler>();
        }
        VqFuzz::QuietTrace m_trace;
        VqTest::ReflectionApplicationStub m_application;
        std::unique_ptr<StreamingImageAssetHandler> m_images;
        std::unique_ptr<ImageMipChainAssetHandler> m_chains;
    };

    Setup& Instance()
    {
        static Setup setup;
        return setup;
    }

    std::shared_ptr<VQ::Data::AssetDataStream> StreamOf(const uint8_t* data, size_t size)
    {
        auto stream = std::make_shared<VQ::Data::AssetDataStream>();
        stream->Open(VQStd::vector<VQ::u8>(data, data + size));
        return stream;
    }

    //! Every byte of every sub-image, so a view outside the chain's data is caught by the sanitizer.
    unsigned Touch(const ImageMipChainAsset& chain)
    {
        unsigned sum = 0;
        for (uint32_t i = 0; i < chain.GetSubImageCount(); ++i)
        {
            for (const uint8_t byte : chain.GetSubImageData(i))
            {
                sum += byte;
            }
        }
        for (const auto& slice : chain.GetMipSlices())
        {
            sum += slice.m_subresourceLayout.m_rowCount + static_cast<unsigned>(slice.m_subresources.size());
        }
        return sum;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& setup = Instance();
    volatile unsigned sink = 0;

    // There is no asset manager here, so each asset holds one use of its own and is deleted by its owner.
    {
        auto chain = std::make_unique<ImageMipChainAsset>();
        chain->Acquire();
        const VQ::Data::Asset<VQ::Data::AssetData> reference(chain.get(), VQ::Data::AssetLoadBehavior::Default);
        if (setup.m_chains->LoadAssetData(reference, StreamOf(data, size), {}) == VQ::Data::AssetHandler::LoadResult::LoadComplete)
        {
            sink = sink + Touch(*chain);
        }
    }

    auto image = std::make_unique<StreamingImageAsset>();
    image->Acquire();
    const VQ::Data::Asset<VQ::Data::AssetData> reference(image.get(), VQ::Data::AssetLoadBehavior::Default);
    if (setup.m_images->LoadAssetData(reference, StreamOf(data, size), {}) != VQ::Data::AssetHandler::LoadResult::LoadComplete)
    {
        return 0;
    }
    if (!image->IsConsistent())
    {
        std::abort(); // the loader refuses inconsistent images
    }
    sink = sink + Touch(image->GetTailMipChain());
    const uint16_t mipLevels = image->GetImageDescriptor().m_mipLevels;
    for (uint32_t level = 0; level < mipLevels; ++level)
    {
        sink = sink + static_cast<unsigned>(image->GetMipChainIndex(level));
        sink = sink + image->GetImageDescriptorForMipLevel(level).m_size.m_width;
        if (image->GetImageMipChainAsset(level))
        {
            for (const uint8_t byte : image->GetSubImageData(level, 0))
            {
                sink = sink + byte;
            }
        }
    }
    (void)image->GetAverageColor();
    (void)image->HasFullMipChainAssets();
    image->RemoveFrontMipchains(1);
    if (image->GetMipChainCount() == 0 || image->GetMipLevel(0) != 0)
    {
        std::abort(); // dropping chains keeps the tail and renumbers from mip 0
    }
    return 0;
}
