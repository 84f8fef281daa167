/*
 * Checks the messages that tools exchange with the asset processor, and the script buses reflected
 * along with them. Most tests build a message, pack it to bytes, unpack it into a new one and
 * compare the fields, which shows what really travels on the wire. Others check the type ids, what
 * the constructors fill in or assert on, and who owns a list after it is passed in. The recorded
 * trace turns asserts into text that a test can compare.
 */
#include <VqToolsFramework/Asset/AssetSystemComponent.h>
#include <VqToolsFramework/Asset/DazazIredizireMessages.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/MessageContext.h>

#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorEBus.h>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework::AssetSystem;
    using VqFramework::AssetSystem::PackMessage;
    using VqFramework::AssetSystem::UnpackMessage;

    class ToolsAssetSystemMessagesTest : public ::testing::Test
    {
    protected:
        // Reflection has to come before any round trip, because packing and unpacking work from
        // the reflected classes.
        void SetUp() override { AssetSystemComponent::Reflect(&m_context.Get()); }

        // Unpacks into a default-built message, so a field that is not sent comes back with its
        // default and not with the value that was set. The checks inside are EXPECT because ASSERT
        // cannot be used in a function that returns a value.
        template<class Message>
        Message RoundTrip(const Message& sent)
        {
            VQStd::vector<VQ::u8> bytes;
            EXPECT_TRUE(PackMessage(sent, bytes));
            Message received;
            EXPECT_TRUE(UnpackMessage(bytes.data(), bytes.size(), received));
            return received;
        }

        VqFrameworkTest::MessageContext m_context;
        VqTest::RecordingTrace m_trace;
    };

    TEST(ToolsAssetSystemScript, TheAssetEditorBusesAreExposedWithTheirEvents)
    {
        // Set up before the reflection so that asserts and errors raised while reflecting are
        // recorded too.
        VqTest::RecordingTrace trace;
        VQ::BehaviorContext behavior;
        AssetSystemComponent::Reflect(&behavior);
        struct Case
        {
            const char* m_bus;
            std::vector<std::string> m_events;
        };
        // The event names are listed alphabetically, to match the sorted names gathered below.
        const Case cases[] = {
            { "AssetEditorRequestsBus", { "CreateNewAsset", "OpenAssetEditorById" } },
            { "AssetEditorWidgetRequestsBus", { "CreateAsset", "OpenAssetById", "SaveAssetAs" } },
        };
        for (const Case& c : cases)
        {
            const VQ::BehaviorEBus* bus = behavior.FindEBusByReflectedName(c.m_bus);
            // Stops the test here, since the lines below read through the pointer.
            ASSERT_NE(bus, nullptr) << c.m_bus;
            std::vector<std::string> events;
            for (const auto& [name, sender] : bus->m_events)
            {
                events.emplace_back(name.c_str());
            }
            // The order in which the bus holds its events is not what is tested, so the names are
            // sorted before the comparison.
            std::sort(events.begin(), events.end());
            EXPECT_EQ(events, c.m_events) << c.m_bus;
            EXPECT_EQ(bus->m_attributes.size(), 4u) << c.m_bus;
        }
        EXPECT_TRUE(trace.Asserts().empty());
        EXPECT_TRUE(trace.Errors().empty());
    }

    TEST_F(ToolsAssetSystemMessagesTest, FolderRequestsCarryNoFencingFlagWhileOtherRequestsDo)
    {
        GetScanFoldersRequest scan;
        // Set to true on purpose: getting false back shows that the flag was not carried over.
        scan.m_requireFencing = true;
        EXPECT_FALSE(RoundTrip(scan).m_requireFencing);
        GetAssetSafeFoldersRequest safe;
        safe.m_requireFencing = true;
        EXPECT_FALSE(RoundTrip(safe).m_requireFencing);

        // The counterpart: a request that does carry the flag brings the same value back.
        WantAssetBrowserShowRequest want;
        want.m_requireFencing = true;
        EXPECT_TRUE(RoundTrip(want).m_requireFencing);
    }

    TEST_F(ToolsAssetSystemMessagesTest, ResponsesShareTheirRequestsTypeExceptTheAssetBrowserAnswer)
    {
        EXPECT_EQ(AssetJobsInfoResponse().GetMessageType(), AssetJobsInfoRequest().GetMessageType());
        // Written as literal numbers, so that an id that changes is noticed even if request and
        // response change together.
        EXPECT_EQ(GetScanFoldersResponse().GetMessageType(), 0x01274152u);
        EXPECT_EQ(SourceAssetProductsInfoResponse().GetMessageType(), 0x97F169FCu);
        EXPECT_EQ(WantAssetBrowserShowRequest().GetMessageType(), 0xA861BC09u);
        // The one answer here with an id of its own: it differs from that of its request on the
        // line above.
        EXPECT_EQ(WantAssetBrowserShowResponse().GetMessageType(), 0x2784CBB9u);
    }

    TEST_F(ToolsAssetSystemMessagesTest, JobsRequestConstructorsFillTheirOwnFields)
    {
        // The single flag is the fencing flag; escalation stays on by default, and the asset id
        // stays invalid because the search goes by term.
        const AssetJobsInfoRequest byTerm("Assets/arm.xml", false);
        EXPECT_TRUE(byTerm.m_escalateJobs);
        EXPECT_FALSE(byTerm.m_isSearchTermJobKey);
        EXPECT_FALSE(byTerm.m_assetId.IsValid());
        EXPECT_FALSE(byTerm.m_requireFencing);

        const VQ::Data::AssetId id(VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}"), 7);
        // Here the first flag is escalation and the second is fencing. They are given different
        // values so that a swap would show.
        const AssetJobsInfoRequest byId(id, false, true);
        EXPECT_TRUE(byId.m_searchTerm.empty());
        EXPECT_FALSE(byId.m_escalateJobs);
        EXPECT_EQ(byId.m_assetId, id);
        EXPECT_TRUE(byId.m_requireFencing);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(ToolsAssetSystemMessagesTest, JobsResponseTakesTheCallersListOver)
    {
        // Two jobs with only the second one marked, so both the number of entries and their
        // positions are checked.
        JobInfoContainer jobs(2);
        jobs[1].m_jobKey = "usd";
        const AssetJobsInfoResponse response(jobs, true);
        // The constructor empties the list it is given, even though it is passed without a move. A
        // caller that still needs the jobs has to copy them first.
        EXPECT_TRUE(jobs.empty());
        ASSERT_EQ(response.m_jobList.size(), 2u);
        EXPECT_EQ(response.m_jobList[1].m_jobKey, "usd");
    }

    TEST_F(ToolsAssetSystemMessagesTest, ConstructorsAssertOnEmptyInputAndStillBuild)
    {
        const VQ::Uuid uuid = VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}");
        // Both paths are empty, which gives one assert for each, the relative path first. The type
        // and the id must still be stored.
        const SourceFileNotificationMessage notification("", "", SourceFileNotificationMessage::FileFailed, uuid);
        EXPECT_EQ(notification.m_type, SourceFileNotificationMessage::FileFailed);
        EXPECT_EQ(notification.m_sourceUUID, uuid);
        EXPECT_EQ(m_trace.Asserts(),
            (std::vector<std::string>{ "SourceFileNotificationMessage: empty relative path", "SourceFileNotificationMessage: empty scanFolder" }));

        // Drops the two asserts from above, so the next comparison sees only those of the two
        // requests.
        m_trace.Clear();
        // A run key of 0 counts as invalid, and an empty search term is reported in the same way.
        const AssetJobLogRequest log(0, true);
        const AssetJobsInfoRequest jobs(VQStd::string(), true);
        EXPECT_EQ(m_trace.Asserts(),
            (std::vector<std::string>{ "AssetJobLogRequest: asset run key is invalid", "AssetJobsInfoRequest: Search Term is empty" }));
    }

    TEST_F(ToolsAssetSystemMessagesTest, FieldsSurviveTheWire)
    {
        AssetJobsInfoRequest jobs("pc/robot", true);
        // Both flags are set to the opposite of what the constructor gives them, so a flag lost on
        // the way would come back with the wrong value.
        jobs.m_isSearchTermJobKey = true;
        jobs.m_escalateJobs = false;
        const AssetJobsInfoRequest jobsBack = RoundTrip(jobs);
        EXPECT_EQ(jobsBack.m_searchTerm, "pc/robot");
        EXPECT_TRUE(jobsBack.m_isSearchTermJobKey);
        EXPECT_FALSE(jobsBack.m_escalateJobs);
        EXPECT_TRUE(jobsBack.m_requireFencing);

        SourceAssetProductsInfoResponse products;
        products.m_found = true;
        products.m_productsAssetInfo.resize(1);
        products.m_productsAssetInfo[0].m_relativePath = "robot.usdc";
        products.m_productsAssetInfo[0].m_sizeBytes = 42;
        const SourceAssetProductsInfoResponse productsBack = RoundTrip(products);
        EXPECT_TRUE(productsBack.m_found);
        // The size is asserted first because the next lines index into the list.
        ASSERT_EQ(productsBack.m_productsAssetInfo.size(), 1u);
        EXPECT_EQ(productsBack.m_productsAssetInfo[0].m_relativePath, "robot.usdc");
        EXPECT_EQ(productsBack.m_productsAssetInfo[0].m_sizeBytes, 42u);

        // FileRemoved and two different paths make a mix-up of the fields visible.
        const SourceFileNotificationMessage notification(
            "robot.xml", "/project/Assets", SourceFileNotificationMessage::FileRemoved, VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}"));
        const SourceFileNotificationMessage notificationBack = RoundTrip(notification);
        EXPECT_EQ(notificationBack.m_relativeSourcePath, "robot.xml");
        EXPECT_EQ(notificationBack.m_scanFolder, "/project/Assets");
        EXPECT_EQ(notificationBack.m_type, SourceFileNotificationMessage::FileRemoved);
        EXPECT_EQ(notificationBack.m_sourceUUID, notification.m_sourceUUID);

        JobInfoContainer list(1);
        list[0].m_status = JobStatus::Failed;
        list[0].m_jobRunKey = 99;
        // The list is handed over to a temporary response, so only the unpacked copy is read from
        // here on.
        const AssetJobsInfoResponse listBack = RoundTrip(AssetJobsInfoResponse(std::move(list), true));
        ASSERT_EQ(listBack.m_jobList.size(), 1u);
        // The status and the run key belong to the list's entry, so this also shows that nested
        // entries are packed with their own fields.
        EXPECT_EQ(listBack.m_jobList[0].m_status, JobStatus::Failed);
        EXPECT_EQ(listBack.m_jobList[0].m_jobRunKey, 99u);
        EXPECT_TRUE(listBack.m_success);
    }
} // namespace
