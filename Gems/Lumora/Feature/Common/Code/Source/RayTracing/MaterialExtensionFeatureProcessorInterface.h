#pragma once
// The scene's store of per-material extension data. Ray-tracing passes that
// shade hits without a material of their own read the fallback PBR extension
// records from its buffer.

#include <Lumora/RPI.Public/Buffer/Buffer.h>
#include <Lumora/RPI.Public/FeatureProcessor.h>

namespace VQ::Render
{
    class MaterialExtensionFeatureProcessorInterface : public VQ::RPI::FeatureProcessor
    {
    public:
        VQ_RTTI(MaterialExtensionFeatureProcessorInterface, "{975D7F0C-2E7E-4819-94D0-D3C4E2024721}", VQ::RPI::FeatureProcessor)

        //! Null while the scene has no extension data.
        virtual VQ::Data::Instance<VQ::RPI::Buffer> GetFallbackPbrMaterialExtensionBuffer() const = 0;
    };
} // namespace VQ::Render
