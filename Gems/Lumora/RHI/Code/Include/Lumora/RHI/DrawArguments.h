#pragma once
// The argument records of draws and dispatches: how many vertices, indices or
// threads one call covers and where it starts. Plain values, copied into
// draw and dispatch items and handed to the back end as they are; the
// instance range of a draw is DrawInstanceArguments (DrawItem.h).

#include <cstdint>
#include <variant>

namespace VQ::RHI
{
    //! A draw of consecutive vertices.
    struct DrawLinear
    {
        DrawLinear() = default;
        DrawLinear(uint32_t vertexCount, uint32_t vertexOffset)
            : m_vertexCount(vertexCount)
            , m_vertexOffset(vertexOffset)
        {
        }

        uint32_t m_vertexCount = 0;
        uint32_t m_vertexOffset = 0;
    };

    //! A draw through the index buffer; the vertex offset is added to every index read.
    struct DrawIndexed
    {
        DrawIndexed() = default;
        DrawIndexed(uint32_t indexCount, uint32_t indexOffset, int32_t vertexOffset)
            : m_indexCount(indexCount)
            , m_indexOffset(indexOffset)
            , m_vertexOffset(vertexOffset)
        {
        }

        uint32_t m_indexCount = 0;
        uint32_t m_indexOffset = 0;
        int32_t m_vertexOffset = 0;
    };

    //! A dispatch of a number of threads per axis, run in groups of the shader's group size.
    struct DispatchDirect
    {
        DispatchDirect() = default;
        DispatchDirect(uint32_t totalNumberOfThreadsX, uint32_t totalNumberOfThreadsY, uint32_t totalNumberOfThreadsZ,
            uint16_t threadsPerGroupX, uint16_t threadsPerGroupY, uint16_t threadsPerGroupZ)
            : m_totalNumberOfThreadsX(totalNumberOfThreadsX)
            , m_totalNumberOfThreadsY(totalNumberOfThreadsY)
            , m_totalNumberOfThreadsZ(totalNumberOfThreadsZ)
            , m_threadsPerGroupX(threadsPerGroupX)
            , m_threadsPerGroupY(threadsPerGroupY)
            , m_threadsPerGroupZ(threadsPerGroupZ)
        {
        }

        uint32_t m_totalNumberOfThreadsX = 1;
        uint32_t m_totalNumberOfThreadsY = 1;
        uint32_t m_totalNumberOfThreadsZ = 1;
        uint16_t m_threadsPerGroupX = 1;
        uint16_t m_threadsPerGroupY = 1;
        uint16_t m_threadsPerGroupZ = 1;
    };

    //! What a geometry view draws: an empty linear draw until its owner says otherwise.
    using DrawArguments = std::variant<DrawLinear, DrawIndexed>;
} // namespace VQ::RHI
