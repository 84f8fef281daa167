#include <VqNetworking/VqNetworkingTypes.h>

#include <gtest/gtest.h>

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
        EXPECT_STREQ(ToString(static_cast<DisconnectReason>(26)), "INVALID");
        EXPECT_STREQ(ToString(static_cast<DisconnectReason>(-1)), "INVALID");
        EXPECT_STREQ(ToString(PacketAckState::Unknown_TooOld), "PacketAckState::Unknown_TooOld");
        EXPECT_STREQ(ToString(static_cast<PacketAckState>(4)), "INVALID");
        EXPECT_STREQ(ToString(PacketTimeoutResult::Pending), "PacketTimeoutResult::Pending");
        EXPECT_STREQ(ToString(static_cast<PacketTimeoutResult>(3)), "INVALID");
        EXPECT_EQ(static_cast<int>(DisconnectReason::MAX), 25);
    }
} // namespace
