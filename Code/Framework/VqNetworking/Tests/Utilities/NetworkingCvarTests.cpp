/*
 * Checks the networking console variables from the console's side. One test compares the name,
 * default text and flag bits of the registered variables whose names start with net_ against a
 * fixed table. The other changes two of them by command and reads them through the variables
 * themselves. Both work through m_console, and the writing test ends by assigning the defaults
 * again, so that the table test finds them whichever of the two runs first.
 */
#include <VqNetworking/Utilities/NetworkingCvars.h>

#include "Console/ConsoleFixture.h"

namespace
{
    class NetworkingCvars : public VqTests::ConsoleFixture
    {
    };

    TEST_F(NetworkingCvars, AllAreRegisteredWithTheirDefaultsAndFlags)
    {
        struct Case
        {
            const char* m_name;
            // The default as GetValueAsString writes it, so numbers, booleans and times are all
            // compared as text: a time of 2000 ms is "2000".
            const char* m_value;
            // Compared for equality as a whole, so an extra flag fails as surely as a missing one;
            // 17 is the bits 16 and 1 together.
            VQ::u32 m_flags;
        };
        const Case cases[] = {
            { "net_rttIncreaseOnPacketLoss", "1.2", 0 },
            { "net_maxPacketTrackTimeMs", "2000", 0 },
            { "net_validateSerializedTypes", "false", 0 },
            { "net_UdpMaxReadTimeMs", "10", 1 },
            { "net_MaxReliablePacketsInWindow", "16384", 0 },
            { "net_UdpSendBufferSize", "1048576", 0 },
            { "net_UdpRecvBufferSize", "1048576", 0 },
            { "net_UdpIgnoreWin10054", "true", 0 },
            { "net_SslExternalCertificateFile", "", 1 },
            { "net_SslExternalPrivateKeyFile", "", 1 },
            { "net_SslExternalContextPassword", "", 17 },
            { "net_SslInternalCertificateFile", "", 1 },
            { "net_SslInternalPrivateKeyFile", "", 1 },
            { "net_SslInternalContextPassword", "", 17 },
            { "net_SslCertCiphers", "ECDHE-RSA-AES256-GCM-SHA384", 1 },
            { "net_SslMaxCertDepth", "3", 1 },
            { "net_RotateCookieTimer", "50", 1 },
            { "net_SslEnablePinning", "true", 1 },
            { "net_SslValidateExpiry", "true", 1 },
            { "net_SslAllowSelfSigned", "true", 1 },
            { "net_UdpFragmentTimeoutMs", "5000", 0 },
            { "net_UdpTimeoutConnections", "true", 1 },
            { "net_UdpPacketTimeSliceMs", "8", 1 },
            { "net_UdpUnackedHeartbeats", "5", 0 },
            { "net_UdpDefaultTimeoutMs", "10000", 0 },
            { "net_MinPacketTimeoutMs", "200", 1 },
            { "net_MaxTimeoutsPerFrame", "1000", 1 },
            { "net_RttFudgeScalar", "2", 1 },
            { "net_FragmentedHeaderOverhead", "32", 1 },
            { "net_FragmentsAlwaysReliable", "false", 1 },
            { "net_UdpCompressor", "MultiplayerCompressor", 1 },
            { "net_UseDtlsCookies", "false", 0 },
            { "net_UdpMaxUnackedPacketCount", "10", 1 },
            { "net_TcpCompressor", "MultiplayerCompressor", 1 },
            { "net_TcpSendTimeoutMs", "10000", 0 },
        };
        int registered = 0;
        // Counting what is registered finds a variable that has no row in the table, which the
        // lookups by name below cannot notice.
        m_console->VisitRegisteredFunctors(
            [&registered](VQ::ConsoleFunctorBase* functor)
            {
                // With a start position of 0, rfind can match only at the front of the name, so
                // this is a plain prefix test.
                if (std::string(functor->GetName()).rfind("net_", 0) == 0)
                {
                    ++registered;
                }
            });
        // An expectation rather than an assertion, so that after a wrong count the loop still runs
        // and names a row that is not registered.
        EXPECT_EQ(registered, static_cast<int>(std::size(cases))) << "no variable of the layer is missing from the table";
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            VQ::ConsoleFunctorBase* functor = m_console->FindCommand(c.m_name, VQ::ConsoleFunctorFlags::Null);
            // Must stop the test here, because the functor is dereferenced next.
            ASSERT_NE(functor, nullptr);
            VQ::CVarFixedString value;
            ASSERT_EQ(functor->GetValueAsString(value), VQ::GetValueResult::Success);
            EXPECT_EQ(std::string(value.c_str()), c.m_value);
            EXPECT_EQ(static_cast<VQ::u32>(functor->GetFlags()), c.m_flags);
        }
    }

    TEST_F(NetworkingCvars, AreSetThroughTheConsoleAndReadBackByTheLayer)
    {
        EXPECT_TRUE(m_console->PerformCommand("net_UdpCompressor Other", VQ::ConsoleSilentMode::Silent).IsSuccess());
        EXPECT_EQ(std::string(net_UdpCompressor.Get().c_str()), "Other");
        EXPECT_TRUE(m_console->PerformCommand("net_maxPacketTrackTimeMs 500", VQ::ConsoleSilentMode::Silent).IsSuccess());
        // The text "500" has become a typed time, so this covers the parsing as well as the
        // storing.
        EXPECT_EQ(net_maxPacketTrackTimeMs.Get(), VQ::TimeMs{ 500 });
        net_UdpCompressor = VQ::CVarFixedString("MultiplayerCompressor");
        net_maxPacketTrackTimeMs = VQ::TimeMs{ 2000 };
    }
} // namespace
