#include <Lumora/RPI.Public/Culling/MaskedOcclusionCulling.h>

#include <algorithm>

namespace VQ::RPI
{
    MaskedOcclusionCulling* MaskedOcclusionCulling::Create(Implementation requested)
    {
        // Only the portable implementation is built; wider requests fall back to it.
        VQ_UNUSED(requested);
        return new MaskedOcclusionCulling(Implementation::Scalar);
    }

    void MaskedOcclusionCulling::Destroy(MaskedOcclusionCulling* buffer)
    {
        delete buffer;
    }

    void MaskedOcclusionCulling::SetResolution(uint32_t width, uint32_t height)
    {
        m_width = width;
        m_height = height;
        m_depths.clear();
        m_depths.shrink_to_fit();
    }

    void MaskedOcclusionCulling::GetResolution(uint32_t& width, uint32_t& height) const
    {
        width = m_width;
        height = m_height;
    }

    void MaskedOcclusionCulling::ClearBuffer()
    {
        std::fill(m_depths.begin(), m_depths.end(), 0.0f);
    }

    void MaskedOcclusionCulling::WriteDepth(uint32_t x, uint32_t y, float depth)
    {
        if (x >= m_width || y >= m_height)
        {
            return;
        }
        if (m_depths.empty())
        {
            m_depths.assign(static_cast<size_t>(m_width) * m_height, 0.0f);
        }
        float& stored = m_depths[static_cast<size_t>(y) * m_width + x];
        stored = std::max(stored, depth);
    }

    float MaskedOcclusionCulling::GetDepth(uint32_t x, uint32_t y) const
    {
        if (x >= m_width || y >= m_height || m_depths.empty())
        {
            return 0.0f;
        }
        return m_depths[static_cast<size_t>(y) * m_width + x];
    }
} // namespace VQ::RPI
