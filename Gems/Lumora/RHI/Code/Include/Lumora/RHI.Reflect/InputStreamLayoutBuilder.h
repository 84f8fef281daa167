#pragma once
// Assembles an input stream layout buffer by buffer: each buffer's channels
// are added in the order they lie in one element, and the builder counts the
// byte offsets and strides.

#include <Lumora/RHI.Reflect/InputStreamLayout.h>

namespace VQ::RHI
{
    class InputStreamLayoutBuilder
    {
    public:
        class BufferDescriptorBuilder
        {
        public:
            //! Appends the channel at the current offset and advances it by the format's size; refused when this
            //! buffer, or the layout across all buffers, holds as many channels as a layout can.
            BufferDescriptorBuilder* Channel(const ShaderSemantic& semantic, Format format);
            //! The semantic is parsed from the text.
            BufferDescriptorBuilder* Channel(std::string_view semantic, Format format);
            BufferDescriptorBuilder* Padding(uint32_t byteCount);

        private:
            friend class InputStreamLayoutBuilder;

            uint32_t m_bufferIndex = 0;
            uint32_t m_byteOffset = 0;
            //! The channels of every buffer of the builder together; null for the spare builder, whose channels
            //! never reach a layout.
            uint32_t* m_layoutChannelCount = nullptr;
            VQStd::fixed_vector<StreamChannelDescriptor, MaxStreamChannels> m_channels;
            StreamBufferDescriptor m_bufferDescriptor;
        };

        InputStreamLayoutBuilder();
        //! Its buffers' builders count the channels in it.
        InputStreamLayoutBuilder(const InputStreamLayoutBuilder&) = delete;
        InputStreamLayoutBuilder& operator=(const InputStreamLayoutBuilder&) = delete;

        //! Topology back to triangle lists and no buffers.
        void Begin();
        void SetTopology(PrimitiveTopology topology) { m_topology = topology; }
        //! The new buffer's builder, valid until the next Begin; a spare one, with an error, when 12 are there.
        BufferDescriptorBuilder* AddBuffer(StreamStepFunction stepFunction = StreamStepFunction::PerVertex, uint32_t stepRate = 1);
        //! The finalized layout, returned whether or not finalizing reported a problem.
        InputStreamLayout End();

    private:
        PrimitiveTopology m_topology = PrimitiveTopology::TriangleList;
        VQStd::fixed_vector<BufferDescriptorBuilder, MaxStreamBuffers> m_bufferDescriptorBuilders;
        BufferDescriptorBuilder m_spareBuilder;
        uint32_t m_channelCount = 0;
    };
} // namespace VQ::RHI
