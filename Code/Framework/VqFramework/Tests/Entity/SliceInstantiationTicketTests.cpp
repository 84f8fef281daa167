/*
 * Checks the ticket that names one spawn request, a context id paired with a request number: when
 * it is valid, how it compares and hashes, and how it prints.
 */
#include <VqFramework/Entity/SliceInstantiationTicket.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
    using VqFramework::SliceInstantiationTicket;

    // The two ids differ in their first byte only, so a comparison or hash that skipped the
    // context would be caught.
    const VQ::Uuid ContextA = VQ::Uuid::CreateString("{0A0B0C0D-1111-4222-8333-444455556666}");
    const VQ::Uuid ContextB = VQ::Uuid::CreateString("{0B0B0C0D-1111-4222-8333-444455556666}");

    TEST(SliceInstantiationTicket, IsValidExactlyWithARequestId)
    {
        // The request id alone decides: a context with request 0 is invalid, a null context with
        // request 1 is valid.
        struct Case
        {
            SliceInstantiationTicket m_ticket;
            bool m_valid;
        };
        const Case cases[] = {
            { SliceInstantiationTicket(), false },
            { SliceInstantiationTicket(ContextA, 0), false },
            { SliceInstantiationTicket(VQ::Uuid(), 1), true },
            { SliceInstantiationTicket(ContextA, 7), true },
        };
        for (const Case& c : cases)
        {
            EXPECT_EQ(c.m_ticket.IsValid(), c.m_valid) << c.m_ticket.ToString().c_str();
        }
    }

    TEST(SliceInstantiationTicket, ComparesContextAndRequestAndHashesBoth)
    {
        const SliceInstantiationTicket a1(ContextA, 1);
        EXPECT_EQ(a1, SliceInstantiationTicket(ContextA, 1));
        EXPECT_NE(a1, SliceInstantiationTicket(ContextA, 2));
        EXPECT_NE(a1, SliceInstantiationTicket(ContextB, 1)) << "the same request id from another context";
        const std::hash<SliceInstantiationTicket> hash;
        EXPECT_NE(hash(a1), hash(SliceInstantiationTicket(ContextB, 1)));
        EXPECT_NE(hash(a1), hash(SliceInstantiationTicket(ContextA, 2)));

        // Pins the exact mix of context hash and request id, worked out in 64 bits and narrowed
        // only at the end.
        const VQ::u64 h = ContextA.GetHash();
        EXPECT_EQ(hash(SliceInstantiationTicket(ContextA, 5)), static_cast<std::size_t>(h ^ (5 + 0x9E3779B9ull + (h << 6) + (h >> 2))));
    }

    TEST(SliceInstantiationTicket, PrintsTheContextInBracesAndTheRequest)
    {
        EXPECT_EQ(std::string(SliceInstantiationTicket().ToString().c_str()), "{{00000000-0000-0000-0000-000000000000}::0}");
        // The largest 64-bit number; printed as a signed value it would read -1.
        EXPECT_EQ(std::string(SliceInstantiationTicket(ContextA, 18446744073709551615ull).ToString().c_str()),
            "{{0A0B0C0D-1111-4222-8333-444455556666}::18446744073709551615}");
    }
} // namespace
