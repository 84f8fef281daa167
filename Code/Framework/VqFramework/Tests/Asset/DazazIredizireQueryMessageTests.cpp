/*
 * Checks the asset query messages from two sides: a constructor given an empty path must raise its
 * own assert text, and field values must come back unchanged from a round trip through
 * serialization. The first part runs each constructor under a fresh recording trace, and the
 * second sets up a message context before any message is sent through RoundTrip.
 */
#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <Tests/Common/RecordingTrace.h>
#include <Tests/Support/MessageContext.h>
#include <Tests/Support/MessageRoundTrip.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
    using namespace VqFramework::AssetSystem;

    using VqFrameworkTest::RoundTrip;

    TEST(DazazIredizireQueryMessages, PathRequestsReportAnEmptyPathAndStillCarryIt)
    {
        struct Case
        {
            // Construction is wrapped in a callback, so the assert is raised while a trace is
            // recording and not while the table is being built.
            std::function<void()> m_build;
            const char* m_assert;
        };
        // The texts are compared word for word, including the first one, which begins with a
        // different name from the message that raises it.
        const Case cases[] = {
            { [] { GetRelativeProductPathFromFullSourceOrProductPathRequest request(""); }, "GetAssetIdRequest: asset path is empty" },
            { [] { GenerateRelativeSourcePathRequest request(""); }, "GenerateRelativeSourcePathRequest: asset path is empty" },
            { [] { GetFullSourcePathFromRelativeProductPathRequest request(""); },
                "GetFullSourcePathFromRelativeProductPathRequest called with empty path" },
        };
        for (const Case& c : cases)
        {
            // A new trace for each case, so the list compared below must hold exactly one assert,
            // the one from this constructor.
            VqTest::RecordingTrace trace;
            c.m_build();
            EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ c.m_assert }));
        }
        VqTest::RecordingTrace trace;
        GenerateRelativeSourcePathRequest request("Assets/robot.xml");
        EXPECT_TRUE(trace.Asserts().empty());
        // Request and response must carry the same message type, although they are different
        // classes.
        EXPECT_EQ(request.GetMessageType(), GenerateRelativeSourcePathResponse().GetMessageType());
    }

    TEST(DazazIredizireQueryMessages, RecordsAndDependenciesRoundTrip)
    {
        VqFrameworkTest::MessageContext context;
        // The sub ids 3 and 1 are not zero, so a round trip that dropped them would fail the
        // comparisons.
        const VQ::Data::AssetId robot(VQ::Uuid::CreateName("robot"), 3);
        const VQ::Data::AssetId mesh(VQ::Uuid::CreateName("mesh"), 1);

        AssetDependencyInfoResponse dependencies;
        dependencies.m_found = true;
        // The value 2 sets only bit 1. Reading the set back with to_ullong compares all 64 bits at
        // once.
        dependencies.m_dependencies.emplace_back(mesh, VQStd::bitset<64>(2));
        dependencies.m_noloadSet.insert(mesh);
        dependencies.m_preloadAssetList[robot].insert(mesh);
        const AssetDependencyInfoResponse gotDependencies = RoundTrip(dependencies);
        EXPECT_TRUE(gotDependencies.m_found);
        // Fatal, since the following lines read element 0.
        ASSERT_EQ(gotDependencies.m_dependencies.size(), 1u);
        EXPECT_EQ(gotDependencies.m_dependencies[0].m_assetId, mesh);
        EXPECT_EQ(gotDependencies.m_dependencies[0].m_flags.to_ullong(), 2u);
        EXPECT_EQ(gotDependencies.m_noloadSet.count(mesh), 1u);
        EXPECT_EQ(gotDependencies.m_preloadAssetList.at(robot).count(mesh), 1u);

        const AssetDependencyInfoRequest loadBehaviour(robot, AssetDependencyInfoRequest::DependencyType::LoadBehaviorDependencies);
        EXPECT_EQ(RoundTrip(loadBehaviour).m_dependencyType, AssetDependencyInfoRequest::DependencyType::LoadBehaviorDependencies);

        VQ::Data::AssetInfo info;
        info.m_assetId = robot;
        info.m_assetType = VQ::Uuid::CreateName("Stage");
        info.m_sizeBytes = 1234;
        info.m_relativePath = "importer/robot.usda";
        AssetInfoResponse answer(info);
        EXPECT_FALSE(answer.m_found); // the sender sets it
        // Set to true by hand because a new response holds false, and a flag lost on the way would
        // then go unnoticed.
        answer.m_found = true;
        const AssetInfoResponse gotAnswer = RoundTrip(answer);
        EXPECT_TRUE(gotAnswer.m_found);
        EXPECT_EQ(gotAnswer.m_assetInfo.m_assetId, robot);
        EXPECT_EQ(gotAnswer.m_assetInfo.m_sizeBytes, 1234u);
        EXPECT_EQ(gotAnswer.m_assetInfo.m_relativePath, "importer/robot.usda");
        EXPECT_EQ(gotAnswer.m_assetInfo.m_assetType, info.m_assetType);

        AssetInfoRequest byId(robot);
        // A request built from an id leaves path and type empty. The last check of this test shows
        // the reverse: one built from a path has no valid id.
        EXPECT_TRUE(byId.m_assetPath.empty());
        EXPECT_TRUE(byId.m_assetType.IsNull());
        byId.m_platformName = "pc";
        EXPECT_EQ(RoundTrip(byId).m_platformName, "pc");
        EXPECT_EQ(SourceAssetInfoRequest("Assets/robot.xml").m_assetId.IsValid(), false);
    }
} // namespace
