/*
 * Packs asset messages to bytes, unpacks them into fresh objects and checks which fields survive,
 * which class a stream is accepted for, and how bad arguments or a missing connection are
 * reported. Each test creates a MessageContext first and keeps it alive until its last check.
 * Where asserts are expected, a RecordingTrace collects them and the whole list is compared, so
 * both their number and their order matter.
 */
#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/MessageContext.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    using namespace VqFramework::AssetSystem;

    TEST(DazazIredizireMessage, NegotiationRoundTripsThroughItsPayload)
    {
        VqFrameworkTest::MessageContext context;
        NegotiationMessage sent;
        sent.m_identifier = "Importer";
        sent.m_negotiationInfoMap[NegotiationMessage::InfoKeyBranchToken] = "0x1234ABCD";
        sent.m_negotiationInfoMap[NegotiationMessage::InfoKeyProjectName] = "Robots";

        VQStd::vector<VQ::u8> bytes;
        ASSERT_TRUE(PackMessage(sent, bytes));
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes[0], 0x00); // a binary object stream

        NegotiationMessage received;
        // The sender never sets its version, so 7 comes from its constructor. Zeroing the
        // receiver's copy proves the 7 checked below was read from the payload and is not the
        // receiver's own default.
        received.m_apiVersion = 0;
        ASSERT_TRUE(UnpackMessage(bytes.data(), bytes.size(), received));
        EXPECT_EQ(received.m_apiVersion, 7);
        EXPECT_EQ(received.m_identifier, "Importer");
        EXPECT_EQ(received.GetInfo(NegotiationMessage::InfoKeyProjectName), "Robots");
        EXPECT_EQ(received.GetInfo(NegotiationMessage::InfoKeyAssetPlatform), ""); // missing keys read empty
    }

    TEST(DazazIredizireMessage, PingIsWrittenUnderItsOwnClassId)
    {
        VqFrameworkTest::MessageContext context;
        VqTest::RecordingTrace trace;
        RequestPing ping;
        EXPECT_EQ(ping.GetMessageType(), 0xA6124CFBu);
        // Request and response share one type number, so the number alone cannot tell them apart;
        // the class id in the payload does, as the last check of this test shows.
        EXPECT_EQ(ResponsePing().GetMessageType(), ping.GetMessageType());
        EXPECT_FALSE(ping.RequireFencing());

        VQStd::vector<VQ::u8> bytes;
        ASSERT_TRUE(PackMessage(ping, bytes));
        // The root element names its class by the class's 16 id bytes.
        const VQ::Uuid id = VQ::Uuid::CreateString("{E06F6663-A168-439A-83E1-6F2215BAC0B6}");
        const auto* idBytes = reinterpret_cast<const VQ::u8*>(&id);
        // Searching the stream instead of checking a fixed offset keeps the test independent of
        // how long the stream's leading bytes are.
        auto found = std::search(bytes.begin(), bytes.end(), idBytes, idBytes + sizeof(VQ::Uuid));
        EXPECT_NE(found, bytes.end());

        RequestPing again;
        EXPECT_TRUE(UnpackMessage(bytes.data(), bytes.size(), again));
        ResponsePing wrongClass;
        EXPECT_FALSE(UnpackMessage(bytes.data(), bytes.size(), wrongClass));
    }

    TEST(DazazIredizireMessage, StatusRequestKeepsItsFieldsAndChecksItsArguments)
    {
        VqFrameworkTest::MessageContext context;
        VqTest::RecordingTrace trace;
        RequestAssetStatus byPath("Assets/Importer/robot.usda", false, true);
        VQStd::vector<VQ::u8> bytes;
        ASSERT_TRUE(PackMessage(byPath, bytes));
        // A default request already requires fencing, so this one starts from false; the true seen
        // after unpacking must then come from the payload.
        RequestAssetStatus received(false);
        ASSERT_TRUE(UnpackMessage(bytes.data(), bytes.size(), received));
        EXPECT_EQ(received.m_searchTerm, "Assets/Importer/robot.usda");
        EXPECT_FALSE(received.m_isStatusRequest);
        EXPECT_TRUE(received.RequireFencing());
        EXPECT_FALSE(received.m_assetId.IsValid());
        EXPECT_TRUE(trace.Asserts().empty());

        EXPECT_TRUE(RequestAssetStatus().RequireFencing());
        EXPECT_FALSE(RequestEscalateAsset().RequireFencing());
        EXPECT_TRUE(RequestEscalateAsset("a.usda").RequireFencing());

        // A sub id of 5 does not make the asset id valid when its guid is null.
        RequestAssetStatus nullGuid(VQ::Data::AssetId(VQ::Uuid(), 5), true);
        // The cast selects the string constructor, which reports the null pointer and leaves the
        // search term empty.
        RequestAssetStatus nullTerm(static_cast<const char*>(nullptr), true);
        EXPECT_TRUE(nullTerm.m_searchTerm.empty());
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "Invalid assetId for RequestAssetStatus", "Invalid source data for RequestAssetStatus" }));
    }

    TEST(DazazIredizireMessage, SendingWithoutAConnectionFailsAtOnce)
    {
        VqFrameworkTest::MessageContext context;
        VqTest::RecordingTrace trace;
        ResponsePing response;
        EXPECT_FALSE(SendRequest(RequestPing(), response));
        EXPECT_FALSE(SendRequest(RequestPing()));
        // Both forms of SendRequest, with and without a response, report once each, hence two
        // equal entries.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>(2, "SendRequest requires a valid SocketConnection")));
    }
} // namespace
