/*
 * Checks how an editor entity's read-only state is decided, cached, refreshed and announced. A
 * question about an entity with no cached answer goes to the deciders, and the answer is kept
 * until a refresh, a context reset or a restart. A refresh asks the deciders again and tells the
 * listeners when the answer has flipped. The fixture runs one active component with a decider and
 * a listener, and the tests change the decider's set, then look at the questions asked and the
 * changes heard. A changed set does not touch a cached answer.
 */
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntityBus.h>
#include <VqToolsFramework/Entity/ReadOnly/ReadOnlyEntitySystemComponent.h>

#include <VqCore/Interface/Interface.h>

#include <Component/PublishedComponentLifecycle.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace
{
    using namespace VqToolsFramework;

    const VqFramework::EntityContextId ContextA = VQ::Uuid::CreateString("{6B1C0D55-3E6A-4C57-9E0B-0D3A1F6C2B01}");
    const VqFramework::EntityContextId ContextB = VQ::Uuid::CreateString("{6B1C0D55-3E6A-4C57-9E0B-0D3A1F6C2B02}");

    //! A decider that finds the entities of its set read-only.
    class Decider : public ReadOnlyEntityQueryRequestBus::Handler
    {
    public:
        explicit Decider(const VqFramework::EntityContextId& contextId) { BusConnect(contextId); }
        ~Decider() override { BusDisconnect(); }
        void IsReadOnly(const VQ::EntityId& entityId, bool& isReadOnly) override
        {
            // Counted before the set is looked at, so this is the number of questions put to this
            // decider whatever its answers; a reply from the component's cache leaves it as it
            // was.
            ++m_asked;
            // The flag is raised or left as it came, never lowered. With several deciders this
            // adds up to an or: one that does not hold the entity cannot undo another's true,
            // whichever is asked first.
            if (m_readOnly.count(VQ::u64(entityId)))
            {
                isReadOnly = true;
            }
        }
        std::set<VQ::u64> m_readOnly;
        int m_asked = 0;
    };

    // Keeps the changes it hears in order of arrival, then runs an optional callback. As the
    // recording comes first, a change the callback causes lands after the one that set it off.
    class Listener : public ReadOnlyEntityPublicNotificationBus::Handler
    {
    public:
        explicit Listener(const VqFramework::EntityContextId& contextId) { BusConnect(contextId); }
        ~Listener() override { BusDisconnect(); }
        void OnReadOnlyEntityStatusChanged(const VQ::EntityId& entityId, bool readOnly) override
        {
            m_changes.emplace_back(VQ::u64(entityId), readOnly);
            if (m_onChange)
            {
                m_onChange(entityId);
            }
        }
        std::vector<std::pair<VQ::u64, bool>> m_changes;
        VQStd::function<void(const VQ::EntityId&)> m_onChange;
    };

    // The decider and the listener connect before SetUp activates the component and disconnect
    // after TearDown has deactivated it. Tests that stop the component start it again, so TearDown
    // finds it active.
    class ReadOnlyEntitySystemComponentTest : public ::testing::Test
    {
    protected:
        void SetUp() override { m_component.Activate(); }
        void TearDown() override { m_component.Deactivate(); }

        ReadOnlyEntitySystemComponent m_component;
        Decider m_decider{ ContextA };
        Listener m_listener{ ContextA };
    };

    TEST_F(ReadOnlyEntitySystemComponentTest, TheInvalidIdIsNeverReadOnlyAndIsNotCached)
    {
        // The set holds the invalid id, so a question put to the decider would come back true. The
        // false below therefore comes from the component itself.
        m_decider.m_readOnly = { VQ::u64(VQ::EntityId()) };
        EXPECT_FALSE(m_component.IsReadOnly(VQ::EntityId()));
        EXPECT_EQ(m_decider.m_asked, 0);
        m_component.RefreshReadOnlyStateForAllEntities();
        EXPECT_EQ(m_decider.m_asked, 0) << "nothing was cached to refresh";
        EXPECT_TRUE(m_listener.m_changes.empty());
    }

    TEST_F(ReadOnlyEntitySystemComponentTest, TheFirstAnswerStandsUntilTheEntityIsRefreshed)
    {
        m_decider.m_readOnly = { 5 };
        EXPECT_TRUE(m_component.IsReadOnly(VQ::EntityId(5)));
        EXPECT_EQ(m_decider.m_asked, 1);

        m_decider.m_readOnly.clear();
        EXPECT_TRUE(m_component.IsReadOnly(VQ::EntityId(5)));
        EXPECT_EQ(m_decider.m_asked, 1) << "answered from the cache";
        EXPECT_FALSE(m_component.IsReadOnly(VQ::EntityId(6)));
        EXPECT_EQ(m_decider.m_asked, 2);

        // Asks again about 5 alone: the cached true becomes false, and that flip is the one change
        // the listener records. First answers announced nothing.
        m_component.RefreshReadOnlyState({ VQ::EntityId(5) });
        EXPECT_EQ(m_listener.m_changes, (std::vector<std::pair<VQ::u64, bool>>{ { 5, false } }));
        EXPECT_FALSE(m_component.IsReadOnly(VQ::EntityId(5)));
    }

    TEST_F(ReadOnlyEntitySystemComponentTest, ADeciderAskingAboutTheEntityItDecidesGetsAnAnswerNotARecursion)
    {
        // A decider whose rule looks at the entity's current state asks the component while it is being asked.
        struct Asking : ReadOnlyEntityQueryRequestBus::Handler
        {
            explicit Asking(ReadOnlyEntitySystemComponent& component)
                : m_component(component)
            {
                BusConnect(ContextB);
            }
            ~Asking() override { BusDisconnect(); }
            // Leaves the flag alone and remembers what the component said at that moment. The
            // nested question has to be answered without a new round of the deciders, or this
            // method would be entered again from inside itself without end.
            void IsReadOnly(const VQ::EntityId& entityId, bool&) override
            {
                ++m_asked;
                m_nested.push_back(m_component.IsReadOnly(entityId));
            }
            ReadOnlyEntitySystemComponent& m_component;
            int m_asked = 0;
            std::vector<bool> m_nested;
        } asking(m_component);
        m_decider.m_readOnly = { 5 };

        EXPECT_TRUE(m_component.IsReadOnly(VQ::EntityId(5)));
        EXPECT_EQ(asking.m_asked, 1);
        EXPECT_EQ(m_decider.m_asked, 1);
        EXPECT_EQ(asking.m_nested, std::vector<bool>{ false }) << "not decided yet while the deciders are asked";
        // The nested false must not stay in the cache. Had it replaced the outer answer or kept it
        // from being stored, this second question would return false.
        EXPECT_TRUE(m_component.IsReadOnly(VQ::EntityId(5))) << "the deciders' answer is the one kept";
        EXPECT_EQ(asking.m_asked, 1);
    }

    TEST_F(ReadOnlyEntitySystemComponentTest, AContextResetHeardDuringARefreshEndsIt)
    {
        // Told of a flip, a listener starts a level change: what the rest of the walk would cache belongs to the
        // level that went, and must not answer for the next one.
        EXPECT_FALSE(m_component.IsReadOnly(VQ::EntityId(1)));
        EXPECT_FALSE(m_component.IsReadOnly(VQ::EntityId(2)));
        // Both cached answers are now out of date, so a walk that went on after the reset would
        // announce two flips. Which one comes first is left open; the test checks that one was
        // heard.
        m_decider.m_readOnly = { 1, 2 };
        m_listener.m_onChange = [this](const VQ::EntityId&) {
            m_listener.m_onChange = nullptr;
            EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnPrepareForContextReset);
        };
        m_component.RefreshReadOnlyStateForAllEntities();
        EXPECT_EQ(m_listener.m_changes.size(), 1u) << "nothing is announced of the old level after its reset";

        // The new level's rules: nothing is read-only; every entity is asked afresh.
        m_decider.m_readOnly.clear();
        EXPECT_FALSE(m_component.IsReadOnly(VQ::EntityId(1)));
        EXPECT_FALSE(m_component.IsReadOnly(VQ::EntityId(2)));
    }

    TEST_F(ReadOnlyEntitySystemComponentTest, ARefreshAnnouncesOnlyAChange)
    {
        // Nothing is cached for 7 yet, and an unknown entity counts as editable: finding it
        // editable is silent, while a first finding of read-only is announced, as the test with
        // two deciders shows.
        m_component.RefreshReadOnlyState({ VQ::EntityId(7) });
        EXPECT_TRUE(m_listener.m_changes.empty()) << "a first refresh that finds the entity editable is no change";

        m_decider.m_readOnly = { 7 };
        m_component.RefreshReadOnlyState({ VQ::EntityId(7) });
        m_component.RefreshReadOnlyState({ VQ::EntityId(7) });
        EXPECT_EQ(m_listener.m_changes, (std::vector<std::pair<VQ::u64, bool>>{ { 7, true } }));
        EXPECT_TRUE(m_component.IsReadOnly(VQ::EntityId(7)));
    }

    // A listener of a change may refresh the entity again from inside, its decider having changed its mind: every
    // listener hears the newer state last, and the older one, still being told, reaches nobody after it. A refresh
    // of another entity from inside overtakes nothing.
    TEST_F(ReadOnlyEntitySystemComponentTest, AStateRefreshedByAListenerOfItsChangeIsTheLastEveryoneHears)
    {
        using Change = std::pair<VQ::u64, bool>;
        // In the first row 5 goes from true to false and, from inside that news, back to true, so
        // true must be heard last. In the second row the nested refresh turns 6 true while 5 stays
        // false, and both pieces of news must arrive.
        const struct
        {
            const char* m_row;
            VQ::u64 m_refreshed; // the entity the acting listener makes read-only and refreshes
            std::vector<Change> m_last; // the last news of each entity every listener must have heard
        } rows[] = {
            { "the same entity", 5, { { 5, true } } },
            { "another entity", 6, { { 5, false }, { 6, true } } },
        };
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.m_row);
            EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnPrepareForContextReset);
            m_decider.m_readOnly = { 5 };
            ASSERT_TRUE(m_component.IsReadOnly(VQ::EntityId(5)));
            ASSERT_FALSE(m_component.IsReadOnly(VQ::EntityId(6)));
            m_decider.m_readOnly.clear();
            // Listeners on both sides of the one that refreshes it, whichever order the bus tells them in.
            Listener before(ContextA);
            Listener acting(ContextA);
            Listener after(ContextA);
            bool acted = false;
            acting.m_onChange = [&](const VQ::EntityId&)
            {
                // The exchange hands back the old value and sets the flag, so the listener acts on
                // the first news it hears and not on the news its own refresh sends.
                if (!std::exchange(acted, true))
                {
                    m_decider.m_readOnly = { row.m_refreshed };
                    m_component.RefreshReadOnlyState({ VQ::EntityId(row.m_refreshed) });
                }
            };

            m_component.RefreshReadOnlyState({ VQ::EntityId(5) });
            ASSERT_TRUE(acted);
            for (const Listener* listener : { &before, &after })
            {
                for (const Change& last : row.m_last)
                {
                    // News is compared for one entity at a time, as the order between different
                    // entities is left open. The overtaken state need not have been heard at all;
                    // the final one must come last, come once, and agree with the component's own
                    // answer.
                    std::vector<Change> ofEntity;
                    std::copy_if(listener->m_changes.begin(), listener->m_changes.end(), std::back_inserter(ofEntity),
                        [&last](const Change& change) { return change.first == last.first; });
                    ASSERT_FALSE(ofEntity.empty());
                    EXPECT_EQ(ofEntity.back(), last);
                    EXPECT_EQ(std::count(ofEntity.begin(), ofEntity.end(), last), 1);
                    EXPECT_EQ(m_component.IsReadOnly(VQ::EntityId(last.first)), last.second);
                }
            }
        }
    }

    TEST_F(ReadOnlyEntitySystemComponentTest, RefreshingAllVisitsTheCachedEntitiesAndAnnouncesThoseThatFlipped)
    {
        m_decider.m_readOnly = { 2 };
        for (VQ::u64 id : { 1, 2, 3 })
        {
            m_component.IsReadOnly(VQ::EntityId(id));
        }
        // The cached answers are 1 false, 2 true, 3 false. Under the new set 1 and 2 flip and 3
        // stays; 4 was never asked about, so the walk does not visit it.
        m_decider.m_readOnly = { 1, 4 };
        // A listener that asks about many new entities while the refresh runs.
        m_listener.m_onChange = [this](const VQ::EntityId& changed)
        {
            // Each flip adds 200 entries to the cache during the walk: 2000 to 2199 for entity 1,
            // 3000 to 3199 for entity 2. The ranges do not overlap, so each id is new and costs a
            // question, and the total is 3 + 400 = 403. Visiting the added entries in the same
            // walk would raise it.
            for (VQ::u64 other = 1000; other < 1200; ++other)
            {
                m_component.IsReadOnly(VQ::EntityId(other + VQ::u64(changed) * 1000));
            }
        };
        m_decider.m_asked = 0;
        m_component.RefreshReadOnlyStateForAllEntities();

        // A set, because the order of the walk is left open. It would hide repeats, so the length
        // of the list is checked as well.
        const std::set<std::pair<VQ::u64, bool>> changes(m_listener.m_changes.begin(), m_listener.m_changes.end());
        EXPECT_EQ(changes, (std::set<std::pair<VQ::u64, bool>>{ { 1, true }, { 2, false } }));
        EXPECT_EQ(m_listener.m_changes.size(), 2u);
        EXPECT_EQ(m_decider.m_asked, 3 + 2 * 200) << "the three cached entities and what the listener asked";
        EXPECT_FALSE(m_component.IsReadOnly(VQ::EntityId(2)));
    }

    TEST_F(ReadOnlyEntitySystemComponentTest, AContextResetForgetsEveryAnswer)
    {
        m_decider.m_readOnly = { 1 };
        EXPECT_TRUE(m_component.IsReadOnly(VQ::EntityId(1)));
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnPrepareForContextReset);

        m_decider.m_readOnly.clear();
        m_decider.m_asked = 0;
        m_component.RefreshReadOnlyStateForAllEntities();
        EXPECT_EQ(m_decider.m_asked, 0);
        EXPECT_TRUE(m_listener.m_changes.empty());
        EXPECT_FALSE(m_component.IsReadOnly(VQ::EntityId(1)));
        EXPECT_EQ(m_decider.m_asked, 1) << "asked afresh";
    }

    TEST_F(ReadOnlyEntitySystemComponentTest, ARestartAsksAfreshWhatTheFirstRoundCached)
    {
        // While stopped the component hears neither the level's reset nor a decider's refresh (it is unpublished),
        // so whatever it cached before cannot be trusted after the next start.
        m_decider.m_readOnly = { 1 };
        EXPECT_TRUE(m_component.IsReadOnly(VQ::EntityId(1)));
        m_component.Deactivate();
        // Sent while the component is stopped, so this cannot be what empties the cache; the stop
        // or the start has to do that.
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnPrepareForContextReset);
        m_decider.m_readOnly.clear();
        m_decider.m_asked = 0;
        m_component.Activate();

        m_component.RefreshReadOnlyStateForAllEntities();
        EXPECT_EQ(m_decider.m_asked, 0) << "the second round refreshed entities of the first";
        EXPECT_TRUE(m_listener.m_changes.empty());
        EXPECT_FALSE(m_component.IsReadOnly(VQ::EntityId(1))) << "answered from the first round's cache";
        EXPECT_EQ(m_decider.m_asked, 1);
    }

    TEST_F(ReadOnlyEntitySystemComponentTest, AnyDeciderAtAnyContextMakesAnEntityReadOnlyAndEveryListenerHears)
    {
        Decider second(ContextB);
        Listener otherListener(ContextB);
        second.m_readOnly = { 9 };
        // One refresh asks both deciders, though they sit at different contexts, and the second's
        // true holds although the first does not have 9 in its set. The change then goes to the
        // listeners at both contexts.
        m_component.RefreshReadOnlyState({ VQ::EntityId(9) });
        EXPECT_EQ(m_decider.m_asked, 1);
        EXPECT_EQ(second.m_asked, 1);
        EXPECT_TRUE(m_component.IsReadOnly(VQ::EntityId(9)));
        EXPECT_EQ(m_listener.m_changes.size(), 1u);
        EXPECT_EQ(otherListener.m_changes.size(), 1u);
    }

    TEST_F(ReadOnlyEntitySystemComponentTest, ItIsPublishedWhileActiveAndASecondOneIsRefused)
    {
        EXPECT_EQ(VQ::Interface<ReadOnlyEntityPublicInterface>::Get(), &m_component);
        EXPECT_EQ(VQ::Interface<ReadOnlyEntityQueryInterface>::Get(), &m_component);
        {
            ReadOnlyEntitySystemComponent second;
            // The interfaces are taken, so this start must leave them with the first component,
            // and the stop below must not withdraw a registration that belongs to the other one.
            second.Activate();
            EXPECT_EQ(VQ::Interface<ReadOnlyEntityPublicInterface>::Get(), &m_component);
            second.Deactivate();
            EXPECT_EQ(VQ::Interface<ReadOnlyEntityQueryInterface>::Get(), &m_component);
        }

        m_component.Deactivate();
        EXPECT_EQ(VQ::Interface<ReadOnlyEntityPublicInterface>::Get(), nullptr);
        EXPECT_EQ(VQ::Interface<ReadOnlyEntityQueryInterface>::Get(), nullptr);
        m_decider.m_readOnly = { 1 };
        // Called directly, an unpublished component still asks the deciders and caches the true.
        // The reset sent next does not reach it, so that true outlives the emptied set.
        EXPECT_TRUE(m_component.IsReadOnly(VQ::EntityId(1)));
        EditorEntityContextNotificationBus::Broadcast(&EditorEntityContextNotification::OnPrepareForContextReset);
        m_decider.m_readOnly.clear();
        EXPECT_TRUE(m_component.IsReadOnly(VQ::EntityId(1))) << "an inactive component hears no reset";
        m_component.Activate();
    }

    TEST_F(ReadOnlyEntitySystemComponentTest, ActivateAndDeactivateInEveryOrder)
    {
        // The fixture's component gives up both interfaces first, so that the matrix starts
        // without it.
        m_component.Deactivate();
        VqTest::RunLifecycleMatrix(
            VqTest::PublishedComponentCalls<ReadOnlyEntitySystemComponent, ReadOnlyEntityPublicInterface, ReadOnlyEntityQueryInterface>());
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's argument in two.
        EXPECT_TRUE((VqTest::NothingLeftPublished<ReadOnlyEntityPublicInterface, ReadOnlyEntityQueryInterface>()))
            << "a component destroyed while active left itself published";
        m_component.Activate();
        EXPECT_EQ(VQ::Interface<ReadOnlyEntityQueryInterface>::Get(), &m_component);
    }

    TEST(ReadOnlyEntitySystemComponentDescriptorTest, ProvidesTheReadOnlyEntityService)
    {
        std::unique_ptr<VQ::ComponentDescriptor> descriptor(ReadOnlyEntitySystemComponent::CreateDescriptor());
        VQ::ComponentDescriptor::DependencyArrayType provided, required, incompatible;
        descriptor->GetProvidedServices(provided, nullptr);
        descriptor->GetRequiredServices(required, nullptr);
        descriptor->GetIncompatibleServices(incompatible, nullptr);
        // The service is compared by its number, so a changed service id fails here even if the
        // component itself still works.
        EXPECT_EQ(provided, (VQ::ComponentDescriptor::DependencyArrayType{ VQ::Crc32(0xE5CFA1A8u) }));
        EXPECT_TRUE(required.empty());
        EXPECT_TRUE(incompatible.empty());
    }
} // namespace
