#include <Lumora/RHI/ConstantsData.h>
#include <Lumora/RHI.Reflect/Validation.h>

#include <VqCore/Debug/Report.h>

#include <cstring>

namespace VQ::RHI
{
    ConstantsData::ConstantsData(const ConstantsLayout* layout)
        : m_layout(const_cast<ConstantsLayout*>(layout))
    {
        VQ_Assert(layout != nullptr, "Constants layout is null");
        if (layout != nullptr)
        {
            m_constantData.resize(layout->GetDataSize(), 0);
        }
    }

    bool ConstantsData::ValidateConstantAccess(ShaderInputConstantIndex inputIndex, uint32_t byteOffset, uint32_t byteCount) const
    {
        if (!m_layout || !m_layout->ValidateAccess(inputIndex) || inputIndex.GetIndex() >= m_layout->GetShaderInputList().size())
        {
            return false;
        }
        const Interval interval = m_layout->GetInterval(inputIndex);
        const uint64_t end = uint64_t(interval.m_min) + byteOffset + byteCount;
        if (end > interval.m_max || end > m_constantData.size())
        {
            VQ_Error("ConstantsData", false, "Constant '%s': %u bytes at offset %u exceed its %u bytes.",
                m_layout->GetShaderInput(inputIndex).m_name.GetCStr(), byteCount, byteOffset, interval.m_max - interval.m_min);
            return false;
        }
        return true;
    }

    bool ConstantsData::SetConstantRaw(ShaderInputConstantIndex inputIndex, const void* bytes, uint32_t byteCount)
    {
        return SetConstantRaw(inputIndex, bytes, 0, byteCount);
    }

    bool ConstantsData::SetConstantRaw(ShaderInputConstantIndex inputIndex, const void* bytes, uint32_t byteOffset, uint32_t byteCount)
    {
        if (!ValidateConstantAccess(inputIndex, byteOffset, byteCount))
        {
            return false;
        }
        if (byteCount > 0)
        {
            std::memcpy(m_constantData.data() + m_layout->GetInterval(inputIndex).m_min + byteOffset, bytes, byteCount);
        }
        return true;
    }

    bool ConstantsData::SetConstantData(const void* bytes, uint32_t byteCount)
    {
        return SetConstantData(bytes, 0, byteCount);
    }

    bool ConstantsData::SetConstantData(const void* bytes, uint32_t byteOffset, uint32_t byteCount)
    {
        if (uint64_t(byteOffset) + byteCount > m_constantData.size())
        {
            VQ_Error("ConstantsData", !Validation::s_isEnabled, "Exceeded size declared for constant buffer.");
            return false;
        }
        if (byteCount > 0)
        {
            std::memcpy(m_constantData.data() + byteOffset, bytes, byteCount);
        }
        return true;
    }

    std::span<const uint8_t> ConstantsData::GetConstantRaw(ShaderInputConstantIndex inputIndex) const
    {
        if (!m_layout || !inputIndex.IsValid() || inputIndex.GetIndex() >= m_layout->GetShaderInputList().size())
        {
            return {};
        }
        const Interval interval = m_layout->GetInterval(inputIndex);
        if (interval.m_max > m_constantData.size() || interval.m_min > interval.m_max)
        {
            return {};
        }
        return std::span<const uint8_t>(m_constantData.data() + interval.m_min, interval.m_max - interval.m_min);
    }
} // namespace VQ::RHI
