#include <Lumora/RHI.Reflect/ClearValue.h>

#include <VqCore/Serialization/SerializeContext.h>

#include <cmath>
#include <cstring>

namespace VQ::RHI
{
    namespace
    {
        // Single-precision epsilon: clear values that went through a float
        // conversion still compare equal.
        constexpr float ClearValueTolerance = 1.1920929e-7f;

        bool Near(float a, float b)
        {
            // The difference of two equal infinities is NaN, which no tolerance
            // accepts: without the exact test such a value is unequal to its copy.
            // A NaN equals nothing, not even itself: the same bits are the same clear value, as the hash of those
            // bits says, and a cache keyed by the value must find its own copy.
            return a == b || std::memcmp(&a, &b, sizeof(float)) == 0 || std::fabs(a - b) <= ClearValueTolerance;
        }
    } // namespace

    void ClearDepthStencil::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<ClearDepthStencil>()
                ->Version(0)
                ->Field("Depth", &ClearDepthStencil::m_depth)
                ->Field("Stencil", &ClearDepthStencil::m_stencil);
        }
    }

    void ClearValue::Reflect(VQ::ReflectContext* context)
    {
        ClearDepthStencil::Reflect(context);
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Enum<ClearValueType>()
                ->Value("Vector4Float", ClearValueType::Vector4Float)
                ->Value("Vector4Uint", ClearValueType::Vector4Uint)
                ->Value("DepthStencil", ClearValueType::DepthStencil);

            serializeContext->Class<ClearValue>()
                ->Version(2)
                ->Field("Type", &ClearValue::m_type)
                ->Field("Value", &ClearValue::m_vector4Float)
                ->Field("UintValue", &ClearValue::m_vector4Uint)
                ->Field("DepthStencilValue", &ClearValue::m_depthStencil);
        }
    }

    ClearValue::ClearValue()
    {
        // The padding after the stencil byte is part of the hashed bytes.
        std::memset(static_cast<void*>(this), 0, sizeof(ClearValue));
    }

    ClearValue ClearValue::CreateVector4Float(float x, float y, float z, float w)
    {
        ClearValue value;
        value.m_type = ClearValueType::Vector4Float;
        value.m_vector4Float = { x, y, z, w };
        return value;
    }

    ClearValue ClearValue::CreateVector4Uint(uint32_t x, uint32_t y, uint32_t z, uint32_t w)
    {
        ClearValue value;
        value.m_type = ClearValueType::Vector4Uint;
        value.m_vector4Uint = { x, y, z, w };
        return value;
    }

    ClearValue ClearValue::CreateDepth(float depth)
    {
        return CreateDepthStencil(depth, 0);
    }

    ClearValue ClearValue::CreateStencil(uint8_t stencil)
    {
        return CreateDepthStencil(0.0f, stencil);
    }

    ClearValue ClearValue::CreateDepthStencil(float depth, uint8_t stencil)
    {
        ClearValue value;
        value.m_type = ClearValueType::DepthStencil;
        value.m_depthStencil.m_depth = depth;
        value.m_depthStencil.m_stencil = stencil;
        return value;
    }

    HashValue64 ClearValue::GetHash(HashValue64 seed) const
    {
        return TypeHash64(reinterpret_cast<const u8*>(this), sizeof(ClearValue), seed);
    }

    bool ClearValue::operator==(const ClearValue& other) const
    {
        if (m_type != other.m_type || m_depthStencil.m_stencil != other.m_depthStencil.m_stencil ||
            m_vector4Uint != other.m_vector4Uint || !Near(m_depthStencil.m_depth, other.m_depthStencil.m_depth))
        {
            return false;
        }
        for (std::size_t i = 0; i < m_vector4Float.size(); ++i)
        {
            if (!Near(m_vector4Float[i], other.m_vector4Float[i]))
            {
                return false;
            }
        }
        return true;
    }
} // namespace VQ::RHI
