#pragma once
// The answer to an asynchronous slice instantiation: the context whose
// ownership service accepted the request and the request's number within it
// (issued from 1; 0 means no request). The outcome is reported on the
// slice-instantiation results bus addressed by the ticket.

#include <VqFramework/Entity/EntityContextTypes.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/string/string.h>

#include <cstddef>

namespace VqFramework
{
    class SliceInstantiationTicket
    {
    public:
        VQ_TYPE_INFO(SliceInstantiationTicket, "{E6E7C0C5-07C9-44BB-A38C-930431948667}")
        VQ_CLASS_ALLOCATOR(SliceInstantiationTicket, VQ::SystemAllocator)

        SliceInstantiationTicket() = default;
        SliceInstantiationTicket(const EntityContextId& contextId, VQ::u64 requestId)
            : m_contextId(contextId)
            , m_requestId(requestId)
        {
        }

        bool operator==(const SliceInstantiationTicket& rhs) const { return m_contextId == rhs.m_contextId && m_requestId == rhs.m_requestId; }
        bool operator!=(const SliceInstantiationTicket& rhs) const { return !(*this == rhs); }

        //! A request was made; the context id is not looked at.
        bool IsValid() const { return m_requestId != 0; }
        //! "{<context id in braces>::<request id>}".
        VQStd::string ToString() const;

        const EntityContextId& GetContextId() const { return m_contextId; }
        VQ::u64 GetRequestId() const { return m_requestId; }

    private:
        EntityContextId m_contextId;
        VQ::u64 m_requestId = 0;
    };
} // namespace VqFramework

namespace std
{
    template<>
    struct hash<VqFramework::SliceInstantiationTicket>
    {
        //! The context id's hash combined with the request id.
        std::size_t operator()(const VqFramework::SliceInstantiationTicket& ticket) const
        {
            const VQ::u64 h = ticket.GetContextId().GetHash();
            return static_cast<std::size_t>(h ^ (ticket.GetRequestId() + 0x9E3779B9ull + (h << 6) + (h >> 2)));
        }
    };
} // namespace std
