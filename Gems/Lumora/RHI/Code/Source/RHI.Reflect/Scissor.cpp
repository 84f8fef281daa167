#include <Lumora/RHI.Reflect/Scissor.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    void Scissor::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<Scissor>()
                ->Version(1)
                ->Field("m_minX", &Scissor::m_minX)
                ->Field("m_minY", &Scissor::m_minY)
                ->Field("m_maxX", &Scissor::m_maxX)
                ->Field("m_maxY", &Scissor::m_maxY);
        }
    }

    Scissor::Scissor(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY)
        : m_minX(minX)
        , m_minY(minY)
        , m_maxX(maxX)
        , m_maxY(maxY)
    {
    }

    Scissor Scissor::CreateNull()
    {
        return Scissor(0, 0, -1, -1);
    }

    bool Scissor::IsNull() const
    {
        return m_minX > m_maxX || m_minY > m_maxY;
    }

    Scissor Scissor::GetScaled(float normalizedMinX, float normalizedMinY, float normalizedMaxX, float normalizedMaxY) const
    {
        const float minX = static_cast<float>(m_minX);
        const float minY = static_cast<float>(m_minY);
        const float width = static_cast<float>(m_maxX) - minX;
        const float height = static_cast<float>(m_maxY) - minY;
        return Scissor(static_cast<int32_t>(minX + normalizedMinX * width), static_cast<int32_t>(minY + normalizedMinY * height),
            static_cast<int32_t>(minX + normalizedMaxX * width), static_cast<int32_t>(minY + normalizedMaxY * height));
    }
} // namespace VQ::RHI
