/*
 * Drives the tree view's navigation: product ids, absolute file paths, folder paths and
 * display-name paths go in, and the names of the selected entries come out. Some requests travel
 * over the view request bus and others are direct calls, but they meet in the same view. The
 * table-driven tests reuse that view for all their cases and clear the selection before each one.
 * Expansion is not cleared, and several closing checks rely on what earlier cases opened. The last
 * tests attach table and thumbnail views and look at how the selection is shared between them.
 */
#include "AssetBrowser/AssetBrowserTreeViewFixture.h"

#include <VqToolsFramework/AssetBrowser/Search/Filter.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTableView.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserThumbnailView.h>

#include <memory>

namespace
{
    using namespace VqToolsFramework::AssetBrowser;
    using VqTest::AssetBrowserTreeViewTest;
    using Type = AssetBrowserEntry::AssetEntryType;
    using NameList = std::vector<std::string>;

    class AssetBrowserTreeViewNavigationTest : public AssetBrowserTreeViewTest
    {
    protected:
        bool Expanded(const std::string& name, Type type = Type::Folder) { return m_view->isExpanded(Row(name, type)); }
    };

    TEST_F(AssetBrowserTreeViewNavigationTest, ANullProductIdLeavesTheSelectionAlone)
    {
        Click(Row("a.txt", Type::Source));
        // The id has a sub id but a null guid. The earlier click gives the request something it
        // could wrongly clear.
        AssetBrowserViewRequestBus::Broadcast(&AssetBrowserViewRequests::SelectProduct, VQ::Data::AssetId(VQ::Uuid(), 1));
        EXPECT_EQ(Selected(), NameList{ "a.txt" });
    }

    TEST_F(AssetBrowserTreeViewNavigationTest, AProductDeepDownIsSelectedWithEveryFolderAboveItOpened)
    {
        AssetBrowserViewRequestBus::Broadcast(&AssetBrowserViewRequests::SelectProduct, VQ::Data::AssetId(DeepGuid, 1));
        const auto selected = m_view->GetSelectedAssets(true);
        ASSERT_EQ(Names(selected), NameList{ "c_lod0.fbx" });
        // The source above it is c.fbx, so name and type together show that the product itself was
        // chosen.
        EXPECT_EQ(selected.front()->GetEntryType(), Type::Product);
        EXPECT_EQ(Current(), "c_lod0.fbx");
        EXPECT_TRUE(Expanded("Project"));
        EXPECT_TRUE(Expanded("sub"));
        EXPECT_TRUE(Expanded("deep"));
        // A product lies below its source, so the source has to open as well as the three folders.
        EXPECT_TRUE(Expanded("c.fbx", Type::Source));
        EXPECT_FALSE(Expanded("/")) << "only the way to the product opens";
    }

    TEST_F(AssetBrowserTreeViewNavigationTest, OnlyWhatTheFilterShowsCanBeFound)
    {
        VqTest::ReadyBrowser ready;
        // Hides the file and its product by name and leaves the folders sub and deep visible, so
        // the way there exists but its end does not.
        auto hideDeepFile = QSharedPointer<CustomFilter>::create(
            [](const AssetBrowserEntry* entry) { return entry->GetName() != "c.fbx" && entry->GetName() != "c_lod0.fbx"; });
        m_filterModel.SetFilter(hideDeepFile);
        Click(Row("a.txt", Type::Source));

        AssetBrowserViewRequestBus::Broadcast(&AssetBrowserViewRequests::SelectProduct, VQ::Data::AssetId(DeepGuid, 1));
        m_view->SelectFileAtPath("/engine/Project/sub/deep/c.fbx");
        EXPECT_EQ(Selected(), NameList{ "a.txt" });
        // A search that fails must not leave the folders on its way open.
        EXPECT_FALSE(Expanded("sub"));
    }

    TEST_F(AssetBrowserTreeViewNavigationTest, AFileIsSelectedByItsAbsolutePathAndNothingElse)
    {
        struct Case
        {
            const char* m_path;
            NameList m_selected;
        };
        // The path is normalised before the lookup, so "sub/deep/../b.png" ends at sub/b.png. A
        // relative path, a different letter case, a missing file and an empty path each select
        // nothing.
        const Case cases[] = {
            { "/engine/Project/sub/b.png", { "b.png" } },
            { "/engine/Project/sub/deep/../b.png", { "b.png" } },
            { "/engine/Project/sub/deep", { "deep" } },
            { "Project/sub/b.png", {} },
            { "/engine/Project/sub/B.png", {} },
            { "/engine/Project/sub/missing.png", {} },
            { "", {} },
        };
        for (const Case& c : cases)
        {
            // Without this a case that finds nothing would still show the previous case's match.
            m_view->clearSelection();
            AssetBrowserViewRequestBus::Broadcast(&AssetBrowserViewRequests::SelectFileAtPath, VQStd::string(c.m_path));
            EXPECT_EQ(Selected(), c.m_selected) << c.m_path;
        }
        // Opened by the third case, the only one that selects the folder; clearing the selection
        // afterwards does not close it.
        EXPECT_TRUE(Expanded("deep")) << "a selected folder opens";
        EXPECT_TRUE(Expanded("sub"));
    }

    TEST_F(AssetBrowserTreeViewNavigationTest, OnlyTheFirstOfTwoSameNamedFoldersIsFollowed)
    {
        m_world.File(15, 1, "other", true);
        m_world.File(16, 1, "other/x.png");
        // Changes only the shown name: GetName still returns "sub", which is how the two folders
        // are told apart below.
        EntryNamed("sub", Type::Folder)->SetDisplayName("other");
        const QModelIndex project = Row("Project", Type::Folder);
        // Which of the two equal names sorts first is read from the model rather than assumed.
        const auto* first = m_filterModel.index(0, 0, project).data(AssetBrowserModel::EntryRole).value<const AssetBrowserEntry*>();
        ASSERT_TRUE(first && first->GetDisplayName() == "other");
        // A file that lies only in the second of the two folders shown as "other".
        const std::string inSecond = first->GetName() == "sub" ? "Project/other/x.png" : "Project/other/b.png";

        // The walk enters the first "other", does not find the file there and stops. It does not
        // go back to try the second one.
        m_view->SelectFolderFromBreadcrumbsPath(inSecond);
        EXPECT_TRUE(Selected().empty());
        m_view->SelectFolderFromBreadcrumbsPath("Project/other");
        EXPECT_EQ(Selected(), NameList{ first->GetName().c_str() });
    }

    TEST_F(AssetBrowserTreeViewNavigationTest, BreadcrumbsCompareDisplayNamesCaseSensitively)
    {
        EntryNamed("sub", Type::Folder)->SetDisplayName("Textures");
        // Once the display name is set, the real name "sub" no longer matches. Empty parts are
        // skipped, so "/Project//Textures/" is read as Project, then Textures.
        const struct
        {
            const char* m_path;
            NameList m_selected;
        } cases[] = {
            { "Project/Textures", { "sub" } },
            { "/Project//Textures/", { "sub" } },
            { "Project/textures", {} },
            { "Project/sub", {} },
            { "", {} },
        };
        for (const auto& c : cases)
        {
            m_view->clearSelection();
            m_view->SelectFolderFromBreadcrumbsPath(c.m_path);
            EXPECT_EQ(Selected(), c.m_selected) << c.m_path;
        }
    }

    TEST_F(AssetBrowserTreeViewNavigationTest, AFolderIsFoundThroughTheCacheOrElseByItsParts)
    {
        const struct
        {
            const char* m_path;
            NameList m_selected;
        } cases[] = {
            // Known to the cache, once rooted at '/' like its keys.
            { "engine/Project/sub", { "sub" } },
            { "/engine/Project/sub/deep/..", { "sub" } },
            // Unknown to the cache: the tree is walked from its "/" folder, at either kind of separator.
            { "data\\Art", { "Art" } },
            { "/data/Art", { "Art" } },
            { "data\\Nowhere", {} },
            { "", {} },
        };
        for (const auto& c : cases)
        {
            m_view->clearSelection();
            // For example "data\Art" splits into data and Art, which are looked up below the "/"
            // folder, while "engine/Project/sub" gets a leading slash and is found without a walk.
            m_view->SelectFolder(c.m_path);
            EXPECT_EQ(Selected(), c.m_selected) << c.m_path;
        }
        // The walked folders were opened on the way to Art and stay open through the failing cases
        // after it.
        EXPECT_TRUE(Expanded("/"));
        EXPECT_TRUE(Expanded("data"));
    }

    TEST_F(AssetBrowserTreeViewNavigationTest, AnEntryIsFoundByItsDisplayPathWithoutBeingSelected)
    {
        // In the second case "Assets" matches no top-level row and is passed over, after which
        // Project, sub and b.png match in turn. Skipping ends with the first match: "missing"
        // below Project fails the lookup.
        const struct
        {
            const char* m_path;
            const char* m_found;
        } cases[] = {
            { "Project/sub/b.png", "b.png" },
            // Leading parts that no top-level row shows are skipped.
            { "Assets/Project/sub/b.png", "b.png" },
            { "/data/Art/rock.png", "rock.png" },
            { "Project/missing/b.png", nullptr },
            { "Project/sub/B.png", nullptr },
            { "", nullptr },
        };
        for (const auto& c : cases)
        {
            const AssetBrowserEntry* entry = m_view->GetEntryByPath(QString::fromUtf8(c.m_path));
            // The right side is a std::string, so the texts are compared and not the pointers.
            // "null" stands for no entry on both sides.
            EXPECT_EQ(entry ? entry->GetName().c_str() : "null", std::string(c.m_found ? c.m_found : "null")) << c.m_path;
        }
        // Unlike the other lookups this one only answers, so even the cases that found an entry
        // leave the selection empty.
        EXPECT_TRUE(Selected().empty());
    }

    TEST_F(AssetBrowserTreeViewNavigationTest, AnActiveCompanionShowsTheFileWhileTheTreeSelectsItsFolder)
    {
        enum class Active { None, Table, Thumbnails };
        struct Case
        {
            Active m_active;
            const char* m_path;
            NameList m_tree;
            NameList m_companions;
        };
        // With no active companion the tree takes b.png itself and the companions stay empty. With
        // one active the tree moves up to sub and b.png is selected in the companions. For Project
        // there is nothing to move up to, so all three selections stay empty.
        const Case cases[] = {
            { Active::None, "/engine/Project/sub/b.png", { "b.png" }, {} },
            { Active::Table, "/engine/Project/sub/b.png", { "sub" }, { "b.png" } },
            { Active::Thumbnails, "/engine/Project/sub/b.png", { "sub" }, { "b.png" } },
            // A top-level folder has no folder above it for the tree to show.
            { Active::Table, "/engine/Project", {}, {} },
        };
        for (const Case& c : cases)
        {
            // New companions for each case, so that neither an active flag nor a selection carries
            // over into the next.
            auto table = std::make_unique<AssetBrowserTableView>();
            auto thumbnails = std::make_unique<AssetBrowserThumbnailView>();
            table->SetAssetTreeView(m_view.get());
            thumbnails->SetAssetTreeView(m_view.get());
            table->SetTableViewActive(c.m_active == Active::Table);
            thumbnails->SetThumbnailActiveView(c.m_active == Active::Thumbnails);
            // Comes after attaching, so that the tree and its companions start the case with
            // nothing selected.
            m_view->clearSelection();

            m_view->SelectFileAtPath(c.m_path);
            EXPECT_EQ(Selected(), c.m_tree) << c.m_path;
            // Both companions follow the tree's folder and are asked for the file, whichever of them is active.
            EXPECT_EQ(Names(table->GetSelectedAssets()), c.m_companions) << c.m_path;
            EXPECT_EQ(Names(thumbnails->GetSelectedAssets(true)), c.m_companions) << c.m_path;
        }
    }

    TEST_F(AssetBrowserTreeViewNavigationTest, ACompanionThatIsGoneIsNoLongerAsked)
    {
        auto table = std::make_unique<AssetBrowserTableView>();
        auto thumbnails = std::make_unique<AssetBrowserThumbnailView>();
        table->SetAssetTreeView(m_view.get());
        thumbnails->SetAssetTreeView(m_view.get());
        table->SetTableViewActive(true);
        // The table was the active companion when it went, so a flag or pointer left in the tree
        // would send the next request to a view that no longer exists.
        table.reset();
        thumbnails.reset();
        EXPECT_EQ(m_view->GetAttachedTableView(), nullptr);
        EXPECT_EQ(m_view->GetAttachedThumbnailView(), nullptr);
        m_view->SelectFileAtPath("/engine/Project/sub/b.png");
        // With an active table the tree would have selected sub, as in the test above.
        EXPECT_EQ(Selected(), NameList{ "b.png" }) << "the tree shows the file itself again";
    }
} // namespace
