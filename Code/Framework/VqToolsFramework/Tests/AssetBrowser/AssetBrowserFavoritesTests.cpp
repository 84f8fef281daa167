/*
 * Checks the favourites manager without a model or view: what becomes a favourite, what is written
 * to QSettings and read back, and how many changes listeners hear. Changes come in through direct
 * calls, the request bus, catalog events or removals from the entry tree, and results are read
 * from the manager's list and from a separate QSettings object on the same group. The list in
 * memory and the store are checked apart, since loading and vanished entries change the first and
 * leave the second as it was. The last test runs without the fixture and covers the singleton's
 * creation and destruction.
 */
#include <Support/ScopedSettingsRegistry.h>
#include "AssetBrowser/NamedAssetType.h"

#include "EntryTreeTestWorld.h"

#include <VqToolsFramework/AssetBrowser/Favorites/AssetBrowserFavoritesManager.h>
#include <VqToolsFramework/AssetBrowser/Search/SearchWidget.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>

#include <VqFramework/Asset/AssetCatalogBus.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>

#include <QSettings>

#include <gtest/gtest.h>

namespace AssetBrowserFavoritesTests
{
    using namespace VqToolsFramework::AssetBrowser;
    using Type = AssetBrowserFavoriteItem::FavoriteType;

    // Counts announcements, not changed items: adding several entries in one call counts as 1.
    // Create it after the set-up whose announcements should not be counted.
    class ChangeCounter : public AssetBrowserFavoritesNotificationBus::Handler
    {
    public:
        ChangeCounter() { BusConnect(); }
        ~ChangeCounter() override { BusDisconnect(); }
        void FavoritesChanged() override { ++m_count; }
        int m_count = 0;
    };

    using GroupedType = VqTest::NamedAssetType;

    // Two files in one scan folder, of which just a.png is registered as a source with a uuid. A
    // catalog event, which names an asset by uuid, can therefore match a.png but not b.png.
    class FavoritesTest : public VqTest::EditorTest
    {
    protected:
        FavoritesTest()
        {
            QSettings().remove("AssetBrowserFavorites");
            m_world.ScanFolder(1, "/p/assets");
            m_world.File(10, 1, "a.png");
            m_world.File(11, 1, "b.png");
            m_world.Source(10, 1, m_guid);
            m_a = FileEntry(10);
            m_b = FileEntry(11);
        }
        ~FavoritesTest() override { QSettings().remove("AssetBrowserFavorites"); }
        const AssetBrowserEntry* FileEntry(VQ::s64 id) { return m_world.Cache().m_fileIdMap[id]; }
        AssetBrowserFavoritesManager& Manager() { return *AssetBrowserFavoritesManager::GetInstance(); }
        // Opens the group the manager stores under, "AssetBrowserFavorites" and then the project
        // name, which is "unknown" in these tests. Each call replaces the QSettings object, so a
        // reference from an earlier call dangles, and any array opened through it is gone.
        QSettings& Store()
        {
            m_settings = std::make_unique<QSettings>();
            m_settings->beginGroup("AssetBrowserFavorites");
            m_settings->beginGroup("unknown");
            return *m_settings;
        }

        const VQ::Uuid m_guid = VQ::Uuid::CreateRandom();
        VqTest::EntryTreeWorld m_world;
        const AssetBrowserEntry* m_a = nullptr;
        const AssetBrowserEntry* m_b = nullptr;
        // Owns the object behind the reference that Store() returns; resetting it ends that
        // reference.
        std::unique_ptr<QSettings> m_settings;
    };

    TEST_F(FavoritesTest, AnEntryIsAFavouriteOnceAndStoredByPathUnderTheProject)
    {
        ChangeCounter changes;
        AssetBrowserFavoriteRequestBus::Broadcast(&AssetBrowserFavoriteRequests::AddFavoriteAsset, m_a);
        // The second add of the same entry neither lengthens the list nor announces anything.
        AssetBrowserFavoriteRequestBus::Broadcast(&AssetBrowserFavoriteRequests::AddFavoriteAsset, m_a);
        EXPECT_EQ(Manager().GetFavorites().size(), 1u);
        EXPECT_EQ(changes.m_count, 1) << "one write of the store";
        QSettings& store = Store();
        // Returns the stored element count and has to come before setArrayIndex, which counts from
        // 0.
        ASSERT_EQ(store.beginReadArray("Items"), 1);
        store.setArrayIndex(0);
        EXPECT_EQ(store.value("entryPath").toString(), "/p/assets/a.png");
        // An entry element carries no search flag; the loader tells the two kinds apart by these
        // keys.
        EXPECT_FALSE(store.contains("favoriteSearch"));
    }

    TEST_F(FavoritesTest, SeveralEntriesAreWrittenOnce)
    {
        ChangeCounter changes;
        // The repeated m_a is dropped within the same call, so three arguments give two favourites
        // and one announcement.
        Manager().AddFavoriteEntries({ m_a, m_b, m_a });
        EXPECT_EQ(Manager().GetFavorites().size(), 2u);
        EXPECT_EQ(changes.m_count, 1);
    }

    TEST_F(FavoritesTest, SavedSearchesRoundTripTheirTypeFiltersAndDefaultName)
    {
        GroupedType material("Material"), texture("Texture");
        SearchWidget widget;
        widget.Setup(true, true);
        widget.SetFilterState(QString(), "Material", true);
        widget.SetFilterState(QString(), "Texture", true);
        widget.SetFilterString("rock");
        // The engine filter is stored with the search but leaves no trace in its default name.
        widget.ToggleEngineFilter(true);
        AssetBrowserFavoriteRequestBus::Broadcast(&AssetBrowserFavoriteRequests::AddFavoriteSearchButtonPressed, &widget);
        ASSERT_EQ(Manager().GetFavorites().size(), 1u);
        auto* saved = static_cast<SearchAssetBrowserFavoriteItem*>(Manager().GetFavorites()[0]);
        // The default name is built from the parts: "S:" and the text, then "&" before the
        // filters, each with "F:" and joined by "|".
        EXPECT_EQ(saved->GetName(), "S:rock&F:Material|F:Texture");

        // Reads back what the add has just stored. The list is replaced and not appended to, so
        // the count stays 1, and the item is fetched again because the earlier pointer belongs to
        // the old list.
        Manager().LoadFavorites();
        ASSERT_EQ(Manager().GetFavorites().size(), 1u);
        auto* loaded = static_cast<SearchAssetBrowserFavoriteItem*>(Manager().GetFavorites()[0]);
        ASSERT_EQ(loaded->GetFavoriteType(), Type::Search);
        EXPECT_EQ(loaded->GetName(), "S:rock&F:Material|F:Texture");
        ASSERT_EQ(loaded->GetTypeFilters().size(), 2);
        EXPECT_EQ(loaded->GetTypeFilters()[1].m_displayName, "Texture");
        EXPECT_TRUE(loaded->GetTypeFilters()[1].m_enabled);

        // A second widget that never saw the search shows that the loaded item alone carries the
        // text and the engine flag.
        SearchWidget other;
        other.Setup(true, true);
        loaded->WriteToSearchWidget(&other);
        EXPECT_EQ(other.textFilter(), "rock");
        EXPECT_TRUE(other.GetIsEngineFilterActive());
    }

    TEST_F(FavoritesTest, AnInactiveSearchIsNotAdded)
    {
        SearchWidget widget;
        widget.Setup(true, false);
        // With neither text nor a type filter set, the engine filter alone does not make a search
        // worth saving.
        widget.ToggleEngineFilter(true);
        ChangeCounter changes;
        Manager().AddFavoriteSearchButtonPressed(&widget);
        EXPECT_TRUE(Manager().GetFavorites().empty());
        EXPECT_EQ(changes.m_count, 0);
    }

    TEST_F(FavoritesTest, LoadingSkipsStaleAndBadElementsAndKeepsTheRestInOrder)
    {
        // Four elements, one per case: 0 has a path with no entry, 1 is a plain search, 2 has both
        // a path and the search flag, 3 has values of the wrong type. Three of them load.
        QSettings& store = Store();
        store.beginWriteArray("Items");
        store.setArrayIndex(0);
        store.setValue("entryPath", "/p/assets/deleted.png");
        store.setValue("favoriteSearch", true); // not read: the stale path ends the element
        store.setArrayIndex(1);
        store.setValue("favoriteSearch", true);
        store.setValue("searchTerm", "wood");
        store.setArrayIndex(2);
        // The path is normalised before the lookup: "." is dropped and "x/.." cancels out, leaving
        // /p/assets/b.png. As that entry exists, the path wins over the search flag.
        store.setValue("entryPath", "/p/assets/./x/../b.png");
        store.setValue("favoriteSearch", true);
        store.setArrayIndex(3);
        store.setValue("favoriteSearch", "not a bool");
        // A number is not taken for a path, so unlike element 0 this one is not ended as stale and
        // still loads as a search.
        store.setValue("entryPath", 42);
        store.endArray();
        // Destroying the QSettings object writes its pending changes, so this comes before the
        // manager reads the store.
        m_settings.reset();

        ChangeCounter changes;
        // The manager loads its favourites when the asset browser reports that it is ready.
        AssetBrowserComponentNotificationBus::Broadcast(&AssetBrowserComponentNotifications::OnAssetBrowserComponentReady);
        const auto favorites = Manager().GetFavorites();
        ASSERT_EQ(favorites.size(), 3u);
        EXPECT_EQ(favorites[0]->GetFavoriteType(), Type::Search);
        EXPECT_EQ(static_cast<SearchAssetBrowserFavoriteItem*>(favorites[0])->GetSearchTerm(), "wood");
        EXPECT_EQ(static_cast<EntryAssetBrowserFavoriteItem*>(favorites[1])->GetEntry(), m_b);
        EXPECT_EQ(favorites[2]->GetFavoriteType(), Type::Search);
        EXPECT_EQ(changes.m_count, 1) << "loading announces once and writes nothing";
        EXPECT_EQ(Store().beginReadArray("Items"), 4) << "the stale element stays until the next save";
    }

    TEST_F(FavoritesTest, AHugeStoredSizeIsReadOnlyAsFarAsItCouldHaveBeenWritten)
    {
        QSettings& store = Store();
        // Written as raw keys because QSettings keeps an array as a "size" key and elements
        // numbered from 1. The value fits a 32-bit int, so it reads as a valid size; a loop
        // trusting it would run two billion times.
        store.setValue("Items/size", 2000000000);
        store.setValue("Items/1/favoriteSearch", true);
        store.setValue("Items/1/searchTerm", "x");
        store.setValue("Items/1/typeFilters/size", 2000000000);
        m_settings.reset();
        Manager().LoadFavorites();
        // Element 1 is the one with content; the numbers after it have no keys and yield no
        // favourites.
        ASSERT_EQ(Manager().GetFavorites().size(), 1u);
        // The nested filter array has its own inflated size and has to be bounded separately from
        // the outer one.
        EXPECT_LE(static_cast<SearchAssetBrowserFavoriteItem*>(Manager().GetFavorites()[0])->GetTypeFilters().size(),
            AssetBrowserFavoritesManager::MaxStoredItems);
    }

    TEST_F(FavoritesTest, RemovalKeepsTheIndexAndListInStepAndFollowsTheCatalog)
    {
        Manager().AddFavoriteEntries({ m_a, m_b });
        // A uuid that belongs to no favourite leaves both entries in place.
        VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetRemoved, VQ::Data::AssetId(VQ::Uuid::CreateRandom(), 0), VQ::Data::AssetInfo());
        EXPECT_EQ(Manager().GetFavorites().size(), 2u);
        // Carries the uuid of a.png. No product was added to the tree, so the source's uuid has to
        // be enough to find the favourite.
        VqFramework::AssetCatalogEventBus::Broadcast(&VqFramework::AssetCatalogEvents::OnCatalogAssetRemoved, VQ::Data::AssetId(m_guid, 0), VQ::Data::AssetInfo());
        EXPECT_FALSE(Manager().GetIsFavoriteAsset(m_a));
        ASSERT_EQ(Manager().GetFavorites().size(), 1u);

        // With a.png gone, b.png has moved to index 0. Afterwards the entry is asked about and not
        // the removed item.
        Manager().RemoveFromFavorites(Manager().GetFavorites()[0]);
        EXPECT_FALSE(Manager().GetIsFavoriteAsset(m_b));
        EXPECT_TRUE(Manager().GetFavorites().empty());

        VqTest::RecordingTrace trace;
        // An item on the stack that was never in the list: the manager has to report it and leave
        // it alone, since it does not own it.
        SearchAssetBrowserFavoriteItem stranger;
        Manager().RemoveFromFavorites(&stranger);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>{ "Unknown favorite item" });
        QSettings& store = Store();
        EXPECT_EQ(store.allKeys(), QStringList{ "Items/size" }) << "an empty list leaves only the empty array";
        EXPECT_EQ(store.beginReadArray("Items"), 0);
    }

    //! An entry can go without a catalog event (a folder, a source without products, a whole folder's removal):
    //! its favourite goes with it, the views hear of it, and the store keeps it until the next write.
    TEST_F(FavoritesTest, AFavouriteGoesWithItsEntryWhateverRemovesTheEntry)
    {
        // The last argument makes a folder. Folder 20 holds file 21 and folder 22, so removing 20
        // takes three favourites at once.
        m_world.File(20, 1, "sub", true);
        m_world.File(21, 1, "sub/c.txt");
        m_world.File(22, 1, "sub/deeper", true);
        const AssetBrowserEntry* folder = FileEntry(20);
        Manager().AddFavoriteEntries({ m_b, folder, FileEntry(21), FileEntry(22) });
        ASSERT_EQ(Manager().GetFavorites().size(), 4u);

        ChangeCounter changes;
        EXPECT_TRUE(m_world.m_root->RemoveFile(11));
        EXPECT_TRUE(m_world.m_root->RemoveFile(20));
        EXPECT_TRUE(Manager().GetFavorites().empty());
        // The folder entry is gone by now, so its pointer serves as a mere address to look up and
        // must not be dereferenced.
        EXPECT_FALSE(Manager().GetIsFavoriteAsset(folder)) << "a later entry at the same address is no favourite";
        // One announcement per vanished entry: 1 for b.png, then 3 for the folder, its file and
        // its subfolder.
        EXPECT_EQ(changes.m_count, 4);
        QSettings& store = Store();
        EXPECT_EQ(store.beginReadArray("Items"), 4) << "forgetting writes nothing";
    }

    //! A listener hears of an added entry while the change is announced: asked then, the manager already knows
    //! the entry as a favourite, so the listener's own add of it (a star toggled in step) adds nothing.
    TEST_F(FavoritesTest, AnAddedEntryIsAFavouriteWhenTheChangeIsHeard)
    {
        // Re-enters the manager from inside the announcement when a listed entry is not yet known
        // as a favourite. The cast holds because this test adds no saved searches.
        struct Listener : AssetBrowserFavoritesNotificationBus::Handler
        {
            explicit Listener(AssetBrowserFavoritesManager& manager)
                : m_manager(manager)
            {
                BusConnect();
            }
            ~Listener() override { BusDisconnect(); }
            void FavoritesChanged() override
            {
                for (AssetBrowserFavoriteItem* item : m_manager.GetFavorites())
                {
                    const AssetBrowserEntry* entry = static_cast<EntryAssetBrowserFavoriteItem*>(item)->GetEntry();
                    if (!m_manager.GetIsFavoriteAsset(entry))
                    {
                        ++m_unknown;
                        if (!m_readded)
                        {
                            // Set before the add, because the add may announce in turn and call
                            // this method again; without the guard the nesting might not end.
                            m_readded = true;
                            m_manager.AddFavoriteAsset(entry);
                        }
                    }
                }
            }
            AssetBrowserFavoritesManager& m_manager;
            int m_unknown = 0;
            bool m_readded = false;
        } listener(Manager());

        // Both ways of adding are covered, the single entry and the list, as each has to register
        // the entry before it announces.
        Manager().AddFavoriteAsset(m_a);
        Manager().AddFavoriteEntries({ m_b });
        EXPECT_EQ(listener.m_unknown, 0) << "a listed entry the manager does not know as a favourite";
        ASSERT_EQ(Manager().GetFavorites().size(), 2u);
        // Removing by entry would take one item; a duplicate added by the listener would remain
        // and make the list non-empty.
        Manager().RemoveEntryFromFavorites(m_a);
        Manager().RemoveEntryFromFavorites(m_b);
        EXPECT_TRUE(Manager().GetFavorites().empty()) << "no item left behind by the listener's add";
    }

    // Uses no fixture, so the test creates the singleton itself. The trace has to exist first,
    // since it collects the asserts that the second create and the second destroy raise.
    TEST(FavoritesManager, ASecondManagerIsAUsageError)
    {
        VqTest::RecordingTrace trace;
        AssetBrowserFavoritesManager::CreateInstance();
        AssetBrowserFavoritesManager* first = AssetBrowserFavoritesManager::GetInstance();
        AssetBrowserFavoritesManager::CreateInstance();
        EXPECT_EQ(AssetBrowserFavoritesManager::GetInstance(), first);
        AssetBrowserFavoritesManager::DestroyInstance();
        AssetBrowserFavoritesManager::DestroyInstance();
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{ "You may not Create instance twice.",
                                                              "You can only call DestroyInstance if you have called CreateInstance." }));
        // Needs no instance, as both destroy calls are already done. This is the name of the group
        // that the fixture's Store() opens.
        EXPECT_EQ(AssetBrowserFavoritesManager::GetProjectName(), "unknown");
    }
} // namespace AssetBrowserFavoritesTests
