/*
 * Turns a ticket into text made of its context id and request number.
 */
#include <VqFramework/Entity/SliceInstantiationTicket.h>

#include <cstdio>

namespace VqFramework
{
    VQStd::string SliceInstantiationTicket::ToString() const
    {
        char text[96];
        // Text over 95 characters is cut, yet stays null-terminated.
        std::snprintf(text, sizeof text, "{%s::%llu}", m_contextId.ToString<VQStd::string>().c_str(), static_cast<unsigned long long>(m_requestId));
        return text;
    }
} // namespace VqFramework
