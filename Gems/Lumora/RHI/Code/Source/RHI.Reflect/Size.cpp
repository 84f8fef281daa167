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
        // A shift by the width of the value or more is undefined (the hardware takes it modulo 32): every bit is gone.
        const auto reduce = [mipLevel](uint32_t extent) { return mipLevel >= 32 ? 1u : std::max(extent >> mipLevel, 1u); };
        return Size(reduce(m_width), reduce(m_height), reduce(m_depth));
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
