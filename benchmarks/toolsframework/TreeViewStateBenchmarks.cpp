// Giving a saved tree-view state back to a collapsed view, against two peers
// on persistent indexes: the plain loop of setExpanded over the rows to
// expand, the view's collapse-all, that loop and the apply's scrolling (to
// the bottom, to the top, then the saved values) without the selections, and
// the whole restore by hand (collapse all, that loop, the same
// selections, the current row, scrolling to the bottom and the top and
// setting the scroll bars, as the apply does). All run on one shown view
// (offscreen platform), in turn, at 10^3, 10^4 and 10^5 rows: groups of ten
// (a parent and nine children), every parent expanded, one child in ten
// groups selected.

#include <VqToolsFramework/UI/UICore/QTreeViewStateSaverData.h>

#include <support/PairedTable.h>

#include <QApplication>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

#include <cstdlib>
#include <vector>

namespace
{
    struct Fixture
    {
        explicit Fixture(int rows)
        {
            for (int group = 0; group < rows / 10; ++group)
            {
                auto* parent = new QStandardItem(QString("group%1").arg(group));
                for (int child = 0; child < 9; ++child)
                {
                    parent->appendRow(new QStandardItem(QString("item%1").arg(child)));
                }
                m_model.appendRow(parent);
            }
            m_view.setModel(&m_model);
            m_view.setSelectionMode(QAbstractItemView::ExtendedSelection);
            m_view.resize(400, 600);
            m_view.show();
            for (int group = 0; group < rows / 10; ++group)
            {
                const QModelIndex parent = m_model.index(group, 0);
                m_view.expand(parent);
                m_expanded.emplace_back(parent);
                if (group % 10 == 0)
                {
                    m_selected.emplace_back(m_model.index(3, 0, parent));
                    m_view.selectionModel()->select(m_selected.back(), QItemSelectionModel::Select);
                }
            }
            m_current = m_selected.back();
            m_view.selectionModel()->setCurrentIndex(m_current, QItemSelectionModel::NoUpdate);
            m_view.verticalScrollBar()->setValue(m_view.verticalScrollBar()->maximum() / 2);
            m_state.CaptureSnapshot(&m_view);
        }

        void Scramble()
        {
            m_view.collapseAll();
            m_view.clearSelection();
            m_view.verticalScrollBar()->setValue(0);
        }

        void ExpandLoop()
        {
            for (const QPersistentModelIndex& index : m_expanded)
            {
                m_view.setExpanded(index, true);
            }
        }

        void CollapseExpandAndScroll()
        {
            m_view.collapseAll();
            ExpandLoop();
            Scroll();
        }

        void Scroll()
        {
            m_view.scrollToBottom();
            m_view.scrollToTop();
            m_view.verticalScrollBar()->setValue(m_state.m_vertScrollLast);
            m_view.horizontalScrollBar()->setValue(m_state.m_horizScrollLast);
        }

        void ByHand()
        {
            m_view.collapseAll();
            for (const QPersistentModelIndex& index : m_expanded)
            {
                m_view.setExpanded(index, true);
            }
            m_view.clearSelection();
            for (const QPersistentModelIndex& index : m_selected)
            {
                m_view.selectionModel()->select(index, QItemSelectionModel::Select);
            }
            m_view.selectionModel()->setCurrentIndex(m_current, QItemSelectionModel::NoUpdate);
            Scroll();
        }

        QStandardItemModel m_model;
        QTreeView m_view;
        VqToolsFramework::QTreeViewStateSaverData m_state;
        std::vector<QPersistentModelIndex> m_expanded;
        std::vector<QPersistentModelIndex> m_selected;
        QPersistentModelIndex m_current;
    };
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::vector<VqBenchmark::PairedRow> rows;
    for (const int size : {1000, 10000, 100000})
    {
        Fixture fixture(size);
        const int rounds = size >= 100000 ? 5 : 15;
        rows.push_back(VqBenchmark::TimeInTurn(
            "apply saved state", size, rounds, [&fixture]() { fixture.Scramble(); },
            { [&fixture]() { fixture.m_state.ApplySnapshot(&fixture.m_view); }, [&fixture]() { fixture.ExpandLoop(); },
              [&fixture]() { fixture.CollapseExpandAndScroll(); }, [&fixture]() { fixture.ByHand(); } }));
        fixture.Scramble();
        fixture.m_state.ApplySnapshot(&fixture.m_view);
        const bool same = fixture.m_view.selectionModel()->selectedIndexes().size() == static_cast<int>(fixture.m_selected.size()) &&
            fixture.m_view.isExpanded(fixture.m_expanded.back()) && fixture.m_view.currentIndex() == fixture.m_current;
        if (!same)
        {
            std::fprintf(stderr, "the two restores differ at %d rows\n", size);
            return EXIT_FAILURE;
        }
    }
    VqBenchmark::PrintTable("Tree-view state apply (median ms of runs in turn)", { "ours", "setExpanded loop", "collapse, loop and scroll", "restore by hand" }, rows);
    return EXIT_SUCCESS;
}
