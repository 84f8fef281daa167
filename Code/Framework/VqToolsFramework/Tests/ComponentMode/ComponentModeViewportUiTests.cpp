/*
 * Checks which viewport clusters ComponentModeViewportUi shows and hides as the active entity and
 * component pair changes. The helpers send requests over the bus, addressed by component type, so
 * a handler answers for the type it was built with. A pair's clusters must be registered before
 * the pair is made active, and the recording overlay then logs each change of visibility in order.
 */
#include "ViewportUiRecorder.h"

#include <VqToolsFramework/ComponentMode/ComponentModeViewportUi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ComponentModeViewportUiTests
{
    using namespace VqToolsFramework::ComponentModeFramework;
    using VqToolsFramework::ViewportUi::ClusterId;

    const VQ::Uuid TypeA = VQ::Uuid::CreateString("{A0000000-0000-4000-8000-0000000000A0}");
    const VQ::Uuid TypeB = VQ::Uuid::CreateString("{B0000000-0000-4000-8000-0000000000B0}");
    const VQ::EntityComponentIdPair PairOne(VQ::EntityId(1), 11);
    const VQ::EntityComponentIdPair PairTwo(VQ::EntityId(2), 21);

    // Goes through the bus rather than calling the object, so the handler connected at the given
    // type takes the request.
    void Register(const VQ::Uuid& type, const VQ::EntityComponentIdPair& pair, VQStd::vector<ClusterId> clusters)
    {
        ComponentModeViewportUiRequestBus::Event(type, &ComponentModeViewportUiRequests::RegisterViewportElementGroup, pair, clusters);
    }

    void MakeActive(const VQ::Uuid& type, const VQ::EntityComponentIdPair& pair)
    {
        ComponentModeViewportUiRequestBus::Event(type, &ComponentModeViewportUiRequests::SetViewportUiActiveEntityComponentId, pair);
    }

    TEST(ComponentModeViewportUi, APairKeepsItsLatestGroupAndOnlyTheActivePairsGroupShows)
    {
        VqTest::ViewportUiRecorder overlay;
        ComponentModeViewportUi ui(TypeA);
        Register(TypeA, PairOne, { ClusterId(9) });
        // Replaces the group with cluster 9, which therefore appears in no expected log.
        Register(TypeA, PairOne, { ClusterId(1), ClusterId(2) });
        Register(TypeA, PairTwo, { ClusterId(3) });
        // An empty registration does not replace the earlier group: cluster 3 is still shown when
        // this pair becomes active.
        Register(TypeA, PairTwo, {});

        MakeActive(TypeA, PairOne);
        EXPECT_EQ(overlay.m_log, (std::vector<std::string>{ "cluster 1 shown", "cluster 2 shown" }));

        overlay.m_log.clear();
        MakeActive(TypeA, PairTwo);
        // The old group is hidden before the new one is shown. The old clusters are hidden twice
        // on a change of pair, and the comparison is exact, so the count matters too.
        EXPECT_EQ(overlay.m_log,
            (std::vector<std::string>{ "cluster 1 hidden", "cluster 2 hidden", "cluster 1 hidden", "cluster 2 hidden", "cluster 3 shown" }));
    }

    TEST(ComponentModeViewportUi, AModeMadeAgainForAPairShowsAndHidesItsNewClusters)
    {
        // Cycling a selection's component types A, B, A makes the A modes anew while the A handler lives on: each new
        // mode creates its cluster again, under a new id, and registers it for the same pair.
        VqTest::ViewportUiRecorder overlay;
        ComponentModeViewportUi ui(TypeA);
        Register(TypeA, PairOne, { ClusterId(1) });
        Register(TypeA, PairTwo, { ClusterId(2) });
        MakeActive(TypeA, PairOne);
        // Hides the group but keeps PairOne as the active pair, so turning the UI on again shows
        // that pair's group without another MakeActive.
        ui.SetComponentModeViewportUiActive(false);
        Register(TypeA, PairOne, { ClusterId(5) });
        Register(TypeA, PairTwo, { ClusterId(6) });

        overlay.m_log.clear();
        ui.SetComponentModeViewportUiActive(true);
        // The group is looked up at this moment: cluster 5 appears, and the replaced cluster 1
        // does not.
        EXPECT_EQ(overlay.m_log, std::vector<std::string>{ "cluster 5 shown" });
        overlay.m_log.clear();
        MakeActive(TypeA, PairTwo);
        EXPECT_EQ(overlay.m_log, (std::vector<std::string>{ "cluster 5 hidden", "cluster 5 hidden", "cluster 6 shown" }));
    }

    TEST(ComponentModeViewportUi, ActivatingOneTypeHidesTheGroupAnotherTypeShowed)
    {
        VqTest::ViewportUiRecorder overlay;
        ComponentModeViewportUi first(TypeA);
        ComponentModeViewportUi second(TypeB);
        Register(TypeA, PairOne, { ClusterId(1) });
        Register(TypeB, PairTwo, { ClusterId(2) });
        MakeActive(TypeA, PairOne);
        // The two handlers serve different types, yet activating the second hides what the first
        // had shown, with no call made to the first here.
        MakeActive(TypeB, PairTwo);
        EXPECT_EQ(overlay.m_log, (std::vector<std::string>{ "cluster 1 shown", "cluster 1 hidden", "cluster 2 shown" }));

        overlay.m_log.clear();
        second.SetComponentModeViewportUiActive(false);
        // Already inactive, so this second call logs nothing.
        second.SetComponentModeViewportUiActive(false);
        EXPECT_EQ(overlay.m_log, std::vector<std::string>{ "cluster 2 hidden" });
    }

    TEST(ComponentModeViewportUi, AMovedHandlerAnswersInPlaceOfTheOriginal)
    {
        VqTest::ViewportUiRecorder overlay;
        VQStd::vector<ComponentModeViewportUi> handlers;
        handlers.emplace_back(TypeA);
        // Growing the vector can move the first handler to new storage. The moved handler must
        // then answer for TypeA, and the single "shown" entry below means the request was not
        // handled twice.
        handlers.emplace_back(TypeB);
        Register(TypeA, PairOne, { ClusterId(4) });
        MakeActive(TypeA, PairOne);
        EXPECT_EQ(overlay.m_log, std::vector<std::string>{ "cluster 4 shown" });
    }
} // namespace ComponentModeViewportUiTests
