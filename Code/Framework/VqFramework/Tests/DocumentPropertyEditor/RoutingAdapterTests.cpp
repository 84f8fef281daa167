#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/RoutingAdapter.h>

#include "Common/NameDictionaryScope.h"
#include "Common/RecordingTrace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace RoutingAdapterTests
{
    using namespace VQ::DocumentPropertyEditor;
    using VQ::Dom::Path;
    using VQ::Dom::Patch;
    using VQ::Dom::PatchOperation;
    using VQ::Dom::Value;

    ::testing::Environment* const s_names = ::testing::AddGlobalTestEnvironment(new VqTest::NameDictionaryEnvironment());

    Path P(std::string_view text)
    {
        return Path(text);
    }

    class Router : public RoutingAdapter
    {
    protected:
        Value GenerateContents() override { return Value::CreateNode(GetNodeTypeName<Nodes::Adapter>()); }
    };

    struct Recorder
    {
        explicit Recorder(DocumentAdapter& adapter) { adapter.ConnectChangedHandler(m_changed); }
        std::vector<Patch> m_patches;
        DocumentAdapter::ChangedEvent::Handler m_changed{ [this](const Patch& patch) { m_patches.push_back(patch); } };
    };

    TEST(RoutingAdapter, MapsPathsUnderTheirRoute)
    {
        EXPECT_EQ(RoutingAdapter::MapPathToRoute(P("/0/2/1"), P("/5")).ToString(), "/5/2/1");
        EXPECT_EQ(RoutingAdapter::MapPathToRoute(P("/0"), P("/5")).ToString(), "/5");
        VqTest::RecordingTrace trace;
        EXPECT_EQ(RoutingAdapter::MapPathToRoute(Path(), P("/5")).ToString(), "/5");
        EXPECT_EQ(RoutingAdapter::MapPathToRoute(P("/3/1"), P("/5")).ToString(), "/5/1");
        EXPECT_EQ(trace.Asserts().size(), 2u);
        EXPECT_TRUE(trace.Saw("All adapter paths should start with /0 for the Adapter tag"));
    }

    TEST(RoutingAdapter, ReReportsMountedChangesAndResets)
    {
        Router router;
        Recorder recorder(router);
        auto mounted = std::make_shared<BasicAdapter>(Value::CreateNode(GetNodeTypeName<Nodes::Adapter>()));
        router.AddRoute(P("/2"), mounted);
        EXPECT_TRUE(recorder.m_patches.empty());

        mounted->NotifyContentsChanged(Patch{ PatchOperation::AddOperation(P("/0/4"), Value(1)),
            PatchOperation::MoveOperation(P("/0/3"), P("/0/1")) });
        ASSERT_EQ(recorder.m_patches.size(), 1u);
        EXPECT_EQ(recorder.m_patches[0][0].GetDestinationPath().ToString(), "/2/4");
        EXPECT_EQ(recorder.m_patches[0][1].GetDestinationPath().ToString(), "/2/3");
        EXPECT_EQ(recorder.m_patches[0][1].GetSourcePath().ToString(), "/2/1");

        mounted->NotifyResetDocument(DocumentResetType::HardReset);
        ASSERT_EQ(recorder.m_patches.size(), 2u);
        ASSERT_EQ(recorder.m_patches[1].Size(), 1u);
        EXPECT_EQ(recorder.m_patches[1][0].GetType(), PatchOperation::Type::Replace);
        EXPECT_EQ(recorder.m_patches[1][0].GetDestinationPath().ToString(), "/2");
    }

    TEST(RoutingAdapter, RoutesReplaceAndRemoveWithWhatLiesBelow)
    {
        Router router;
        Recorder recorder(router);
        auto first = std::make_shared<BasicAdapter>(Value::CreateNode(GetNodeTypeName<Nodes::Adapter>()));
        auto second = std::make_shared<BasicAdapter>(Value::CreateNode(GetNodeTypeName<Nodes::Adapter>()));
        auto below = std::make_shared<BasicAdapter>(Value::CreateNode(GetNodeTypeName<Nodes::Adapter>()));
        std::weak_ptr<BasicAdapter> watchFirst = first;
        router.AddRoute(P("/1"), first);
        router.AddRoute(P("/1"), second);
        router.AddRoute(P("/1/3"), below);

        first->NotifyResetDocument(DocumentResetType::HardReset);
        EXPECT_TRUE(recorder.m_patches.empty());
        first.reset();
        EXPECT_TRUE(watchFirst.expired());

        router.RemoveRoute(P("/1"));
        second->NotifyResetDocument(DocumentResetType::HardReset);
        below->NotifyResetDocument(DocumentResetType::HardReset);
        EXPECT_TRUE(recorder.m_patches.empty());
        router.RemoveRoute(P("/7/7"));
        router.ClearRoutes();
    }

    TEST(RoutingAdapter, NestedRoutersHandTheirRoutesUp)
    {
        Router top;
        Recorder recorder(top);
        Router nested;
        nested.SetRouter(&top, P("/1"));
        auto mounted = std::make_shared<BasicAdapter>(Value::CreateNode(GetNodeTypeName<Nodes::Adapter>()));
        nested.AddRoute(P("/2"), mounted);
        mounted->NotifyResetDocument(DocumentResetType::HardReset);
        ASSERT_EQ(recorder.m_patches.size(), 1u);
        EXPECT_EQ(recorder.m_patches[0][0].GetDestinationPath().ToString(), "/1/2");

        nested.RemoveRoute(P("/2"));
        mounted->NotifyResetDocument(DocumentResetType::HardReset);
        EXPECT_EQ(recorder.m_patches.size(), 1u);
    }
} // namespace RoutingAdapterTests
