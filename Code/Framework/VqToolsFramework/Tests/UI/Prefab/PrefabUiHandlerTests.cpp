#include "PrefabUiStandIns.h"
#include "UI/Outliner/PrefabPublicStandIn.h"

#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiSystemComponent.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>
#include <VqToolsFramework/UI/Prefab/PrefabUiHandler.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using Model = VqToolsFramework::EntityOutlinerListModel;
    using VqToolsFramework::PrefabUiHandler;

    // Ids of the rows in the model. They are all nonzero, which lets the filter tests use 0 for no
    // entity.
    constexpr VQ::u64 Container = 100;
    constexpr VQ::u64 ChildA = 101;
    constexpr VQ::u64 ChildB = 102;
    constexpr VQ::u64 GrandChild = 103;

    class PrefabUiHandlerTest : public VqTest::EditorTest
    {
    protected:
        PrefabUiHandlerTest()
        {
            // Container > (A, B > GrandChild), every row with five columns.
            m_containerRow = AddRow(m_model.invisibleRootItem(), Container);
            AddRow(m_containerRow[0], ChildA);
            m_childBRow = AddRow(m_containerRow[0], ChildB);
            AddRow(m_childBRow[0], GrandChild);
            // Both parents start expanded, so GrandChild is the lowest visible row unless a test
            // collapses or hides something.
            SetExpanded(m_containerRow, true);
            SetExpanded(m_childBRow, true);
        }

        // Every column carries the entity id, but children hang under the parent's first item,
        // since callers pass row[0]. The model owns the items once the row is appended.
        QList<QStandardItem*> AddRow(QStandardItem* parent, VQ::u64 entity)
        {
            QList<QStandardItem*> row;
            for (int column = 0; column < 5; ++column)
            {
                auto* item = new QStandardItem();
                item->setData(QVariant::fromValue<qulonglong>(entity), Model::EntityIdRole);
                row.push_back(item);
            }
            parent->appendRow(row);
            if (parent != m_model.invisibleRootItem())
            {
                // Keeps the role equal to the real number of children: 2 for the container and 1
                // for ChildB. Rows without children never get the role at all.
                parent->setData(parent->rowCount(), Model::ChildCountRole);
            }
            return row;
        }
        // Only the first column holds the expanded state. Code that is given an index in another
        // column has to go to column 0 to read it.
        static void SetExpanded(const QList<QStandardItem*>& row, bool expanded) { row[0]->setData(expanded, Model::ExpandedRole); }

        QModelIndex Index(const QList<QStandardItem*>& row, int column) const { return row[column]->index(); }
        // Searches the first column through all levels and stops at the first match, then moves
        // along the row to the wanted column. An unknown id gives an invalid index.
        QModelIndex IndexOf(VQ::u64 entity, int column = 0) const
        {
            const auto found = m_model.match(m_model.index(0, 0), Model::EntityIdRole, QVariant::fromValue<qulonglong>(entity), 1,
                Qt::MatchExactly | Qt::MatchRecursive);
            return found.isEmpty() ? QModelIndex() : found.front().siblingAtColumn(column);
        }

        //! The container's cell in the column: 40 by 20 pixels at (10, 10) of a transparent 60 by 40 image.
        QImage PaintBackground(int column, bool enabled = true)
        {
            QImage image(60, 40, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            m_handler->PaintItemBackground(&painter, Option(enabled), Index(m_containerRow, column));
            return image;
        }
        // The rectangle covers x 10 to 49 and y 10 to 29, because QRect's right and bottom edges
        // are inclusive. The pixel positions in the tests below count from these numbers.
        static QStyleOptionViewItem Option(bool enabled = true, bool hovered = false)
        {
            QStyleOptionViewItem option;
            option.rect = QRect(10, 10, 40, 20);
            option.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
            if (hovered)
            {
                option.state |= QStyle::State_MouseOver;
            }
            return option;
        }

        VqTest::RecordingTrace m_trace;
        VqToolsFramework::Components::EditorEntityUiSystemComponent m_registry;
        VqTest::PrefabPublicStandIn m_prefabs;
        VqPrefabUiTest::ContainerStandIn m_containers;
        VqPrefabUiTest::FocusPublicStandIn m_focus;
        VqPrefabUiTest::OverrideStandIn m_overrides;
        QStandardItemModel m_model;
        QList<QStandardItem*> m_containerRow;
        QList<QStandardItem*> m_childBRow;
        std::unique_ptr<PrefabUiHandler> m_handler = std::make_unique<PrefabUiHandler>();
    };

    TEST_F(PrefabUiHandlerTest, InfoAndTooltipNameThePrefabFileAndStarUnsavedChanges)
    {
        const VQ::EntityId id(Container);
        EXPECT_EQ(m_handler->GenerateItemInfoString(id), "");
        EXPECT_EQ(m_handler->GenerateItemTooltip(id), "");

        const QString table = "<table style=\"font-size: 10px;\"><tr><td>%1</td><td width=\"16\"></td></tr></table>";
        // The info text shows the file name alone while the tooltip gives the whole path.
        m_prefabs.m_path = VQ::IO::Path("/project/Prefabs/Car.prefab");
        EXPECT_EQ(m_handler->GenerateItemInfoString(id), table.arg("Car.prefab"));
        EXPECT_EQ(m_handler->GenerateItemTooltip(id), "Double click to edit.\n/project/Prefabs/Car.prefab");
        m_prefabs.m_dirty = true;
        EXPECT_EQ(m_handler->GenerateItemInfoString(id), table.arg("Car.prefab*"));
    }

    // The info text is a rich-text table, so a name that looks like markup appears as typed only
    // if it is escaped. The tooltip is compared as the plain string and gets no star, although the
    // prefab is dirty throughout.
    TEST_F(PrefabUiHandlerTest, TheInfoTextShowsAnyFileNameAsItIs)
    {
        const VQ::EntityId id(Container);
        m_prefabs.m_dirty = true;
        for (const char* hostile : VqTest::HostileNames)
        {
            const std::string file = std::string(hostile) + ".prefab";
            SCOPED_TRACE(file);
            m_prefabs.m_path = VQ::IO::Path(("/project/" + file).c_str());
            EXPECT_EQ(VqTest::ShownText(m_handler->GenerateItemInfoString(id)).toStdString(), file + "*");
            EXPECT_EQ(m_handler->GenerateItemTooltip(id).toStdString(), "Double click to edit.\n/project/" + file);
        }
    }

    // Three states are walked through in turn: outside the focus, inside its hierarchy, and
    // focused. The icon changes with the hierarchy, while the toggle is refused only for the
    // focused container. Renaming stays possible even then.
    TEST_F(PrefabUiHandlerTest, FocusDecidesTheIconAndWhetherLockAndVisibilityToggle)
    {
        const VQ::EntityId id(Container);
        // Samples the middle of the 16 by 16 icon, away from its edges.
        const auto iconColour = [this, id]() { return m_handler->GenerateItemIcon(id).pixmap(16, 16).toImage().pixelColor(8, 8); };
        EXPECT_EQ(iconColour(), QColor("#3070C0"));
        EXPECT_TRUE(m_handler->CanToggleLockVisibility(id));
        m_focus.m_hierarchy = { Container };
        EXPECT_EQ(iconColour(), QColor("#4A90E2"));
        EXPECT_TRUE(m_handler->CanToggleLockVisibility(id));
        m_focus.m_focused = { Container };
        EXPECT_EQ(iconColour(), QColor("#4A90E2"));
        EXPECT_FALSE(m_handler->CanToggleLockVisibility(id));
        EXPECT_TRUE(m_handler->CanRename(id));
    }

    TEST_F(PrefabUiHandlerTest, CapsuleColourShowsFocusThenEnabledState)
    {
        struct Case
        {
            bool m_focused;
            bool m_enabled;
            const char* m_colour;
        };
        // Focus is looked at first: the last case is both focused and disabled and still gets the
        // focus colour.
        const Case cases[] = {
            { false, true, "#1E252F" },
            { false, false, "#35383C" },
            { true, false, "#4A90E2" },
        };
        for (const Case& c : cases)
        {
            m_focus.m_focused = c.m_focused ? std::set<VQ::u64>{ Container } : std::set<VQ::u64>{};
            for (int column : { 0, 1, 2, 3 })
            {
                // The point (30, 20) is the middle of the cell, clear of the rounded corners, so
                // the four columns must all give the same fill.
                EXPECT_EQ(PaintBackground(column, c.m_enabled).pixelColor(30, 20), QColor(c.m_colour)) << c.m_colour << " " << column;
            }
        }
    }

    // The capsule spans several cells, so only its outer ends are rounded. While expanded it must
    // join the border of the rows below, which is why its bottom stays square.
    TEST_F(PrefabUiHandlerTest, ExpandedCapsuleHasSquareBottomCornersAndCollapsedIsOnePixelShorter)
    {
        const QColor capsule("#1E252F");
        QImage name = PaintBackground(0);
        // Rounded top-left corner, square bottom-left corner while expanded; the row reaches its bottom (y 29).
        EXPECT_EQ(name.pixelColor(9, 11).alpha(), 0);
        // In the first column the capsule starts at x 9, one pixel to the left of the cell.
        EXPECT_EQ(name.pixelColor(9, 29), capsule);
        EXPECT_EQ(name.pixelColor(49, 11), capsule) << "the side towards the next column is square";

        SetExpanded(m_containerRow, false);
        name = PaintBackground(0);
        // Collapsed, the capsule ends at y 28, so the rounded corner is looked for one row higher
        // than before.
        EXPECT_EQ(name.pixelColor(9, 28).alpha(), 0) << "collapsed: the bottom corner is rounded";
        EXPECT_EQ(name.pixelColor(30, 28), capsule);
        EXPECT_EQ(name.pixelColor(30, 29).alpha(), 0) << "collapsed: one pixel shorter";

        // Column 2 closes the capsule on the right: its right corner is rounded and its left side
        // is square.
        const QImage lock = PaintBackground(2);
        EXPECT_EQ(lock.pixelColor(48, 11).alpha(), 0);
        EXPECT_EQ(lock.pixelColor(10, 11), capsule);
        const QImage middle = PaintBackground(1);
        EXPECT_EQ(middle.pixelColor(10, 11), capsule);
        // The capsule starts at y 11, leaving the top pixel row of the cell empty.
        EXPECT_EQ(middle.pixelColor(30, 10).alpha(), 0);
    }

    // The last row is found by going down through expanded parents: B is expanded, so GrandChild
    // is last. Once B is collapsed, B is last itself. The mixed columns show that the answer
    // depends on the row and not on the cell.
    TEST_F(PrefabUiHandlerTest, LastVisibleChildIsFoundThroughExpandedDescendants)
    {
        const QModelIndex container = Index(m_containerRow, 0);
        EXPECT_TRUE(PrefabUiHandler::IsLastVisibleChild(container, IndexOf(GrandChild, 3)));
        EXPECT_FALSE(PrefabUiHandler::IsLastVisibleChild(container, IndexOf(ChildB)));
        SetExpanded(m_childBRow, false);
        EXPECT_TRUE(PrefabUiHandler::IsLastVisibleChild(Index(m_containerRow, 2), IndexOf(ChildB)));
        EXPECT_FALSE(PrefabUiHandler::IsLastVisibleChild(container, IndexOf(ChildA)));
    }

    //! The outliner's tree shows the list model through a filter: a search hides rows, the roles pass unchanged.
    class HidingProxy : public QSortFilterProxyModel
    {
    public:
        // The default of 0 matches no row in the model. After a change the proxy must be
        // invalidated, as it does not notice the new value by itself.
        VQ::u64 m_hidden = 0;

    protected:
        bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override
        {
            // Every column holds the id, so looking at column 0 is enough to decide about the
            // whole row.
            const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
            return index.data(Model::EntityIdRole).toULongLong() != m_hidden;
        }
    };

    TEST_F(PrefabUiHandlerTest, TheLastVisibleChildIsTheLastRowTheFilteredTreeShows)
    {
        HidingProxy proxy;
        proxy.setSourceModel(&m_model);
        // The handler must be given the proxy's indexes, as the tree would do. A row that is
        // filtered out maps to an invalid index.
        const auto shown = [&](VQ::u64 entity, int column = 0) { return proxy.mapFromSource(IndexOf(entity, column)); };
        const auto paint = [&](VQ::u64 descendant)
        {
            QImage image(60, 40, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            m_handler->PaintDescendantBackground(&painter, Option(), shown(Container), shown(descendant));
            return image;
        };
        struct Case
        {
            VQ::u64 hidden;
            VQ::u64 last;
            VQ::u64 notLast;
        };
        // Container > (A, B > GrandChild), all expanded.
        // Hiding the grandchild leaves B expanded with no row shown under it: B is then the last row.
        const Case cases[] = { { 0, GrandChild, ChildA }, { ChildB, ChildA, 0 }, { ChildA, GrandChild, ChildB }, { GrandChild, ChildB, ChildA } };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.hidden);
            proxy.m_hidden = c.hidden;
            // Makes the proxy filter again. Without this it would keep the rows of the previous
            // case.
            proxy.invalidate();
            ASSERT_TRUE(shown(c.last).isValid());
            EXPECT_TRUE(PrefabUiHandler::IsLastVisibleChild(shown(Container), shown(c.last, 3)));
            // The pixel lies on the bottom edge of the cell, which is painted only when the row is
            // taken for the last one.
            EXPECT_EQ(paint(c.last).pixelColor(40, 29), QColor("#35383C")) << "the border turns under the last row shown";
            if (c.notLast != 0)
            {
                EXPECT_FALSE(PrefabUiHandler::IsLastVisibleChild(shown(Container), shown(c.notLast)));
            }
        }
    }

    // The descendants together share one frame. Each row draws its piece of the left side, and the
    // last visible row also draws the bottom.
    TEST_F(PrefabUiHandlerTest, DescendantBorderEndsInACornerUnderTheLastVisibleRow)
    {
        const auto paint = [this](VQ::u64 descendant, int column)
        {
            QImage image(60, 40, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            m_handler->PaintDescendantBackground(&painter, Option(), Index(m_containerRow, 0), IndexOf(descendant, column));
            return image;
        };
        const QColor outside("#35383C");
        // A middle row: a straight line at the left edge (x 10) only.
        QImage middle = paint(ChildA, 0);
        EXPECT_EQ(middle.pixelColor(10, 20), outside);
        EXPECT_EQ(middle.pixelColor(30, 29).alpha(), 0);
        // The last visible row: the line bends into the bottom edge.
        QImage last = paint(GrandChild, 0);
        // Above the bend the line still runs down the left edge. At the bottom it continues to the
        // right, and the corner pixel between the two stays empty.
        EXPECT_EQ(last.pixelColor(10, 14), outside);
        EXPECT_EQ(last.pixelColor(40, 29), outside);
        EXPECT_EQ(last.pixelColor(10, 29).alpha(), 0) << "the corner is rounded";

        // The hierarchy and the focus are told apart: the first changes the colour of the border,
        // the second removes it from the background pass.
        m_focus.m_hierarchy = { Container };
        EXPECT_EQ(paint(ChildA, 0).pixelColor(10, 20), QColor("#1E252F"));
        m_focus.m_focused = { Container };
        EXPECT_EQ(paint(ChildA, 0).pixelColor(10, 20).alpha(), 0) << "the focused prefab's border is drawn in the foreground";
    }

    // A badge needs three things: the row is inside the focus hierarchy, it has an override, and
    // it is not a prefab container itself. The test takes away the last and then the first of
    // these.
    TEST_F(PrefabUiHandlerTest, OverrideBadgeShowsTheKindOfOverrideInsideTheFocus)
    {
        const auto badge = [this](VQ::u64 descendant)
        {
            QImage image(60, 40, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            m_handler->PaintDescendantForeground(&painter, Option(), Index(m_containerRow, 0), IndexOf(descendant));
            // The sampled point is (26, 25), which lies within the badge.
            return image.pixelColor(13 + 10 + 3, 12 + 10 + 3);
        };
        m_focus.m_hierarchy = { ChildA, ChildB };
        m_overrides.m_types[ChildA] = VqToolsFramework::Prefab::OverrideType::AddEntity;
        m_overrides.m_types[ChildB] = VqToolsFramework::Prefab::OverrideType::EditEntity;
        EXPECT_EQ(badge(ChildA), QColor("#30F0A0"));
        EXPECT_EQ(badge(ChildB), QColor("#F0A030"));
        m_prefabs.m_level = VQ::EntityId(ChildB); // the stand-in's only instance container
        EXPECT_EQ(badge(ChildB).alpha(), 0) << "nested prefab containers get no badge";
        // ChildA still has its override and is no container, so only the missing focus can remove
        // its badge.
        m_focus.m_hierarchy.clear();
        EXPECT_EQ(badge(ChildA).alpha(), 0) << "outside the focus hierarchy";
    }

    // Checks both the return value, which tells whether the click was handled, and the focus
    // calls. "owning 100" stands for entering the container's prefab and "parent" for leaving it.
    TEST_F(PrefabUiHandlerTest, ButtonsAndDoubleClicksMoveTheFocus)
    {
        const QModelIndex container = Index(m_containerRow, 0);
        const QStyleOptionViewItem option = Option();
        // With the cell at x 10 to 49 this is (37, 20), near the right end of the name column. The
        // close button at (0, 20) lies to the left of the cell.
        const QPoint openButton(option.rect.right() - 12, option.rect.top() + 10);
        const QPoint closeButton(option.rect.left() - 10, option.rect.top() + 10);

        EXPECT_TRUE(m_handler->OnOutlinerItemClick(openButton, option, container));
        EXPECT_TRUE(m_handler->OnOutlinerItemClick(closeButton, option, container));
        // A click between the two buttons is not handled, which leaves it to the tree.
        EXPECT_FALSE(m_handler->OnOutlinerItemClick(QPoint(25, 20), option, container));
        EXPECT_EQ(m_focus.m_calls, std::vector<std::string>{ "owning 100" }) << "close on an unfocused row does nothing";

        m_focus.m_calls.clear();
        m_focus.m_focused = { Container };
        EXPECT_TRUE(m_handler->OnOutlinerItemClick(openButton, option, container));
        EXPECT_TRUE(m_handler->OnOutlinerItemClick(closeButton, option, container));
        EXPECT_TRUE(m_handler->OnOutlinerItemDoubleClick(container));
        // Three clicks were handled but only two moved the focus, since opening a prefab that is
        // already focused has nothing to do.
        EXPECT_EQ(m_focus.m_calls, (std::vector<std::string>{ "parent", "parent" }));

        m_focus.m_calls.clear();
        m_handler->OnOutlinerItemCollapse(container);
        EXPECT_TRUE(m_focus.m_calls.empty()) << "leaving the focus waits for the next turn of the event loop";
        // Runs the queued call. A check made before this would always see an empty list.
        QApplication::processEvents();
        EXPECT_EQ(m_focus.m_calls, std::vector<std::string>{ "parent" });

        m_focus.m_focused.clear();
        m_focus.m_calls.clear();
        EXPECT_TRUE(m_handler->OnOutlinerItemDoubleClick(container));
        // Collapsing an unfocused container must queue nothing, so after the event loop has run
        // only the double click has left a call.
        m_handler->OnOutlinerItemCollapse(container);
        QApplication::processEvents();
        EXPECT_EQ(m_focus.m_calls, std::vector<std::string>{ "owning 100" });
    }

    // The button needs the mouse over the row and a container that is not open. The last check
    // keeps the hover and changes only the open state.
    TEST_F(PrefabUiHandlerTest, OpenButtonAppearsOnHoverOfAClosedUnfocusedContainer)
    {
        const auto paint = [this](bool hovered)
        {
            QImage image(60, 40, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            m_handler->PaintItemForeground(&painter, Option(true, hovered), Index(m_containerRow, 0));
            // This is the point (39, 21), inside the open button at the right end of the name
            // cell.
            return image.pixelColor(49 - 18 + 8, 10 + 3 + 8);
        };
        EXPECT_EQ(paint(false).alpha(), 0);
        EXPECT_EQ(paint(true), QColor("#40C040"));
        m_containers.m_open = { Container };
        EXPECT_EQ(paint(true).alpha(), 0);
    }

    // A missing painter must lead to one warning per call and an early return, as there is nothing
    // to draw on.
    TEST_F(PrefabUiHandlerTest, NullPainterIsWarnedAbout)
    {
        m_handler->PaintItemBackground(nullptr, Option(), Index(m_containerRow, 0));
        m_handler->PaintDescendantBackground(nullptr, Option(), Index(m_containerRow, 0), IndexOf(ChildA));
        m_handler->PaintDescendantForeground(nullptr, Option(), Index(m_containerRow, 0), IndexOf(ChildA));
        EXPECT_EQ(m_trace.Warnings().size(), 3u);
        EXPECT_EQ(m_trace.Warnings()[0], "PrefabUiHandler: PrefabUiHandler - painter is nullptr, can't draw Prefab outliner background.");
    }

    // The services belong to system components that may be deactivated and activated again, or replaced, while the
    // outliner stays open: a handler built before then must ask the ones published now, not the freed ones.
    TEST_F(PrefabUiHandlerTest, AHandlerBuiltBeforeItsServicesWereReplacedAsksTheCurrentOnes)
    {
        // Samples either the override badge of ChildA or the open button of the container, at the
        // same points as the tests above. The container is painted as hovered, so its button shows
        // unless the service says that it is open.
        const auto foregroundPixel = [this](PrefabUiHandler& handler, bool descendant)
        {
            QImage image(60, 40, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            if (descendant)
            {
                handler.PaintDescendantForeground(&painter, Option(), Index(m_containerRow, 0), IndexOf(ChildA));
                return image.pixelColor(13 + 10 + 3, 12 + 10 + 3);
            }
            handler.PaintItemForeground(&painter, Option(true, true), Index(m_containerRow, 0));
            return image.pixelColor(49 - 18 + 8, 10 + 3 + 8);
        };
        struct Case
        {
            const char* name;
            std::function<void()> arrange;
            std::function<bool(PrefabUiHandler&)> answersNow;
        };
        // Each case goes to one of the four services, with the focus asked twice: once for its
        // state and once to move it. For the open container the proof is the missing button, since
        // a hovered container that is not open would show one.
        const Case cases[] = {
            { "prefab path", [this] { m_prefabs.m_path = VQ::IO::Path("/project/Prefabs/Car.prefab"); },
              [](PrefabUiHandler& h) { return h.GenerateItemTooltip(VQ::EntityId(Container)) == "Double click to edit.\n/project/Prefabs/Car.prefab"; } },
            { "focus", [this] { m_focus.m_focused = { Container }; },
              [](PrefabUiHandler& h) { return !h.CanToggleLockVisibility(VQ::EntityId(Container)); } },
            { "focus moved", [] {},
              [this](PrefabUiHandler& h)
              {
                  h.OnOutlinerItemDoubleClick(Index(m_containerRow, 0));
                  return m_focus.m_calls == std::vector<std::string>{ "owning 100" };
              } },
            { "open container", [this] { m_containers.m_open = { Container }; },
              [&](PrefabUiHandler& h) { return foregroundPixel(h, false).alpha() == 0; } },
            { "override kind",
              [this]
              {
                  m_focus.m_hierarchy = { ChildA };
                  m_overrides.m_types[ChildA] = VqToolsFramework::Prefab::OverrideType::AddEntity;
              },
              [&](PrefabUiHandler& h) { return foregroundPixel(h, true) == QColor("#30F0A0"); } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            m_prefabs.Withdraw();
            m_containers.Withdraw();
            m_focus.Withdraw();
            m_overrides.Withdraw();
            // Declared outside the inner block, so that the handler outlives the services it was
            // built with.
            std::unique_ptr<PrefabUiHandler> handler;
            {
                auto prefabs = std::make_unique<VqTest::PrefabPublicStandIn>();
                auto containers = std::make_unique<VqPrefabUiTest::ContainerStandIn>();
                auto focus = std::make_unique<VqPrefabUiTest::FocusPublicStandIn>();
                auto overrides = std::make_unique<VqPrefabUiTest::OverrideStandIn>();
                // The temporary services are destroyed at the end of this block. A handler that
                // had kept pointers to them would be left with dangling ones.
                handler = std::make_unique<PrefabUiHandler>();
            }
            m_prefabs.Publish();
            m_containers.Publish();
            m_focus.Publish();
            m_overrides.Publish();
            // Runs after the handler was built and the services were published again, so an answer
            // remembered from construction would not match.
            c.arrange();
            EXPECT_TRUE(c.answersNow(*handler));
            // Clears what this case arranged, so that the next one cannot pass on leftover state.
            // The recorded calls matter too, because "focus moved" compares the whole list.
            m_prefabs.m_path = VQ::IO::Path();
            m_focus.m_focused.clear();
            m_focus.m_hierarchy.clear();
            m_focus.m_calls.clear();
            m_containers.m_open.clear();
            m_overrides.m_types.clear();
        }
    }

    // Only the registry and the container service exist here. The handler must report the missing
    // prefab service and still answer with an empty text when asked.
    TEST(PrefabUiHandlerConstruction, MissingServiceIsAsserted)
    {
        // A plain TEST does not get the editor fixture, so the application is requested here
        // before anything of the user interface is made.
        VqTest::EditorApplication();
        // Made before the handler, since the message it has to catch comes from the handler's
        // constructor.
        VqTest::RecordingTrace trace;
        VqToolsFramework::Components::EditorEntityUiSystemComponent registry;
        VqPrefabUiTest::ContainerStandIn containers;
        PrefabUiHandler handler;
        EXPECT_TRUE(trace.Saw("PrefabUiHandler - could not get PrefabPublicInterface on PrefabUiHandler construction."));
        EXPECT_EQ(handler.GenerateItemInfoString(VQ::EntityId(1)), "");
    }
} // namespace
