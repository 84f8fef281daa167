/*
 * Assembles an InputStreamLayout step by step, working out byte offsets, buffer indices and
 * strides from the order of the calls. AddBuffer hands out a builder for one buffer, whose Channel
 * and Padding calls advance a running offset. End turns the final offsets into strides, copies
 * everything into a layout and finalizes it. The buffer builders share one channel count through a
 * pointer to m_channelCount, so the outer builder must stay at its address while they are in use.
 */
#include <Lumora/RHI.Reflect/InputStreamLayoutBuilder.h>

#include <VqCore/Debug/Report.h>

#include <limits>

namespace VQ::RHI
{
    namespace
    {
        constexpr const char* BuilderWindow = "InputStreamLayoutBuilder";

        //! The stride is 32 bits wide: an element that grew past it would wrap, and the layout would describe a
        //! stride smaller than the channels it holds.
        bool FitsInElement(uint32_t bufferIndex, uint32_t byteOffset, uint32_t byteCount)
        {
            // Added in 64 bits so that the sum itself cannot wrap: offset 4294967292 plus 3 bytes
            // just fits, plus 4 bytes is refused.
            if (uint64_t(byteOffset) + byteCount <= std::numeric_limits<uint32_t>::max())
            {
                return true;
            }
            VQ_Error(BuilderWindow, false, "An element of stream buffer %u would exceed %u bytes.", bufferIndex,
                std::numeric_limits<uint32_t>::max());
            return false;
        }
    } // namespace

    InputStreamLayoutBuilder::BufferDescriptorBuilder* InputStreamLayoutBuilder::BufferDescriptorBuilder::Channel(
        const ShaderSemantic& semantic, Format format)
    {
        // A layout holds as many channels in all as one buffer may: one the layout has no room for would be dropped
        // when it is built, while the stride still counts it.
        if (m_channels.size() >= MaxStreamChannels || (m_layoutChannelCount && *m_layoutChannelCount >= MaxStreamChannels))
        {
            VQ_Error(BuilderWindow, false, "No space to add stream channel.");
            return this;
        }
        const uint32_t formatSize = GetFormatSize(format);
        if (!FitsInElement(m_bufferIndex, m_byteOffset, formatSize))
        {
            return this;
        }
        // The channel starts at the current offset, which then moves past it. A 12-byte format,
        // Padding(4) and an 8-byte format give channels at 0 and 16 and a stride of 24.
        m_channels.emplace_back(semantic, format, m_byteOffset, m_bufferIndex);
        m_byteOffset += formatSize;
        // The pointer is set by AddBuffer; a builder without it is held to its own channel limit
        // alone.
        if (m_layoutChannelCount)
        {
            ++*m_layoutChannelCount;
        }
        return this;
    }

    InputStreamLayoutBuilder::BufferDescriptorBuilder* InputStreamLayoutBuilder::BufferDescriptorBuilder::Channel(
        std::string_view semantic, Format format)
    {
        return Channel(ShaderSemantic::Parse(semantic), format);
    }

    InputStreamLayoutBuilder::BufferDescriptorBuilder* InputStreamLayoutBuilder::BufferDescriptorBuilder::Padding(uint32_t byteCount)
    {
        if (FitsInElement(m_bufferIndex, m_byteOffset, byteCount))
        {
            m_byteOffset += byteCount;
        }
        return this;
    }

    InputStreamLayoutBuilder::InputStreamLayoutBuilder()
    {
        Begin();
    }

    // Clearing the list ends the life of the builders in it, so pointers obtained from AddBuffer
    // before this call must no longer be used.
    void InputStreamLayoutBuilder::Begin()
    {
        m_topology = PrimitiveTopology::TriangleList;
        m_bufferDescriptorBuilders.clear();
        m_channelCount = 0;
    }

    InputStreamLayoutBuilder::BufferDescriptorBuilder* InputStreamLayoutBuilder::AddBuffer(StreamStepFunction stepFunction, uint32_t stepRate)
    {
        if (m_bufferDescriptorBuilders.size() >= MaxStreamBuffers)
        {
            VQ_Error(BuilderWindow, false, "No space to add stream buffer.");
            // The spare keeps chained calls working past the limit. It is not in the list, so End
            // never reads what is added to it.
            return &m_spareBuilder;
        }
        BufferDescriptorBuilder* builder = m_bufferDescriptorBuilders.emplace_back();
        // The index is the builder's position in the list. End adds the buffers in that same
        // order, so the index stored in each channel points at the right one.
        builder->m_bufferIndex = static_cast<uint32_t>(m_bufferDescriptorBuilders.size() - 1);
        builder->m_bufferDescriptor.m_stepFunction = stepFunction;
        builder->m_bufferDescriptor.m_stepRate = stepRate;
        builder->m_layoutChannelCount = &m_channelCount;
        return builder;
    }

    InputStreamLayout InputStreamLayoutBuilder::End()
    {
        InputStreamLayout layout;
        layout.SetTopology(m_topology);
        for (BufferDescriptorBuilder& builder : m_bufferDescriptorBuilders)
        {
            // The offset after the last channel or padding is the size of one element, which makes
            // trailing padding part of the stride.
            builder.m_bufferDescriptor.m_byteStride = builder.m_byteOffset;
            layout.AddStreamBuffer(builder.m_bufferDescriptor);
            for (const StreamChannelDescriptor& channel : builder.m_channels)
            {
                layout.AddStreamChannel(channel);
            }
        }
        layout.Finalize();
        return layout;
    }
} // namespace VQ::RHI
