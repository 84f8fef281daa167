#include <VqToolsFramework/UI/UICore/QTreeViewStateSaverData.h>
#include <VqToolsFramework/UI/UICore/QTreeViewWithStateSaving.h>

#include <Common/PoisonFreedMemory.h>
#include <Editor/EditorTestHost.h>

#include <QStandardItemModel>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>
#include <utility>

namespace
{
    using VqToolsFramework::QTreeViewStateSaverData;
    using Paths = VQStd::vector<VQStd::string>;

    //! A tree given as "parent/child" paths; rows are made in the order the paths come.
    void Fill(QStandardItemModel& model, std::initializer_list<const char*> paths)
    {
        model.clear();
        for (const char* path : paths)
        {
            QStandardItem* parent = model.invisibleRootItem();
            const QStringList parts = QString(path).split('|');
            for (const QString& part : parts)
            {
                QStandardItem* found = nullptr;
                for (int row = 0; row < parent->rowCount() && !found; ++row)
                {
                    found = parent->child(row)->text() == part && &part != &parts.last() ? parent->child(row) : nullptr;
                }
                if (!found)
                {
                    found = new QStandardItem(part);
                    parent->appendRow(found);
                }
                parent = found;
            }
        }
    }

    QModelIndex Find(const QStandardItemModel& model, const QString& text)
    {
        const QModelIndexList found = model.match(model.index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchRecursive | Qt::MatchExactly);
        return found.value(0);
    }

    //! Expands "Lib" top-level rows by default.
    class DefaultExpandedView : public VqToolsFramework::QTreeViewWithStateSaving
    {
    public:
        bool IsIndexExpandedByDefault(const QModelIndex& index) const override { return index.data().toString() == "Lib"; }
    };

    class TreeViewStateTest : public VqTest::EditorTest
    {
    protected:
        TreeViewStateTest()
        {
            // Separators are "|" here so that a "/" can stand inside a display text.
            Fill(m_model, {"Assets|Textures|wood", "Assets|Meshes", "Lib|core", "a/b|inner"});
            m_view.setModel(&m_model);
            m_view.setSelectionMode(QAbstractItemView::ExtendedSelection);
            m_view.resize(200, 60);
            m_view.show();
        }
        QStandardItemModel m_model;
        QTreeView m_view;
    };

    TEST_F(TreeViewStateTest, AResetModelGetsBackItsExpandedSelectedAndCurrentRows)
    {
        m_view.expand(Find(m_model, "Assets"));
        m_view.expand(Find(m_model, "Textures"));
        m_view.expand(Find(m_model, "a/b"));
        m_view.selectionModel()->select(Find(m_model, "wood"), QItemSelectionModel::Select);
        m_view.selectionModel()->select(Find(m_model, "Lib"), QItemSelectionModel::Select);
        m_view.selectionModel()->select(Find(m_model, "inner"), QItemSelectionModel::Select);
        m_view.selectionModel()->setCurrentIndex(Find(m_model, "Meshes"), QItemSelectionModel::NoUpdate);

        QTreeViewStateSaverData state;
        state.CaptureSnapshot(&m_view);
        EXPECT_EQ(state.m_expandedElements, (Paths{"Assets", "Assets/Textures", "a/b"}));
        EXPECT_EQ(state.m_selectedElements, (Paths{"Assets/Textures/wood", "Lib", "a/b/inner"}));
        EXPECT_EQ(state.m_currentElement, "Assets/Meshes");
        EXPECT_TRUE(state.m_collapsedElements.empty()) << "a plain view records expanded rows only";

        Fill(m_model, {"Assets|Textures|wood", "Assets|Meshes", "Lib|core", "a/b|inner"});
        ASSERT_FALSE(m_view.isExpanded(Find(m_model, "Assets")));
        state.ApplySnapshot(&m_view);
        EXPECT_TRUE(m_view.isExpanded(Find(m_model, "Assets")));
        EXPECT_TRUE(m_view.isExpanded(Find(m_model, "Textures")));
        EXPECT_TRUE(m_view.isExpanded(Find(m_model, "a/b"))) << "whole paths are compared when expanding";
        EXPECT_TRUE(m_view.selectionModel()->isSelected(Find(m_model, "wood")));
        EXPECT_TRUE(m_view.selectionModel()->isSelected(Find(m_model, "Lib"))) << "a top-level row's parent is always shown";
        EXPECT_FALSE(m_view.selectionModel()->isSelected(Find(m_model, "inner"))) << "the lookup splits at the first slash";
        EXPECT_EQ(m_view.currentIndex(), Find(m_model, "Meshes"));
        EXPECT_FALSE(state.m_applyingSnapshot);
        EXPECT_EQ(state.m_expandedElements, (Paths{"Assets", "Assets/Textures", "a/b"})) << "signals of the apply are not recorded";
    }

    TEST_F(TreeViewStateTest, RowsExpandedByDefaultAreRecordedOnlyWhenCollapsed)
    {
        DefaultExpandedView view;
        view.setModel(&m_model);
        QTreeViewStateSaverData state;
        state.CaptureSnapshot(&view);
        EXPECT_EQ(state.m_collapsedElements, (Paths{"Lib"}));
        state.CaptureSnapshot(&view);
        EXPECT_EQ(state.m_collapsedElements, (Paths{"Lib"})) << "a row is recorded once however often it is captured";

        state.m_collapsedElements.clear();
        state.ApplySnapshot(&view);
        EXPECT_TRUE(view.isExpanded(Find(m_model, "Lib")));
        view.expand(Find(m_model, "Lib"));
        state.CaptureSnapshot(&view);
        EXPECT_TRUE(state.m_expandedElements.empty());
        EXPECT_TRUE(state.m_collapsedElements.empty());
    }

    TEST_F(TreeViewStateTest, ARowExpandedAgainAfterACaptureIsRestoredExpanded)
    {
        // With and without the view's signals reaching the record between the captures, as a saver connects them.
        for (const bool viaSignals : {false, true})
        {
            Fill(m_model, {"Assets|Textures|wood", "Lib|core"});
            DefaultExpandedView view;
            view.setModel(&m_model);
            QTreeViewStateSaverData state;
            state.m_collapsedElements = {"Old/row"}; // a row the model no longer shows keeps its entry
            const QModelIndex lib = Find(m_model, "Lib");
            view.collapse(lib);
            if (viaSignals)
            {
                state.RowCollapsed(lib);
            }
            state.CaptureSnapshot(&view);
            state.CaptureSnapshot(&view);
            view.expand(lib);
            if (viaSignals)
            {
                state.RowExpanded(lib);
            }
            state.CaptureSnapshot(&view);
            EXPECT_EQ(state.m_collapsedElements, (Paths{"Old/row"})) << "via signals: " << viaSignals;

            Fill(m_model, {"Assets|Textures|wood", "Lib|core"});
            state.ApplySnapshot(&view);
            EXPECT_TRUE(view.isExpanded(Find(m_model, "Lib"))) << "via signals: " << viaSignals;
        }
    }

    TEST_F(TreeViewStateTest, TheViewsSignalsKeepTheRecordInStep)
    {
        QTreeViewStateSaverData state;
        const QModelIndex assets = Find(m_model, "Assets");
        state.RowExpanded(assets);
        state.RowExpanded(assets);
        state.RowCollapsed(assets);
        EXPECT_EQ(state.m_expandedElements, (Paths{"Assets"}));
        EXPECT_EQ(state.m_collapsedElements, (Paths{"Assets"}));

        const QItemSelection wood(Find(m_model, "wood"), Find(m_model, "wood"));
        state.SelectionChanged(wood, {});
        state.SelectionChanged(wood, {});
        state.SelectionChanged({}, wood);
        EXPECT_EQ(state.m_selectedElements, (Paths{"Assets/Textures/wood"})) << "a deselection erases one occurrence";

        state.CurrentChanged(Find(m_model, "core"));
        EXPECT_EQ(state.m_currentElement, "Lib/core");
        state.ModelReset();
        EXPECT_TRUE(state.m_selectedElements.empty());
        EXPECT_EQ(state.m_currentElement, "Lib/core");
        state.CurrentChanged(QModelIndex());
        EXPECT_EQ(state.m_currentElement, "");

        state.m_applyingSnapshot = true;
        state.RowExpanded(Find(m_model, "Lib"));
        state.VerticalScrollChanged(7);
        EXPECT_EQ(state.m_expandedElements, (Paths{"Assets"}));
        EXPECT_EQ(state.m_vertScrollLast, 0);
        state.m_applyingSnapshot = false;
        state.HorizontalScrollChanged(3);
        EXPECT_EQ(state.m_horizScrollLast, 3);
    }

    TEST_F(TreeViewStateTest, RowsWithoutTextAreNeverRecordedButAreWalkedWhenApplying)
    {
        Fill(m_model, {"|hidden|deep"});
        m_view.expand(m_model.index(0, 0));
        m_view.expand(Find(m_model, "hidden"));
        QTreeViewStateSaverData state;
        state.CaptureSnapshot(&m_view);
        EXPECT_TRUE(state.m_expandedElements.empty());

        m_view.collapseAll();
        state.m_expandedElements = {"hidden"}; // below a row without text, as if at the top
        state.ApplySnapshot(&m_view);
        EXPECT_TRUE(m_view.isExpanded(Find(m_model, "hidden")));
    }

    TEST_F(TreeViewStateTest, SelectionAndCurrentFollowTheFirstSiblingOfEachText)
    {
        m_model.clear();
        for (const auto& children : {QStringList{"first", "x"}, QStringList{"x", "second"}})
        {
            auto* row = new QStandardItem("A");
            for (const QString& child : children)
            {
                row->appendRow(new QStandardItem(child));
            }
            m_model.appendRow(row);
        }
        QTreeViewStateSaverData state;
        state.m_expandedElements = {"A"};
        state.m_selectedElements = {"A/x", "A/second"};
        state.m_currentElement = "A/first";
        state.ApplySnapshot(&m_view);
        EXPECT_TRUE(m_view.isExpanded(m_model.index(0, 0)));
        EXPECT_TRUE(m_view.isExpanded(m_model.index(1, 0))) << "siblings sharing a path are both expanded";
        const QModelIndexList selected = m_view.selectionModel()->selectedIndexes();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected[0], m_model.index(1, 0, m_model.index(0, 0))) << "only the first A is followed";
        EXPECT_EQ(m_view.currentIndex(), m_model.index(0, 0, m_model.index(0, 0)));
    }

    //! Counts the display texts the view's record asks for.
    class CountingModel : public QStandardItemModel
    {
    public:
        QVariant data(const QModelIndex& index, int role) const override
        {
            m_displayReads += role == Qt::DisplayRole ? 1 : 0;
            return QStandardItemModel::data(index, role);
        }
        mutable int m_displayReads = 0;
    };

    TEST_F(TreeViewStateTest, AnApplyReadsEachRowsTextAFixedNumberOfTimes)
    {
        constexpr int rows = 1000;
        CountingModel model;
        QTreeViewStateSaverData state;
        for (int row = 0; row < rows; ++row)
        {
            const QString text = QString("row%1").arg(row);
            model.appendRow(new QStandardItem(text));
            state.m_selectedElements.push_back(text.toStdString());
        }
        QTreeView view;
        view.setModel(&model);
        model.m_displayReads = 0;
        state.ApplySnapshot(&view);
        EXPECT_EQ(view.selectionModel()->selectedIndexes().size(), rows);
        EXPECT_LE(model.m_displayReads, 4 * rows) << "looking up each selected row must not rescan its siblings";
    }
} // namespace

namespace
{
    TEST_F(TreeViewStateTest, ACopyMadeWhileAnApplyRunsRecordsAndAppliesAfterwards)
    {
        QTreeViewStateSaverData state;
        state.m_expandedElements = {"Assets"};
        std::unique_ptr<QTreeViewStateSaverData> copy;
        const QMetaObject::Connection copying =
            QObject::connect(&m_view, &QTreeView::expanded, [&] { copy = std::make_unique<QTreeViewStateSaverData>(state); });
        state.ApplySnapshot(&m_view);
        QObject::disconnect(copying);
        ASSERT_NE(copy, nullptr);
        EXPECT_FALSE(copy->m_applyingSnapshot) << "the apply belongs to the original";

        copy->RowExpanded(Find(m_model, "Lib"));
        EXPECT_EQ(copy->m_expandedElements, (Paths{"Assets", "Lib"}));
        m_view.collapseAll();
        copy->ApplySnapshot(&m_view);
        EXPECT_TRUE(m_view.isExpanded(Find(m_model, "Lib")));
        copy->CaptureSnapshot(&m_view);
        EXPECT_EQ(copy->m_expandedElements, (Paths{"Assets", "Lib"}));
    }

    TEST_F(TreeViewStateTest, ACaptureFromInsideAnApplyLeavesTheRecordBeingApplied)
    {
        // A listener that saves the view's state whenever a row expands hears the apply's own expansions.
        m_view.selectionModel()->select(Find(m_model, "Lib"), QItemSelectionModel::Select);
        QTreeViewStateSaverData state;
        state.m_expandedElements = {"Assets", "Assets/Textures"};
        state.m_selectedElements = {"Assets/Textures/wood"};
        state.m_currentElement = "Assets/Meshes";
        const QTreeViewStateSaverData recorded = state;
        QObject::connect(&m_view, &QTreeView::expanded, [&] { state.CaptureSnapshot(&m_view); });

        EXPECT_NO_THROW(state.ApplySnapshot(&m_view));
        EXPECT_EQ(state.m_expandedElements, recorded.m_expandedElements);
        EXPECT_EQ(state.m_selectedElements, recorded.m_selectedElements);
        EXPECT_EQ(state.m_currentElement, recorded.m_currentElement);
        EXPECT_TRUE(m_view.isExpanded(Find(m_model, "Textures")));
        EXPECT_EQ(m_view.selectionModel()->selectedIndexes(), QModelIndexList{Find(m_model, "wood")});
        EXPECT_EQ(m_view.currentIndex(), Find(m_model, "Meshes"));
    }
} // namespace

namespace
{
    TEST_F(TreeViewStateTest, AModelChangedByAListenerWhileAnApplyRunsIsNotWalkedFurther)
    {
        // A listener of the expansions an apply makes may change the model under it; the rows the apply
        // still held are then gone or moved.
        const struct
        {
            const char* m_change;
            std::function<void(QStandardItemModel&)> m_apply;
        } changes[] = {
            { "reset", [](QStandardItemModel& model) { Fill(model, {"Assets|Textures|wood", "Other"}); } },
            { "rows removed", [](QStandardItemModel& model) { model.removeRows(0, model.rowCount()); } },
            { "layout changed", [](QStandardItemModel& model) { model.sort(0, Qt::DescendingOrder); } },
        };
        for (const auto& change : changes)
        {
            Fill(m_model, {"Assets|Textures|wood", "Assets|Meshes", "Lib|core", "a/b|inner"});
            QTreeViewStateSaverData state;
            state.m_expandedElements = {"Assets", "Assets/Textures", "Lib"};
            state.m_selectedElements = {"Assets/Textures/wood", "Lib/core"};
            state.m_currentElement = "Assets/Meshes";
            const QTreeViewStateSaverData recorded = state;
            int changed = 0;
            const QMetaObject::Connection listener = QObject::connect(&m_view, &QTreeView::expanded,
                [&]
                {
                    if (changed++ == 0)
                    {
                        change.m_apply(m_model);
                    }
                });
            {
                const VqTest::ScopedFreedMemoryPoison poison;
                state.ApplySnapshot(&m_view);
            }
            QObject::disconnect(listener);
            EXPECT_FALSE(state.m_applyingSnapshot) << change.m_change;
            EXPECT_EQ(state.m_expandedElements, recorded.m_expandedElements) << change.m_change;
            EXPECT_EQ(state.m_selectedElements, recorded.m_selectedElements) << change.m_change;
            for (const QModelIndex& selected : m_view.selectionModel()->selectedIndexes())
            {
                EXPECT_EQ(selected.model(), &m_model) << change.m_change;
                EXPECT_TRUE(QStringList({"wood", "core"}).contains(selected.data().toString())) << change.m_change;
            }
        }
    }
} // namespace

namespace
{
    TEST_F(TreeViewStateTest, RowsInsertedByAListenerWhileAnApplyRunsDoNotShiftTheRowsItRestores)
    {
        // A listener of the expansions an apply makes may add rows above those the apply has already
        // passed (a model that fills itself in on demand, say): every row it restores is still the row it named.
        Fill(m_model, {"Assets|Textures|wood", "Lib|core|x"});
        QTreeViewStateSaverData state;
        state.m_expandedElements = {"Lib", "Lib/core"};
        state.m_selectedElements = {"Assets"};
        bool inserted = false;
        QObject::connect(&m_view, &QTreeView::expanded,
            [&]
            {
                if (!std::exchange(inserted, true))
                {
                    m_model.insertRow(0, new QStandardItem("Added"));
                }
            });

        state.ApplySnapshot(&m_view);

        ASSERT_TRUE(inserted);
        EXPECT_TRUE(m_view.isExpanded(Find(m_model, "Lib")));
        EXPECT_TRUE(m_view.isExpanded(Find(m_model, "core")));
        EXPECT_FALSE(m_view.isExpanded(Find(m_model, "Assets")));
        EXPECT_EQ(m_view.selectionModel()->selectedIndexes(), QModelIndexList{Find(m_model, "Assets")});
        EXPECT_FALSE(state.m_applyingSnapshot);
    }
} // namespace
namespace
{
    //! A row selected across its columns is one selected row: the texts of its other columns name no row.
    TEST_F(TreeViewStateTest, ARowSelectedAcrossItsColumnsRestoresThatRowAlone)
    {
        QStandardItemModel model;
        model.appendRow({ new QStandardItem("Folder"), new QStandardItem("Texture") });
        model.appendRow({ new QStandardItem("Stones"), new QStandardItem("Folder") });
        QTreeView view;
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.resize(300, 100);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        VqToolsFramework::QTreeViewStateSaverData state;
        QObject::connect(view.selectionModel(), &QItemSelectionModel::selectionChanged,
            [&state](const QItemSelection& selected, const QItemSelection& deselected) { state.SelectionChanged(selected, deselected); });
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(1, 0)).center());

        view.setModel(nullptr);
        view.setModel(&model);
        state.ApplySnapshot(&view);
        QStringList restored;
        for (const QModelIndex& index : view.selectionModel()->selectedIndexes())
        {
            if (index.column() == 0)
            {
                restored << index.data().toString();
            }
        }
        EXPECT_EQ(restored, QStringList{ "Stones" }) << "the row named like the type column of the selected one stays unselected";
    }
} // namespace
