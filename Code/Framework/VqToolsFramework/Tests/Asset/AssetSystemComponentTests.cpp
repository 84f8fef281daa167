/*
 * Tests AssetSystemComponent against a fake socket connection, so no asset processor has to run. A
 * test sets the answer the connection will give, calls the component and reads back the recorded
 * frames: Requests holds exchanges that expect a reply, Sent holds one-way messages and the
 * component's own answers. In the other direction Push hands a frame to the handlers that Activate
 * registered. Source file notifications are queued there until OnSystemTick, so a test has to tick
 * before a listener hears of them. Deactivate removes the handlers and drops that queue, while the
 * cache of source paths lives on.
 */
#include "FakeSocketConnection.h"

#include <VqToolsFramework/API/EditorEventsBus.h>
#include <VqToolsFramework/Asset/AssetSystemComponent.h>

#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/MessageContext.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace VqToolsFramework::AssetSystem;
    namespace Fw = VqFramework::AssetSystem;
    using VqToolsFrameworkTest::FakeSocketConnection;
    using Frame = FakeSocketConnection::Frame;

    // The expected error texts further down spell out this same uuid, so the two have to change
    // together.
    const VQ::Uuid SourceUuid = VQ::Uuid::CreateString("{0B3D6F52-7B4A-4C2E-9E51-3A1C7F00D001}");

    class AssetSystemComponentTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Reflected before Init and Activate, so that the context knows the message types by
            // the time a frame is packed or handled.
            AssetSystemComponent::Reflect(&m_context.Get());
            m_component.Init();
            m_component.Activate();
        }
        void TearDown() override
        {
            m_component.Deactivate();
            // Show requests wait on this bus and not in the component. Clearing them keeps a
            // leftover from running in a later test, when this component no longer exists.
            VQ::SystemTickBus::ClearQueuedEvents();
        }

        template<class Message>
        static Message Read(const Frame& frame)
        {
            Message message;
            // EXPECT and not ASSERT, because ASSERT returns without a value and this function has
            // to return one. After a failed unpack the caller gets a message whose fields cannot
            // be relied on, but the test is already marked as failed.
            EXPECT_TRUE(Fw::UnpackMessage(frame.m_payload.data(), frame.m_payload.size(), message));
            return message;
        }

        VqFrameworkTest::MessageContext m_context;
        VqTest::RecordingTrace m_trace;
        FakeSocketConnection m_connection;
        // Declared last and therefore destroyed first, while the connection, the trace and the
        // context it may still use exist.
        AssetSystemComponent m_component;
    };

    //! Records what reaches the notification bus.
    class NotificationRecorder : public AssetSystemNotificationBus::Handler
    {
    public:
        NotificationRecorder() { BusConnect(); }
        ~NotificationRecorder() override { BusDisconnect(); }
        void SourceFileChanged(VQStd::string path, VQStd::string, VQ::Uuid) override { m_events.push_back("changed " + std::string(path.c_str())); }
        void SourceFileRemoved(VQStd::string path, VQStd::string, VQ::Uuid) override { m_events.push_back("removed " + std::string(path.c_str())); }
        void SourceFileFailed(VQStd::string path, VQStd::string, VQ::Uuid) override { m_events.push_back("failed " + std::string(path.c_str())); }
        // One list for the three kinds, so it shows the order between them as well; the folder and
        // the uuid are not kept.
        std::vector<std::string> m_events;
    };

    TEST_F(AssetSystemComponentTest, WithoutConnectionAssetInfoKeepsSizeAndPathButClearsIdAndType)
    {
        m_connection.SetConnected(false);
        VQ::Data::AssetInfo info;
        // Old values in the fields let the test tell what the call resets from what it leaves
        // alone. After a failure info is a mixture, an invalid id beside a stale size and path, so
        // a caller has to go by the return value.
        info.m_assetId = VQ::Data::AssetId(SourceUuid, 3);
        info.m_assetType = SourceUuid;
        info.m_sizeBytes = 12;
        info.m_relativePath = "old.usdc";
        VQStd::string root = "kept";
        EXPECT_FALSE(m_component.GetAssetInfoById(VQ::Data::AssetId(SourceUuid, 1), SourceUuid, "linux", info, root));
        EXPECT_FALSE(info.m_assetId.IsValid());
        EXPECT_TRUE(info.m_assetType.IsNull());
        EXPECT_EQ(info.m_sizeBytes, 12u);
        EXPECT_EQ(info.m_relativePath, "old.usdc");
        EXPECT_EQ(root, "kept");
        // A connection that is down counts as an ordinary state: nothing is sent and no error is
        // logged, unlike an exchange that fails while connected.
        EXPECT_TRUE(m_connection.Requests().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(AssetSystemComponentTest, SourceInfoBySourceUuidAsksForSubIdZeroAndCopiesTheAnswer)
    {
        Fw::SourceAssetInfoResponse answer;
        answer.m_found = true;
        answer.m_assetInfo.m_relativePath = "robots/arm.xml";
        answer.m_assetInfo.m_sizeBytes = 99;
        answer.m_watchFolder = "/project/Assets";
        m_connection.AnswerWith(answer);

        VQ::Data::AssetInfo info;
        VQStd::string folder;
        EXPECT_TRUE(m_component.GetSourceInfoBySourceUUID(SourceUuid, info, folder));
        EXPECT_EQ(info.m_relativePath, "robots/arm.xml");
        EXPECT_EQ(info.m_sizeBytes, 99u);
        EXPECT_EQ(folder, "/project/Assets");
        ASSERT_EQ(m_connection.Requests().size(), 1u);
        // The uuid names a source rather than one product, so it travels as an asset id with sub
        // id 0 and without a type.
        const auto request = Read<Fw::SourceAssetInfoRequest>(m_connection.Requests()[0]);
        EXPECT_EQ(request.m_assetId, VQ::Data::AssetId(SourceUuid, 0));
        EXPECT_TRUE(request.m_assetType.IsNull());
        EXPECT_FALSE(request.m_requireFencing);
    }

    TEST_F(AssetSystemComponentTest, FailedExchangesReportTheirOwnText)
    {
        // The connection stays up but gives no reply. This is the case that logs an error, with a
        // text for the call that was made.
        m_connection.SetResponder([](const Frame&) { return std::nullopt; });
        VQ::Data::AssetInfo info;
        VQStd::string text;
        VQStd::vector<VQStd::string> folders;
        VQStd::vector<VQ::Data::AssetInfo> products;
        struct Case
        {
            std::function<void()> m_call;
            std::string m_error;
        };
        // GetAssetJobsInfoByAssetID has two texts: a valid id is quoted in the message, while an
        // invalid one leaves nothing to search for and is reported as such.
        const std::vector<Case> cases = {
            { [&] { m_component.GetSourceInfoBySourcePath("a/b.xml", info, text); }, "Editor: Failed to send GetSourceInfoBySourcePath request for a/b.xml" },
            { [&] { m_component.GetSourceInfoBySourceUUID(SourceUuid, info, text); },
                "Editor: Failed to send GetSourceInfoBySourceUUID request for uuid: {0B3D6F52-7B4A-4C2E-9E51-3A1C7F00D001}" },
            { [&] { m_component.GetScanFolders(folders); }, "Editor: Failed to send GetScanFolders request" },
            { [&] { m_component.GetAssetSafeFolders(folders); }, "Editor: Failed to send GetScanFolders request" },
            { [&] { m_component.GetAssetsProducedBySourceUUID(SourceUuid, products); },
                "Editor: Failed to send GetAssetsProducedBySourceUUID request for uuid: {0B3D6F52-7B4A-4C2E-9E51-3A1C7F00D001}" },
            { [&] { m_component.ClearFingerprintForAsset("a/b.xml"); }, "Editor: ClearFingerprintForAsset request failed for source asset: a/b.xml" },
            { [&] { m_component.GetJobLog(77); }, "Editor: Failed to send GetJobLog Info for jobrunkey: 77" },
            { [&] { m_component.GetAssetJobsInfo("a/b.xml", true); }, "Editor: GetAssetJobsInfo request failed for search term: a/b.xml" },
            { [&] { m_component.GetAssetJobsInfoByAssetID(VQ::Data::AssetId(SourceUuid, 0x1f), true, false); },
                "Editor: GetAssetJobsInfo request failed for AssetId: " + std::string(VQ::Data::AssetId(SourceUuid, 0x1f).ToString().c_str()) },
            { [&] { m_component.GetAssetJobsInfoByAssetID(VQ::Data::AssetId(), true, false); },
                "Editor: GetAssetJobsInfo request failed, no AssetId or search term was provided" },
            { [&] { m_component.GetAbsoluteAssetDatabaseLocation(text); }, "Editor: Failed to send GetAbsoluteAssetDatabaseLocation request" },
            { [&] { m_component.GetFullSourcePathFromRelativeProductPath("x.usdc", text); }, "Editor: Failed to send GetAssetPath request for x.usdc" },
        };
        for (const Case& c : cases)
        {
            // Cleared for each case, so the comparison proves that a call logs exactly one error
            // and not merely that the text turns up somewhere.
            m_trace.Clear();
            c.m_call();
            EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ c.m_error });
        }
        EXPECT_FALSE(m_component.IsAssetPlatformEnabled("linux"));
        // The failure value is -1 because 0 is a real answer, namely that no jobs are pending.
        EXPECT_EQ(m_component.GetPendingAssetsForPlatform("linux"), -1);
    }

    TEST_F(AssetSystemComponentTest, ScanFoldersAppendAndAnEmptyAnswerIsFalse)
    {
        m_connection.AnswerWith(GetScanFoldersResponse(VQStd::vector<VQStd::string>{ "/a", "/b" }));
        VQStd::vector<VQStd::string> folders;
        EXPECT_TRUE(m_component.GetScanFolders(folders));
        // The second call adds to the vector, so two folders become four. A caller that reuses a
        // vector has to clear it first.
        EXPECT_TRUE(m_component.GetScanFolders(folders));
        EXPECT_EQ(folders, (VQStd::vector<VQStd::string>{ "/a", "/b", "/a", "/b" }));

        // The exchange works here, but an answer without folders still counts as a failure, and
        // the caller's list stays as it was.
        m_connection.AnswerWith(GetAssetSafeFoldersResponse());
        VQStd::vector<VQStd::string> safe{ "/kept" };
        EXPECT_FALSE(m_component.GetAssetSafeFolders(safe));
        EXPECT_EQ(safe, VQStd::vector<VQStd::string>{ "/kept" });
    }

    TEST_F(AssetSystemComponentTest, ProductsAreReplacedOnlyWhenFound)
    {
        // The two blank entries mark the old content: they must survive an answer of not found and
        // vanish when the source is found without products. An empty list with true thus means a
        // source that produces nothing, while false means that the source was not found.
        VQStd::vector<VQ::Data::AssetInfo> products(2);
        SourceAssetProductsInfoResponse notFound;
        m_connection.AnswerWith(notFound);
        EXPECT_FALSE(m_component.GetAssetsProducedBySourceUUID(SourceUuid, products));
        EXPECT_EQ(products.size(), 2u);

        SourceAssetProductsInfoResponse foundNone;
        foundNone.m_found = true;
        m_connection.AnswerWith(foundNone);
        EXPECT_TRUE(m_component.GetAssetsProducedBySourceUUID(SourceUuid, products));
        EXPECT_TRUE(products.empty());
        EXPECT_EQ(Read<SourceAssetProductsInfoRequest>(m_connection.Requests().back()).m_assetId, VQ::Data::AssetId(SourceUuid, 0));
    }

    TEST_F(AssetSystemComponentTest, JobStatusesFold)
    {
        using S = JobStatus;
        struct Case
        {
            std::vector<S> m_jobs;
            S m_expected;
        };
        // The result follows a ranking, not the first or last job: InProgress outranks Completed,
        // Failed outranks InProgress, and Queued wins even over a Failed that comes after it.
        // Missing ranks lowest, so a completed job beside a missing one gives Completed. No jobs
        // at all is a successful outcome with the value Missing.
        const std::vector<Case> cases = {
            { {}, S::Missing },
            { { S::Completed, S::InProgress }, S::InProgress },
            { { S::InProgress, S::Failed }, S::Failed },
            { { S::Completed, S::Queued, S::Failed }, S::Queued },
            // A job refused for its too long source name failed: its key is not done.
            { { S::Failed_InvalidSourceNameExceedsMaxLimit }, S::Failed_InvalidSourceNameExceedsMaxLimit },
            { { S::Completed, S::Failed_InvalidSourceNameExceedsMaxLimit, S::InProgress }, S::Failed_InvalidSourceNameExceedsMaxLimit },
            { { S::Missing, S::Completed }, S::Completed },
            // Jobs the asset processor does not have are not completed ones.
            { { S::Missing }, S::Missing },
            { { S::Missing, S::Missing }, S::Missing },
        };
        for (const Case& c : cases)
        {
            JobInfoContainer jobs(c.m_jobs.size());
            for (std::size_t i = 0; i < jobs.size(); ++i)
            {
                jobs[i].m_status = c.m_jobs[i];
            }
            m_connection.AnswerWith(AssetJobsInfoResponse(std::move(jobs), true));
            const auto status = m_component.GetAssetJobsStatusByJobKey("pc/usd", false);
            ASSERT_TRUE(status.IsSuccess());
            EXPECT_EQ(status.GetValue(), c.m_expected) << c.m_jobs.size() << " jobs";
        }
        // The cases send the same request, so the last one can stand for them. The job key travels
        // in the field for search terms and the flag marks it as a key. Fencing is asked for here,
        // unlike in the source info query.
        const auto request = Read<AssetJobsInfoRequest>(m_connection.Requests().back());
        EXPECT_EQ(request.m_searchTerm, "pc/usd");
        EXPECT_TRUE(request.m_isSearchTermJobKey);
        EXPECT_FALSE(request.m_escalateJobs);
        EXPECT_TRUE(request.m_requireFencing);

        // The reply holds a job, but its success flag is false and that decides. No error is
        // logged, because the exchange itself worked.
        m_connection.AnswerWith(AssetJobsInfoResponse(JobInfoContainer(1), false));
        EXPECT_FALSE(m_component.GetAssetJobsStatusByJobKey("pc/usd", false).IsSuccess());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(AssetSystemComponentTest, JobLogWithoutSuccessFailsSilently)
    {
        // The text in the reply is dropped, since the flag says that there is no log to trust.
        // Errors are reserved for exchanges that get no reply.
        m_connection.AnswerWith(AssetJobLogResponse("some text", false));
        EXPECT_FALSE(m_component.GetJobLog(5).IsSuccess());
        EXPECT_TRUE(m_trace.Errors().empty());

        m_connection.AnswerWith(AssetJobLogResponse("the log", true));
        const auto log = m_component.GetJobLog(5);
        ASSERT_TRUE(log.IsSuccess());
        EXPECT_EQ(log.GetValue(), "the log");
        const auto request = Read<AssetJobLogRequest>(m_connection.Requests().back());
        EXPECT_EQ(request.m_jobRunKey, 5u);
        EXPECT_TRUE(request.m_requireFencing);
    }

    TEST_F(AssetSystemComponentTest, PlatformQueriesOnADownConnectionGiveTheirDefaults)
    {
        DazazIredizirePendingPlatformAssetsResponse pending;
        pending.m_numberOfPendingJobs = 4;
        m_connection.AnswerWith(pending);
        EXPECT_EQ(m_component.GetPendingAssetsForPlatform("linux"), 4);
        EXPECT_EQ(Read<DazazIredizirePendingPlatformAssetsRequest>(m_connection.Requests().back()).m_platform, "linux");

        // The answer with 4 jobs is still set, so a result of 4 here would show that the
        // connection was asked although it is down.
        m_connection.SetConnected(false);
        EXPECT_EQ(m_component.GetPendingAssetsForPlatform("linux"), -1);
        EXPECT_FALSE(m_component.IsAssetPlatformEnabled("linux"));
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(AssetSystemComponentTest, PathConversionsHandBackTheInputOnFailure)
    {
        // The answer reports failure and yet carries a path, and that path is passed on to the
        // caller along with the false.
        m_connection.AnswerWith(Fw::GetRelativeProductPathFromFullSourceOrProductPathResponse(false, "answered/path"));
        VQStd::string relative;
        EXPECT_FALSE(m_component.GetRelativeProductPathFromFullSourceOrProductPath("/full/a.xml", relative));
        EXPECT_EQ(relative, "answered/path");

        // Without an answer the input path is copied to the output instead, so nothing from the
        // earlier call remains there. The root folder has no such substitute and is left
        // untouched.
        m_connection.SetConnected(false);
        EXPECT_FALSE(m_component.GetRelativeProductPathFromFullSourceOrProductPath("/full/a.xml", relative));
        EXPECT_EQ(relative, "/full/a.xml");
        VQStd::string root = "kept";
        EXPECT_FALSE(m_component.GenerateRelativeSourcePath("/full/a.xml", relative, root));
        EXPECT_EQ(relative, "/full/a.xml");
        EXPECT_EQ(root, "kept");
        // This query has no input to hand back, so its output is emptied and the stale text cannot
        // be taken for a location.
        VQStd::string location = "stale";
        EXPECT_FALSE(m_component.GetAbsoluteAssetDatabaseLocation(location));
        EXPECT_TRUE(location.empty());
    }

    TEST_F(AssetSystemComponentTest, AnsweredPathRequestsGiveTheProcessorsAnswer)
    {
        m_connection.AnswerWith(Fw::GenerateRelativeSourcePathResponse(true, "robots/arm.xml", "/project/Assets"));
        VQStd::string relative;
        VQStd::string root;
        EXPECT_TRUE(m_component.GenerateRelativeSourcePath("/project/Assets/robots/arm.xml", relative, root));
        EXPECT_EQ(relative, "robots/arm.xml");
        EXPECT_EQ(root, "/project/Assets");

        GetAbsoluteAssetDatabaseLocationResponse location;
        location.m_absoluteAssetDatabaseLocation = "/cache/assetdb.sqlite";
        location.m_isSuccess = true;
        m_connection.AnswerWith(location);
        VQStd::string path;
        EXPECT_TRUE(m_component.GetAbsoluteAssetDatabaseLocation(path));
        EXPECT_EQ(path, "/cache/assetdb.sqlite");
        EXPECT_FALSE(Read<GetAbsoluteAssetDatabaseLocationRequest>(m_connection.Requests().back()).m_requireFencing);

        // The message still holds the path from before and only the flag has changed. The empty
        // result shows that the component goes by the flag and not by whether a path came along.
        location.m_isSuccess = false;
        m_connection.AnswerWith(location);
        EXPECT_FALSE(m_component.GetAbsoluteAssetDatabaseLocation(path));
        EXPECT_TRUE(path.empty());

        m_connection.AnswerWith(AssetFingerprintClearResponse(true));
        EXPECT_TRUE(m_component.ClearFingerprintForAsset("robots/arm.xml"));
        const auto clear = Read<AssetFingerprintClearRequest>(m_connection.Requests().back());
        EXPECT_EQ(clear.m_searchTerm, "robots/arm.xml");
        EXPECT_TRUE(clear.m_requireFencing);
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(AssetSystemComponentTest, SourcePathCacheAnswersOfflineUntilItsSourceIsReported)
    {
        // The first successful lookup fills the cache, which maps the product path arm.usdc to
        // this source path.
        m_connection.AnswerWith(Fw::GetFullSourcePathFromRelativeProductPathResponse(true, "/project/Assets/arm.xml"));
        VQStd::string full;
        EXPECT_TRUE(m_component.GetFullSourcePathFromRelativeProductPath("arm.usdc", full));
        m_connection.SetConnected(false);
        full.clear();
        EXPECT_TRUE(m_component.GetFullSourcePathFromRelativeProductPath("arm.usdc", full));
        EXPECT_EQ(full, "/project/Assets/arm.xml");
        // A product that was never looked up has no cache entry, so it fails while offline, and
        // the output is cleared rather than left with the previous path.
        EXPECT_FALSE(m_component.GetFullSourcePathFromRelativeProductPath("other.usdc", full));
        EXPECT_TRUE(full.empty());

        // Matching respects case: ARM.usdc leaves the entry alone and arm.usdc drops it. The
        // report may name the cached product path, as here, or the source file, as the test after
        // this one does with arm.xml.
        m_component.SourceFileRemoved("ARM.usdc", "/project/Assets", SourceUuid);
        EXPECT_TRUE(m_component.GetFullSourcePathFromRelativeProductPath("arm.usdc", full));
        m_component.SourceFileRemoved("arm.usdc", "/project/Assets", SourceUuid);
        EXPECT_FALSE(m_component.GetFullSourcePathFromRelativeProductPath("arm.usdc", full));
    }

    // The cache answers across a restart while the processor is away, but not for a source reported gone just
    // before the stop, whose notification the stop dropped unread.
    TEST_F(AssetSystemComponentTest, ASourceReportedJustBeforeAStopIsForgottenByTheCacheThatOutlivesIt)
    {
        // A changed source has to be forgotten just like a removed one, since either report can
        // make a cached path out of date.
        for (const auto type : { SourceFileNotificationMessage::FileRemoved, SourceFileNotificationMessage::FileChanged })
        {
            SCOPED_TRACE(type);
            m_connection.SetConnected(true);
            VQStd::string full;
            m_connection.AnswerWith(Fw::GetFullSourcePathFromRelativeProductPathResponse(true, "/project/Assets/arm.xml"));
            ASSERT_TRUE(m_component.GetFullSourcePathFromRelativeProductPath("arm.usdc", full));
            m_connection.AnswerWith(Fw::GetFullSourcePathFromRelativeProductPathResponse(true, "/project/Assets/leg.xml"));
            ASSERT_TRUE(m_component.GetFullSourcePathFromRelativeProductPath("leg.usdc", full));
            // No tick follows, so the report is still waiting when Deactivate drops the queue. The
            // cache entry for arm must be gone all the same, or the next lookup would name a
            // source already reported as gone or changed.
            m_connection.Push(SourceFileNotificationMessage::MessageType, 0,
                FakeSocketConnection::Pack(SourceFileNotificationMessage("arm.xml", "/project/Assets", type, SourceUuid)));
            m_component.Deactivate();
            m_component.Activate();
            // While connected, the answer set last would give leg.xml for arm.usdc as well. Taking
            // the connection down leaves only the cache to reply.
            m_connection.SetConnected(false);
            full.clear();
            EXPECT_FALSE(m_component.GetFullSourcePathFromRelativeProductPath("arm.usdc", full)) << full.c_str();
            EXPECT_TRUE(m_component.GetFullSourcePathFromRelativeProductPath("leg.usdc", full));
            EXPECT_EQ(full, "/project/Assets/leg.xml") << "the other sources still answer while the processor is away";
            // Forgets the surviving entry too, so the second pass does not start with a path
            // cached by the first.
            m_component.SourceFileRemoved("leg.xml", "/project/Assets", SourceUuid);
        }
    }

    TEST_F(AssetSystemComponentTest, SourcePathsMayBeLookedUpOnOneThreadWhileTheTickReportsTheirSources)
    {
        m_connection.AnswerWith(Fw::GetFullSourcePathFromRelativeProductPathResponse(true, "/s/a.xml"));
        std::atomic<bool> looking{ true };
        // Plays the part of the system tick: it keeps reporting a.xml as changed, which drops
        // cache entries while the other thread is adding them.
        std::thread tick(
            [&]
            {
                while (looking)
                {
                    AssetSystemNotificationBus::Broadcast(&AssetSystemNotifications::SourceFileChanged, "a.xml", "/s", SourceUuid);
                }
            });
        bool found = true;
        // A new key in each round misses the cache and causes an insertion. Repeating one key
        // would mostly read, and would hardly bring insertion and removal together.
        for (int i = 0; i < 20000; ++i)
        {
            char key[32];
            std::snprintf(key, sizeof key, "p%d.usdc", i);
            VQStd::string full;
            bool answered = false;
            AssetSystemRequestBus::BroadcastResult(answered, &AssetSystemRequest::GetFullSourcePathFromRelativeProductPath, key, full);
            // Results are gathered in a flag and checked after the join. A failing ASSERT inside
            // the loop would return while the thread is still joinable, and destroying it then
            // ends the whole program.
            found = found && answered && full == "/s/a.xml";
        }
        // Has to be reset before the join, because the other loop stops on nothing else.
        looking = false;
        tick.join();
        EXPECT_TRUE(found);
    }

    TEST_F(AssetSystemComponentTest, NotificationsWaitForTheNextTickInTheirOrder)
    {
        // Printfs are not recorded at level 2, so the unknown type 3 and the three stray bytes
        // below are dropped without a line. After the switch to level 3, the same two kinds of
        // fault print one line each.
        m_trace.SetTraceLogLevel(2);
        NotificationRecorder recorder;
        const auto push = [&](const SourceFileNotificationMessage& message)
        { m_connection.Push(SourceFileNotificationMessage::MessageType, 0, FakeSocketConnection::Pack(message)); };
        push(SourceFileNotificationMessage("b.xml", "/s", SourceFileNotificationMessage::FileRemoved, SourceUuid));
        push(SourceFileNotificationMessage("a.xml", "/s", SourceFileNotificationMessage::FileChanged, SourceUuid));
        push(SourceFileNotificationMessage("c.xml", "/s", static_cast<SourceFileNotificationMessage::NotificationType>(3), SourceUuid));
        m_connection.Push(SourceFileNotificationMessage::MessageType, 0, { 1, 2, 3 });
        // Nothing is delivered during the push. Frames arrive on the receive thread, and the wait
        // for a tick spares the listeners from being called there.
        EXPECT_TRUE(recorder.m_events.empty());

        m_trace.SetTraceLogLevel(3);
        push(SourceFileNotificationMessage("d.xml", "/s", static_cast<SourceFileNotificationMessage::NotificationType>(7), SourceUuid));
        m_connection.Push(SourceFileNotificationMessage::MessageType, 0, {});
        EXPECT_EQ(m_trace.Printfs(),
            (std::vector<std::string>{ "AssetSystem: Unknown SourceFileNotificationMessage type\n", "AssetSystem: Problem deserializing SourceFileNotificationMessage\n" }));

        // Delivery follows the order of arrival, b before a, and the frames that could not be
        // understood leave no event between them.
        m_component.OnSystemTick();
        EXPECT_EQ(recorder.m_events, (std::vector<std::string>{ "removed b.xml", "changed a.xml" }));
        // The first tick emptied the queue, so a second one must not deliver the same events
        // again.
        m_component.OnSystemTick();
        EXPECT_EQ(recorder.m_events.size(), 2u);
    }

    TEST_F(AssetSystemComponentTest, AssetBrowserQuestionsAreAnsweredAndShowRequestsReachTheEditor)
    {
        m_connection.Push(WantAssetBrowserShowRequest::MessageType, 5, FakeSocketConnection::Pack(WantAssetBrowserShowRequest()));
        ASSERT_EQ(m_connection.Sent().size(), 1u);
        EXPECT_EQ(m_connection.Sent()[0].m_type, 0x2784CBB9u);
        // The answer carries the serial of the question with the top bit set, 0x80000000 | 5 =
        // 0x80000005, which lets the other side match the two.
        EXPECT_EQ(m_connection.Sent()[0].m_serial, 0x80000005u);
        EXPECT_EQ(Read<WantAssetBrowserShowResponse>(m_connection.Sent()[0]).m_processId, 0u);

        struct Editor : VqToolsFramework::EditorEventsBus::Handler
        {
            Editor() { BusConnect(); }
            ~Editor() override { BusDisconnect(); }
            void ShowAssetBrowserAtPath(const VQStd::string& path) override { m_paths.push_back(path); }
            std::vector<VQStd::string> m_paths;
        } editor;
        AssetBrowserShowRequest show;
        // The two escaped bytes are one UTF-8 letter and must come through packing and unpacking
        // unchanged. The second escape ends at the r, which is no hexadecimal digit.
        show.m_filePath = "Assets/\xC3\xA4rm.xml";
        m_connection.Push(AssetBrowserShowRequest::MessageType, 0, FakeSocketConnection::Pack(show));
        EXPECT_TRUE(editor.m_paths.empty());
        // Show requests are queued on the system tick bus rather than in the component's own
        // queue, so running the bus events delivers them and OnSystemTick is not needed.
        VQ::SystemTickBus::ExecuteQueuedEvents();
        EXPECT_EQ(editor.m_paths, std::vector<VQStd::string>{ "Assets/\xC3\xA4rm.xml" });
    }

    TEST_F(AssetSystemComponentTest, DeactivationRemovesTheHandlersAndDropsQueuedNotifications)
    {
        // One handler for each kind of frame the component listens to: source file notifications,
        // the question whether it wants to show the browser, and the show request.
        EXPECT_EQ(m_connection.HandlerCount(), 3u);
        NotificationRecorder recorder;
        m_connection.Push(SourceFileNotificationMessage::MessageType, 0,
            FakeSocketConnection::Pack(SourceFileNotificationMessage("a.xml", "/s", SourceFileNotificationMessage::FileFailed, SourceUuid)));
        m_component.Deactivate();
        EXPECT_EQ(m_connection.HandlerCount(), 0u);
        m_component.Activate();
        // Ticked only after the new activation, to show that a report from before the stop does
        // not come back to life.
        m_component.OnSystemTick();
        EXPECT_TRUE(recorder.m_events.empty());
    }

    TEST_F(AssetSystemComponentTest, ASecondActivationKeepsOneSetOfHandlers)
    {
        // SetUp has activated the component already, so this is a second call without a stop in
        // between. Registering again would make six handlers, and the frames below would give two
        // events and two answers.
        m_component.Activate();
        EXPECT_EQ(m_connection.HandlerCount(), 3u);
        NotificationRecorder recorder;
        m_connection.Push(SourceFileNotificationMessage::MessageType, 0,
            FakeSocketConnection::Pack(SourceFileNotificationMessage("a.xml", "/s", SourceFileNotificationMessage::FileChanged, SourceUuid)));
        m_connection.Push(WantAssetBrowserShowRequest::MessageType, 5, FakeSocketConnection::Pack(WantAssetBrowserShowRequest()));
        m_component.OnSystemTick();
        EXPECT_EQ(recorder.m_events, std::vector<std::string>{ "changed a.xml" });
        EXPECT_EQ(m_connection.Sent().size(), 1u) << "one answer per question";
        m_component.Deactivate();
        EXPECT_EQ(m_connection.HandlerCount(), 0u) << "no handler outlives the deactivation";
        m_component.Activate();
        EXPECT_EQ(m_connection.HandlerCount(), 3u);
    }

    // A component destroyed while active leaves nothing on the connection that would call into it: the next frame
    // from the processor would reach a freed component on the receive thread.
    TEST_F(AssetSystemComponentTest, AComponentDestroyedWhileActiveLeavesNoHandlerOnTheConnection)
    {
        // Takes the fixture's own component off the connection first, so the handler counts below
        // belong to the other one alone.
        m_component.Deactivate();
        auto other = std::make_unique<AssetSystemComponent>();
        other->Init();
        other->Activate();
        ASSERT_EQ(m_connection.HandlerCount(), 3u);
        other.reset(); // the buses report their handlers destroyed while connected, and let them go
        EXPECT_EQ(m_connection.HandlerCount(), 0u);
        m_connection.Push(SourceFileNotificationMessage::MessageType, 0,
            FakeSocketConnection::Pack(SourceFileNotificationMessage("a.xml", "/s", SourceFileNotificationMessage::FileChanged, SourceUuid)));
        // A handler left behind would answer this question, and the answer would show up in Sent.
        m_connection.Push(WantAssetBrowserShowRequest::MessageType, 5, FakeSocketConnection::Pack(WantAssetBrowserShowRequest()));
        EXPECT_TRUE(m_connection.Sent().empty());
    }

    TEST_F(AssetSystemComponentTest, SourceAssetTypesAreRegisteredOneWay)
    {
        m_component.RegisterSourceAssetType(SourceUuid, "*.xml");
        m_component.UnregisterSourceAssetType(SourceUuid);
        // Both messages are found in Sent and not in Requests, as no reply is awaited for them.
        ASSERT_EQ(m_connection.Sent().size(), 2u);
        const auto registered = Read<Fw::RegisterSourceAssetRequest>(m_connection.Sent()[0]);
        EXPECT_EQ(registered.m_assetType, SourceUuid);
        EXPECT_EQ(registered.m_assetFileFilter, "*.xml");
        EXPECT_EQ(m_connection.Sent()[1].m_type, Fw::UnregisterSourceAssetRequest::MessageType);

        m_connection.SetConnected(false);
        m_component.RegisterSourceAssetType(SourceUuid, "*.xml");
        // While the connection is down the registration does not reach it, so the count stays at
        // the two messages from before.
        EXPECT_EQ(m_connection.Sent().size(), 2u);
    }
} // namespace
