#pragma once
// Fills the mip chain of an image attachment, mip 1 from mip 0, mip 2 from
// mip 1 and so on, with one compute pass per destination mip, all running the
// shader of its DownsampleMipChainPassData. It draws nothing itself. The
// attachment comes through its one InputOutput slot; since its size and mip
// count are known only once connections are resolved, and change with the
// window, they are re-read at every frame begin: a new mip count makes the
// children anew, a new size only re-sizes their dispatches. A shader reload
// re-applies the sizes at the next frame begin. Made only through Create,
// which the pass factory registers as "DownsampleMipChainPass".

#include <Lumora/RPI.Public/Pass/ParentPass.h>
#include <Lumora/RPI.Public/Shader/ShaderReloadNotificationBus.h>

#include <Lumora/RPI.Reflect/Pass/DownsampleMipChainPassData.h>

#include <cstdint>

namespace VQ::RPI
{
    class DownsampleMipChainPass
        : public ParentPass
        , private ShaderReloadNotificationBus::Handler
    {
    public:
        VQ_RTTI(DownsampleMipChainPass, "{593B0B69-89E4-4DA5-82D2-745FB2E5FFDC}", ParentPass)
        VQ_CLASS_ALLOCATOR(DownsampleMipChainPass, VQ::SystemAllocator)

        static Ptr<DownsampleMipChainPass> Create(const PassDescriptor& descriptor);
        ~DownsampleMipChainPass() override;

    protected:
        explicit DownsampleMipChainPass(const PassDescriptor& descriptor);

        // Pass
        void ResetInternal() override;
        void BuildInternal() override;
        void FrameBeginInternal(FramePrepareParams params) override;

        // ShaderReloadNotifications
        void OnShaderReinitialized(const Shader& shader) override;
        void OnShaderAssetReinitialized(const VQ::Data::Asset<ShaderAsset>& shaderAsset) override;
        void OnShaderVariantReinitialized(const ShaderVariant& shaderVariant) override;

    private:
        //! Notes the attachment's size and mip count; only sets the two flags, never clears them.
        void GetInputInfo();
        //! One compute child per destination mip, each reading mip i and writing mip i + 1.
        void BuildChildPasses();
        //! Each child's dispatch covers the input halved (rounding up) once per mip above it.
        void UpdateChildren();

        DownsampleMipChainPassData m_passData;
        uint32_t m_inputWidth = 0;
        uint32_t m_inputHeight = 0;
        uint16_t m_mipLevelCount = 0;
        //! The most mips an image of the input's extent has; a count past it gets no children.
        uint32_t m_mipLevelLimit = 1;
        bool m_rebuildChildren = true;
        bool m_updateChildren = true;
        //! The slot held something other than an image when last looked at (reported once, and at every build).
        bool m_holdsNoImage = false;
    };
} // namespace VQ::RPI
