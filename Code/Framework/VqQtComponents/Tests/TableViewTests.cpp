/*
 * Checks, against a real shown view, how a table grows its selected row to fit wrapped text, and
 * how the style sizes and paints header sections. The model keeps the expanded row and its height
 * and hands them out through IsSelectedRole and SizeHintRole, while the view works the height out
 * from its selection and column widths. The fixture joins one style, one model and one view, and
 * its select() also runs the event loop once, because the expansion is not done inside the
 * selection call. The tests then compare what the model reports with the height the view really
 * laid out, which can lag behind.
 */
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Widgets/TableView.h>

#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>
#include <Editor/WaitForEvents.h>

#include <QHeaderView>
#include <QPainter>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStyleFactory>
#include <QStyleOptionHeader>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
    using VqQtComponents::Style;
    using VqQtComponents::TableView;
    using VqQtComponents::TableViewModel;

    // One column of texts (and, when given, a second column with one text for every row), answering the
    // display role itself and the rest through the base.
    class TextModel : public TableViewModel
    {
    public:
        explicit TextModel(QStringList texts, QString secondColumn = {})
            : m_texts(std::move(texts))
            , m_secondColumn(std::move(secondColumn))
        {
        }
        int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_texts.size(); }
        // The column count depends on null, not on empty: a second text that is empty but not null
        // would still give two columns.
        int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_secondColumn.isNull() ? 1 : 2; }
        QVariant data(const QModelIndex& index, int role) const override
        {
            if (role == Qt::DisplayRole && index.isValid())
            {
                return index.column() == 0 ? m_texts[index.row()] : m_secondColumn;
            }
            // The size hint and IsSelectedRole come from the base, so the tests read its own
            // bookkeeping of the expanded row.
            return TableViewModel::data(index, role);
        }
        void insertText(int row, const QString& text)
        {
            beginInsertRows({}, row, row);
            m_texts.insert(row, text);
            endInsertRows();
        }
        //! Moves the row to before the row given, counted before the move.
        void moveText(int row, int before)
        {
            // Qt refuses a move that changes nothing, where before is row or row + 1. The
            // assertion then leaves this function with the list untouched and no endMoveRows, but
            // the calling test carries on.
            ASSERT_TRUE(beginMoveRows({}, row, row, {}, before));
            // Qt counts the destination before the row is taken out, while QStringList::move wants
            // the final position. With three rows, moving 0 to before 3 becomes move(0, 2), the
            // last place; moving upwards needs no correction.
            m_texts.move(row, before > row ? before - 1 : before);
            endMoveRows();
        }
        void removeText(int row)
        {
            beginRemoveRows({}, row, row);
            m_texts.removeAt(row);
            endRemoveRows();
        }
        //! Sorts the rows in place, as a model that sorts itself does: a layout change carrying its indexes along.
        void sortTexts(Qt::SortOrder order)
        {
            // Must come before the persistent indexes are read, since listeners may create or
            // store theirs in answer to this signal.
            emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
            const QModelIndexList before = persistentIndexList();
            // Sorts a copy, because the old order is still needed below to find which text each
            // index stood for.
            QStringList sorted = m_texts;
            std::sort(sorted.begin(), sorted.end());
            if (order == Qt::DescendingOrder)
            {
                std::reverse(sorted.begin(), sorted.end());
            }
            QModelIndexList after;
            for (const QModelIndex& index : before)
            {
                // Looks the row up by its text, so the texts must be distinct: two equal ones
                // would both land on the first match. Sorting short, LongText, other upwards takes
                // an index on row 1 to row 0. The loop variable hides the method index(), hence
                // this->.
                after.append(this->index(sorted.indexOf(m_texts[index.row()]), index.column()));
            }
            m_texts = sorted;
            changePersistentIndexList(before, after);
            emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        }

    private:
        QStringList m_texts;
        QString m_secondColumn;
    };

    // Wraps at the fixture's width of 160, and starts with "a" so that it sorts before the other
    // texts used here.
    const QString LongText = QStringLiteral("a text of many words that needs several lines at this narrow width");

    class TableViewTest : public VqTest::EditorTest
    {
    protected:
        TableViewTest()
        {
            view.setStyle(&style);
            view.setModel(&model);
            view.setRootIsDecorated(false);
            view.resize(160, 300);
            EXPECT_TRUE(VqTest::ShowExposed(view));
        }
        // Detaches the style while both objects still exist; setStyle never took ownership of it.
        ~TableViewTest() override { view.setStyle(nullptr); }

        void select(int row)
        {
            // The row counts in whatever model the view has now, so with a proxy set it is a proxy
            // row, not a source row.
            view.selectionModel()->select(view.model()->index(row, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            QCoreApplication::processEvents(); // the expansion follows on the next pass of the loop
        }
        // The height the view has laid out, as opposed to model.selectedRowHeight(), which is the
        // height asked for.
        int rowHeight(int row) { return view.visualRect(view.model()->index(row, 0)).height(); }

        Style style{ QStyleFactory::create(QStringLiteral("Fusion")) };
        TextModel model{ { QStringLiteral("short"), LongText, QStringLiteral("other") } };
        // Declared last so that it is destroyed first, ahead of the model and style it points to.
        TableView view;
    };

    TEST_F(TableViewTest, TheSelectedRowGrowsToItsWrappedText)
    {
        const int oneLine = rowHeight(1);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.setExpandOnSelection(true);
        // Expansion works with one row at a time, so turning it on replaces the extended mode set
        // just before; the last check sees that mode come back.
        EXPECT_EQ(view.selectionMode(), QAbstractItemView::SingleSelection);
        select(1);
        const int lineHeight = view.fontMetrics().height();
        // A one-line row already holds one line, so two more make three, less 2 pixels of
        // tolerance. With a row of 20 and a line of 16, at least 50 is expected.
        EXPECT_GE(model.selectedRowHeight(), oneLine + 2 * lineHeight - 2) << "three or more lines";
        // The model knows the new height before the view has laid its rows out again, so this
        // waits for the two to agree.
        ASSERT_TRUE(VqTest::WaitForEvents([&] { return rowHeight(1) == model.selectedRowHeight(); })) << rowHeight(1);
        EXPECT_EQ(rowHeight(0), oneLine);
        EXPECT_EQ(rowHeight(2), oneLine);
        EXPECT_TRUE(model.index(1, 0).data(TableViewModel::IsSelectedRole).toBool());

        // A wider column needs fewer lines.
        const int narrow = model.selectedRowHeight();
        // No events run before the next check, so the height has to be recalculated during the
        // resize itself.
        view.header()->resizeSection(0, 400);
        EXPECT_LT(model.selectedRowHeight(), narrow);

        view.setExpandOnSelection(false);
        EXPECT_EQ(view.selectionMode(), QAbstractItemView::ExtendedSelection) << "the mode from before";
    }

    TEST_F(TableViewTest, SelectingAnotherRowUpdatesBothRowsSizeHints)
    {
        view.setExpandOnSelection(true);
        select(1);
        // Created after the first selection, so that only the change from row 1 to row 0 is
        // counted.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        select(0);
        // One signal for the row that shrinks, then one for the row that grows. The order matters
        // to the two checks below.
        ASSERT_EQ(changed.count(), 2);
        EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
        EXPECT_EQ(changed[1][0].toModelIndex().row(), 0);
        for (const auto& signal : changed)
        {
            EXPECT_EQ(signal[2].value<QVector<int>>(), QVector<int>{ Qt::SizeHintRole });
        }
        EXPECT_LE(model.selectedRowHeight(), rowHeight(2) + 2) << "a one-line text hardly grows";
    }

    TEST_F(TableViewTest, WithoutExpansionTheSelectedRowKeepsOneLine)
    {
        const int oneLine = rowHeight(1);
        struct Case
        {
            const char* m_name;
            std::function<void()> m_steps;
        };
        // The cases run in order on the same view. Row 1 is still selected when the second begins,
        // so expansion is also turned on there with a selection already in place.
        const Case cases[] = {
            { "never expanding, then resized",
                [&] {
                    select(1);
                    view.header()->resizeSection(0, 120);
                    view.resize(150, 300);
                } },
            { "expansion turned off",
                [&] {
                    view.setExpandOnSelection(true);
                    select(1);
                    // Proves the row had really grown, without which the check after turning
                    // expansion off would show nothing. A failure leaves only this lambda.
                    ASSERT_GT(model.selectedRowHeight(), oneLine);
                    view.setExpandOnSelection(false);
                    // A resize after expansion is off must not bring the height back.
                    view.header()->resizeSection(0, 100);
                } },
        };
        for (const Case& testCase : cases)
        {
            testCase.m_steps();
            QCoreApplication::processEvents();
            // -1 is the model's answer when no row is expanded.
            EXPECT_EQ(model.selectedRowHeight(), -1) << testCase.m_name;
            EXPECT_EQ(rowHeight(1), oneLine) << testCase.m_name;
            EXPECT_FALSE(model.index(1, 0).data(TableViewModel::IsSelectedRole).toBool()) << testCase.m_name;
        }
    }

    TEST_F(TableViewTest, AHiddenColumnAddsNothingToTheSelectedRow)
    {
        TextModel twoColumns({ QStringLiteral("short"), QStringLiteral("other") }, LongText);
        view.setModel(&twoColumns);
        view.header()->resizeSection(0, 80);
        view.header()->hideSection(1);
        view.setExpandOnSelection(true);
        const int oneLine = rowHeight(1);
        select(0);
        EXPECT_LE(twoColumns.selectedRowHeight(), oneLine + 2) << "the only column shown holds one line";

        // Showing and sizing the column must raise the height of the row already selected, without
        // a new selection.
        view.header()->showSection(1);
        view.header()->resizeSection(1, 80);
        EXPECT_GE(twoColumns.selectedRowHeight(), oneLine + view.fontMetrics().height()) << "shown, its text wraps";
        // Puts the fixture's model back before twoColumns goes out of scope. The checks above are
        // EXPECTs, which don't leave the test, so this is reached even when one fails.
        view.setModel(&model);
    }

    TEST_F(TableViewTest, TheExpandedRowStaysWithItsItemWhenRowsComeAndGoBeforeIt)
    {
        view.setExpandOnSelection(true);
        select(1);
        const int expanded = model.selectedRowHeight();
        const auto isExpanded = [this](int row) { return model.index(row, 0).data(TableViewModel::IsSelectedRole).toBool(); };
        struct Step
        {
            const char* what;
            std::function<void()> change;
            int expandedRow; // -1: none
        };
        // Each step builds on the one before. The long text starts at row 1; the two insertions
        // give new, short, long, later, other, and the two removals leave short, long, other.
        // Moving row 0 to the end gives long, other, short, and moving the long text to before row
        // 2 gives other, long, short.
        const Step steps[] = {
            { "a row inserted before it", [this] { model.insertText(0, QStringLiteral("new")); }, 2 },
            { "a row inserted after it", [this] { model.insertText(3, QStringLiteral("later")); }, 2 },
            { "a row removed before it", [this] { model.removeText(0); }, 1 },
            { "a row removed after it", [this] { model.removeText(2); }, 1 },
            { "a row moved from before it to the end", [this] { model.moveText(0, 3); }, 0 },
            { "the row itself moved", [this] { model.moveText(0, 2); }, 1 },
            { "the row itself removed", [this] { model.removeText(1); }, -1 },
        };
        for (const Step& step : steps)
        {
            step.change();
            for (int row = 0; row < model.rowCount(); ++row)
            {
                // Asked straight after the change with no events run, so the model itself must
                // keep the row up to date.
                EXPECT_EQ(isExpanded(row), row == step.expandedRow) << step.what << ", row " << row;
                // Rows that are not expanded give no size hint at all, which leaves their height
                // to the view.
                EXPECT_EQ(model.index(row, 0).data(Qt::SizeHintRole).isValid(), row == step.expandedRow) << step.what << ", row " << row;
            }
            if (step.expandedRow != -1)
            {
                EXPECT_EQ(model.index(step.expandedRow, 0).data(Qt::DisplayRole).toString(), LongText) << step.what;
                EXPECT_EQ(model.selectedRowHeight(), expanded) << step.what;
            }
        }
        EXPECT_EQ(model.selectedRowHeight(), -1);
    }

    TEST_F(TableViewTest, TheExpandedRowStaysWithItsItemWhenTheModelSortsItself)
    {
        view.setExpandOnSelection(true);
        select(1);
        const int expanded = model.selectedRowHeight();
        // Upwards the order is long, other, short, which puts the expanded text at row 0;
        // downwards it is the reverse, at row 2.
        const std::pair<Qt::SortOrder, int> sorts[] = { { Qt::AscendingOrder, 0 }, { Qt::DescendingOrder, 2 } };
        for (const auto& [order, expandedRow] : sorts)
        {
            model.sortTexts(order);
            // Lets any queued update from the view run first, so that it too is shown not to move
            // or drop the expansion.
            QCoreApplication::processEvents();
            for (int row = 0; row < model.rowCount(); ++row)
            {
                EXPECT_EQ(model.index(row, 0).data(TableViewModel::IsSelectedRole).toBool(), row == expandedRow) << order << ", row " << row;
                EXPECT_EQ(model.index(row, 0).data(Qt::SizeHintRole).isValid(), row == expandedRow) << order << ", row " << row;
            }
            EXPECT_EQ(model.index(expandedRow, 0).data(Qt::DisplayRole).toString(), LongText) << order;
            EXPECT_EQ(model.selectedRowHeight(), expanded) << order;
        }
    }

    TEST_F(TableViewTest, AProxyInBetweenExpandsTheSourceRow)
    {
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        proxy.sort(0, Qt::DescendingOrder); // short, other, a text... from the top
        view.setModel(&proxy);
        view.setExpandOnSelection(true);
        EXPECT_TRUE(view.dataModelSupportsIsSelectedRole());
        // Source row 1 is the last row of the proxy, 2. The differing numbers would expose a view
        // that passed its own row to the source model unmapped.
        const int row = proxy.mapFromSource(model.index(1, 0)).row();
        select(row);
        EXPECT_TRUE(model.index(1, 0).data(TableViewModel::IsSelectedRole).toBool());
        EXPECT_GT(model.selectedRowHeight(), rowHeight(row == 0 ? 1 : 0));

        // The model has rows 0 to 2, so 99 ends up as 2. A negative row, as below, means no row,
        // and the height of 40 given with it is dropped.
        model.setSelectedRowHeight(99, 40);
        EXPECT_TRUE(model.index(2, 0).data(TableViewModel::IsSelectedRole).toBool()) << "clamped to the last row";
        model.setSelectedRowHeight(-5, 40);
        EXPECT_EQ(model.selectedRowHeight(), -1);
    }

    TEST_F(TableViewTest, HeaderSectionsAndSeparatorsUnderThePointer)
    {
        QHeaderView* header = view.header();
        QStyleOptionHeader option;
        option.initFrom(header);
        option.text = QStringLiteral("Name");
        const int margin = style.pixelMetric(QStyle::PM_HeaderMargin, &option, header);
        const QSize text = option.fontMetrics.size(0, option.text);
        // Margins on both sides plus a fixed 16 pixels of width, and margins only in height. A
        // margin of 4 around a text of 30 by 14 gives 54 by 22.
        EXPECT_EQ(style.sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header),
                  QSize(2 * margin + text.width() + 16, text.height() + 2 * margin));

        QImage image(80, 24, QImage::Format_ARGB32);
        option.rect = image.rect();
        option.section = 1;
        option.state |= QStyle::State_Enabled;
        const auto draw = [&]() {
            // Wipes the image first, so that a separator from an earlier draw can't be mistaken
            // for a new one.
            image.fill(Qt::black);
            QPainter painter(&image);
            style.drawControl(QStyle::CE_Header, &option, &painter, header);
        };
        draw();
        EXPECT_NE(image.pixelColor(0, 12), QColor(QStringLiteral("#dddddd")));
        QCursor::setPos(header->mapToGlobal(QPoint(10, 5)));
        // The header learns of the pointer through an event, so drawing at once could still show
        // it as not hovered.
        ASSERT_TRUE(VqTest::WaitForEvents([&] { return header->underMouse(); }));
        draw();
        // Samples the left edge at half of the 24 pixel height. The corner checked next must
        // differ, as the separator doesn't reach the top.
        EXPECT_EQ(image.pixelColor(0, 12), QColor(QStringLiteral("#dddddd")));
        EXPECT_NE(image.pixelColor(0, 0), QColor(QStringLiteral("#dddddd")));
        option.section = 0;
        draw();
        EXPECT_NE(image.pixelColor(0, 12), QColor(QStringLiteral("#dddddd"))) << "no separator left of the first section";
        // Moves the pointer off the view, so that a later test doesn't start with the header
        // hovered.
        QCursor::setPos(view.mapToGlobal(QPoint(-50, -50)));
    }
} // namespace
