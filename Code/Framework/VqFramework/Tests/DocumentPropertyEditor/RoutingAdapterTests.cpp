/*
 * Checks how a RoutingAdapter re-reports the patches and resets of adapters mounted at a path,
 * with the route put in front of their paths. Recorders listen to the routers' changed events, and
 * the tests compare the number of patches and where they point. A nested router passes its routes
 * up to the router it is handed to, so a report comes out at one place. The later tests try to
 * close loops, directly or through meta adapters, and expect the closing link to be refused and
 * the adapters to be freed afterwards.
 */
#include <VqFramework/DocumentPropertyEditor/DocumentSchema.h>
#include <VqFramework/DocumentPropertyEditor/MetaAdapter.h>
#include <VqFramework/DocumentPropertyEditor/RoutingAdapter.h>

#include <VqCore/DOM/DomUtils.h>

#include "Common/NameDictionaryScope.h"
#include "Common/RecordingTrace.h"
#include <DocumentPropertyEditor/AdapterCallbackMatrix.h>
#include <DocumentPropertyEditor/DocumentTestSupport.h>

#include <gtest/gtest.h>

#include <functional>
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

    using VqTest::Dpe::Router;

    // Keeps a copy of each patch the adapter reports from construction on. The handler captures
    // this, so a Recorder has to stay where it was built. m_patches is declared before the handler
    // and is therefore destroyed after it.
    struct Recorder
    {
        // Member initialisers run before this body, so the handler is complete when it is
        // connected.
        explicit Recorder(DocumentAdapter& adapter) { adapter.ConnectChangedHandler(m_changed); }
        std::vector<Patch> m_patches;
        DocumentAdapter::ChangedEvent::Handler m_changed{ [this](const Patch& patch) { m_patches.push_back(patch); } };
    };

    TEST(RoutingAdapter, MapsPathsUnderTheirRoute)
    {
        // Paths inside the mounted Adapter node keep every entry: rows 0 and 3 stay apart under the route.
        VqTest::RecordingTrace trace;
        EXPECT_EQ(RoutingAdapter::MapPathToRoute(P("/0/2/1"), P("/5")).ToString(), "/5/0/2/1");
        EXPECT_EQ(RoutingAdapter::MapPathToRoute(P("/0"), P("/5")).ToString(), "/5/0");
        // An empty path means the mounted document itself, so it maps to the route alone.
        EXPECT_EQ(RoutingAdapter::MapPathToRoute(Path(), P("/5")).ToString(), "/5");
        EXPECT_EQ(RoutingAdapter::MapPathToRoute(P("/3/1"), P("/5")).ToString(), "/5/3/1");
        EXPECT_TRUE(trace.Asserts().empty());
    }

    //! Shows the adapter it mounts at /1 in its own document, after an empty row.
    class ShowingRouter : public RoutingAdapter
    {
    public:
        // The initialiser copies shown before the body moves it into the route, so both the member
        // and the route hold the adapter.
        explicit ShowingRouter(DocumentAdapterPtr shown)
            : m_shown(shown)
        {
            // The route has to match the place GenerateContents gives the mounted document: it is
            // the second child, so index 1. If the two differ, patches land on the wrong child.
            AddRoute(P("/1"), std::move(shown));
        }

    protected:
        Value GenerateContents() override
        {
            Value contents = Value::CreateNode(GetNodeTypeName<Nodes::Adapter>());
            contents.ArrayPushBack(Value::CreateNode(GetNodeTypeName<Nodes::Row>()));
            contents.ArrayPushBack(m_shown->GetContents());
            return contents;
        }

    private:
        DocumentAdapterPtr m_shown;
    };

    // Two different rows are edited so that a lost row index would show: "/2/1/Value" has to
    // arrive at "/1/2/1/Value" in the router's document, not at the same cell of another row.
    TEST(RoutingAdapter, AMountedEditLandsOnTheRowItChanged)
    {
        for (const char* edited : { "/0/1/Value", "/2/1/Value" })
        {
            SCOPED_TRACE(edited);
            auto mounted = std::make_shared<BasicAdapter>(VqTest::Dpe::NumberedRows());
            // The router's contents are fetched once before the edit, so that there is a document
            // for the re-reported patch to be applied to.
            ShowingRouter router(mounted);
            (void)router.GetContents();
            VqTest::RecordingTrace trace;
            (void)mounted->RequestContentChange(Patch{ PatchOperation::ReplaceOperation(P(edited), Value(7)) });
            // The router's document, patched, is what it generates afresh.
            const Value patched = router.GetContents();
            // patched is a copy taken before this reset, so the comparison below sets the patched
            // state against a newly generated one.
            router.NotifyResetDocument(DocumentResetType::HardReset);
            EXPECT_TRUE(VQ::Dom::Utils::DeepCompareIsEqual(patched, router.GetContents()));
            EXPECT_TRUE(trace.Asserts().empty());
            // gtest evaluates the streamed text only when the check fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(trace.Warnings().empty()) << trace.Warnings().front();
        }
    }

    TEST(RoutingAdapter, ReReportsMountedChangesAndResets)
    {
        Router router;
        Recorder recorder(router);
        auto mounted = std::make_shared<BasicAdapter>(Value::CreateNode(GetNodeTypeName<Nodes::Adapter>()));
        router.AddRoute(P("/2"), mounted);
        // Mounting alone reports nothing here, so the sizes below count only what the mounted
        // adapter sends.
        EXPECT_TRUE(recorder.m_patches.empty());

        // MoveOperation takes the destination first and the source second. Both need the route:
        // the move from /0/1 to /0/3 has to come out as /2/0/1 to /2/0/3, in the same patch as the
        // add.
        mounted->NotifyContentsChanged(Patch{ PatchOperation::AddOperation(P("/0/4"), Value(1)),
            PatchOperation::MoveOperation(P("/0/3"), P("/0/1")) });
        ASSERT_EQ(recorder.m_patches.size(), 1u);
        EXPECT_EQ(recorder.m_patches[0][0].GetDestinationPath().ToString(), "/2/0/4");
        EXPECT_EQ(recorder.m_patches[0][1].GetDestinationPath().ToString(), "/2/0/3");
        EXPECT_EQ(recorder.m_patches[0][1].GetSourcePath().ToString(), "/2/0/1");

        // A reset carries no paths, so the router turns it into a single Replace at the route: for
        // its listeners only the content at /2 is new.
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
        // Watches first without owning it, to show whether the router still holds it once it has
        // been replaced.
        std::weak_ptr<BasicAdapter> watchFirst = first;
        router.AddRoute(P("/1"), first);
        // A second adapter at a taken path replaces the one there: the router stops listening to
        // first and gives up its share of it.
        router.AddRoute(P("/1"), second);
        router.AddRoute(P("/1/3"), below);

        first->NotifyResetDocument(DocumentResetType::HardReset);
        EXPECT_TRUE(recorder.m_patches.empty());
        first.reset();
        EXPECT_TRUE(watchFirst.expired());

        // Removing /1 takes the route below it, /1/3, along, so neither second nor below is heard
        // from here on.
        router.RemoveRoute(P("/1"));
        second->NotifyResetDocument(DocumentResetType::HardReset);
        below->NotifyResetDocument(DocumentResetType::HardReset);
        EXPECT_TRUE(recorder.m_patches.empty());
        // No route lies at /7/7, and after the removal above none is left to clear. Both calls
        // have to cope with that.
        router.RemoveRoute(P("/7/7"));
        router.ClearRoutes();
    }

    TEST(RoutingAdapter, NestedRoutersHandTheirRoutesUp)
    {
        Router top;
        Recorder recorder(top);
        Router nested;
        // nested is handed to top before it has a route, so the route added next is passed up: /2
        // under /1 becomes /1/2 in top's reports.
        nested.SetRouter(&top, P("/1"));
        auto mounted = std::make_shared<BasicAdapter>(Value::CreateNode(GetNodeTypeName<Nodes::Adapter>()));
        nested.AddRoute(P("/2"), mounted);
        mounted->NotifyResetDocument(DocumentResetType::HardReset);
        ASSERT_EQ(recorder.m_patches.size(), 1u);
        EXPECT_EQ(recorder.m_patches[0][0].GetDestinationPath().ToString(), "/1/2");

        // The removal has to be passed up as well, so a second reset leaves top's count at 1.
        nested.RemoveRoute(P("/2"));
        mounted->NotifyResetDocument(DocumentResetType::HardReset);
        EXPECT_EQ(recorder.m_patches.size(), 1u);
    }

    TEST(RoutingAdapter, NestedRoutersOutliveTheirRouterAndNeverHandRoutesRound)
    {
        // Each row ends with the nested router mounting an adapter at /2, and says who re-reports its reset.
        enum class Reporter
        {
            Nested,
            Top,
            Second,
        };
        // The steps arrange the routers before the adapter is mounted. refused says that one of
        // the steps must raise an assert.
        struct Case
        {
            const char* name;
            // top is passed as the unique_ptr itself so that a step can destroy it; the other two
            // live through the whole case.
            std::function<void(std::unique_ptr<Router>& top, Router& second, Router& nested)> steps;
            Reporter reporter;
            bool refused;
        };
        // A refused SetRouter leaves nested without a router, so it reports for itself, just as it
        // does once its router is destroyed or let go. In the second case the later SetRouter
        // wins, and destroying top afterwards must not disturb the link to second.
        const Case cases[] = {
            { "its router destroyed first", [](auto& top, auto&, auto& nested) { nested.SetRouter(top.get(), P("/1")); top.reset(); },
                Reporter::Nested, false },
            { "handed to a second router", [](auto& top, auto& second, auto& nested)
                { nested.SetRouter(top.get(), P("/1")); nested.SetRouter(&second, P("/3")); top.reset(); }, Reporter::Second, false },
            { "handed to itself", [](auto&, auto&, auto& nested) { nested.SetRouter(&nested, P("/1")); }, Reporter::Nested, true },
            { "handed to a router that hands to it", [](auto& top, auto&, auto& nested)
                { top->SetRouter(&nested, P("/4")); nested.SetRouter(top.get(), P("/1")); }, Reporter::Nested, true },
            { "let go of its router", [](auto& top, auto&, auto& nested) { nested.SetRouter(top.get(), P("/1")); nested.SetRouter(nullptr, Path()); },
                Reporter::Nested, false },
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            VqTest::RecordingTrace trace;
            auto top = std::make_unique<Router>();
            Router second;
            Router nested;
            // This recorder outlives its router when a step destroys top; the checks on top are
            // then skipped.
            Recorder seenByTop(*top);
            Recorder seenBySecond(second);
            Recorder seenByNested(nested);
            test.steps(top, second, nested);
            EXPECT_EQ(trace.Asserts().size(), test.refused ? 1u : 0u);

            auto mounted = std::make_shared<BasicAdapter>(Value::CreateNode(GetNodeTypeName<Nodes::Adapter>()));
            // Mounted after the steps have run, so the route goes to whichever router nested has
            // by then.
            nested.AddRoute(P("/2"), mounted);
            mounted->NotifyResetDocument(DocumentResetType::HardReset);
            EXPECT_EQ(seenByNested.m_patches.size(), test.reporter == Reporter::Nested ? 1u : 0u);
            EXPECT_EQ(seenBySecond.m_patches.size(), test.reporter == Reporter::Second ? 1u : 0u);
            if (top)
            {
                EXPECT_EQ(seenByTop.m_patches.size(), test.reporter == Reporter::Top ? 1u : 0u);
            }
            nested.RemoveRoute(P("/2"));
            mounted->NotifyResetDocument(DocumentResetType::HardReset);
            // Still 1 after a second reset: each case listed names nested or second as the
            // reporter of the first one, and the removed route must add nothing to it.
            EXPECT_EQ(seenByNested.m_patches.size() + seenBySecond.m_patches.size(), 1u) << "unmounted where it was mounted";
            if (top)
            {
                // Locals are destroyed in reverse order, so nested goes before top. Where top was
                // handed to nested, it lets go here while that router still exists.
                top->SetRouter(nullptr, Path());
            }
        }
    }

    //! A router re-reports what its mounted adapters report: one mounted below itself would re-report its own
    //! reports without end, and the two would keep each other alive.
    TEST(RoutingAdapter, ARouterIsNeverMountedBelowItself)
    {
        VqTest::RecordingTrace trace;
        auto outer = std::make_shared<Router>();
        auto inner = std::make_shared<Router>();
        std::weak_ptr<Router> outerAlive = outer;
        Recorder seenByOuter(*outer);
        Recorder seenByInner(*inner);

        outer->AddRoute(P("/1"), outer);
        EXPECT_EQ(trace.Asserts().size(), 1u);
        // Allowed, since outer does not lead back to inner yet. The next call would close the ring
        // from outer to inner to outer, and is the one refused.
        inner->AddRoute(P("/3"), outer);
        outer->AddRoute(P("/2"), inner);
        EXPECT_EQ(trace.Asserts().size(), 2u) << "the inner router routes back to the outer one";

        outer->NotifyContentsChanged(Patch{ PatchOperation::AddOperation(P("/0/4"), Value(1)) });
        ASSERT_EQ(seenByOuter.m_patches.size(), 1u);
        ASSERT_EQ(seenByInner.m_patches.size(), 1u);
        // inner heard the report through its own route: /0/4 under /3.
        EXPECT_EQ(seenByInner.m_patches[0][0].GetDestinationPath().ToString(), "/3/0/4");

        // The route at /3 gives inner a share of outer, so outer can expire only once inner is
        // freed too. A share held in the other direction as well would keep both alive.
        inner.reset();
        outer.reset();
        EXPECT_TRUE(outerAlive.expired()) << "nothing keeps the routers alive once their owners let go";
    }

    using VqTest::Dpe::Mirror;

    TEST(RoutingAdapter, NoLoopClosesThroughAMetaAdapter)
    {
        // A router that mounts an adapter showing the router, through one meta adapter or a stack of them,
        // would re-report its own reports without end; the last link of the loop is refused, whichever it is.
        struct Case
        {
            const char* name;
            bool mountFirst; //!< the router mounts the stack before the stack is given the router as its source
            int depth; //!< meta adapters in the stack
        };
        const Case cases[] = { { "mounted, then shown", true, 1 }, { "shown, then mounted", false, 1 }, { "shown through two, then mounted", false, 2 },
            { "mounted, then shown through two", true, 2 } };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            VqTest::RecordingTrace trace;
            auto router = std::make_shared<Router>();
            std::weak_ptr<Router> routerAlive = router;
            std::vector<std::shared_ptr<Mirror>> stack;
            for (int i = 0; i < test.depth; ++i)
            {
                stack.push_back(std::make_shared<Mirror>());
                // Each mirror shows the one before it and the first shows a plain adapter, so
                // stack.back() leads down to stack.front(), the one that is later offered the
                // router as its source.
                stack.back()->SetSourceAdapter(i == 0 ? std::make_shared<BasicAdapter>(Value::CreateNode(GetNodeTypeName<Nodes::Adapter>()))
                                                      : DocumentAdapterPtr(stack[i - 1]));
            }
            std::weak_ptr<Mirror> topAlive = stack.back();
            // Both branches make the same two links in opposite order. The first is accepted on
            // its own; the second would close the loop.
            if (test.mountFirst)
            {
                router->AddRoute(P("/1"), stack.back());
                stack.front()->SetSourceAdapter(router);
            }
            else
            {
                stack.front()->SetSourceAdapter(router);
                router->AddRoute(P("/1"), stack.back());
            }
            // The last link may be an AddRoute or a SetSourceAdapter, and the refusal may show as
            // an assert or an error, so the two are added up.
            EXPECT_EQ(trace.Asserts().size() + trace.Errors().size(), 1u) << "the link that closes the loop is refused";

            // Connected after the links are made, so anything reported while linking is not
            // counted.
            Recorder seenByRouter(*router);
            router->NotifyContentsChanged(Patch{ PatchOperation::AddOperation(P("/0"), Value(1)) });
            EXPECT_EQ(seenByRouter.m_patches.size(), 1u) << "the router hears its own report once";

            stack.clear();
            router.reset();
            EXPECT_TRUE(routerAlive.expired());
            EXPECT_TRUE(topAlive.expired()) << "nothing keeps the adapters alive once their owners let go";
        }
    }

    TEST(RoutingAdapterCallbacks, WhatAListenerDoesWhileAMountedEditIsReReportedLeavesTheRouterWorking)
    {
        for (const VqTest::Dpe::WhatIsWalked walked : { VqTest::Dpe::WhatIsWalked::TheEditedRow, VqTest::Dpe::WhatIsWalked::TheAdaptersDocument })
        {
            // The factory puts a ShowingRouter on top of the source it is given, so an edit of
            // that source goes through the route at /1 before the router reports it.
            VqTest::RunCallbackMatrix(VqTest::Dpe::AdapterStackCalls(
                [](const std::shared_ptr<BasicAdapter>& source)
                {
                    return std::make_shared<ShowingRouter>(source);
                },
                walked));
        }
    }
} // namespace RoutingAdapterTests
