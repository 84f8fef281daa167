#pragma once
// A compute pass that makes the mip chain of its output from its input in a
// single dispatch of a single-pass downsampling shader (named by its
// ComputePassData). The dispatch covers the input in tiles of 64 by 64
// texels, one group of 256 threads per tile; the pass supplies the shader's
// resources: a scratch image "Mip6" with one texel per tile, a 4-byte counter
// buffer "GlobalAtomic" that the thread groups share (made once, at
// construction, and imported every frame), views of up to 13 destination
// mips, the mip counts and the dispatch size. An input with more mips than
// that (a side above 4096 texels) gets its first 13 only, and is reported once
// for each such size. Sizes are computed when the
// pass builds; a new input size reaches it through a rebuild. On a device
// without wave operations the shader's "NoWave" supervariant is used. Made
// only through Create, which the pass factory registers as
// "DownsampleSinglePassLuminancePass".

#include <Lumora/RPI.Public/Buffer/Buffer.h>
#include <Lumora/RPI.Public/Pass/ComputePass.h>

#include <Lumora/RHI/ImageView.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>

#include <array>
#include <cstdint>

namespace VQ::RPI
{
    class DownsampleSinglePassLuminancePass : public ComputePass
    {
    public:
        VQ_RTTI(DownsampleSinglePassLuminancePass, "{6842F4D2-D884-4E2A-B48B-E9240BCB8F45}", ComputePass)
        VQ_CLASS_ALLOCATOR(DownsampleSinglePassLuminancePass, VQ::SystemAllocator)

        //! The greatest number of destination mips the shader writes.
        static constexpr uint32_t MaxDestinationMips = 13;
        //! Threads across for each 64 by 64 tile: the shader's group is 256 by 1 by 1.
        static constexpr uint32_t ThreadsPerTile = 256;

        //! Null without a hardware-interface device, which decides the supervariant.
        static Ptr<DownsampleSinglePassLuminancePass> Create(const PassDescriptor& descriptor);

        const VQ::Name& GetSupervariantName() const { return m_supervariantName; }
        //! The mips the shader writes, never more than MaxDestinationMips: the last of them is the last written.
        uint32_t GetDestinationMipLevelCount() const { return m_destinationMipLevelCount; }
        uint32_t GetReductionMipLevelCount() const { return m_reductionMipLevelCount; }
        uint32_t GetThreadGroupCountX() const { return m_threadGroupCountX; }
        uint32_t GetThreadGroupCountY() const { return m_threadGroupCountY; }
        const VQ::Data::Instance<Buffer>& GetCounterBuffer() const { return m_counterBuffer; }

        // ScopeProducer
        void CompileResources(const VQ::RHI::FrameGraphCompileContext& context) override;

    protected:
        DownsampleSinglePassLuminancePass(const PassDescriptor& descriptor, const VQ::Name& supervariantName);

        // Pass
        void ResetInternal() override;
        void BuildInternal() override;
        void FrameBeginInternal(FramePrepareParams params) override;

    private:
        void BuildGlobalAtomicBuffer();
        void GetDestinationInfo();
        void CalculateSpdThreadDimensionAndMips();
        void BuildPassAttachment();
        void SetConstants();
        void InitializeIndices();

        const VQ::Name m_mip6InputName{ "m_mip6" };
        const VQ::Name m_counterInputName{ "m_globalAtomic" };
        VQ::Name m_supervariantName;
        uint32_t m_inputWidth = 0;
        uint32_t m_inputHeight = 0;
        uint32_t m_destinationMipLevelCount = 0;
        uint32_t m_reductionMipLevelCount = 0;
        //! The input size last reported for having more mips than the shader writes; zero while the input fits.
        uint32_t m_clampedWidth = 0;
        uint32_t m_clampedHeight = 0;
        bool m_indicesFound = false;
        //! The group the indices were found in: a reloaded shader gives the pass a new one without a rebuild, and its
        //! inputs may lie elsewhere. Held, so that a later group is never made at its address and taken for it.
        Ptr<ShaderResourceGroup> m_indicesGroup;
        uint32_t m_threadGroupCountX = 1;
        uint32_t m_threadGroupCountY = 1;
        VQ::RHI::ShaderInputConstantIndex m_spdMipLevelCountIndex;
        VQ::RHI::ShaderInputConstantIndex m_destinationMipLevelCountIndex;
        VQ::RHI::ShaderInputConstantIndex m_numWorkGroupsIndex;
        VQ::RHI::ShaderInputConstantIndex m_imageSizeIndex;
        VQ::RHI::ShaderInputImageIndex m_imageDestinationIndex;
        VQ::RHI::ShaderInputImageIndex m_mip6Index;
        VQ::RHI::ShaderInputBufferIndex m_globalAtomicIndex;
        Ptr<PassAttachment> m_mip6Attachment;
        VQ::RHI::ImageDescriptor m_mip6ImageDescriptor;
        Ptr<PassAttachment> m_counterAttachment;
        std::array<VQ::RHI::Ptr<VQ::RHI::ImageView>, MaxDestinationMips> m_destinationViews;
        VQ::Data::Instance<Buffer> m_counterBuffer;
    };
} // namespace VQ::RPI
