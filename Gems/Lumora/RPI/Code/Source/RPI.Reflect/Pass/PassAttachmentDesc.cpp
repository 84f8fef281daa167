/*
 * Scales attachment sizes and registers the attachment description records with the serializer. A
 * size source pairs a source with multipliers, and ApplyModifiers turns a size into the scaled
 * one, an extent at a time. The image and buffer descriptions build on a shared base description,
 * whose fields are registered once.
 */
#include <Lumora/RPI.Reflect/Pass/PassAttachmentDesc.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <cmath>
#include <cstdint>

namespace VQ::RPI
{
    namespace
    {
        // Rounds up, so a fractional result never loses its last partial texel: 1921 at 0.5 gives
        // 960.5 and then 961. An extent of 1 at 0.5 stays 1.
        uint32_t ScaleExtent(uint32_t extent, float multiplier)
        {
            // The conversion to float is exact up to 2^24. Above that, neighbouring extents can
            // merge: 16777217 at a multiplier of 1 comes out as 16777216.
            const float rounded = std::ceil(static_cast<float>(extent) * multiplier);
            // Only a product that an extent holds is one: a negative one, one of 2^32 or more (2^32 is exactly
            // representable) or NaN gives an empty extent, not the low bits of a larger integer.
            constexpr float Limit = 4294967296.0f;
            // The range test is negated as a whole because NaN fails both comparisons and so
            // enters the branch. Written as two rejecting comparisons it would let NaN reach the
            // cast, which is undefined for it.
            if (!(rounded >= 0.0f && rounded < Limit))
            {
                return 0;
            }
            return static_cast<uint32_t>(rounded);
        }
    } // namespace

    VQ::RHI::Size PassAttachmentSizeMultipliers::ApplyModifiers(const VQ::RHI::Size& size) const
    {
        // The extents are scaled independently: 1920x1080x1 with multipliers 0.5, 0.5 and 1
        // becomes 960x540x1. One that falls out of range becomes 0 without affecting the other
        // two.
        VQ::RHI::Size scaled;
        scaled.m_width = ScaleExtent(size.m_width, m_widthMultiplier);
        scaled.m_height = ScaleExtent(size.m_height, m_heightMultiplier);
        scaled.m_depth = ScaleExtent(size.m_depth, m_depthMultiplier);
        return scaled;
    }

    void PassAttachmentSizeMultipliers::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<PassAttachmentSizeMultipliers>()
                ->Version(0)
                ->Field("WidthMultiplier", &PassAttachmentSizeMultipliers::m_widthMultiplier)
                ->Field("HeightMultiplier", &PassAttachmentSizeMultipliers::m_heightMultiplier)
                ->Field("DepthMultiplier", &PassAttachmentSizeMultipliers::m_depthMultiplier);
        }
    }

    void PassAttachmentSizeSource::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<PassAttachmentSizeSource>()
                ->Version(0)
                ->Field("Source", &PassAttachmentSizeSource::m_source)
                ->Field("Multipliers", &PassAttachmentSizeSource::m_multipliers);
        }
    }

    void PassAttachmentDesc::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The quoted names are the serialized ones and are separate from the member names, so
            // a member can be renamed here without changing the stored name.
            serializeContext->Class<PassAttachmentDesc>()
                ->Version(3)
                ->Field("Name", &PassAttachmentDesc::m_name)
                ->Field("Lifetime", &PassAttachmentDesc::m_lifetime)
                ->Field("SizeSource", &PassAttachmentDesc::m_sizeSource)
                ->Field("ArraySizeSource", &PassAttachmentDesc::m_arraySizeSource)
                ->Field("FormatSource", &PassAttachmentDesc::m_formatSource)
                ->Field("MultisampleSource", &PassAttachmentDesc::m_multisampleSource)
                ->Field("AssetRef", &PassAttachmentDesc::m_assetRef);
        }
    }

    void PassImageAttachmentDesc::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // PassAttachmentDesc is named as the base, so its fields are not listed again.
            // PassBufferAttachmentDesc does the same.
            serializeContext->Class<PassImageAttachmentDesc, PassAttachmentDesc>()
                ->Version(0)
                ->Field("ImageDescriptor", &PassImageAttachmentDesc::m_imageDescriptor)
                ->Field("ImageViewDescriptor", &PassImageAttachmentDesc::m_imageViewDescriptor)
                ->Field("GenerateFullMipChain", &PassImageAttachmentDesc::m_generateFullMipChain)
                ->Field("FormatFallbacks", &PassImageAttachmentDesc::m_formatFallbacks);
        }
    }

    void PassBufferAttachmentDesc::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<PassBufferAttachmentDesc, PassAttachmentDesc>()
                ->Version(0)
                ->Field("BufferDescriptor", &PassBufferAttachmentDesc::m_bufferDescriptor)
                ->Field("BufferViewDescriptor", &PassBufferAttachmentDesc::m_bufferViewDescriptor);
        }
    }
} // namespace VQ::RPI
