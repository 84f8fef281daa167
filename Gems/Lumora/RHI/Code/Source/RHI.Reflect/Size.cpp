#include <Lumora/RHI.Reflect/Size.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <algorithm>

namespace VQ::RHI
{
    void Size::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<Size>()
                ->Version(1)
                ->Field("Width", &Size::m_width)
                ->Field("Height", &Size::m_height)
                ->Field("Depth", &Size::m_depth);
        }
    }

    Size::Size(uint32_t width, uint32_t height, uint32_t depth)
        : m_width(width)
        , m_height(height)
        , m_depth(depth)
    {
    }

    Size Size::GetReducedMip(uint32_t mipLevel) const
    {
        return Size(
            std::max(m_width >> mipLevel, 1u), std::max(m_height >> mipLevel, 1u), std::max(m_depth >> mipLevel, 1u));
    }

    bool Size::operator==(const Size& other) const
    {
        return m_width == other.m_width && m_height == other.m_height && m_depth == other.m_depth;
    }

    uint32_t& Size::operator[](uint32_t index)
    {
        VQ_Assert(index < 3, "Size index %u is out of range", index);
        return index == 0 ? m_width : index == 1 ? m_height : m_depth;
    }

    uint32_t Size::operator[](uint32_t index) const
    {
        VQ_Assert(index < 3, "Size index %u is out of range", index);
        return index == 0 ? m_width : index == 1 ? m_height : m_depth;
    }
} // namespace VQ::RHI
