/*
 * Holds a three-part 32-bit position that can be serialized and compared for equality.
 */
#include <Lumora/RHI.Reflect/Origin.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RHI
{
    void Origin::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The stored names differ from the member names: a member can be renamed freely, while
            // a changed string would no longer match the fields in data already written.
            serializeContext->Class<Origin>()
                ->Version(0)
                ->Field("Left", &Origin::m_left)
                ->Field("Top", &Origin::m_top)
                ->Field("Front", &Origin::m_front);
        }
    }

    Origin::Origin(uint32_t left, uint32_t top, uint32_t front)
        : m_left(left)
        , m_top(top)
        , m_front(front)
    {
    }

    bool Origin::operator==(const Origin& other) const
    {
        return m_left == other.m_left && m_top == other.m_top && m_front == other.m_front;
    }
} // namespace VQ::RHI
