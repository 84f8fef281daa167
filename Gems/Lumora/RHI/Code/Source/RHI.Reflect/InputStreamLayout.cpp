/*
 * Describes how vertex data is laid out in stream buffers and reduces that description to one
 * hash. Channels and buffers are appended in order, and each channel names its buffer by position.
 * Finalize checks those references and the topology when validation is on, then chains the
 * topology, the channels and the buffers into m_hash. Adding a channel or buffer afterwards sets
 * the hash back to 0, so Finalize must run again.
 */
#include <Lumora/RHI.Reflect/InputStreamLayout.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    void StreamBufferDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<StreamBufferDescriptor>()
                ->Version(1)
                ->Field("m_stepFunction", &StreamBufferDescriptor::m_stepFunction)
                ->Field("m_stepRate", &StreamBufferDescriptor::m_stepRate)
                ->Field("m_byteStride", &StreamBufferDescriptor::m_byteStride);
        }
    }

    // The last two parameters share a type, so swapping rate and stride at a call compiles without
    // complaint.
    StreamBufferDescriptor::StreamBufferDescriptor(StreamStepFunction stepFunction, uint32_t stepRate, uint32_t byteStride)
        : m_stepFunction(stepFunction)
        , m_stepRate(stepRate)
        , m_byteStride(byteStride)
    {
    }

    HashValue64 StreamBufferDescriptor::GetHash(HashValue64 seed) const
    {
        // Evaluated from the inside out: step function, then step rate, then stride. Changing the
        // nesting changes the hash of each layout that has a buffer.
        return HashBytesOf(m_byteStride, HashBytesOf(m_stepRate, HashBytesOf(m_stepFunction, seed)));
    }

    void StreamChannelDescriptor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<StreamChannelDescriptor>()
                ->Version(1)
                ->Field("m_semantic", &StreamChannelDescriptor::m_semantic)
                ->Field("m_format", &StreamChannelDescriptor::m_format)
                ->Field("m_byteOffset", &StreamChannelDescriptor::m_byteOffset)
                ->Field("m_bufferIndex", &StreamChannelDescriptor::m_bufferIndex);
        }
    }

    // The byte offset comes before the buffer index here, although the members are initialized the
    // other way round. Both are uint32_t, so a swapped pair goes unnoticed by the compiler.
    StreamChannelDescriptor::StreamChannelDescriptor(const ShaderSemantic& semantic, Format format, uint32_t byteOffset, uint32_t bufferIndex)
        : m_semantic(semantic)
        , m_format(format)
        , m_bufferIndex(bufferIndex)
        , m_byteOffset(byteOffset)
    {
    }

    HashValue64 StreamChannelDescriptor::GetHash(HashValue64 seed) const
    {
        HashValue64 hash = m_semantic.GetHash(seed);
        hash = HashBytesOf(m_format, hash);
        hash = HashBytesOf(m_byteOffset, hash);
        return HashBytesOf(m_bufferIndex, hash);
    }

    void InputStreamLayout::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<InputStreamLayout>()
                ->Version(3)
                ->Field("m_topology", &InputStreamLayout::m_topology)
                ->Field("m_streamChannels", &InputStreamLayout::m_streamChannels)
                ->Field("m_streamBuffers", &InputStreamLayout::m_streamBuffers)
                ->Field("m_hash", &InputStreamLayout::m_hash);
        }
    }

    // Brings the layout back to an undefined topology, which Finalize refuses under validation
    // until a new one is set.
    void InputStreamLayout::Clear()
    {
        m_topology = PrimitiveTopology::Undefined;
        m_streamChannels.clear();
        m_streamBuffers.clear();
        m_hash = 0;
    }

    // Pipeline states are cached by the hash: kept past a change, it would stand for a description the layout no
    // longer has, and the changed layout would be drawn with the pipeline state of the one before.
    void InputStreamLayout::AddStreamChannel(const StreamChannelDescriptor& descriptor)
    {
        m_streamChannels.emplace_back(descriptor);
        m_hash = 0;
    }

    // Step function, rate and stride feed the hash as well, hence the same reset as for channels.
    void InputStreamLayout::AddStreamBuffer(const StreamBufferDescriptor& descriptor)
    {
        m_streamBuffers.emplace_back(descriptor);
        m_hash = 0;
    }

    bool InputStreamLayout::Finalize()
    {
        // Refused, the layout keeps no hash of an earlier description.
        m_hash = 0;
        if (Validation::s_isEnabled)
        {
            for (const StreamChannelDescriptor& channel : m_streamChannels)
            {
                // Buffers are counted from 0: with two buffers, index 1 passes and index 2 is
                // refused. The check waits for Finalize because a channel may be added before its
                // buffer.
                if (channel.m_bufferIndex >= m_streamBuffers.size())
                {
                    VQ_Error("InputStreamLayout", false, "Channel %s[%u] references buffer index %u which does not exist.",
                        channel.m_semantic.m_name.GetCStr(), static_cast<unsigned int>(channel.m_semantic.m_index),
                        static_cast<unsigned int>(channel.m_bufferIndex));
                    return false;
                }
            }
            if (m_topology == PrimitiveTopology::Undefined)
            {
                VQ_Error("InputStreamLayout", false, "Topology is undefined.");
                return false;
            }
        }
        // The topology starts the chain and each element is seeded with the hash before it, so the
        // same channels in another order give another hash.
        HashValue64 hash = HashBytesOf(m_topology, 0);
        for (const StreamChannelDescriptor& channel : m_streamChannels)
        {
            hash = channel.GetHash(hash);
        }
        for (const StreamBufferDescriptor& buffer : m_streamBuffers)
        {
            hash = buffer.GetHash(hash);
        }
        m_hash = hash;
        return true;
    }

    // Elements are compared through their hashes with seed 0, after the sizes have been matched so
    // that one index serves both sides. The stored hash counts too: a finalized layout differs
    // from one with equal contents whose hash is still 0.
    bool InputStreamLayout::operator==(const InputStreamLayout& other) const
    {
        if (m_streamChannels.size() != other.m_streamChannels.size() || m_streamBuffers.size() != other.m_streamBuffers.size())
        {
            return false;
        }
        for (std::size_t i = 0; i < m_streamChannels.size(); ++i)
        {
            if (m_streamChannels[i].GetHash(0) != other.m_streamChannels[i].GetHash(0))
            {
                return false;
            }
        }
        for (std::size_t i = 0; i < m_streamBuffers.size(); ++i)
        {
            if (m_streamBuffers[i].GetHash(0) != other.m_streamBuffers[i].GetHash(0))
            {
                return false;
            }
        }
        return m_hash == other.m_hash && m_topology == other.m_topology;
    }
} // namespace VQ::RHI
