/*
 * Checks the rules by which a slice asset takes, shows, replaces and deletes its root entity,
 * mostly through SetData and the status that follows from it. Helper entities count their own
 * destruction or call back into the asset while they die, which makes ownership and the order of
 * replacement observable. Further tests cover the one-time skip of an automatic reload, also
 * across two threads, as well as cloning, the dependency filter and the component's runtime type
 * information. Ownership is the thread to follow: a root belongs to the test until SetData accepts
 * it, and afterwards the asset deletes it unless told to let go.
 */
#include "Slice/SliceTestFixture.h"

#include <VqCore/Slice/SliceAsset.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace SliceAssetTests
{
    using VQ::SliceAsset;
    using VQ::SliceComponent;
    using VQ::Data::AssetId;
    using VQ::Data::AssetStatus;

    // The second part is not zero, so the id check after cloning would notice a clone that kept
    // only the first part.
    const AssetId SliceId(VQ::Uuid::CreateString("{C0FFEE00-1111-2222-3333-444444444444}"), 3);

    //! A slice asset whose status a test can put where the loader would.
    class StagedSliceAsset : public SliceAsset
    {
    public:
        using SliceAsset::SliceAsset;
        // SetData refuses to work in the loading states and sets a status itself, so a test has to
        // install its data first and stage the status afterwards.
        void Stage(AssetStatus status) { ExchangeStatus(status); }
    };

    //! A root entity carrying a slice component, as a slice file holds it.
    std::pair<VQ::Entity*, SliceComponent*> SliceRoot(const char* name)
    {
        // The caller owns the returned entity until an asset accepts it. The component goes with
        // its entity and must not be deleted separately.
        auto* entity = new VQ::Entity(name);
        auto* component = new SliceComponent();
        entity->AddComponent(component);
        return { entity, component };
    }

    class SliceAssetTest : public VqSliceTest::SliceTest
    {
    };

    TEST_F(SliceAssetTest, SettingDataInstallsTheRootAndMarksItReadyAndTwoNullsEmptyIt)
    {
        SliceAsset asset(SliceId);
        EXPECT_EQ(asset.GetStatus(), AssetStatus::NotLoaded);
        EXPECT_EQ(asset.GetEntity(), nullptr);

        auto [entity, component] = SliceRoot("root");
        ASSERT_TRUE(asset.SetData(entity, component));
        EXPECT_EQ(asset.GetEntity(), entity);
        EXPECT_EQ(asset.GetComponent(), component);
        EXPECT_EQ(asset.GetStatus(), AssetStatus::Ready);

        auto [other, otherComponent] = SliceRoot("other");
        // With false as third argument the asset only forgets its old root. That is why the test
        // deletes the first one itself on the next line; with true this would be a double
        // deletion.
        ASSERT_TRUE(asset.SetData(other, otherComponent, false)) << "the first root stays the caller's";
        delete entity;

        // Two nulls are a valid call that empties the asset: the root "other" is deleted and the
        // status falls from Ready back to NotLoaded.
        ASSERT_TRUE(asset.SetData(nullptr, nullptr, true)) << "deletes the current root";
        EXPECT_EQ(asset.GetEntity(), nullptr);
        EXPECT_EQ(asset.GetComponent(), nullptr);
        EXPECT_EQ(asset.GetStatus(), AssetStatus::NotLoaded);

        // This root is accepted and owned by the asset although it has no component, so it is not
        // deleted here.
        auto* plain = new VQ::Entity("no slice");
        ASSERT_TRUE(asset.SetData(plain, nullptr));
        EXPECT_EQ(asset.GetStatus(), AssetStatus::NotLoaded) << "ready needs both the root and its component";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    //! A root entity that counts how often it is destroyed.
    class CountedRoot : public VQ::Entity
    {
    public:
        VQ_CLASS_ALLOCATOR(CountedRoot, VQ::SystemAllocator)
        explicit CountedRoot(int& destroyed)
            : VQ::Entity("counted")
            , m_destroyed(destroyed)
        {
        }
        ~CountedRoot() override { ++m_destroyed; }

    private:
        // Refers to the test's counter, which has to outlive the entity because the destructor
        // still writes to it.
        int& m_destroyed;
    };

    TEST_F(SliceAssetTest, SettingTheRootItAlreadyHoldsKeepsItAlive)
    {
        // Both values of the flag must behave alike, because a root that replaces itself is not an
        // old root to be deleted or given back.
        for (bool deleteExisting : { true, false })
        {
            int destroyed = 0;
            {
                // The inner block ends the asset's life before the final count is read: the
                // counter is 0 after both SetData calls and 1 once the block is left.
                SliceAsset asset(SliceId);
                auto* entity = new CountedRoot(destroyed);
                auto* component = new SliceComponent();
                entity->AddComponent(component);
                ASSERT_TRUE(asset.SetData(entity, component, deleteExisting));
                // Deleting the existing root without comparing it to the new one would free the
                // very entity that is being installed.
                ASSERT_TRUE(asset.SetData(entity, component, deleteExisting));
                EXPECT_EQ(destroyed, 0) << deleteExisting;
                EXPECT_EQ(asset.GetEntity(), entity);
                EXPECT_EQ(asset.GetStatus(), AssetStatus::Ready);
                if (destroyed != 0)
                {
                    // Keep the freed root from being deleted a second time by the asset.
                    asset.SetData(nullptr, nullptr, false);
                }
            }
            EXPECT_EQ(destroyed, 1) << deleteExisting << ": the asset deletes its root once";
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    //! A root entity that, while it is destroyed, runs what the test gives it once: code of its
    //! components' own (a listener, a reference it releases) that reaches back into the asset.
    class RootWithLastWords : public VQ::Entity
    {
    public:
        VQ_CLASS_ALLOCATOR(RootWithLastWords, VQ::SystemAllocator)
        RootWithLastWords(int& destroyed, std::function<void()> lastWords)
            : VQ::Entity("last words")
            , m_destroyed(destroyed)
            , m_lastWords(std::move(lastWords))
        {
            // Added here so that Slice can find the component as soon as the entity is
            // constructed.
            AddComponent(new SliceComponent());
        }
        ~RootWithLastWords() override
        {
            // Counted before the callback runs, so code in the callback already sees this root as
            // destroyed.
            ++m_destroyed;
            // The stored function is taken out before it is called, so it can run only once, and
            // an entity built with nullptr skips the call.
            if (auto lastWords = std::exchange(m_lastWords, nullptr))
            {
                lastWords();
            }
        }
        // Looks the component up in the entity, so it may only be called while the root is alive.
        SliceComponent* Slice() { return VQ::RttiCast<SliceComponent>(FindComponent(SliceComponent::RTTI_Type())); }

    private:
        int& m_destroyed;
        std::function<void()> m_lastWords;
    };

    // Pins down the order inside SetData: the new root is installed before the old one is deleted,
    // and nothing is overwritten after that deletion. Otherwise code running in the old root's
    // destructor would see a dying entity, or its own change to the asset would be undone.
    TEST_F(SliceAssetTest, TheRootItReplacesNoLongerStandsInTheAssetWhileItIsDestroyed)
    {
        enum class Reach
        {
            Ask,       // the asset's root and component, seen from the dying root
            SetAgain,  // a new root installed from inside the deletion
            Empty,     // the asset emptied from inside the deletion
        };
        for (Reach reach : { Reach::Ask, Reach::SetAgain, Reach::Empty })
        {
            SCOPED_TRACE(static_cast<int>(reach));
            int oldDestroyed = 0;
            int newDestroyed = 0;
            int lateDestroyed = 0;
            // Declared after the counters and therefore destroyed before them, so a root the asset
            // still holds at the end of the round can count its destruction.
            SliceAsset asset(SliceId);
            // An address that no real entity has, used only for comparison: if the callback never
            // runs, the value stays and the check against next fails.
            VQ::Entity* seenEntity = reinterpret_cast<VQ::Entity*>(1);
            SliceComponent* seenComponent = nullptr;
            // Created in each round but handed to the asset only in the SetAgain round; otherwise
            // the test still owns it at the end.
            auto* late = new RootWithLastWords(lateDestroyed, nullptr);
            auto* old = new RootWithLastWords(oldDestroyed,
                [&]
                {
                    seenEntity = asset.GetEntity();
                    seenComponent = asset.GetComponent();
                    if (reach == Reach::SetAgain)
                    {
                        // A nested SetData, run while the outer call is still deleting the old
                        // root. The asset already holds next at this point, so next is the root
                        // that gets deleted.
                        EXPECT_TRUE(asset.SetData(late, late->Slice()));
                    }
                    else if (reach == Reach::Empty)
                    {
                        EXPECT_TRUE(asset.SetData(nullptr, nullptr, true));
                    }
                });
            ASSERT_TRUE(asset.SetData(old, old->Slice()));
            auto* next = new RootWithLastWords(newDestroyed, nullptr);
            // Fetched beforehand, because Slice must not be called on next once the callback may
            // have deleted it.
            SliceComponent* const nextComponent = next->Slice();
            // Where the dying root sets another root or empties the asset, `next` is deleted in there: it is only
            // compared from here on, never followed.
            ASSERT_TRUE(asset.SetData(next, nextComponent, true));

            EXPECT_EQ(oldDestroyed, 1) << "the replaced root is deleted once";
            EXPECT_EQ(seenEntity, next) << "the asset shows the root that replaces the dying one";
            EXPECT_EQ(seenComponent, nextComponent);
            switch (reach)
            {
            case Reach::Ask:
                EXPECT_EQ(asset.GetEntity(), next);
                EXPECT_EQ(asset.GetStatus(), AssetStatus::Ready);
                EXPECT_EQ(newDestroyed, 0);
                break;
            // The outer call installs next and deletes old, whose callback installs late and
            // thereby deletes next. That gives one destruction each for old and next, and the
            // outer call must leave late in place when it continues.
            case Reach::SetAgain:
                EXPECT_EQ(asset.GetEntity(), late) << "the root set last is the one kept";
                EXPECT_EQ(asset.GetComponent(), late->Slice());
                EXPECT_EQ(asset.GetStatus(), AssetStatus::Ready);
                EXPECT_EQ(newDestroyed, 1);
                // The asset owns late now; clearing the pointer turns the delete after the switch
                // into a no-op.
                late = nullptr;
                break;
            // The callback empties the asset, which deletes next. The outer call must not mark the
            // asset Ready afterwards, as there is no root left.
            case Reach::Empty:
                EXPECT_EQ(asset.GetEntity(), nullptr);
                EXPECT_EQ(asset.GetComponent(), nullptr);
                EXPECT_EQ(asset.GetStatus(), AssetStatus::NotLoaded);
                EXPECT_EQ(newDestroyed, 1);
                break;
            }
            delete late;
        }
        EXPECT_TRUE(m_trace.Asserts().empty()) << ::testing::PrintToString(m_trace.Asserts());
    }

    TEST_F(SliceAssetTest, ADestroyedAssetNoLongerShowsTheRootItIsDeleting)
    {
        int destroyed = 0;
        // Both start as a non-null marker because null is the expected answer; a callback that
        // never ran would otherwise look like a pass.
        VQ::Entity* seenEntity = reinterpret_cast<VQ::Entity*>(1);
        SliceComponent* seenComponent = reinterpret_cast<SliceComponent*>(1);
        {
            auto asset = std::make_unique<SliceAsset>(SliceId);
            // The callback runs while the unique_ptr itself is being destroyed, so it reaches the
            // asset through a plain pointer.
            SliceAsset* const raw = asset.get();
            auto* root = new RootWithLastWords(destroyed,
                [&]
                {
                    seenEntity = raw->GetEntity();
                    seenComponent = raw->GetComponent();
                });
            ASSERT_TRUE(asset->SetData(root, root->Slice()));
        }
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(seenEntity, nullptr);
        EXPECT_EQ(seenComponent, nullptr);
    }

    // Goes through the states between a queued request and readiness. In each of them SetData has
    // to return false and leave root, component and status as they were.
    TEST_F(SliceAssetTest, SettingDataWhileQueuedOrLoadingChangesNothing)
    {
        for (AssetStatus status : { AssetStatus::Queued, AssetStatus::StreamComplete, AssetStatus::Loading, AssetStatus::LoadedAwaitingReady })
        {
            StagedSliceAsset asset(SliceId);
            auto [entity, component] = SliceRoot("root");
            ASSERT_TRUE(asset.SetData(entity, component));
            asset.Stage(status);
            auto [next, nextComponent] = SliceRoot("next");
            EXPECT_FALSE(asset.SetData(next, nextComponent)) << status;
            EXPECT_EQ(asset.GetEntity(), entity);
            EXPECT_EQ(asset.GetComponent(), component);
            EXPECT_EQ(asset.GetStatus(), status);
            // A refused SetData takes no ownership, so the entity it was offered still belongs to
            // the test.
            delete next;
        }
    }

    TEST_F(SliceAssetTest, AComponentOfAnotherEntityIsAssertedAndInstalledAnyway)
    {
        SliceAsset asset(SliceId);
        auto [entity, component] = SliceRoot("root");
        auto [stranger, strangerComponent] = SliceRoot("stranger");
        // The mismatch is reported by an assert only: the call still returns true and the foreign
        // component is installed.
        EXPECT_TRUE(asset.SetData(entity, strangerComponent));
        ASSERT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Slice component doesn't belong to the entity!" });
        EXPECT_EQ(asset.GetComponent(), strangerComponent);

        SliceAsset orphan(SliceId);
        EXPECT_TRUE(orphan.SetData(nullptr, component, false));
        EXPECT_EQ(m_trace.Asserts().size(), 2u) << "a component without its entity fails the check too";
        // Lets go of the component without deleting anything, since it belongs to the entity that
        // the first asset holds.
        orphan.SetData(nullptr, nullptr, false);
        delete stranger;
    }

    // The flag is used up by the first check that sees it, so the answers run true, false, true.
    TEST_F(SliceAssetTest, AnIgnoredReloadIsSkippedOnce)
    {
        SliceAsset asset(SliceId);
        EXPECT_TRUE(asset.HandleAutoReload());
        asset.SetIgnoreNextAutoReload(true);
        EXPECT_FALSE(asset.HandleAutoReload());
        EXPECT_TRUE(asset.HandleAutoReload());
    }

    // Needs reading and clearing the skip flag to be one indivisible step. If the manager thread
    // read it as unset, the test then set it, and the manager then cleared it, that request would
    // vanish without a skipped reload.
    TEST_F(SliceAssetTest, AReloadSkipAskedWhileTheManagerChecksAnotherIsNotLost)
    {
        // The manager asks on its own thread while a tool, which has just written the slice's file, asks for
        // the reload that causes to be skipped. Every such request must swallow exactly one reload.
        SliceAsset asset(SliceId);
        std::atomic<bool> stop{ false };
        // Counts the refused reloads. It is the only answer the requesting thread gets, as the
        // asset does not report a skip to it.
        std::atomic<int> skipped{ 0 };
        std::thread manager(
            [&]
            {
                while (!stop.load())
                {
                    if (!asset.HandleAutoReload())
                    {
                        skipped.fetch_add(1);
                    }
                }
            });
        constexpr int Requests = 20000;
        int lost = 0;
        for (int request = 0; request < Requests && lost == 0; ++request)
        {
            asset.SetIgnoreNextAutoReload(true);
            // Bounded only as a guard: a request the manager cleared unseen is never answered.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // One request is outstanding at a time: after request 0 the count must reach 1, after
            // request 19999 it must reach 20000. Setting the flag again earlier would merge two
            // requests into one.
            while (skipped.load() != request + 1)
            {
                if (std::chrono::steady_clock::now() > giveUp)
                {
                    // Also ends the outer loop, so one lost request costs a single timeout. A loss
                    // at request 5 would be reported as 19995 requests left.
                    lost = Requests - request;
                    break;
                }
                std::this_thread::yield();
            }
        }
        // Has to come before join, because the manager thread loops until it sees this flag.
        stop.store(true);
        manager.join();
        EXPECT_EQ(lost, 0) << "requests left when one was lost, after " << skipped.load() << " skipped reloads";
    }

    TEST_F(SliceAssetTest, DynamicSlicesAreSlicesThatCloneIntoPlainEmptySlices)
    {
        VQ::DynamicSliceAsset dynamic(SliceId);
        auto [entity, component] = SliceRoot("root");
        // The source is filled first, so an empty clone shows that Clone leaves the contents out
        // and not that there were none.
        dynamic.SetData(entity, component);
        EXPECT_TRUE(dynamic.RTTI_IsTypeOf(SliceAsset::RTTI_Type()));
        EXPECT_TRUE(dynamic.RTTI_IsTypeOf(VQ::Data::AssetData::RTTI_Type()));
        EXPECT_FALSE(SliceAsset(SliceId).RTTI_IsTypeOf(VQ::DynamicSliceAsset::RTTI_Type()));

        // The caller owns the clone. It is a plain slice with the same id but without root,
        // component or Ready status, even though its source is dynamic.
        std::unique_ptr<SliceAsset> clone(dynamic.Clone());
        EXPECT_EQ(clone->RTTI_GetType(), SliceAsset::RTTI_Type());
        EXPECT_EQ(clone->GetId(), SliceId);
        EXPECT_EQ(clone->GetEntity(), nullptr);
        EXPECT_EQ(clone->GetComponent(), nullptr);
        EXPECT_EQ(clone->GetStatus(), AssetStatus::NotLoaded);
        // The clone's address has to be a multiple of 16.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(clone.get()) % 16, 0u);
    }

    // The filter goes by the exact type: a dynamic slice is refused although it derives from the
    // slice type, and so is the asset base type. The load behavior makes no difference, as PreLoad
    // and NoLoad are both let through.
    TEST_F(SliceAssetTest, TheSourceSliceFilterLetsOnlySliceDependenciesLoad)
    {
        using VQ::Data::AssetFilterInfo;
        using VQ::Data::AssetLoadBehavior;
        EXPECT_TRUE(VQ::Data::AssetFilterSourceSlicesOnly(AssetFilterInfo(SliceId, SliceAsset::RTTI_Type(), AssetLoadBehavior::PreLoad)));
        EXPECT_TRUE(VQ::Data::AssetFilterSourceSlicesOnly(AssetFilterInfo(SliceId, SliceAsset::RTTI_Type(), AssetLoadBehavior::NoLoad)));
        EXPECT_FALSE(VQ::Data::AssetFilterSourceSlicesOnly(AssetFilterInfo(SliceId, VQ::DynamicSliceAsset::RTTI_Type(), AssetLoadBehavior::PreLoad)));
        EXPECT_FALSE(VQ::Data::AssetFilterSourceSlicesOnly(AssetFilterInfo(SliceId, VQ::Data::AssetData::RTTI_Type(), AssetLoadBehavior::PreLoad)));
    }

    TEST_F(SliceAssetTest, TheSliceComponentAnswersAsItselfAnAssetEventsHandlerAndAComponent)
    {
        SliceComponent component;
        const VQ::Uuid assetEvents = VQ::Uuid::CreateString("{5EA1F709-A268-4C60-BEC0-7CFEED3BA114}");
        EXPECT_STREQ(component.RTTI_GetTypeName(), "SliceComponent");
        EXPECT_EQ(component.RTTI_GetType(), VQ::Uuid::CreateString("{AFD304E4-1773-47C8-855A-8B622398934F}"));
        EXPECT_TRUE(component.RTTI_IsTypeOf(assetEvents));
        EXPECT_TRUE(component.RTTI_IsTypeOf(VQ::Component::RTTI_Type()));
        // With several base classes, the AssetEvents part may lie at another address than the
        // object itself, so the lookup by type has to return the adjusted pointer, just as
        // static_cast does.
        EXPECT_EQ(component.RTTI_AddressOf(assetEvents), static_cast<VQ::Data::AssetEvents*>(&component));
        EXPECT_EQ(VQ::RttiCast<VQ::Component>(&component), static_cast<VQ::Component*>(&component));

        std::vector<VQ::Uuid> hierarchy;
        // The lambda captures nothing; the vector reaches it through the untyped pointer given as
        // the second argument and is cast back inside.
        component.RTTI_EnumTypes([](const VQ::Uuid& id, void* out) { static_cast<std::vector<VQ::Uuid>*>(out)->push_back(id); }, &hierarchy);
        // Must stop the test on failure, because the next lines index the elements 1 and 2. Their
        // order is checked too: asset events come before the component base.
        ASSERT_EQ(hierarchy.size(), 3u);
        EXPECT_EQ(hierarchy[1], assetEvents);
        EXPECT_EQ(hierarchy[2], VQ::Component::RTTI_Type());
    }
} // namespace SliceAssetTests
