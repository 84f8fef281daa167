/*
 * Describes a buffer by size, alignment, bind flags and owning device, and registers that
 * description for serialization. GetHash folds the fields into a chained 64-bit hash, and
 * GetBufferBindFlags translates how a scope uses an attachment into the bind flags a buffer needs
 * for it.
 */
#include <Lumora/RHI.Reflect/BufferDescriptor.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    void BufferDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Enum<BufferBindFlags>()
                ->Value("None", BufferBindFlags::None)
                ->Value("InputAssembly", BufferBindFlags::InputAssembly)
                ->Value("DynamicInputAssembly", BufferBindFlags::DynamicInputAssembly)
                ->Value("Constant", BufferBindFlags::Constant)
                ->Value("ShaderRead", BufferBindFlags::ShaderRead)
                ->Value("ShaderWrite", BufferBindFlags::ShaderWrite)
                ->Value("ShaderReadWrite", BufferBindFlags::ShaderReadWrite)
                ->Value("CopyRead", BufferBindFlags::CopyRead)
                ->Value("CopyWrite", BufferBindFlags::CopyWrite);

            serializeContext->Class<BufferDescriptor>()
                ->Version(0)
                ->Field("m_bindFlags", &BufferDescriptor::m_bindFlags)
                ->Field("m_byteCount", &BufferDescriptor::m_byteCount)
                ->Field("m_alignment", &BufferDescriptor::m_alignment)
                ->Field("m_ownerDeviceIndex", &BufferDescriptor::m_ownerDeviceIndex);
        }
    }

    BufferDescriptor::BufferDescriptor(BufferBindFlags bindFlags, uint64_t byteCount)
        : m_byteCount(byteCount)
        , m_bindFlags(bindFlags)
    {
    }

    // Each step passes the previous result on as the seed, so the order of the fields is part of
    // the hash: swapping two lines changes the result for the same descriptor.
    HashValue64 BufferDescriptor::GetHash(HashValue64 seed) const
    {
        HashValue64 hash = HashBytesOf(m_byteCount, seed);
        hash = HashBytesOf(m_alignment, hash);
        hash = HashBytesOf(m_bindFlags, hash);
        hash = HashBytesOf(m_sharedQueueMask, hash);
        // A descriptor without an owner device adds nothing here, while device index 0 still adds
        // eight bytes, so the two cases feed different input to the hash.
        if (m_ownerDeviceIndex)
        {
            // The optional's own bytes: the index, the held flag, three zero bytes.
            u8 bytes[8] = {};
            const int32_t index = *m_ownerDeviceIndex;
            static_assert(sizeof(index) == 4);
            for (int i = 0; i < 4; ++i)
            {
                // Writes the index lowest byte first whatever the byte order of the machine. The
                // unsigned cast keeps the shift well defined for negative values. Index 2 gives 02
                // 00 00 00, and with the flag and the zeros the hashed bytes are 02 00 00 00 01 00
                // 00 00.
                bytes[i] = static_cast<u8>(static_cast<uint32_t>(index) >> (8 * i));
            }
            bytes[4] = 1;
            hash = TypeHash64(bytes, sizeof bytes, hash);
        }
        return hash;
    }

    // Usage picks the group and access picks the flag within it. Access matters for Shader and
    // Copy alone: Indirect, Predication and InputAssembly give the same flag for any access.
    BufferBindFlags GetBufferBindFlags(ScopeAttachmentUsage usage, ScopeAttachmentAccess access)
    {
        switch (usage)
        {
        case ScopeAttachmentUsage::Shader:
            switch (access)
            {
            case ScopeAttachmentAccess::Read:
                return BufferBindFlags::ShaderRead;
            case ScopeAttachmentAccess::Write:
                return BufferBindFlags::ShaderWrite;
            case ScopeAttachmentAccess::ReadWrite:
                return BufferBindFlags::ShaderReadWrite;
            default:
                return BufferBindFlags::None;
            }
        case ScopeAttachmentUsage::Copy:
            switch (access)
            {
            case ScopeAttachmentAccess::Read:
                return BufferBindFlags::CopyRead;
            case ScopeAttachmentAccess::Write:
                return BufferBindFlags::CopyWrite;
            // A copy has one direction, so ReadWrite lands here and gives None, unlike the Shader
            // case, which has a combined flag.
            default:
                return BufferBindFlags::None;
            }
        case ScopeAttachmentUsage::Predication:
            return BufferBindFlags::Predication;
        case ScopeAttachmentUsage::Indirect:
            return BufferBindFlags::Indirect;
        case ScopeAttachmentUsage::InputAssembly:
            return BufferBindFlags::InputAssembly;
        default:
            return BufferBindFlags::None;
        }
    }
} // namespace VQ::RHI
