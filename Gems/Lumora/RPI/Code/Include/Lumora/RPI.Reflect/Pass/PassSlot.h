#pragma once
// A slot of a pass: the named point through which the pass reads or writes one
// attachment. Every slot of a template becomes one attachment binding of each
// pass built from it; the slot says how the pass's scope uses what is bound
// there and which shader input receives it.

#include <Lumora/RHI.Reflect/AttachmentEnums.h>
#include <Lumora/RHI.Reflect/AttachmentLoadStoreAction.h>
#include <Lumora/RHI.Reflect/Base.h>
#include <Lumora/RHI.Reflect/BufferViewDescriptor.h>
#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/ImageViewDescriptor.h>

#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

namespace VQ::RPI
{
    //! The first three equal the hardware interface's Read, Write and ReadWrite access, so that a slot's
    //! type converts to its access unchanged. There is no value 0.
    enum class PassSlotType : uint32_t
    {
        Input = 1,
        Output = 2,
        InputOutput = 3,
        Uninitialized = 4,
    };
    VQ_RHI_ENUM_TYPE_INFO(PassSlotType, "RPI::PassSlotType", "{D0189293-1ABE-4672-BDE6-5652F4B3866C}")

    //! "Input", "Output" or "InputOutput"; "Uninitialized" for every other value.
    const char* ToString(PassSlotType slotType);

    //! The access with the same number; Uninitialized gives 4, which names no access, so callers resolve
    //! slot types before they ask.
    VQ::RHI::ScopeAttachmentAccess GetAttachmentAccess(PassSlotType slotType);

    struct PassSlot
    {
        VQ_TYPE_INFO(PassSlot, "{35150886-D1E4-40CB-AF7B-C607E893CD03}")

        //! Registers PassSlotType with its four values, then the slot.
        static void Reflect(VQ::ReflectContext* context);

        VQ::RHI::ScopeAttachmentAccess GetAttachmentAccess() const;

        VQ::Name m_name;
        //! "AutoBind" lets the render pass find the input itself; "NoBind" binds the attachment to no input.
        VQ::Name m_shaderInputName = VQ::Name("AutoBind");
        //! When set, the render pass writes the bound image's width, height, 1/width and 1/height here.
        VQ::Name m_shaderImageDimensionsConstant;
        uint16_t m_shaderInputArrayIndex = 0;
        PassSlotType m_slotType = PassSlotType::Uninitialized;
        VQ::RHI::ScopeAttachmentUsage m_scopeAttachmentUsage = VQ::RHI::ScopeAttachmentUsage::Uninitialized;
        //! 0 lets the pass pick its default shader stage (usage Shader) or Any (every other usage).
        VQ::RHI::ScopeAttachmentStage m_scopeAttachmentStage = VQ::RHI::ScopeAttachmentStage::Uninitialized;
        //! The image view wins over the buffer view when both are set.
        VQStd::shared_ptr<VQ::RHI::ImageViewDescriptor> m_imageViewDesc;
        VQStd::shared_ptr<VQ::RHI::BufferViewDescriptor> m_bufferViewDesc;
        VQ::RHI::AttachmentLoadStoreAction m_loadStoreAction;
        //! Tried in order when the device does not support the format of the slot's view.
        VQStd::vector<VQ::RHI::Format> m_formatFallbacks;
    };
} // namespace VQ::RPI
