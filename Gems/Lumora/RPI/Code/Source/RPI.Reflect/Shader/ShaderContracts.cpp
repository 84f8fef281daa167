/*
 * Registers the shader input and output contracts for serialization and computes a hash for each.
 * The hashes run through the channels or attachments in list order and pass each result on as the
 * seed of the next step, so the same entries in another order generally give another value. An
 * empty contract hashes to 0.
 */
#include <Lumora/RPI.Reflect/Shader/ShaderInputContract.h>
#include <Lumora/RPI.Reflect/Shader/ShaderOutputContract.h>

#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Utils/TypeHash.h>

namespace VQ::RPI
{
    namespace
    {
        VQ::HashValue64 HashCount(uint32_t count, VQ::HashValue64 seed)
        {
            // The count is split into bytes by shifting, lowest byte first, so the hashed bytes do
            // not depend on the byte order of the machine. A count of 3 becomes 3, 0, 0, 0.
            const uint8_t bytes[4] = { static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count >> 16),
                static_cast<uint8_t>(count >> 24) };
            return VQ::TypeHash64(bytes, sizeof bytes, seed);
        }
    } // namespace

    void ShaderInputContract::Reflect(VQ::ReflectContext* context)
    {
        // The cast gives null for a context of another kind, and nothing is registered then.
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The semantic comes with the hardware interface's reflection, the option index with the option layout's.
            serializeContext->Class<StreamChannelInfo>()
                ->Version(1)
                ->Field("semantic", &StreamChannelInfo::m_semantic)
                ->Field("componentCount", &StreamChannelInfo::m_componentCount)
                ->Field("isOptional", &StreamChannelInfo::m_isOptional)
                ->Field("streamBoundIndicatorIndex", &StreamChannelInfo::m_streamBoundIndicatorIndex);
            serializeContext->Class<ShaderInputContract>()->Version(1)->Field("streamChannels", &ShaderInputContract::m_streamChannels);
        }
    }

    VQ::HashValue64 ShaderInputContract::GetHash() const
    {
        VQ::HashValue64 hash = 0;
        for (const StreamChannelInfo& channel : m_streamChannels)
        {
            // Only the semantic and the component count enter the hash. Two contracts that differ
            // just in the optional flag or the bound indicator index hash alike.
            hash = channel.m_semantic.GetHash(hash);
            hash = HashCount(channel.m_componentCount, hash);
        }
        return hash;
    }

    void ShaderOutputContract::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ColorAttachmentInfo>()->Version(0)->Field("m_componentCount", &ColorAttachmentInfo::m_componentCount);
            serializeContext->Class<ShaderOutputContract>()->Version(0)->Field(
                "m_requiredColorAttachments", &ShaderOutputContract::m_requiredColorAttachments);
        }
    }

    VQ::HashValue64 ShaderOutputContract::GetHash() const
    {
        VQ::HashValue64 hash = 0;
        for (const ColorAttachmentInfo& attachment : m_requiredColorAttachments)
        {
            hash = HashCount(attachment.m_componentCount, hash);
        }
        return hash;
    }
} // namespace VQ::RPI
