#pragma once
// An attachment a pass owns, as its template or request describes it: the
// image or buffer to create (or, imported, the asset whose resource to use),
// and the bindings or pipeline settings its size, array size, format and
// multisample state follow.

#include <Lumora/RPI.Reflect/Asset/AssetReference.h>
#include <Lumora/RPI.Reflect/Pass/PassConnection.h>

#include <Lumora/RHI.Reflect/AttachmentEnums.h>
#include <Lumora/RHI.Reflect/BufferDescriptor.h>
#include <Lumora/RHI.Reflect/BufferViewDescriptor.h>
#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/ImageDescriptor.h>
#include <Lumora/RHI.Reflect/ImageViewDescriptor.h>
#include <Lumora/RHI.Reflect/Size.h>

#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>

namespace VQ::RPI
{
    struct PassAttachmentSizeMultipliers
    {
        VQ_TYPE_INFO(PassAttachmentSizeMultipliers, "{218DB53E-5B33-4DD1-AC23-9BADE4148EE6}")
        static void Reflect(VQ::ReflectContext* context);

        //! Each extent times its multiplier in single precision, rounded up to a whole number; the low 32 bits
        //! of that number are the new extent (a negative product wraps as a two's-complement integer would).
        //! A product that is not finite or beyond the 64-bit range gives 0.
        VQ::RHI::Size ApplyModifiers(const VQ::RHI::Size& size) const;

        float m_widthMultiplier = 1.0f;
        float m_heightMultiplier = 1.0f;
        float m_depthMultiplier = 1.0f;
    };

    struct PassAttachmentSizeSource
    {
        VQ_TYPE_INFO(PassAttachmentSizeSource, "{22B2D186-5496-4359-B430-7B6F2436916E}")
        static void Reflect(VQ::ReflectContext* context);

        //! A slot or attachment, or, with the pass name "Pipeline", the render pipeline.
        PassAttachmentRef m_source;
        //! Applied to a slot or attachment source; a pipeline source gives the pipeline's size unscaled.
        PassAttachmentSizeMultipliers m_multipliers;
    };

    //! The part the image and buffer forms share.
    struct PassAttachmentDesc
    {
        VQ_TYPE_INFO(PassAttachmentDesc, "{79942700-3E86-48AC-8851-2148AFAFF8B7}")
        static void Reflect(VQ::ReflectContext* context);

        virtual ~PassAttachmentDesc() = default;

        //! Connections find the attachment by it, and a request's attachment replaces the template's of this name.
        VQ::Name m_name;
        //! Transient: the pass creates it; imported: the pass uses the resource of the asset of m_assetRef.
        VQ::RHI::AttachmentLifetimeType m_lifetime = VQ::RHI::AttachmentLifetimeType::Transient;
        PassAttachmentSizeSource m_sizeSource;
        //! A slot or attachment only.
        PassAttachmentRef m_arraySizeSource;
        PassAttachmentRef m_formatSource;
        PassAttachmentRef m_multisampleSource;
        AssetReference m_assetRef;
    };

    struct PassImageAttachmentDesc : public PassAttachmentDesc
    {
        VQ_TYPE_INFO(PassImageAttachmentDesc, "{FA075E02-6A2E-4899-B888-B22DD052FCCC}")
        static void Reflect(VQ::ReflectContext* context);

        VQ::RHI::ImageDescriptor m_imageDescriptor;
        VQ::RHI::ImageViewDescriptor m_imageViewDescriptor;
        //! Each size update then sets the mip count to floor(log2(max(width, height))) + 1.
        bool m_generateFullMipChain = false;
        //! Tried in order when the device does not support the descriptor's format.
        VQStd::vector<VQ::RHI::Format> m_formatFallbacks;
    };

    struct PassBufferAttachmentDesc : public PassAttachmentDesc
    {
        VQ_TYPE_INFO(PassBufferAttachmentDesc, "{AD8F9866-954D-4169-8041-74B946A75747}")
        static void Reflect(VQ::ReflectContext* context);

        VQ::RHI::BufferDescriptor m_bufferDescriptor;
        VQ::RHI::BufferViewDescriptor m_bufferViewDescriptor;
    };
} // namespace VQ::RPI
