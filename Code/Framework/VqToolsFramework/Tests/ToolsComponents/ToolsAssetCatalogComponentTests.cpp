/*
 * Drives a ToolsAssetCatalogComponent through a fake socket connection that records the requests
 * and returns prepared, missing or broken answers. A test sets the answer first, calls the
 * component, then checks the returned value, the recorded request and the errors or asserts caught
 * by the trace. Two tests run loading threads while the main thread switches the platform or
 * toggles the catalog, and they read the shared records after joining the threads. The tests
 * without the fixture cover the component's lifetime, its reflection and its place in the asset
 * manager, which has to be created before a type can be enabled.
 */
#include "../Asset/FakeSocketConnection.h"

#include <VqToolsFramework/ToolsComponents/ToolsAssetCatalogComponent.h>

#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/MessageContext.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using DazazIredizire::ToolsAssetCatalogComponent;
    namespace Fw = VqFramework::AssetSystem;
    using VqToolsFrameworkTest::FakeSocketConnection;
    using Frame = FakeSocketConnection::Frame;
    using Type = Fw::AssetDependencyInfoRequest::DependencyType;

    const VQ::Uuid AssetUuid = VQ::Uuid::CreateString("{5E0C2B71-2D4F-4A63-8C1E-7F3A9B00C001}");
    const VQ::Uuid TypeUuid = VQ::Uuid::CreateString("{5E0C2B71-2D4F-4A63-8C1E-7F3A9B00C002}");
    // Id and OtherId share the uuid and differ only in the second part, 7 against 8, so a
    // comparison by uuid alone would mix them up.
    const VQ::Data::AssetId Id(AssetUuid, 7);
    const VQ::Data::AssetId OtherId(AssetUuid, 8);

    // With found false the id, type, size and path are blank, but the root folder is still filled
    // in. That lets a test show that a root alone does not produce a stream name.
    Fw::AssetInfoResponse InfoResponse(bool found, const char* root, const char* relativePath = "models/arm.usdc")
    {
        Fw::AssetInfoResponse response;
        response.m_found = found;
        response.m_rootFolder = root;
        response.m_assetInfo.m_assetId = found ? Id : VQ::Data::AssetId();
        response.m_assetInfo.m_assetType = found ? TypeUuid : VQ::Uuid();
        response.m_assetInfo.m_sizeBytes = found ? 1234 : 0;
        response.m_assetInfo.m_relativePath = found ? relativePath : "";
        return response;
    }

    //! One dependency, listed also in the no-load set and as preloaded.
    Fw::AssetDependencyInfoResponse FoundDependencies()
    {
        Fw::AssetDependencyInfoResponse found;
        found.m_found = true;
        found.m_dependencies.push_back(VQ::Data::ProductDependency(OtherId, {}));
        found.m_noloadSet.insert(OtherId);
        found.m_preloadAssetList[Id].insert(OtherId);
        return found;
    }

    // Each test starts with an initialised and active component on the platform "linux". A test
    // that expects another platform has to switch it before making the request.
    class ToolsAssetCatalogComponentTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_component.Init();
            m_component.Activate();
            m_component.SetActivePlatform("linux");
        }
        // Runs also after a test that has already deactivated the component, and mostly with no
        // asset manager in existence, so Deactivate has to bear both a second call and a missing
        // manager.
        void TearDown() override { m_component.Deactivate(); }

        // Turns a recorded payload back into a message. The caller picks the type, which has to
        // match what was sent. A payload that cannot be unpacked fails the test but does not stop
        // it, and the message is returned as far as it was filled.
        template<class Message>
        static Message Read(const Frame& frame)
        {
            Message message;
            EXPECT_TRUE(Fw::UnpackMessage(frame.m_payload.data(), frame.m_payload.size(), message));
            return message;
        }
        //! The connection is up but drops every request unanswered.
        void DropRequests()
        {
            // An empty optional means that no reply comes at all. An optional holding bytes is
            // delivered as a reply, even if the bytes make no sense, and that leads to a different
            // kind of failure.
            m_connection.SetResponder([](const Frame&) { return std::optional<std::vector<VQ::u8>>(); });
        }

        // Members are built from top to bottom and destroyed in reverse, so the context, the trace
        // and the connection are there before the component and outlive it. Moving the component
        // up would break that.
        VqFrameworkTest::MessageContext m_context;
        VqTest::RecordingTrace m_trace;
        FakeSocketConnection m_connection;
        ToolsAssetCatalogComponent m_component;
    };

    TEST_F(ToolsAssetCatalogComponentTest, WithoutConnectionEveryAnswerIsEmptyAndNothingIsSent)
    {
        m_connection.SetConnected(false);
        // A good answer is prepared although the connection is down. If the component asked all
        // the same, the found asset would show up in the results below.
        m_connection.AnswerWith(InfoResponse(true, "/cache"));

        EXPECT_FALSE(m_component.GetAssetInfoById(Id).m_assetId.IsValid());
        EXPECT_TRUE(m_component.GetAssetPathById(Id).empty());
        EXPECT_FALSE(m_component.GetAssetIdByPath("models/arm.usdc", TypeUuid, false).IsValid());
        EXPECT_FALSE(m_component.GetStreamInfoForLoad(Id, TypeUuid).IsValid());

        // Both sets start out filled, so finding them empty later proves that they were
        // overwritten and not merely left alone.
        VQStd::unordered_set<VQ::Data::AssetId> noload{ OtherId };
        VQ::Data::PreloadAssetListType preload{ { Id, { OtherId } } };
        const std::vector<VQ::Data::ProductDependencyOutcome> outcomes{ m_component.GetDirectProductDependencies(Id),
            m_component.GetAllProductDependencies(Id), m_component.GetLoadBehaviorProductDependencies(Id, noload, preload) };
        for (const auto& outcome : outcomes)
        {
            ASSERT_FALSE(outcome.IsSuccess());
            EXPECT_EQ(outcome.GetError(), "No tool connection present.");
        }
        // The caller's sets are overwritten with the (empty) response's, also on failure.
        EXPECT_TRUE(noload.empty());
        EXPECT_TRUE(preload.empty());
        EXPECT_TRUE(m_connection.Requests().empty());
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(ToolsAssetCatalogComponentTest, StreamInfoForLoadJoinsTheRootFolderAndAsksForTheTypeOnThePlatform)
    {
        // The first three fields shape the answer and the last three are the expected stream info.
        // An empty m_name stands for no stream, whether the asset was missing or its path was
        // refused.
        struct Case
        {
            bool m_found;
            const char* m_root;
            const char* m_relative;
            std::string m_name;
            VQ::u64 m_length;
            VQ::u32 m_flags;
        };
        // An empty root adds no leading slash, as the second row shows. Dots inside a name are not
        // a step upwards, so "models/..arm/x..usdc" passes. In "models\..\..\secret" one step goes
        // down and two go up, which ends one level above the folder, and the backslashes count as
        // separators too.
        const Case cases[] = {
            { true, "/cache/linux", "models/arm.usdc", "/cache/linux/models/arm.usdc", 1234, 1 },
            { true, "", "models/arm.usdc", "models/arm.usdc", 1234, 1 },
            { false, "/cache/linux", "models/arm.usdc", "", 0, 0 },
            { true, "/cache/linux", "models/..arm/x..usdc", "/cache/linux/models/..arm/x..usdc", 1234, 1 },
            // The peer's path may not lead out of the folder it names.
            { true, "/cache/linux", "../../home/user/.ssh/id_rsa", "", 0, 0 },
            { true, "/cache/linux", "models\\..\\..\\secret", "", 0, 0 },
            { true, "/cache/linux", "/etc/passwd", "", 0, 0 },
            { true, "", "../outside.usdc", "", 0, 0 },
            // A found asset that names no file below the folder cannot be streamed: the folder itself is no asset.
            { true, "/cache/linux", "", "", 0, 0 },
            { true, "/cache/linux", ".", "", 0, 0 },
            { true, "/cache/linux", "models/./", "", 0, 0 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_root) + " " + c.m_relative + (c.m_found ? " found" : " missing"));
            m_connection.AnswerWith(InfoResponse(c.m_found, c.m_root, c.m_relative));
            // The trace keeps growing from case to case, so only the difference counts. A found
            // asset with no resulting name must add exactly one error, while an asset that was not
            // found adds none, because a plain miss is an ordinary answer.
            const std::size_t errorsBefore = m_trace.Errors().size();
            const VQ::Data::AssetStreamInfo info = m_component.GetStreamInfoForLoad(Id, TypeUuid);
            EXPECT_EQ(m_trace.Errors().size() - errorsBefore, c.m_found && c.m_name.empty() ? 1u : 0u) << "a refused path is reported";
            EXPECT_EQ(std::string(info.m_streamName.c_str()), c.m_name);
            EXPECT_EQ(info.m_dataLen, c.m_length);
            EXPECT_EQ(info.m_streamFlags, c.m_flags);
            EXPECT_EQ(info.m_dataOffset, 0u);

            ASSERT_FALSE(m_connection.Requests().empty());
            // Requests pile up over the cases, so the newest one belongs to this case. The
            // reference points into the connection's list and is used before another request is
            // made.
            const Frame& frame = m_connection.Requests().back();
            EXPECT_EQ(frame.m_type, Fw::AssetInfoRequest::MessageType);
            const auto request = Read<Fw::AssetInfoRequest>(frame);
            EXPECT_EQ(request.m_assetId, Id);
            EXPECT_EQ(request.m_assetType, TypeUuid);
            EXPECT_EQ(request.m_platformName, "linux");
        }
    }

    TEST_F(ToolsAssetCatalogComponentTest, AssetInfoIsPassedThroughWhetherFoundOrNot)
    {
        Fw::AssetInfoResponse unknown = InfoResponse(false, "");
        unknown.m_assetInfo.m_sizeBytes = 99; // a "not found" answer still reaches the caller as it came
        m_connection.AnswerWith(unknown);
        const VQ::Data::AssetInfo info = m_component.GetAssetInfoById(OtherId);
        EXPECT_FALSE(info.m_assetId.IsValid());
        EXPECT_EQ(info.m_sizeBytes, 99u);
        EXPECT_TRUE(m_component.GetAssetPathById(OtherId).empty());

        m_connection.AnswerWith(InfoResponse(true, "/cache"));
        // The platform is taken when a request is made, so a switch on an active component already
        // shows in the next request, without activating it again.
        m_component.SetActivePlatform("server");
        const VQ::Data::AssetInfo known = m_component.GetAssetInfoById(Id);
        EXPECT_EQ(known.m_assetId, Id);
        EXPECT_EQ(known.m_assetType, TypeUuid);
        EXPECT_EQ(m_component.GetAssetPathById(Id), "models/arm.usdc");
        // The last request comes from GetAssetPathById, which gets the path by asking for the
        // asset's info. Neither call is given a type, so the request carries a null one.
        const auto request = Read<Fw::AssetInfoRequest>(m_connection.Requests().back());
        EXPECT_EQ(request.m_platformName, "server");
        EXPECT_TRUE(request.m_assetType.IsNull());
    }

    TEST_F(ToolsAssetCatalogComponentTest, AssetIdByPathAsksByPathAndRefusesAutoRegistrationButStillAnswers)
    {
        m_connection.AnswerWith(InfoResponse(true, "/cache"));
        EXPECT_EQ(m_component.GetAssetIdByPath("models/arm.usdc", VQ::Uuid(), false), Id);
        EXPECT_TRUE(m_trace.Asserts().empty());

        EXPECT_EQ(m_component.GetAssetIdByPath("models/arm.usdc", TypeUuid, true), Id);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Auto registration is invalid during asset processing." });
        // This is the request of the second call, sent in spite of the assertion. A lookup by path
        // leaves the id invalid, so the path is what identifies the asset to the peer.
        const auto request = Read<Fw::AssetInfoRequest>(m_connection.Requests().back());
        EXPECT_EQ(request.m_assetPath, "models/arm.usdc");
        EXPECT_FALSE(request.m_assetId.IsValid());
        EXPECT_EQ(request.m_platformName, "linux");

        m_connection.AnswerWith(InfoResponse(false, ""));
        EXPECT_FALSE(m_component.GetAssetIdByPath("missing.usdc", VQ::Uuid(), false).IsValid());
    }

    TEST_F(ToolsAssetCatalogComponentTest, FailedExchangesAreReportedAndAnsweredEmpty)
    {
        DropRequests();
        const std::string idText = Id.ToString().c_str();
        EXPECT_FALSE(m_component.GetAssetInfoById(Id).m_assetId.IsValid());
        EXPECT_FALSE(m_component.GetStreamInfoForLoad(Id, TypeUuid).IsValid());
        EXPECT_FALSE(m_component.GetAssetIdByPath("models/arm.usdc", VQ::Uuid(), false).IsValid());
        const VQ::Data::ProductDependencyOutcome dependencies = m_component.GetDirectProductDependencies(Id);
        ASSERT_FALSE(dependencies.IsSuccess());
        // Here a connection exists but no answer came, so the outcome's error stays empty and the
        // reason is found only in the trace. Without any connection it is the other way round: the
        // outcome carries a text and the trace stays empty.
        EXPECT_EQ(dependencies.GetError(), "");

        // One error is expected per call, in the order of the calls. The first text appears twice
        // because GetStreamInfoForLoad makes the same info request as GetAssetInfoById and reports
        // its failure under that name.
        const std::vector<std::string> expected{
            "ToolsAssetCatalogComponent: Failed to send GetAssetInfoById request for " + idText,
            "ToolsAssetCatalogComponent: Failed to send GetAssetInfoById request for " + idText,
            "ToolsAssetCatalogComponent: Failed to send GetAssetIdByPath request for models/arm.usdc",
            "ToolsAssetCatalogComponent: Failed to send GetProductDependencies request for " + idText,
        };
        EXPECT_EQ(m_trace.Errors(), expected);

        // An answer that is not a message is a failed exchange too.
        m_trace.Clear();
        // These four bytes arrive as a reply, so the exchange itself works and the failure comes
        // from unpacking them.
        m_connection.SetResponder([](const Frame&) { return std::optional<std::vector<VQ::u8>>(std::vector<VQ::u8>{ 0xde, 0xad, 0xbe, 0xef }); });
        EXPECT_TRUE(m_component.GetAssetPathById(Id).empty());
        const std::vector<std::string> errors = m_trace.Errors();
        ASSERT_FALSE(errors.empty());
        // Unpacking may record errors of its own before the component reports the failed request,
        // so only the last error is compared.
        EXPECT_EQ(errors.back(), expected[0]);
        const std::vector<std::string> warnings = m_trace.Warnings();
        ASSERT_FALSE(warnings.empty());
        EXPECT_NE(warnings.back().find("DazazIredizireConnection: Unable to deserialize the response"), std::string::npos);
    }

    TEST_F(ToolsAssetCatalogComponentTest, DependencyRequestsNameTheirKindAndReturnTheAnswer)
    {
        m_connection.AnswerWith(FoundDependencies());

        VQStd::unordered_set<VQ::Data::AssetId> noload;
        VQ::Data::PreloadAssetListType preload;
        // Calls inside a braced list are evaluated from left to right, so the requests go out in
        // this order. The loop below relies on that when it pairs request i with expectedTypes[i].
        const std::vector<VQ::Data::ProductDependencyOutcome> outcomes{ m_component.GetDirectProductDependencies(Id),
            m_component.GetAllProductDependencies(Id), m_component.GetLoadBehaviorProductDependencies(Id, noload, preload) };
        const Type expectedTypes[] = { Type::DirectDependencies, Type::AllDependencies, Type::LoadBehaviorDependencies };
        ASSERT_EQ(m_connection.Requests().size(), 3u);
        for (size_t i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            ASSERT_TRUE(outcomes[i].IsSuccess());
            ASSERT_EQ(outcomes[i].GetValue().size(), 1u);
            EXPECT_EQ(outcomes[i].GetValue()[0].m_assetId, OtherId);
            EXPECT_EQ(m_connection.Requests()[i].m_type, Fw::AssetDependencyInfoRequest::MessageType);
            const auto request = Read<Fw::AssetDependencyInfoRequest>(m_connection.Requests()[i]);
            EXPECT_EQ(request.m_assetId, Id);
            EXPECT_EQ(request.m_dependencyType, expectedTypes[i]);
        }
        EXPECT_EQ(noload, (VQStd::unordered_set<VQ::Data::AssetId>{ OtherId }));
        ASSERT_EQ(preload.size(), 1u);
        EXPECT_EQ(preload[Id], (VQStd::unordered_set<VQ::Data::AssetId>{ OtherId }));

        // A "not found" answer turns into a failed outcome with the peer's own error text. Its
        // sets still replace the caller's: noload goes from OtherId to Id, and preload goes from
        // one entry to none.
        Fw::AssetDependencyInfoResponse missing;
        missing.m_errorString = "Asset not found in the database";
        missing.m_noloadSet.insert(Id);
        m_connection.AnswerWith(missing);
        const VQ::Data::ProductDependencyOutcome failed = m_component.GetLoadBehaviorProductDependencies(Id, noload, preload);
        ASSERT_FALSE(failed.IsSuccess());
        EXPECT_EQ(failed.GetError(), "Asset not found in the database");
        EXPECT_EQ(noload, (VQStd::unordered_set<VQ::Data::AssetId>{ Id }));
        EXPECT_TRUE(preload.empty());
    }

    TEST_F(ToolsAssetCatalogComponentTest, AnAnswerCutShortIsAFailureWhateverItGotAsFarAs)
    {
        std::vector<VQ::u8> whole;
        {
            // PackMessage fills the library's own vector type while the responder returns a
            // std::vector, hence the copy into whole.
            VQStd::vector<VQ::u8> packed;
            ASSERT_TRUE(Fw::PackMessage(FoundDependencies(), packed));
            whole.assign(packed.begin(), packed.end());
        }
        int successes = 0;
        // The last byte closes the stream after everything has been read; the object stream does without it.
        for (std::size_t cut = 1; cut + 1 < whole.size(); ++cut)
        {
            // The part holds the first cut bytes, starting at 1 and ending two short of the whole.
            // An answer of 100 bytes would be tried at lengths 1 to 98, so neither an empty reply
            // nor one lacking just the last byte is tested.
            const std::vector<VQ::u8> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            // The part is captured by value because the responder stays in the connection after
            // this turn of the loop has ended.
            m_connection.SetResponder([part](const Frame&) { return std::optional<std::vector<VQ::u8>>(part); });
            // Starting noload with Id makes the later check meaningful: it can only be empty if
            // the failed call overwrote it.
            VQStd::unordered_set<VQ::Data::AssetId> noload{ Id };
            VQ::Data::PreloadAssetListType preload;
            const VQ::Data::ProductDependencyOutcome outcome = m_component.GetLoadBehaviorProductDependencies(Id, noload, preload);
            if (outcome.IsSuccess())
            {
                ++successes;
                ADD_FAILURE() << "an answer cut after " << cut << " of " << whole.size() << " bytes was taken for a whole one";
            }
            EXPECT_TRUE(noload.empty() && preload.empty()) << "cut after " << cut << ": nothing of a broken answer is passed on";
        }
        EXPECT_EQ(successes, 0);
        m_trace.Clear();
    }

    TEST_F(ToolsAssetCatalogComponentTest, EachRequestNamesAWholePlatformWhileTheHostSwitchesIt)
    {
        // Of different lengths, one past the short-string buffer: a read torn by the switch shows as neither.
        const std::string platforms[] = { "pc", "server-with-a-longer-platform-name" };
        m_connection.AnswerWith(InfoResponse(true, "/cache"));
        m_component.SetActivePlatform(platforms[0]);

        // The requests that name the platform, as the asset manager's loading threads make them.
        const std::function<void(ToolsAssetCatalogComponent&)> requests[] = {
            [](ToolsAssetCatalogComponent& c) { EXPECT_TRUE(c.GetStreamInfoForLoad(Id, TypeUuid).IsValid()); },
            [](ToolsAssetCatalogComponent& c) { EXPECT_EQ(c.GetAssetInfoById(Id).m_assetId, Id); },
            [](ToolsAssetCatalogComponent& c) { EXPECT_EQ(c.GetAssetIdByPath("models/arm.usdc", TypeUuid, false), Id); },
        };
        constexpr int RequestsPerThread = 300;
        // The count is set to the number of threads before the first one starts. If each thread
        // added itself instead, the loop below could see zero and stop switching before the others
        // had begun.
        std::atomic<int> running{ static_cast<int>(std::size(requests)) };
        std::vector<std::thread> loaders;
        for (const auto& request : requests)
        {
            // The request is captured by reference to an element of the array, not to a copy made
            // by the loop. The array and the counter outlive the threads, since these are joined
            // below.
            loaders.emplace_back(
                [this, &request, &running]
                {
                    for (int i = 0; i < RequestsPerThread; ++i)
                    {
                        request(m_component);
                    }
                    --running;
                });
        }
        int switches = 0;
        while (running.load() > 0)
        {
            // The index alternates between 1 and 0, so the first switch picks the long name, the
            // second the short one, and so on until the last loader is done.
            m_component.SetActivePlatform(platforms[++switches % 2]);
        }
        for (std::thread& loader : loaders)
        {
            loader.join();
        }

        // The list is read only after the joins, as the requests were made on the loader threads.
        // Three threads with 300 requests each must leave 900 frames, so a lost request would show
        // here as well.
        const std::vector<Frame>& sent = m_connection.Requests();
        ASSERT_EQ(sent.size(), std::size(requests) * RequestsPerThread);
        for (const Frame& frame : sent)
        {
            const std::string name = Read<Fw::AssetInfoRequest>(frame).m_platformName.c_str();
            EXPECT_TRUE(name == platforms[0] || name == platforms[1]) << "a request named the platform '" << name << "'";
        }
        EXPECT_GT(switches, 0) << "the host switched while the requests were made";
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(ToolsAssetCatalogComponentTest, LoadingThreadsGetTheAnswerOrNoneWhileTheHostTogglesTheCatalog)
    {
        // Activation joins the catalog bus and enabling a type joins the asset manager; both are asked from
        // loading threads, which see the catalog either there and answering or gone.
        VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
        m_connection.AnswerWith(InfoResponse(true, "/cache"));
        m_component.EnableCatalogForAsset(TypeUuid);

        const std::function<void()> loads[] = {
            []
            {
                // An empty name is accepted because the load may fall into the gap between
                // Deactivate and enabling the type again. A partial path or a different one is
                // not.
                const VQ::Data::AssetStreamInfo info = VQ::Data::AssetManager::Instance().GetLoadStreamInfoForAsset(Id, TypeUuid);
                const std::string name = info.m_streamName.c_str();
                EXPECT_TRUE(name.empty() || name == "/cache/models/arm.usdc") << name;
            },
            []
            {
                VQStd::string path;
                VQ::Data::AssetCatalogRequestBus::BroadcastResult(path, &VQ::Data::AssetCatalogRequests::GetAssetPathById, Id);
                EXPECT_TRUE(path.empty() || path == "models/arm.usdc") << path.c_str();
            },
        };
        constexpr int LoadsPerThread = 300;
        // Set to the number of loaders before they start, so it reaches zero only when both have
        // finished their loads.
        std::atomic<int> running{ static_cast<int>(std::size(loads)) };
        // On a loaded machine the loaders could finish before the host first toggles: they start with it.
        std::atomic<bool> toggling{ false };
        std::vector<std::thread> loaders;
        for (const auto& load : loads)
        {
            loaders.emplace_back(
                [&load, &running, &toggling]
                {
                    while (!toggling.load())
                    {
                        std::this_thread::yield();
                    }
                    for (int i = 0; i < LoadsPerThread; ++i)
                    {
                        load();
                    }
                    --running;
                });
        }
        toggling = true;
        // The body runs at least once whatever the loaders have done. Each turn also ends with the
        // catalog active and the type enabled, which the check after the joins depends on.
        do
        {
            // Deactivating takes the catalog out of the asset manager along with its types, so
            // activating alone is not enough and the type has to be enabled again.
            m_component.Deactivate();
            m_component.Activate();
            m_component.EnableCatalogForAsset(TypeUuid);
            std::this_thread::yield(); // a while enabled too, or the loads would mostly find it gone
        } while (running.load() > 0);
        for (std::thread& loader : loaders)
        {
            loader.join();
        }
        // A load that finds the catalog gone makes the asset manager report that the type has no
        // catalog. That is expected here, while an error of another kind fails the test.
        for (const std::string& error : m_trace.Errors())
        {
            EXPECT_NE(error.find("doesn't have a catalog"), std::string::npos) << error;
        }
        // The toggling has ended with the type enabled, so an empty name no longer passes and the
        // full path is required.
        EXPECT_EQ(std::string(VQ::Data::AssetManager::Instance().GetLoadStreamInfoForAsset(Id, TypeUuid).m_streamName.c_str()),
            "/cache/models/arm.usdc");
        // The component leaves the asset manager while that still exists. TearDown deactivates it
        // once more afterwards.
        m_component.Deactivate();
        VQ::Data::AssetManager::Destroy();
        m_trace.Clear();
    }

    TEST_F(ToolsAssetCatalogComponentTest, AnswersTheCatalogBusOnlyWhileActive)
    {
        m_connection.AnswerWith(InfoResponse(true, ""));
        VQStd::string path;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(path, &VQ::Data::AssetCatalogRequests::GetAssetPathById, Id);
        EXPECT_EQ(path, "models/arm.usdc");

        m_component.Deactivate();
        // A broadcast that reaches no handler leaves the result variable as it was. Without
        // clearing it, the path from the first broadcast would still be there.
        path.clear();
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(path, &VQ::Data::AssetCatalogRequests::GetAssetPathById, Id);
        EXPECT_TRUE(path.empty());
        // Active again, so that the Deactivate in TearDown has its counterpart.
        m_component.Activate();
    }

    TEST(ToolsAssetCatalogComponent, RegistersItsInterfaceForItsLifetimeAndDeclaresItsServices)
    {
        {
            // Construction alone registers the interface, with neither Init nor Activate called,
            // and the end of this scope has to take it back.
            ToolsAssetCatalogComponent component;
            EXPECT_EQ(VQ::Interface<DazazIredizire::IToolsAssetCatalog>::Get(), &component);
        }
        EXPECT_EQ(VQ::Interface<DazazIredizire::IToolsAssetCatalog>::Get(), nullptr);

        VQ::ComponentDescriptor::DependencyArrayType provided;
        VQ::ComponentDescriptor::DependencyArrayType dependent;
        ToolsAssetCatalogComponent::GetProvidedServices(provided);
        ToolsAssetCatalogComponent::GetDependentServices(dependent);
        ASSERT_EQ(provided.size(), 1u);
        EXPECT_EQ(static_cast<VQ::u32>(provided[0]), 0xC68FFC57u);
        ASSERT_EQ(dependent.size(), 1u);
        EXPECT_EQ(dependent[0], VQ::Crc32("assetdatabaseservice"));
    }

    //! A catalog that knows one asset itself; its path must come from its own info.
    class LocalCatalog : public ToolsAssetCatalogComponent
    {
    public:
        // Answers without using the connection and returns whatever id it is asked for, so the
        // fixed path marks an info that came from this override.
        VQ::Data::AssetInfo GetAssetInfoById(const VQ::Data::AssetId& id) override
        {
            VQ::Data::AssetInfo info;
            info.m_assetId = id;
            info.m_relativePath = "local/override.usdc";
            return info;
        }
    };

    TEST(ToolsAssetCatalogComponent, AssetPathComesFromTheDerivedCatalogsInfo)
    {
        FakeSocketConnection connection;
        // With the connection down the base class would give an empty path. The expected text can
        // therefore only appear if GetAssetPathById calls the virtual GetAssetInfoById and reaches
        // the override.
        connection.SetConnected(false);
        LocalCatalog catalog;
        EXPECT_EQ(catalog.GetAssetPathById(Id), "local/override.usdc");
    }

    TEST(ToolsAssetCatalogComponent, IsReflectedAsAComponentWithoutFields)
    {
        VQ::SerializeContext serialize;
        VQ::Component::ReflectComponent(&serialize);
        ToolsAssetCatalogComponent::Reflect(&serialize);
        const VQ::SerializeContext::ClassData* data = serialize.FindClassData(VQ::VqTypeInfo<ToolsAssetCatalogComponent>::Uuid());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->m_version, 1u);
        // The base class is the only element.
        ASSERT_EQ(data->m_elements.size(), 1u);
        EXPECT_EQ(data->m_elements[0].m_typeId, VQ::VqTypeInfo<VQ::Component>::Uuid());
        // The flags are a bit mask, so the one bit is tested on its own and others may be set
        // beside it.
        EXPECT_NE(data->m_elements[0].m_flags & VQ::SerializeContext::ClassElement::FLG_BASE_CLASS, 0u);
        EXPECT_EQ(VQ::VqTypeInfo<ToolsAssetCatalogComponent>::Uuid(), VQ::Uuid::CreateString("{AE68E46B-0E21-499A-8309-41408BCBE4BF}"));
    }

    TEST(ToolsAssetCatalogComponent, ServesTheAssetManagerForEnabledTypesUntilDeactivated)
    {
        VqTest::RecordingTrace trace;
        ToolsAssetCatalogComponent component;
        component.Init();
        component.Activate();
        // There is no asset manager yet, so enabling the type raises the assertion checked next
        // and registers nothing. The type has to be enabled again once the manager exists.
        component.EnableCatalogForAsset(TypeUuid);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Asset manager is not ready." });
        component.DisableCatalog(); // nothing to leave: no assertion

        VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
        component.EnableCatalogForAsset(TypeUuid);
        VQ::Data::AssetTypeList types;
        // The catalog's address is the key here: the manager lists the types registered for that
        // catalog.
        VQ::Data::AssetManager::Instance().GetHandledAssetTypes(&component, types);
        EXPECT_EQ(types, VQ::Data::AssetTypeList{ TypeUuid });

        component.Deactivate();
        // Emptied first, so that whatever the list holds afterwards comes from the second query
        // alone.
        types.clear();
        VQ::Data::AssetManager::Instance().GetHandledAssetTypes(&component, types);
        EXPECT_TRUE(types.empty());
        VQ::Data::AssetManager::Destroy();
        // Still the single assertion from before the manager existed. Disabling with nothing
        // enabled, enabling with a manager and deactivating have added none.
        EXPECT_EQ(trace.Asserts().size(), 1u);
    }

    TEST(ToolsAssetCatalogComponent, GoingAwayWhileActiveLeavesNoCatalogBehindInTheAssetManager)
    {
        VQ::Data::AssetManager::Create(VQ::Data::AssetManager::Descriptor());
        auto component = std::make_unique<ToolsAssetCatalogComponent>();
        component->Init();
        component->Activate();
        component->EnableCatalogForAsset(TypeUuid);
        // The address is kept only as a key for the query below and must not be dereferenced after
        // the reset. It is converted to the base pointer now, while the object is still alive.
        VQ::Data::AssetCatalog* const gone = component.get();
        // Destroyed without a call to Deactivate, so the destructor has to take the catalog out of
        // the asset manager by itself.
        component.reset();
        // Still registered, the next load of the type would ask a catalog that is freed.
        VQ::Data::AssetTypeList types;
        VQ::Data::AssetManager::Instance().GetHandledAssetTypes(gone, types);
        EXPECT_TRUE(types.empty());
        VQ::Data::AssetManager::Destroy();
    }
} // namespace
