/*
 * Builds the slice context menus into real QMenu objects and checks their rows, their order and
 * the requests that triggering them sends. The fixture keeps two bus handlers connected for the
 * length of a test: one gives slices their paths, the other writes outgoing requests into a single
 * ordered list. A test instantiates the door slice, calls a menu builder, then reads the menu back
 * through SubMenus and Rows or triggers an action and compares the log. Row names come from the
 * catalog paths, so changing a path changes what the next menu shows.
 */
#include "Slice/SliceWorld.h"

#include <VqToolsFramework/AssetBrowser/AssetBrowserViewRequestBus.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/Slice/SliceMenus.h>
#include <VqToolsFramework/Slice/SliceRelationshipBus.h>

#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <VqCore/Asset/AssetCatalogBus.h>

#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QWidgetAction>

#include <map>
#include <string>
#include <vector>

namespace SliceMenusTests
{
    using namespace VqSliceTest;
    namespace SliceUtilities = VqToolsFramework::SliceUtilities;
    namespace AssetBrowser = VqToolsFramework::AssetBrowser;

    //! Names the slices it knows; other ids have no path.
    class CatalogStandIn : public VQ::Data::AssetCatalogRequestBus::Handler
    {
    public:
        CatalogStandIn() { BusConnect(); }
        ~CatalogStandIn() override { BusDisconnect(); }
        VQStd::string GetAssetPathById(const VQ::Data::AssetId& id) override
        {
            // Looks at the GUID only and ignores the sub id. A GUID that is not in the map gives
            // an empty string, which is how a test makes a slice without a name.
            const auto found = m_paths.find(id.m_guid);
            return found == m_paths.end() ? VQStd::string() : VQStd::string(found->second.c_str());
        }
        VQ::Data::AssetId GetAssetIdByPath(const char* path, const VQ::Data::AssetType&, bool autoRegister) override
        {
            // Fails the test when a lookup asks for unknown paths to be registered: building a
            // menu must leave the catalog as it was.
            EXPECT_FALSE(autoRegister);
            // The map is keyed by GUID, so the way back from path to id is a scan with an exact
            // string comparison. "slices/Door.slice" yields the door's GUID with sub id 0; a path
            // without a match falls through to a default id.
            for (const auto& [guid, known] : m_paths)
            {
                if (known == path)
                {
                    return VQ::Data::AssetId(guid, 0);
                }
            }
            return {};
        }
        // GUID to relative product path. Tests write to it directly, and writing to a GUID again
        // renames that slice for menus built afterwards.
        std::map<VQ::Uuid, std::string> m_paths;
    };

    //! Records what the menu entries ask of the asset browser and the relationship view, in order.
    class RequestLog
        : public AssetBrowser::AssetBrowserViewRequestBus::Handler
        , public VqToolsFramework::SliceRelationshipRequestBus::Handler
        , public VqToolsFramework::AssetSystem::AssetSystemRequestBus::Handler
    {
    public:
        RequestLog()
        {
            // Every base brings its own BusConnect, so the calls have to be qualified; a bare
            // BusConnect() would be ambiguous.
            AssetBrowser::AssetBrowserViewRequestBus::Handler::BusConnect();
            VqToolsFramework::SliceRelationshipRequestBus::Handler::BusConnect();
            VqToolsFramework::AssetSystem::AssetSystemRequestBus::Handler::BusConnect();
        }
        ~RequestLog() override
        {
            AssetBrowser::AssetBrowserViewRequestBus::Handler::BusDisconnect();
            VqToolsFramework::SliceRelationshipRequestBus::Handler::BusDisconnect();
            VqToolsFramework::AssetSystem::AssetSystemRequestBus::Handler::BusDisconnect();
        }
        // Both browser requests go into the same list, so a test can tell that the filter was
        // cleared before the selection was made.
        void ClearFilter() override { m_log.push_back("clear"); }
        void SelectProduct(VQ::Data::AssetId id) override { m_log.push_back(std::string("select ") + id.ToString().c_str()); }
        void OnSliceRelationshipViewRequested(const VQ::Data::AssetId& id) override { m_log.push_back(std::string("view ") + id.ToString().c_str()); }
        // Reports no source information for any UUID and leaves both output arguments untouched.
        bool GetSourceInfoBySourceUUID(const VQ::Uuid&, VQ::Data::AssetInfo&, VQStd::string&) override { return false; }
        bool GetRelativeProductPathFromFullSourceOrProductPath(const VQStd::string& fullPath, VQStd::string& relative) override
        {
            const std::string prefix = "/proj/";
            // With a start position of 0, rfind can match only at index 0, so this is a plain
            // "starts with" test. A path such as "/elsewhere/slices/Door.slice" returns false and
            // leaves the output alone.
            if (std::string(fullPath.c_str()).rfind(prefix, 0) != 0)
            {
                return false;
            }
            // Skips the six characters of the prefix: "/proj/slices/Door.slice" becomes
            // "slices/Door.slice", the form in which the catalog handler keeps its paths.
            relative = fullPath.c_str() + prefix.size();
            return true;
        }
        std::vector<std::string> m_log;
    };

    // The callback is a free function with no object to count in, so the counter is global to this
    // file. It outlives a single test, which is why SetUp sets it back to zero.
    int s_callbacks = 0;
    void CountCallback()
    {
        ++s_callbacks;
    }

    class SliceMenusTest : public SliceWorld
    {
    protected:
        void SetUp() override
        {
            // Qt needs an application object before the first widget is built, and the tests below
            // build menus and labels.
            VqTest::EditorApplication();
            SliceWorld::SetUp();
            s_callbacks = 0;
            // The door is the one slice with a path at the start of a test; another slice stays
            // nameless until a test adds an entry for it.
            m_catalog.m_paths[m_door.GetId().m_guid] = "slices/Door.slice";
        }

        // Looks one level deep and keeps menu order. Separators and plain entries have no menu and
        // are left out. The pointers are borrowed and last only as long as the menu that was
        // passed in.
        static std::vector<QMenu*> SubMenus(QMenu& menu)
        {
            std::vector<QMenu*> menus;
            for (QAction* action : menu.actions())
            {
                if (action->menu())
                {
                    menus.push_back(action->menu());
                }
            }
            return menus;
        }
        //! Each slice row of a sub-menu as (indent width, file name, tool tip).
        static std::vector<std::string> Rows(QMenu& subMenu)
        {
            std::vector<std::string> rows;
            for (QAction* action : subMenu.actions())
            {
                // Slice rows are widget actions. Any other action is passed over, so an empty
                // result can also mean that the sub-menu holds only ordinary entries.
                auto* item = qobject_cast<QWidgetAction*>(action);
                if (!item || !item->defaultWidget())
                {
                    continue;
                }
                QWidget* container = item->defaultWidget();
                EXPECT_EQ(container->objectName(), "SliceHierarchyMenuItem");
                QLayout* layout = container->layout();
                EXPECT_EQ(layout->count(), 3);
                auto* name = qobject_cast<QLabel*>(layout->itemAt(2)->widget());
                // The middle item is limited to 20 by 16 on every row, so rows at different levels
                // differ in the width of the first item alone.
                EXPECT_EQ(layout->itemAt(1)->widget()->maximumSize(), QSize(20, 16));
                // The first item's maximum width is the indent. A door row two levels down reads
                // "10 Door.slice | " followed by its tool tip.
                rows.push_back(std::to_string(layout->itemAt(0)->widget()->maximumWidth()) + " " + name->text().toStdString() + " | " +
                    name->toolTip().toStdString());
            }
            return rows;
        }

        CatalogStandIn m_catalog;
        RequestLog m_requests;
    };

    TEST_F(SliceMenusTest, OnlyASingleSliceEntityGetsTheSubMenus)
    {
        const Address door = Instantiate(m_door);
        struct Case
        {
            VqToolsFramework::EntityIdList m_selection;
            std::size_t m_subMenus;
        };
        // The first case selects two entities of the same door and gets nothing, while the last
        // selects one of them and gets both sub-menus. That separates the selection count from
        // slice membership; the others cover an id that no instance holds and an empty selection.
        const Case cases[] = {
            { { LiveId(door, FrameId), LiveId(door, PanelId) }, 0 },
            { { VQ::EntityId(12345) }, 0 },
            { {}, 0 },
            { { LiveId(door, PanelId) }, 2 },
        };
        for (const Case& c : cases)
        {
            QMenu menu;
            SliceUtilities::PopulateSliceSubMenus(menu, c.m_selection, &CountCallback, &CountCallback);
            EXPECT_EQ(SubMenus(menu).size(), c.m_subMenus);
            // Has to stop the test here, because back() on an empty list is undefined.
            ASSERT_FALSE(menu.actions().isEmpty());
            EXPECT_TRUE(menu.actions().back()->isSeparator());
            // The separator is added in every case, so the exact totals are 2 + 1 = 3 actions for
            // the single panel and 0 + 1 = 1 for the others.
            EXPECT_EQ(menu.actions().size(), static_cast<int>(c.m_subMenus) + 1);
        }
    }

    TEST_F(SliceMenusTest, ChoosingARowRunsTheCallbackThenTheRequest)
    {
        const Address door = Instantiate(m_door);
        QMenu menu;
        SliceUtilities::PopulateSliceSubMenus(menu, { LiveId(door, PanelId) }, &CountCallback, &CountCallback);
        const std::vector<QMenu*> subMenus = SubMenus(menu);
        // Stops the test before the indexing below could run past the end of the vector.
        ASSERT_EQ(subMenus.size(), 2u);
        EXPECT_EQ(subMenus[0]->title(), "Find slice in Asset Browser");
        EXPECT_EQ(subMenus[1]->title(), "Open in Slice Relationship View");
        EXPECT_EQ(Rows(*subMenus[0]), std::vector<std::string>({ "0 Door.slice | Selects this slice in the Asset Browser." }));
        EXPECT_EQ(Rows(*subMenus[1]), std::vector<std::string>({ "0 Door.slice | Opens this slice in the Slice Relationship View" }));

        // trigger() does what a click would do, and the checks right after it rely on the handlers
        // having run before it returns.
        subMenus[0]->actions().front()->trigger();
        EXPECT_EQ(s_callbacks, 1);
        const std::string id = m_door.GetId().ToString().c_str();
        // Comparing the whole log pins the order and also shows that nothing else was requested.
        EXPECT_EQ(m_requests.m_log, std::vector<std::string>({ "clear", "select " + id }));
        subMenus[1]->actions().front()->trigger();
        EXPECT_EQ(s_callbacks, 2);
        // The two entries of the first trigger are still in the log, so only the last one is
        // compared.
        EXPECT_EQ(m_requests.m_log.back(), "view " + id);
    }

    TEST_F(SliceMenusTest, RowsIndentPerLevelAndSkipSlicesWithoutAPath)
    {
        const Address door = Instantiate(m_door);
        // This slice gets no entry in the catalog's map, so its path comes back empty.
        SliceData window = MakeSlice("{D0070000-0000-4000-8000-000000000002}", "Window");
        const Address windowInstance = m_root.AddSlice(window);
        // Five ancestors, of which two yield no row: the window has no path and the fourth address
        // is empty. Skipped entries use up no indent level, so the last door, at index 4, is
        // indented by 10 and not by 20.
        const VQ::SliceComponent::EntityAncestorList ancestors = {
            { nullptr, door }, { nullptr, windowInstance }, { nullptr, door }, { nullptr, Address() }, { nullptr, door }
        };
        QMenu menu;
        // The rows come from the ancestor list passed in, so the entity id need not belong to an
        // instance. The final nullptr means that there is no callback.
        SliceUtilities::PopulateFindSliceMenu(menu, VQ::EntityId(1), ancestors, nullptr);
        ASSERT_EQ(SubMenus(menu).size(), 1u);
        EXPECT_EQ(Rows(*SubMenus(menu)[0]),
            std::vector<std::string>({ "0 Door.slice | Selects this slice in the Asset Browser.", "5 Door.slice | Selects this slice in the Asset Browser.",
                "10 Door.slice | Selects this slice in the Asset Browser." }));
        // Two ancestors are skipped but only the window is reported; the empty address is passed
        // over silently.
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>({ std::string("PopulateFindSliceMenu: Failed to determine path/name for slice with id ") + window.GetId().ToString().c_str() }));
        SubMenus(menu)[0]->actions().front()->trigger();
        EXPECT_EQ(m_requests.m_log.size(), 2u) << "no callback is fine";
        window = {};
    }

    TEST_F(SliceMenusTest, RowsShowTheSliceFileNameAsItIs)
    {
        const Address door = Instantiate(m_door);
        for (const char* hostile : VqTest::HostileNames)
        {
            SCOPED_TRACE(hostile);
            const std::string file = std::string(hostile) + ".slice";
            // Overwrites the path under the same GUID, so one door instance serves for every name.
            m_catalog.m_paths[m_door.GetId().m_guid] = "slices/" + file;
            QMenu menu;
            SliceUtilities::PopulateFindSliceMenu(menu, VQ::EntityId(1), { { nullptr, door } }, nullptr);
            ASSERT_EQ(SubMenus(menu).size(), 1u);
            ASSERT_EQ(SubMenus(menu)[0]->actions().size(), 1);
            auto* item = qobject_cast<QWidgetAction*>(SubMenus(menu)[0]->actions().front());
            // The conditions short-circuit from left to right, and the count of three guarantees
            // that itemAt(2) below exists.
            ASSERT_TRUE(item && item->defaultWidget() && item->defaultWidget()->layout()->count() == 3);
            auto* name = qobject_cast<QLabel*>(item->defaultWidget()->layout()->itemAt(2)->widget());
            ASSERT_NE(name, nullptr);
            // Compares what the label shows instead of its text(): a QLabel left to detect the
            // format draws HTML-like text as markup, while text() would still return the raw
            // string and hide the difference.
            EXPECT_EQ(VqTest::LabelShows(*name).toStdString(), file);
        }
    }

    TEST_F(SliceMenusTest, OnlyASliceTheCatalogKnowsGetsTheDynamicEntry)
    {
        // A null menu has to be tolerated; the check is simply that the call returns.
        SliceUtilities::CreateSliceAssetContextMenu(nullptr, "/proj/slices/Door.slice");
        QMenu menu;
        // The two refusals happen at different stages. This path cannot be made relative to the
        // project, while the next becomes "slices/Unknown.slice", which the catalog does not list.
        SliceUtilities::CreateSliceAssetContextMenu(&menu, "/elsewhere/slices/Door.slice");
        SliceUtilities::CreateSliceAssetContextMenu(&menu, "/proj/slices/Unknown.slice");
        EXPECT_TRUE(menu.actions().isEmpty());
        SliceUtilities::CreateSliceAssetContextMenu(&menu, "/proj/slices/Door.slice");
        // The same menu received the earlier calls too, so a count of one shows that only the
        // known slice added an entry.
        ASSERT_EQ(menu.actions().size(), 1);
        EXPECT_EQ(menu.actions()[0]->text(), "Set Dynamic Slice") << "a slice whose flag cannot be read is not dynamic";
        EXPECT_TRUE(menu.actions()[0]->shortcut().isEmpty());
    }
} // namespace SliceMenusTests
