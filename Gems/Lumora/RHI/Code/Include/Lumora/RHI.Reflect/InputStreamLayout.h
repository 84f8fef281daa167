#pragma once
// The vertex input of a draw: the primitive topology, the vertex buffers
// (step function, step rate, stride) and the channels (a semantic with its
// format, buffer and byte offset). Pipeline states are cached by its hash; a
// layout is finalized exactly when its hash is not 0. Fixed capacity, no
// allocation.

#include <Lumora/RHI.Reflect/Format.h>
#include <Lumora/RHI.Reflect/ShaderSemantic.h>

#include <VqCore/std/containers/fixed_vector.h>

#include <span>

namespace VQ::RHI
{
    //! Stored as its number.
    enum class PrimitiveTopology : uint32_t
    {
        Undefined = 0,
        PointList,
        LineList,
        LineListAdj,
        LineStrip,
        LineStripAdj,
        TriangleList,
        TriangleListAdj,
        TriangleStrip,
        TriangleStripAdj,
        PatchList
    };
    VQ_RHI_ENUM_WITHOUT_TYPE_ID(PrimitiveTopology, "PrimitiveTopology")

    //! How a buffer advances; stored as its number.
    enum class StreamStepFunction : uint32_t
    {
        Constant = 0,
        PerVertex = 1,
        PerInstance = 2,
        PerPatch = 3,
        PerPatchControlPoint = 4
    };
    VQ_RHI_ENUM_WITHOUT_TYPE_ID(StreamStepFunction, "StreamStepFunction")

    inline constexpr uint32_t MaxStreamChannels = 16;
    inline constexpr uint32_t MaxStreamBuffers = 12;

    struct StreamBufferDescriptor
    {
        VQ_TYPE_INFO(StreamBufferDescriptor, "{F1295422-9505-45EF-9E0D-47839B755F8C}")
        static void Reflect(VQ::ReflectContext* context);

        StreamBufferDescriptor() = default;
        StreamBufferDescriptor(StreamStepFunction stepFunction, uint32_t stepRate, uint32_t byteStride);

        HashValue64 GetHash(HashValue64 seed = 0) const;

        StreamStepFunction m_stepFunction = StreamStepFunction::PerVertex;
        uint32_t m_stepRate = 1;
        uint32_t m_byteStride = 0;
    };

    struct StreamChannelDescriptor
    {
        VQ_TYPE_INFO(StreamChannelDescriptor, "{BF99DCBE-C30B-443A-A92C-B07EE6F0FB1D}")
        static void Reflect(VQ::ReflectContext* context);

        StreamChannelDescriptor() = default;
        //! The byte offset comes before the buffer index here, unlike the fields.
        StreamChannelDescriptor(const ShaderSemantic& semantic, Format format, uint32_t byteOffset, uint32_t bufferIndex);

        HashValue64 GetHash(HashValue64 seed = 0) const;

        ShaderSemantic m_semantic;
        Format m_format = Format::Unknown;
        uint32_t m_bufferIndex = 0;
        uint32_t m_byteOffset = 0;
    };

    class InputStreamLayout
    {
    public:
        VQ_TYPE_INFO(InputStreamLayout, "{2F628C89-76F7-458C-9DCE-2A2FFD4530E1}")
        static void Reflect(VQ::ReflectContext* context);

        void Clear();
        //! Like every change, leaves the layout unfinalised: its hash described the layout before it.
        void SetTopology(PrimitiveTopology topology)
        {
            m_topology = topology;
            m_hash = 0;
        }
        PrimitiveTopology GetTopology() const { return m_topology; }

        //! Append a copy, unchecked, and leave the layout unfinalised. The capacity is the caller's to respect.
        void AddStreamChannel(const StreamChannelDescriptor& descriptor);
        void AddStreamBuffer(const StreamBufferDescriptor& descriptor);
        std::span<const StreamChannelDescriptor> GetStreamChannels() const { return { m_streamChannels.data(), m_streamChannels.size() }; }
        std::span<const StreamBufferDescriptor> GetStreamBuffers() const { return { m_streamBuffers.data(), m_streamBuffers.size() }; }

        //! With validation on, channels must name existing buffers and the topology must be set.
        bool Finalize();
        bool IsFinalized() const { return m_hash != 0; }
        HashValue64 GetHash() const { return m_hash; }

        bool operator==(const InputStreamLayout& other) const;
        bool operator!=(const InputStreamLayout& other) const { return !(*this == other); }

    private:
        PrimitiveTopology m_topology = PrimitiveTopology::Undefined;
        VQStd::fixed_vector<StreamChannelDescriptor, MaxStreamChannels> m_streamChannels;
        VQStd::fixed_vector<StreamBufferDescriptor, MaxStreamBuffers> m_streamBuffers;
        HashValue64 m_hash = 0;
    };
} // namespace VQ::RHI
