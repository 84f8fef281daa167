/*
 * Pins the text that ToString gives for four networking enumerations and the verdicts of
 * IsValidSocketFd. The first test checks named values and numbers just outside some of the tables;
 * the second casts extreme numbers to every one of the four, then checks a few more names and the
 * socket descriptors. The tests share no state and can run in any order.
 */
#include <VqNetworking/VqNetworkingTypes.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace
{
    using namespace VqNetworking;

    TEST(VqNetworkingTypes, EnumerationsPrintTheirNamesAndUnknownValuesPrintInvalid)
    {
        EXPECT_STREQ(ToString(TrustZone::InternalServerToServer), "InternalServerToServer");
        EXPECT_STREQ(ToString(DisconnectReason::None), "None");
        EXPECT_STREQ(ToString(DisconnectReason::RemoteHostClosedConnection), "RemoteHostClosedConnection");
        EXPECT_STREQ(ToString(DisconnectReason::DtlsHandshakeError), "DtlsHandshakeError");
        EXPECT_STREQ(ToString(DisconnectReason::MAX), "MAX");
        // MAX has a printed name of its own at 25, so 26 is the first number past the table.
        EXPECT_STREQ(ToString(static_cast<DisconnectReason>(26)), "INVALID");
        // A negative value would pass a signed check against the upper end alone, so the lower end
        // needs its own case.
        EXPECT_STREQ(ToString(static_cast<DisconnectReason>(-1)), "INVALID");
        EXPECT_STREQ(ToString(PacketAckState::Unknown_TooOld), "PacketAckState::Unknown_TooOld");
        EXPECT_STREQ(ToString(static_cast<PacketAckState>(4)), "INVALID");
        EXPECT_STREQ(ToString(PacketTimeoutResult::Pending), "PacketTimeoutResult::Pending");
        EXPECT_STREQ(ToString(static_cast<PacketTimeoutResult>(3)), "INVALID");
        // Keeps the 26 cast above honest: if MAX moved to 26, that cast would name a real entry.
        EXPECT_EQ(static_cast<int>(DisconnectReason::MAX), 25);
    }

    // Values read from a peer or a stored record can be anything the underlying type holds: the ends of its range
    // and the first value past each table print as unknown, never as a neighbour's name or out of the table.
    TEST(VqNetworkingTypes, ValuesAtTheEndsOfTheUnderlyingRangePrintInvalid)
    {
        const VQ::s32 limits[] = { std::numeric_limits<VQ::s32>::min(), std::numeric_limits<VQ::s32>::max(), -2 };
        for (const VQ::s32 value : limits)
        {
            // The streamed value tells which of the three numbers failed, since each pass runs the
            // same four checks.
            EXPECT_STREQ(ToString(static_cast<TrustZone>(value)), "INVALID") << value;
            EXPECT_STREQ(ToString(static_cast<DisconnectReason>(value)), "INVALID") << value;
            EXPECT_STREQ(ToString(static_cast<PacketAckState>(value)), "INVALID") << value;
            EXPECT_STREQ(ToString(static_cast<PacketTimeoutResult>(value)), "INVALID") << value;
        }
        EXPECT_STREQ(ToString(static_cast<TrustZone>(2)), "INVALID");
        EXPECT_STREQ(ToString(TrustZone::ExternalClientToServer), "ExternalClientToServer");
        EXPECT_STREQ(ToString(PacketAckState::Acked), "PacketAckState::Acked");
        EXPECT_STREQ(ToString(PacketTimeoutResult::Acked), "PacketTimeoutResult::Acked");
        EXPECT_FALSE(IsValidSocketFd(InvalidSocketFd));
        EXPECT_FALSE(IsValidSocketFd(std::numeric_limits<SocketFd>::min()));
        EXPECT_TRUE(IsValidSocketFd(0)) << "descriptor 0 is what a socket gets with standard input closed";
    }
} // namespace
