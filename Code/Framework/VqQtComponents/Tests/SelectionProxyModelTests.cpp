/*
 * Checks a selection model that stands over a proxy model and keeps in step with a second
 * selection model over the source. The fixture's four unsorted texts and their sorted proxy give
 * the two sides different row numbers, so a row passed on unmapped is caught. A change on either
 * side must reach the other, mapped through the whole chain of proxies. When the proxy merely
 * hides rows or resets, the source side must stay untouched, and the mirror fills itself again
 * from it.
 */
#include <VqQtComponents/Components/SelectionProxyModel.h>

#include <Editor/EditorTestHost.h>

#include <QIdentityProxyModel>
#include <QListView>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace
{
    using VqQtComponents::SelectionProxyModel;

    // Reduces a selection to its texts, so that source and proxy selections can be compared
    // although their indexes belong to different models. Order is lost and equal texts would
    // merge; the texts used here are distinct.
    std::set<QString> selectedTexts(const QItemSelectionModel& selection)
    {
        std::set<QString> texts;
        for (const QModelIndex& index : selection.selectedIndexes())
        {
            texts.insert(index.data().toString());
        }
        return texts;
    }

    class SelectionProxyModelTest : public VqTest::EditorTest
    {
    protected:
        // Source rows are delta 0, alpha 1, charlie 2, bravo 3; sorted rows are alpha 0, bravo 1,
        // charlie 2, delta 3. Charlie has the same number in both, so it alone cannot reveal a
        // missing mapping.
        SelectionProxyModelTest()
            : source(QStringList{ "delta", "alpha", "charlie", "bravo" })
            , sourceSelection(&source)
        {
            sorted.setSourceModel(&source);
            sorted.sort(0);
        }
        QModelIndex sourceRow(int row) const { return source.index(row, 0); }
        QModelIndex sortedRow(int row) const { return sorted.index(row, 0); }

        // Declared first of the three: the selection model and the proxy point to it, so it has to
        // be built before them and destroyed after them.
        QStringListModel source;
        QItemSelectionModel sourceSelection;
        QSortFilterProxyModel sorted;
    };

    TEST_F(SelectionProxyModelTest, SelectionsMirrorBothWaysThroughASortProxy)
    {
        SelectionProxyModel mirror(&sourceSelection, &sorted);
        sourceSelection.select(sourceRow(0), QItemSelectionModel::Select); // delta
        EXPECT_TRUE(mirror.isSelected(sortedRow(3)));
        EXPECT_EQ(selectedTexts(mirror), (std::set<QString>{ "delta" }));

        mirror.select(sortedRow(0), QItemSelectionModel::Select); // alpha
        EXPECT_TRUE(sourceSelection.isSelected(sourceRow(1)));
        EXPECT_EQ(selectedTexts(sourceSelection), (std::set<QString>{ "delta", "alpha" }));
        EXPECT_EQ(selectedTexts(mirror), selectedTexts(sourceSelection));

        // NoUpdate moves the current index and leaves the selection alone, so this tests the
        // current index by itself.
        mirror.setCurrentIndex(sortedRow(2), QItemSelectionModel::NoUpdate); // charlie
        EXPECT_EQ(sourceSelection.currentIndex(), sourceRow(2));
        EXPECT_EQ(mirror.currentIndex(), sortedRow(2));
    }

    TEST_F(SelectionProxyModelTest, ClicksInTheProxyViewSelectInTheSource)
    {
        QListView view;
        view.setModel(&sorted);
        auto* mirror = new SelectionProxyModel(&sourceSelection, &sorted, &view);
        view.setSelectionModel(mirror);
        view.show();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(sortedRow(1)).center()); // bravo
        EXPECT_EQ(selectedTexts(sourceSelection), (std::set<QString>{ "bravo" }));
        EXPECT_EQ(sourceSelection.currentIndex(), sourceRow(3));
    }

    TEST_F(SelectionProxyModelTest, TwoStackedProxiesMapInOrder)
    {
        QSortFilterProxyModel reversed;
        reversed.setSourceModel(&sorted);
        reversed.sort(0, Qt::DescendingOrder);
        // The mirror is given the outer proxy alone and has to find sorted in between. Top row 0
        // of delta charlie bravo alpha goes to sorted row 3 and then source row 0; the other way,
        // alpha goes from source 1 to sorted 0 to reversed 3.
        SelectionProxyModel mirror(&sourceSelection, &reversed);
        const QModelIndex top = reversed.index(0, 0);
        EXPECT_EQ(top.data().toString(), "delta");
        EXPECT_EQ(mirror.mapToSource(top), sourceRow(0));
        EXPECT_EQ(mirror.mapFromSource(sourceRow(1)), reversed.index(3, 0));
        mirror.select(top, QItemSelectionModel::Select);
        EXPECT_TRUE(sourceSelection.isSelected(sourceRow(0)));
    }

    TEST_F(SelectionProxyModelTest, StartsFromTheSourceSelectionWithoutChangingIt)
    {
        sourceSelection.select(sourceRow(1), QItemSelectionModel::Select);
        sourceSelection.select(sourceRow(2), QItemSelectionModel::Select);
        sourceSelection.setCurrentIndex(sourceRow(2), QItemSelectionModel::NoUpdate);
        // Built after the selection was made, so no signal will tell it: it must read the
        // selection and the current index while being constructed, and write nothing back.
        SelectionProxyModel mirror(&sourceSelection, &sorted);
        EXPECT_EQ(selectedTexts(mirror), (std::set<QString>{ "alpha", "charlie" }));
        EXPECT_EQ(selectedTexts(sourceSelection), (std::set<QString>{ "alpha", "charlie" }));
        EXPECT_EQ(mirror.currentIndex(), sortedRow(2));
    }

    TEST_F(SelectionProxyModelTest, RowsLetThroughAgainAreSelected)
    {
        QSortFilterProxyModel filter;
        filter.setSourceModel(&source);
        SelectionProxyModel mirror(&sourceSelection, &filter);
        filter.setFilterFixedString("zzz"); // nothing passes
        // Charlie is selected while the proxy has no row for it, so nothing can be mirrored yet.
        // The mirror has to look at the source again when rows return, as the source selection
        // does not change at that point.
        sourceSelection.select(sourceRow(2), QItemSelectionModel::Select);
        EXPECT_TRUE(selectedTexts(mirror).empty());
        filter.setFilterFixedString(QString());
        EXPECT_EQ(selectedTexts(mirror), (std::set<QString>{ "charlie" }));
    }

    TEST_F(SelectionProxyModelTest, ClearReachesTheSourceAndEmptyChangesAreAnnounced)
    {
        SelectionProxyModel mirror(&sourceSelection, &sorted);
        mirror.select(sortedRow(1), QItemSelectionModel::Select);
        mirror.clear();
        EXPECT_FALSE(sourceSelection.hasSelection());
        EXPECT_FALSE(mirror.hasSelection());

        QSignalSpy sourceChanged(&sourceSelection, &QItemSelectionModel::selectionChanged);
        // Sends the signal by hand with nothing selected and nothing deselected; even such an
        // empty change must come out on the source side, once.
        Q_EMIT mirror.selectionChanged(QItemSelection(), QItemSelection());
        ASSERT_EQ(sourceChanged.count(), 1);
        EXPECT_TRUE(sourceChanged.at(0).at(0).value<QItemSelection>().isEmpty());
    }
} // namespace

namespace
{
    // A row the proxy stops showing is only out of view: the other view keeps it selected,
    // and it shows selected again when the proxy lets it through.
    TEST_F(SelectionProxyModelTest, RowsLeavingTheProxyKeepTheSourceSelection)
    {
        const struct
        {
            const char* name;
            QString filterText;
            bool withCurrent;
            std::set<QString> shownWhileFiltered;
        } cases[] = {
            { "all hidden, a current row", "zzz", true, {} },
            { "all hidden, no current row", "zzz", false, {} },
            { "one of two hidden", "alpha", false, { "alpha" } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            QItemSelectionModel shared(&source);
            QSortFilterProxyModel filter;
            filter.setSourceModel(&source);
            SelectionProxyModel mirror(&shared, &filter);
            shared.select(sourceRow(1), QItemSelectionModel::Select); // alpha
            shared.select(sourceRow(2), QItemSelectionModel::Select); // charlie
            if (c.withCurrent)
            {
                // With a current row the filter takes away the mirror's current index as well, a
                // second way for a change to reach the source by mistake.
                shared.setCurrentIndex(sourceRow(2), QItemSelectionModel::NoUpdate);
            }
            const std::set<QString> both{ "alpha", "charlie" };
            ASSERT_EQ(selectedTexts(mirror), both);

            filter.setFilterFixedString(c.filterText);
            // For the filter alpha, charlie leaves the mirror while the source still holds both,
            // so the two sides differ on purpose until the filter is lifted.
            EXPECT_EQ(selectedTexts(mirror), c.shownWhileFiltered);
            EXPECT_EQ(selectedTexts(shared), both);

            filter.setFilterFixedString(QString());
            EXPECT_EQ(selectedTexts(shared), both);
            EXPECT_EQ(selectedTexts(mirror), both);
        }
    }
} // namespace

namespace
{
    //! A proxy that starts over on its own, its source model unchanged (a view option switched, say).
    class RestartingProxy : public QIdentityProxyModel
    {
    public:
        void Restart()
        {
            // An empty reset: the proxy's indexes become invalid and its listeners start over,
            // while the source sends nothing. Both calls are protected in the base class, which is
            // why a subclass is needed.
            beginResetModel();
            endResetModel();
        }
    };

    TEST_F(SelectionProxyModelTest, AResetOfTheProxyAloneKeepsTheSourceSelection)
    {
        RestartingProxy proxy;
        proxy.setSourceModel(&source);
        SelectionProxyModel mirror(&sourceSelection, &proxy);
        sourceSelection.select(sourceRow(1), QItemSelectionModel::Select);
        sourceSelection.setCurrentIndex(sourceRow(1), QItemSelectionModel::NoUpdate);

        // A selection model empties itself when its model resets. The mirror must not pass that on
        // as a deselection, and has to take alpha at row 1 from the source again.
        proxy.Restart();
        EXPECT_EQ(selectedTexts(sourceSelection), std::set<QString>{ "alpha" });
        EXPECT_EQ(sourceSelection.currentIndex(), sourceRow(1));
        EXPECT_EQ(selectedTexts(mirror), std::set<QString>{ "alpha" });
        EXPECT_EQ(mirror.currentIndex(), proxy.index(1, 0));
    }

    // The view of the proxy resets its selection model when the proxy starts over, after the
    // mirror has heard the reset's end when the mirror was made first.
    TEST_F(SelectionProxyModelTest, AResetOfTheProxyUnderItsViewKeepsTheSourceSelection)
    {
        RestartingProxy proxy;
        proxy.setSourceModel(&source);
        // Made before the view gets the proxy, to fix the order in which the two hear the reset,
        // and without a parent, as the view does not exist yet.
        auto* mirror = new SelectionProxyModel(&sourceSelection, &proxy);
        QListView view;
        view.setModel(&proxy);
        view.setSelectionModel(mirror);
        mirror->setParent(&view);
        view.show();
        sourceSelection.select(sourceRow(1), QItemSelectionModel::Select);
        sourceSelection.setCurrentIndex(sourceRow(1), QItemSelectionModel::NoUpdate);

        proxy.Restart();
        EXPECT_EQ(selectedTexts(sourceSelection), std::set<QString>{ "alpha" });
        EXPECT_EQ(sourceSelection.currentIndex(), sourceRow(1));
        EXPECT_EQ(selectedTexts(*mirror), std::set<QString>{ "alpha" });
        EXPECT_EQ(mirror->currentIndex(), proxy.index(1, 0));
    }
} // namespace

namespace
{
    //! The source's rows shown in a list view with extended selection, clicked as a person would.
    struct ClickedView
    {
        ClickedView(QAbstractItemModel& model, QItemSelectionModel* selection)
        {
            // The model has to come first: setModel() gives the view a new selection model, which
            // would replace one set earlier. With a null selection the view keeps that new one.
            view.setModel(&model);
            if (selection)
            {
                view.setSelectionModel(selection);
            }
            view.setSelectionMode(QAbstractItemView::ExtendedSelection);
            view.show();
        }
        // The row counts in the view's own model, so row 1 is alpha in the source view but bravo
        // in a sorted one.
        void Click(int row, Qt::KeyboardModifiers modifiers = {})
        {
            QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, view.visualRect(view.model()->index(row, 0)).center());
        }
        QListView view;
    };

    // Shrinking a shift-click range works in either view while the other mirrors it.
    TEST_F(SelectionProxyModelTest, AShiftClickRangeShrinksInEitherView)
    {
        const struct
        {
            const char* name;
            bool inSourceView;
            // A plain click on anchor, then shift-clicks on far and near. In the proxy view that
            // selects sorted rows 0 to 3, then 0 to 1, leaving alpha and bravo.
            int anchor, far, near;
            std::set<QString> shrunk;
        } cases[] = {
            { "source view", true, 1, 3, 2, { "alpha", "charlie" } }, // source rows: delta alpha charlie bravo
            { "proxy view", false, 0, 3, 1, { "alpha", "bravo" } }, // sorted rows: alpha bravo charlie delta
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            QItemSelectionModel shared(&source);
            ClickedView sourceView(source, &shared);
            ClickedView proxyView(sorted, nullptr);
            auto* mirror = new SelectionProxyModel(&shared, &sorted, &proxyView.view);
            proxyView.view.setSelectionModel(mirror);
            ClickedView& clicked = c.inSourceView ? sourceView : proxyView;

            clicked.Click(c.anchor);
            clicked.Click(c.far, Qt::ShiftModifier);
            clicked.Click(c.near, Qt::ShiftModifier);
            EXPECT_EQ(selectedTexts(shared), c.shrunk);
            EXPECT_EQ(selectedTexts(*mirror), c.shrunk);
        }
    }

    // Rows a filter lets through again show the source's selection without changing it: a
    // shift-click range is not cut down to the current row, nor is an unselected current row selected.
    TEST_F(SelectionProxyModelTest, RowsLetThroughAgainLeaveTheSourceSelectionAsItWas)
    {
        const struct
        {
            const char* name;
            std::function<void(ClickedView&)> clicks;
            std::set<QString> selected;
        } cases[] = {
            { "shift-click range, bravo current", [](ClickedView& v) { v.Click(1); v.Click(3, Qt::ShiftModifier); },
              { "alpha", "charlie", "bravo" } },
            { "bravo current and unselected", [](ClickedView& v) { v.Click(1); v.Click(3, Qt::ControlModifier); v.Click(3, Qt::ControlModifier); },
              { "alpha" } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            QItemSelectionModel shared(&source);
            ClickedView sourceView(source, &shared);
            QSortFilterProxyModel filter;
            filter.setSourceModel(&source);
            SelectionProxyModel mirror(&shared, &filter);
            // The shift-click selects source rows 1 to 3. In the second case bravo is selected by
            // one control-click and deselected by the next, which leaves it current but not
            // selected. Both end with row 3 current.
            c.clicks(sourceView);
            ASSERT_EQ(selectedTexts(shared), c.selected);
            ASSERT_EQ(shared.currentIndex(), sourceRow(3));

            // Delta, alpha and charlie pass; bravo is hidden, and with it the mirror's current
            // row.
            filter.setFilterRegularExpression(QStringLiteral("^[acd]")); // bravo leaves
            filter.setFilterRegularExpression(QString());
            EXPECT_EQ(selectedTexts(shared), c.selected);
            EXPECT_EQ(selectedTexts(mirror), c.selected);
            EXPECT_EQ(mirror.currentIndex(), mirror.mapFromSource(sourceRow(3)));
        }
    }
} // namespace
