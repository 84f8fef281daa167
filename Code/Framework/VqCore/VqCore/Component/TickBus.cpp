/*
 * Gives the default tick order unless a handler changed m_tickOrder, which is still honoured with
 * a warning.
 */
#include <VqCore/Component/TickBus.h>

namespace VQ
{
    int TickEvents::GetTickOrder()
    {
        if (m_tickOrder != DefaultTickOrder)
        {
            VQ_Warning("TickBus", false, "TickBus::Handler::m_tickOrder has been deprecated, implement GetTickOrder() instead.");
            return m_tickOrder;
        }
        return DefaultTickOrder;
    }
} // namespace VQ
