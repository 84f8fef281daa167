#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/API/ToolsApplicationAPI.h>
#include <VqToolsFramework/AssetBrowser/AssetSelectionModel.h>
#include <VqCore/Asset/AssetTypeInfoBus.h>
#include <VqToolsFramework/UI/Slice/SliceRelationshipWidget.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework;
    using NodePtr = std::shared_ptr<SliceRelationshipNode>;

    //! A dependency browser over a graph the test wires by hand; unknown paths give a lone node.
    class GraphBrowser : public SliceDependencyBrowserRequestBus::Handler
    {
    public:
        GraphBrowser() { BusConnect(); }
        ~GraphBrowser() override
        {
            BusDisconnect();
            // Nodes are linked in both directions and some tests wire rings, so the links are cut
            // explicitly; dropping the map's own shared pointers is not relied on to free them.
            for (auto& [path, node] : m_nodes)
            {
                node->ClearRelations();
            }
        }
        // Finds the node or creates it on first use. One path always gives the same node, so
        // several Needs calls on a slice add up on it.
        NodePtr Node(const std::string& path)
        {
            NodePtr& node = m_nodes[path];
            if (!node)
            {
                node = std::make_shared<SliceRelationshipNode>(VQStd::string(path.c_str()));
            }
            return node;
        }
        // Records the edge at both ends, because the panel shows both directions. After
        // Needs("house.slice", "door.slice") the door appears among the dependencies of the house,
        // and the house among the dependents of the door.
        void Needs(const std::string& depending, const std::string& dependedOn)
        {
            Node(depending)->AddDependency(Node(dependedOn));
            Node(dependedOn)->AddDependent(Node(depending));
        }
        NodePtr GetRelationshipsForSlicePath(const VQStd::string& path) override
        {
            m_askedPaths.emplace_back(path.c_str());
            return Node(path.c_str());
        }
        NodePtr GetRelationshipsForSliceAsset(const VQ::Data::AssetId& id) override
        {
            // Recorded before the lookup, so requests for unknown assets are counted too. The
            // lookup uses the guid alone and ignores the sub id; an unregistered guid gives null,
            // unlike an unknown path, which gives a lone node.
            m_askedAssets.push_back(id);
            return m_byAsset.count(id.m_guid) ? Node(m_byAsset[id.m_guid]) : nullptr;
        }
        // Does nothing, so a request to clear cannot destroy the graph the test has wired.
        void ClearRelationships() override {}

        std::map<std::string, NodePtr> m_nodes;
        std::map<VQ::Uuid, std::string> m_byAsset;
        std::vector<std::string> m_askedPaths;
        std::vector<VQ::Data::AssetId> m_askedAssets;
    };

    //! The editor host: its asset picker answers with a chosen entry, its selection is set by the test.
    class Host
        : public EditorRequestBus::Handler
        , public ToolsApplicationRequestBus::Handler
    {
    public:
        Host()
        {
            // Both bases bring their own BusConnect, so the calls must be qualified to say which
            // bus is meant.
            EditorRequestBus::Handler::BusConnect();
            ToolsApplicationRequestBus::Handler::BusConnect();
        }
        ~Host() override
        {
            EditorRequestBus::Handler::BusDisconnect();
            ToolsApplicationRequestBus::Handler::BusDisconnect();
        }
        void AddViewPane(const char*, const char*, const ViewPaneSettings&, const WidgetCreationFunc&) override {}
        void OpenLuaEditor(const char*) override {}
        VQStd::string GetDefaultEntityIcon() override { return {}; }
        VQStd::string GetComponentIconPath(const VQ::Uuid&, VQ::Crc32, VQ::Component*) override { return {}; }
        // Plays a modal picker: note what was asked for, let things happen while it is open, then
        // deliver the choice. The result is written after m_duringPick has run, so the selection
        // model has to stay alive even if the panel is destroyed in between.
        void OpenAssetPicker(AssetBrowser::AssetSelectionModel& selection) override
        {
            m_pickedFilter = selection.GetSelectionFilter();
            m_pickedMultiselect = selection.GetMultiselect();
            if (m_duringPick)
            {
                m_duringPick();
            }
            // A null pick leaves the results empty, which is how a cancelled picker looks to the
            // panel.
            if (m_pick)
            {
                selection.GetResults().push_back(m_pick);
            }
        }
        void AddDirtyEntity(VQ::EntityId) override {}
        bool IsDuringUndoRedo() override { return false; }
        UndoSystem::URSequencePoint* BeginUndoBatch(const char*) override { return nullptr; }
        UndoSystem::URSequencePoint* ResumeUndoBatch(UndoSystem::URSequencePoint* batch, const char*) override { return batch; }
        bool EndUndoBatch() override { return true; }
        EntityIdList GetSelectedEntities() override
        {
            ++m_selectionAsked;
            return m_selected;
        }
        EntityIdList GetHighlightedEntities() override { return {}; }

        const AssetBrowser::AssetBrowserEntry* m_pick = nullptr;
        std::function<void()> m_duringPick; //!< what happens while the picker runs its event loop
        // Kept after the picker returns, so a test can try entries against the filter later.
        AssetBrowser::FilterConstType m_pickedFilter;
        // Starts as true so that finding false afterwards proves the panel's request set it.
        bool m_pickedMultiselect = true;
        EntityIdList m_selected;
        int m_selectionAsked = 0;
    };

    //! Each tree as indented lines, depth-first.
    std::vector<std::string> Lines(const QTreeWidget& tree)
    {
        // Two spaces are added per level: a root stands at the margin and its grandchild has four
        // spaces in front.
        std::vector<std::string> lines;
        std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* item, int depth)
        {
            lines.push_back(std::string(depth * 2, ' ') + item->text(0).toStdString());
            for (int i = 0; i < item->childCount(); ++i)
            {
                walk(item->child(i), depth + 1);
            }
        };
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
        {
            walk(tree.topLevelItem(i), 0);
        }
        return lines;
    }

    //! A person's double click: the first click's press and release, then the second press.
    void DoubleClick(QTreeWidget& tree, QTreeWidgetItem* item)
    {
        // The click lands in the middle of the row as laid out on screen, so the row must be
        // visible and its parents expanded. A double click makes the panel rebuild its trees, so
        // callers fetch rows anew afterwards and do not reuse old item pointers.
        const QPoint at = tree.visualItemRect(item).center();
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
    }

    class SliceRelationshipWidgetTest : public VqTest::EditorTest
    {
    protected:
        void SetUp() override
        {
            m_widget = std::make_unique<SliceRelationshipWidget>();
            m_widget->resize(600, 400);
            // The panel has to be on screen with a real size, otherwise rows have no usable
            // rectangles to click in. The ASSERT stops the setup here if it never shows.
            ASSERT_TRUE(VqTest::ShowExposed(*m_widget));
            auto* splitter = m_widget->findChild<QSplitter*>();
            ASSERT_NE(splitter, nullptr);
            ASSERT_EQ(splitter->count(), 2);
            // The trees are identified by their place in the splitter, left then right; the header
            // texts are checked in a test of their own.
            m_dependencies = qobject_cast<QTreeWidget*>(splitter->widget(0));
            m_dependents = qobject_cast<QTreeWidget*>(splitter->widget(1));
            ASSERT_NE(m_dependencies, nullptr);
            ASSERT_NE(m_dependents, nullptr);
        }
        // Harmless when a test has already destroyed the panel, since resetting an empty pointer
        // does nothing.
        void TearDown() override { m_widget.reset(); }

        // Finds a button by its exact caption and gives null if there is none. It searches the
        // live panel, so it must not be called after the panel has been closed.
        QPushButton* Button(const QString& text)
        {
            for (QPushButton* button : m_widget->findChildren<QPushButton*>())
            {
                if (button->text() == text)
                {
                    return button;
                }
            }
            return nullptr;
        }

        // The browser and the host are declared ahead of the panel, so they are connected before
        // SetUp creates it and are destroyed after it.
        GraphBrowser m_browser;
        Host m_host;
        std::unique_ptr<SliceRelationshipWidget> m_widget;
        QTreeWidget* m_dependencies = nullptr;
        QTreeWidget* m_dependents = nullptr;
    };

    TEST_F(SliceRelationshipWidgetTest, DependenciesAreOnTheLeftDependentsOnTheRightWithTwoActionButtons)
    {
        EXPECT_EQ(m_dependencies->headerItem()->text(0), "Dependencies");
        EXPECT_EQ(m_dependents->headerItem()->text(0), "Dependents");
        // Both positions are mapped into the panel's coordinates, so they can be compared whatever
        // the nesting of the layout.
        EXPECT_LT(m_dependencies->mapTo(m_widget.get(), QPoint()).x(), m_dependents->mapTo(m_widget.get(), QPoint()).x());
        QPushButton* browse = Button("Browse...");
        QPushButton* current = Button("Current Entity");
        ASSERT_NE(browse, nullptr);
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(browse->toolTip(), "Browse for a slice whose relationships you want to see");
        EXPECT_EQ(current->toolTip(), "Inspect slice relationships for the currently selected entity");
        // In a dialog, Enter presses a default or auto-default button, so these flags decide
        // whether a key press could set off an action unasked.
        EXPECT_FALSE(browse->autoDefault());
        EXPECT_FALSE(current->isDefault());
    }

    TEST_F(SliceRelationshipWidgetTest, ACycleIsCutAndMarkedAndADiamondShowsItsBaseTwice)
    {
        m_browser.Needs("a.slice", "b.slice");
        m_browser.Needs("b.slice", "a.slice");
        m_widget->ResetTrees(VQStd::string("a.slice"));
        // The last literal is split to keep two things apart: four spaces of indent from Lines for
        // depth two, then the blank that begins the marked row's own text. Both trees read the
        // same because each slice needs the other.
        EXPECT_EQ(Lines(*m_dependencies), std::vector<std::string>({ "a.slice", "  b.slice", "    " " CYCLE DETECTED: a.slice" }));
        EXPECT_EQ(Lines(*m_dependents), std::vector<std::string>({ "a.slice", "  b.slice", "    " " CYCLE DETECTED: a.slice" }));
        // After a reset only the root is open, so rows at depth two stay hidden until something
        // expands them.
        EXPECT_TRUE(m_dependencies->topLevelItem(0)->isExpanded());
        EXPECT_FALSE(m_dependencies->topLevelItem(0)->child(0)->isExpanded());

        m_browser.Needs("top.slice", "left.slice");
        m_browser.Needs("top.slice", "right.slice");
        m_browser.Needs("left.slice", "base.slice");
        m_browser.Needs("right.slice", "base.slice");
        m_widget->ResetTrees(VQStd::string("top.slice"));
        const std::vector<std::string> lines = Lines(*m_dependencies);
        // The base is reached through left and through right and gets a row under each: top, left,
        // base, right, base make five rows. It is no cycle, because the base never leads back to a
        // slice above it.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "    base.slice"), 2);
        EXPECT_EQ(lines.size(), 5u);
        EXPECT_EQ(Lines(*m_dependents), std::vector<std::string>({ "top.slice" }));
    }

    //! Each slice's relationships are spelled out once per tree: reached again along another route it is a row of
    //! its own but not expanded again, so stacked diamonds grow the tree by a few rows each instead of doubling it.
    TEST_F(SliceRelationshipWidgetTest, StackedDiamondsExpandEachSliceOnce)
    {
        // Each level adds a left and a right slice that meet again in the next middle one. Spelled
        // out along every route, 14 levels would take 65533 rows. Expanded once per slice, a level
        // costs at most four rows, two sides and the middle one under each, so the limit is 4 * 14
        // + 1 = 57.
        constexpr int Levels = 14;
        const auto name = [](const char* side, int level) { return std::string(side) + std::to_string(level) + ".slice"; };
        for (int level = 0; level < Levels; ++level)
        {
            for (const char* side : { "l", "r" })
            {
                m_browser.Needs(name("m", level), name(side, level + 1));
                m_browser.Needs(name(side, level + 1), name("m", level + 1));
            }
        }
        m_widget->ResetTrees(name("m", 0));
        const std::vector<std::string> lines = Lines(*m_dependencies);
        EXPECT_LE(lines.size(), static_cast<std::size_t>(4 * Levels + 1));
        for (int level = 1; level <= Levels; ++level)
        {
            // The search text includes the ".slice" ending, so looking for "m1.slice" does not
            // also count "m11.slice".
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.find(name("m", level)) != std::string::npos; }),
                2)
                << "reached along both routes, and shown on both: " << name("m", level);
        }
        const std::vector<std::string> dependents = Lines(*m_dependents);
        EXPECT_EQ(dependents, std::vector<std::string>({ name("m", 0) }));
    }

    TEST_F(SliceRelationshipWidgetTest, DoubleClickingARowCentresTheViewOnTheSliceItNames)
    {
        m_browser.Needs("a.slice", "b.slice");
        m_browser.Needs("b.slice", "a.slice");
        m_widget->ResetTrees(VQStd::string("a.slice"));
        m_dependencies->expandAll();
        QTreeWidgetItem* b = m_dependencies->topLevelItem(0)->child(0);
        DoubleClick(*m_dependencies, b);
        EXPECT_EQ(m_browser.m_askedPaths.back(), "b.slice");
        EXPECT_EQ(Lines(*m_dependents).front(), "b.slice");

        // The double click rebuilt the trees around b with only the root open. The marked row is
        // at depth two, so everything is expanded again before it can be clicked.
        m_dependencies->expandAll();
        QTreeWidgetItem* cycle = m_dependencies->topLevelItem(0)->child(0)->child(0);
        ASSERT_NE(cycle, nullptr);
        // The marked row leads back to a slice: double-clicking it centres on that slice, not on the mark's text.
        DoubleClick(*m_dependencies, cycle);
        EXPECT_EQ(m_browser.m_askedPaths.back(), "b.slice");
        EXPECT_EQ(Lines(*m_dependencies), std::vector<std::string>({ "b.slice", "  a.slice", "    " " CYCLE DETECTED: b.slice" }));
        EXPECT_EQ(Lines(*m_dependents), std::vector<std::string>({ "b.slice", "  a.slice", "    " " CYCLE DETECTED: b.slice" }));
    }

    TEST_F(SliceRelationshipWidgetTest, APathOutsideAsciiIsShownAsWrittenAndDoubleClickingItAsksForTheSameBytes)
    {
        // The literal is broken after \x9F because the "e" that follows is a hexadecimal digit and
        // would otherwise be read as part of the escape.
        const std::string street = "stra\xC3\x9F" "e/t\xC3\xBCr.slice"; // "straße/tür.slice" in UTF-8
        m_browser.Needs("house.slice", street);
        m_widget->ResetTrees(VQStd::string("house.slice"));
        m_dependencies->expandAll();
        QTreeWidgetItem* door = m_dependencies->topLevelItem(0)->child(0);
        ASSERT_NE(door, nullptr);
        EXPECT_EQ(door->text(0), QString::fromUtf8(street.c_str()));
        DoubleClick(*m_dependencies, door);
        // The path must survive the trip from bytes to QString and back unchanged. A conversion
        // through a local 8-bit encoding could display something plausible and still ask for a
        // different path.
        EXPECT_EQ(m_browser.m_askedPaths.back(), street);
        EXPECT_EQ(Lines(*m_dependents), std::vector<std::string>({ street, "  house.slice" }));
    }

    TEST_F(SliceRelationshipWidgetTest, BrowsingShowsThePickedProductAndRefusesOtherEntries)
    {
        const VQ::Uuid door = VQ::Uuid::CreateName("door.slice");
        m_browser.m_byAsset[door] = "door.slice";
        m_browser.Needs("house.slice", "door.slice");

        // The picker is asked for one product of the asset type named "Slice".
        struct SliceType : VQ::AssetTypeInfoBus::Handler
        {
            // Type is declared last in the struct but has its value here already, since default
            // member initialisers run before the constructor body.
            SliceType() { BusConnect(Type); }
            ~SliceType() override { BusDisconnect(); }
            VQ::Data::AssetType GetAssetType() const override { return Type; }
            const char* GetAssetTypeDisplayName() const override { return "Slice"; }
            const char* GetGroup() const override { return "Slice"; }
            void GetAssetTypeExtensions(VQStd::vector<VQStd::string>&) override {}
            const VQ::Uuid Type = VQ::Uuid::CreateName("slice type");
        } sliceType;
        struct TypedProduct : AssetBrowser::ProductAssetBrowserEntry
        {
            explicit TypedProduct(const VQ::Data::AssetType& type) { m_assetType = type; }
        } slice(sliceType.Type), other(VQ::Uuid::CreateName("other type"));
        // m_pick is still null, so this first click is a cancelled pick: it shows which filter the
        // panel asks for and that no relationships are requested.
        QTest::mouseClick(Button("Browse..."), Qt::LeftButton);
        ASSERT_TRUE(m_host.m_pickedFilter);
        EXPECT_FALSE(m_host.m_pickedMultiselect);
        EXPECT_TRUE(m_host.m_pickedFilter->Match(&slice));
        // The other product differs only in its asset type, so the filter has to reject it on that
        // alone.
        EXPECT_FALSE(m_host.m_pickedFilter->Match(&other));
        EXPECT_TRUE(m_browser.m_askedAssets.empty()) << "nothing picked";

        // The tree fills a product's asset id; here the picker hands one over directly.
        struct PickedProduct : AssetBrowser::ProductAssetBrowserEntry
        {
            explicit PickedProduct(const VQ::Data::AssetId& assetId) { m_assetId = assetId; }
        } product(VQ::Data::AssetId(door, 3));
        m_host.m_pick = &product;
        QTest::mouseClick(Button("Browse..."), Qt::LeftButton);
        ASSERT_EQ(m_browser.m_askedAssets.size(), 1u);
        // The browser looks up by guid only, so the sub id 3 is compared here to make sure the
        // panel hands on the complete asset id.
        EXPECT_EQ(m_browser.m_askedAssets[0], VQ::Data::AssetId(door, 3));
        EXPECT_EQ(Lines(*m_dependents), std::vector<std::string>({ "door.slice", "  house.slice" }));

        // A source entry is not a product, so the panel must report it and ask for nothing: the
        // number of requests stays at one and the door remains in view.
        AssetBrowser::SourceAssetBrowserEntry source;
        m_host.m_pick = &source;
        // Created just before the click, so it holds only what this last pick reports.
        VqTest::RecordingTrace trace;
        QTest::mouseClick(Button("Browse..."), Qt::LeftButton);
        EXPECT_EQ(trace.Asserts(), std::vector<std::string>({ "Incorrect asset type selected. Expected product." }));
        EXPECT_EQ(m_browser.m_askedAssets.size(), 1u);
        EXPECT_EQ(Lines(*m_dependents), std::vector<std::string>({ "door.slice", "  house.slice" })) << "the trees stay";
    }

    TEST_F(SliceRelationshipWidgetTest, ThePanelMayCloseWhileThePickerIsOpen)
    {
        // Memory freed during this test is overwritten, so a handler that still reads the
        // destroyed panel is likely to fail visibly and not pass on leftover data.
        const VqTest::ScopedFreedMemoryPoison poison;
        const VQ::Uuid door = VQ::Uuid::CreateName("door.slice");
        m_browser.m_byAsset[door] = "door.slice";
        struct PickedProduct : AssetBrowser::ProductAssetBrowserEntry
        {
            explicit PickedProduct(const VQ::Data::AssetId& assetId) { m_assetId = assetId; }
        } product(VQ::Data::AssetId(door, 0));
        m_host.m_pick = &product;
        // The editor closes the panel while the user is still picking, then the user picks.
        m_host.m_duringPick = [this] { m_widget.reset(); };
        // The panel and this very button are destroyed inside the call, when the picker runs
        // m_duringPick. The product is delivered afterwards, so the click handler resumes with a
        // valid pick but no panel and must stop there.
        Button("Browse...")->click();
        EXPECT_EQ(m_widget, nullptr);
        EXPECT_TRUE(m_browser.m_askedAssets.empty()) << "a closed panel asks for nothing";
    }

    TEST_F(SliceRelationshipWidgetTest, CurrentEntityOutsideSlicesOrWithoutSelectionChangesNothing)
    {
        // The graph does not know this path, so it yields a single row, which serves to show that
        // the clicks below leave the trees alone.
        m_widget->ResetTrees(VQStd::string("kept.slice"));
        QTest::mouseClick(Button("Current Entity"), Qt::LeftButton);
        EXPECT_EQ(m_host.m_selectionAsked, 1);
        // The three clicks cover an empty selection, a selection of two ids of which the first is
        // invalid, and a single entity that belongs to no slice. Each click reads the selection
        // once, hence the count of three, and none leads to a request.
        m_host.m_selected = { VQ::EntityId(), VQ::EntityId(42) };
        QTest::mouseClick(Button("Current Entity"), Qt::LeftButton);
        m_host.m_selected = { VQ::EntityId(42) };
        QTest::mouseClick(Button("Current Entity"), Qt::LeftButton);
        EXPECT_EQ(m_host.m_selectionAsked, 3);
        EXPECT_EQ(Lines(*m_dependencies), std::vector<std::string>({ "kept.slice" }));
        EXPECT_TRUE(m_browser.m_askedAssets.empty());
    }

    TEST_F(SliceRelationshipWidgetTest, TheBusesRebuildOrRecentreTheTrees)
    {
        m_browser.Needs("a.slice", "b.slice");
        // The notification carries the node itself, and both trees are rebuilt from it without a
        // click in the panel.
        SliceDependencyBrowserNotificationBus::Broadcast(
            &SliceDependencyBrowserNotifications::OnSliceRelationshipModelUpdated, m_browser.Node("a.slice"));
        EXPECT_EQ(Lines(*m_dependencies), std::vector<std::string>({ "a.slice", "  b.slice" }));
        EXPECT_EQ(Lines(*m_dependents), std::vector<std::string>({ "a.slice" }));

        const VQ::Uuid unknown = VQ::Uuid::CreateName("gone");
        // The guid is not registered, so the browser answers null. The trees still show a.slice at
        // this point, so finding them empty proves that they were cleared and not just never
        // filled.
        SliceRelationshipRequestBus::Broadcast(&SliceRelationshipRequests::OnSliceRelationshipViewRequested, VQ::Data::AssetId(unknown, 0));
        ASSERT_EQ(m_browser.m_askedAssets.size(), 1u);
        EXPECT_TRUE(Lines(*m_dependencies).empty()) << "nobody knows the asset: both trees end empty";
        EXPECT_TRUE(Lines(*m_dependents).empty());
    }
} // namespace
