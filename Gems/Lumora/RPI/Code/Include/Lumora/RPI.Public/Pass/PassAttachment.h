#pragma once
// One image or buffer a pass owns: transient (the frame graph allocates it
// every frame from the descriptor built here) or imported (an attachment image
// or buffer that lives outside the frame graph). Its path is its attachment id
// in the frame graph. An image may take its format, multisample state, size
// and array size from a source: a binding of this or a neighbouring pass (it
// then follows whatever attachment that binding holds) or the render
// pipeline's settings; Update resolves them, sources first, every frame.
// Source bindings, the pipeline and the owner are weak links: passes keep
// their binding objects at fixed addresses and re-create their attachments at
// every build. Built and updated on the thread that builds the pass tree; only
// the count is thread-safe.

#include <Lumora/RPI.Reflect/Pass/PassAttachmentDesc.h>
#include <Lumora/RPI.Reflect/Pass/PassSlot.h>

#include <Lumora/RHI/Ptr.h>
#include <Lumora/RHI/FormatCapabilities.h>
#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/TransientAttachmentDescriptors.h>
#include <Lumora/RHI.Reflect/UnifiedAttachmentDescriptor.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/smart_ptr/intrusive_ptr.h>

#include <LumoraCore/Instance/InstanceData.h>

#include <cstdint>

namespace VQ::RPI
{
    class Pass;
    class RenderPipeline;
    struct PassAttachmentBinding;

    template<class T>
    using Ptr = VQ::RHI::Ptr<T>;

    //! The path of a child under a parent: the first name, a dot, the second name.
    VQ::Name ConcatPassName(const VQ::Name& first, const VQ::Name& second);

    class PassAttachment final : public VQStd::intrusive_base
    {
    public:
        VQ_CLASS_ALLOCATOR(PassAttachment, VQ::SystemAllocator)

        PassAttachment() = default;
        //! An image attachment; its format is validated against the device with the description's fallbacks.
        explicit PassAttachment(const PassImageAttachmentDesc& attachmentDesc);
        //! A buffer attachment.
        explicit PassAttachment(const PassBufferAttachmentDesc& attachmentDesc);
        ~PassAttachment() override = default;

        //! Name, descriptor, lifetime, sources, multipliers and full-mip-chain flag; no path, pipeline,
        //! resource or owner.
        Ptr<PassAttachment> Clone() const;

        //! The path becomes the pass path, a dot and the attachment name.
        void ComputePathName(const VQ::Name& passPath);
        //! The path; warns (and answers the empty id) before ComputePathName ran.
        VQ::Name GetAttachmentId() const;
        VQ::RHI::AttachmentType GetAttachmentType() const { return m_descriptor.m_type; }

        //! Asserts for an attachment that is not a transient image, and builds the descriptor all the same.
        VQ::RHI::TransientImageDescriptor GetTransientImageDescriptor() const;
        //! Asserts for an attachment that is not a transient buffer, and builds the descriptor all the same.
        VQ::RHI::TransientBufferDescriptor GetTransientBufferDescriptor() const;

        //! Images only: the format becomes the device's answer for it with these fallbacks.
        void ValidateDeviceFormats(const VQStd::vector<VQ::RHI::Format>& formatFallbacks,
            VQ::RHI::FormatCapabilities capabilities = VQ::RHI::FormatCapabilities::None);

        //! Re-resolves the image's properties from its sources; imported images only when asked to.
        void Update(bool updateImportedAttachments = false);
        //! The single-property steps of Update; a cycle of sources is reported and cut.
        void UpdateImageFormat();
        void UpdateImageMultisampleState();
        void UpdateImageSize();
        void UpdateImageArraySize();

        //! Widens the bind flags for the binding's usage and access.
        void OnAttached(const PassAttachmentBinding& binding);

        //! Cuts the links followed for the format, multisample state, size and array size where they point at a
        //! binding `isGone` names: the links are weak, and a binding that goes with its pass leaves them dangling.
        //! The descriptor keeps what it last read. True when a link was cut.
        template<class IsGone>
        bool CutSourcesInto(const IsGone& isGone)
        {
            bool cut = false;
            for (PassAttachmentBinding** link : { &m_formatSource, &m_multisampleSource, &m_sizeSource, &m_arraySizeSource })
            {
                if (*link && isGone(static_cast<const PassAttachmentBinding*>(*link)))
                {
                    *link = nullptr;
                    cut = true;
                }
            }
            return cut;
        }

        VQ::Name m_name;
        VQ::Name m_path;
        VQ::RHI::UnifiedAttachmentDescriptor m_descriptor;
        VQ::RHI::AttachmentLifetimeType m_lifetime = VQ::RHI::AttachmentLifetimeType::Transient;
        PassAttachmentBinding* m_formatSource = nullptr;
        PassAttachmentBinding* m_multisampleSource = nullptr;
        PassAttachmentBinding* m_sizeSource = nullptr;
        PassAttachmentSizeMultipliers m_sizeMultipliers;
        PassAttachmentBinding* m_arraySizeSource = nullptr;
        RenderPipeline* m_renderPipelineSource = nullptr;
        bool m_generateFullMipChain = false;
        VQ::Data::Instance<VQ::Data::InstanceData> m_importedResource;
        Pass* m_ownerPass = nullptr;

        union
        {
            struct
            {
                uint8_t m_getSizeFromPipeline : 1;
                uint8_t m_getFormatFromPipeline : 1;
                uint8_t m_getMultisampleStateFromPipeline : 1;
                uint8_t m_updatingFormat : 1;
                uint8_t m_updatingMultisampleState : 1;
                uint8_t m_updatingSize : 1;
                uint8_t m_updatingArraySize : 1;
            };
            uint8_t m_allFlags = 0;
        } m_settingFlags;

    private:
        //! The image the binding currently holds, or null for a buffer or an empty binding.
        static PassAttachment* GetSourceImage(const PassAttachmentBinding* binding);
        //! Full mip chain: floor(log2(max(width, height))) + 1 levels.
        void UpdateMipLevels();
        bool IsImage() const;
    };

    using PassAttachmentList = VQStd::vector<Ptr<PassAttachment>>;
} // namespace VQ::RPI
