/*
 * These tests fill a details table model with entries and check what it reports through the usual
 * Qt roles, then attach views to it for copying, clicking and scrolling. An entry is a set of key
 * and value pairs: keys that name a column, or an alias of one, fill that column's cell, and the
 * remaining keys become the row's details text. The fixture adds the columns before each test, so
 * cell lookups rely on their positions. Where a view lays itself out or deletes something later,
 * the test runs the event loop before reading the result.
 */
#include <VqQtComponents/Components/DetailsTable/StyledDetailsTable.h>
#include <VqQtComponents/Components/DetailsTable/StyledDetailsTableModel.h>

#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using VqQtComponents::StyledDetailsTableModel;
    using VqQtComponents::StyledDetailsTableView;
    using Entry = StyledDetailsTableModel::TableEntry;

    // Builds an entry from a braced list, adding the pairs in the order they are written, which
    // lets a test show that the details order doesn't simply follow it.
    Entry entry(std::initializer_list<QPair<QString, QVariant>> items)
    {
        Entry result;
        for (const auto& item : items)
        {
            result.Add(item.first, item.second);
        }
        return result;
    }

    class StyledDetailsTableTest : public VqTest::EditorTest
    {
    protected:
        // Status becomes column 0 and Message column 1; the tests address cells by these numbers.
        void SetUp() override
        {
            model.AddColumn("Status", StyledDetailsTableModel::StatusIcon);
            model.AddColumn("Message");
        }
        // Returns one column's display text from top to bottom, so that the row order can be
        // compared in one step.
        QStringList column(int c) const
        {
            QStringList values;
            for (int row = 0; row < model.rowCount(); ++row)
            {
                values << model.index(row, c).data().toString();
            }
            return values;
        }
        StyledDetailsTableModel model;
    };

    TEST_F(StyledDetailsTableTest, AViewTakesItsStyleAlongWhenItGoes)
    {
        // Message panels come and go; the style each view makes for itself must not pile up under the application.
        const auto styles = [] { return qApp->findChildren<VqQtComponents::StyledTableStyle*>().size(); };
        const int before = styles();
        for (int i = 0; i < 3; ++i)
        {
            StyledDetailsTableView view;
            view.setModel(&model);
            EXPECT_NE(qobject_cast<VqQtComponents::StyledTableStyle*>(view.style()), nullptr);
        }
        // Deferred deletions wait for an event loop, which doesn't run here by itself. Sending
        // those events explicitly carries them out before the styles are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(styles(), before);
    }

    TEST_F(StyledDetailsTableTest, EntriesKeepArrivalOrderThenTheSortOrder)
    {
        for (const char* message : { "b", "10", "a", "9" })
        {
            model.AddEntry(entry({ { "Message", message } }));
        }
        EXPECT_EQ(column(1), QStringList({ "b", "10", "a", "9" }));
        // As text, "10" comes before "9" because '1' sorts before '9'; a numeric sort would turn
        // them round.
        model.sort(1, Qt::AscendingOrder);
        EXPECT_EQ(column(1), QStringList({ "10", "9", "a", "b" })) << "values sort as text";

        // The additional key has no column, so it shows up only in the details and tells this "a"
        // from the earlier one.
        model.AddEntry(entry({ { "Message", "a" }, { "tag", "second" } }));
        EXPECT_EQ(column(1), QStringList({ "10", "9", "a", "a", "b" }));
        EXPECT_EQ(model.index(3, 0).data(StyledDetailsTableModel::DetailsRole).toString(), "tag - second") << "an equal entry lands after";

        // There is no column 7, so this request must leave the sort order alone. "99" then lands
        // after "10" and "9", at position 2.
        model.sort(7, Qt::DescendingOrder);
        model.AddEntry(entry({ { "Message", "99" } }));
        EXPECT_EQ(column(1).indexOf("99"), 2) << "the earlier ascending order still places new entries";
    }

    TEST_F(StyledDetailsTableTest, SortingMovesPersistentIndexes)
    {
        model.AddEntry(entry({ { "Message", "b" } }));
        model.AddEntry(entry({ { "Message", "a" } }));
        // Persistent indexes are taken before sorting and must follow their entries: "b" goes from
        // row 0 to row 1 and "a" the other way. Selections in a view depend on this too.
        const QPersistentModelIndex b = model.index(0, 1);
        const QPersistentModelIndex a = model.index(1, 1);
        model.sort(1, Qt::AscendingOrder);
        EXPECT_EQ(a.row(), 0);
        EXPECT_EQ(b.row(), 1);
    }

    TEST_F(StyledDetailsTableTest, DetailsListTheOtherKeysByPriority)
    {
        model.AddColumnAlias("Text", "Message");
        model.AddPrioritizedKey("a");
        model.AddDeprioritizedKey("c");
        model.AddEntry(entry({ { "c", 3 }, { "Text", "hello" }, { "b", 2 }, { "a", 1 } }));
        EXPECT_EQ(model.index(0, 1).data().toString(), "hello") << "an alias supplies its column";
        // The pairs were added as c, b, a. The prioritized key comes first, the unlisted one next
        // and the deprioritized one last.
        EXPECT_EQ(model.index(0, 0).data(StyledDetailsTableModel::DetailsRole).toString(), "a - 1\nb - 2\nc - 3");
        EXPECT_FALSE(model.index(0, 0).data(StyledDetailsTableModel::DetailsOnlyRole).toBool());

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The key is already prioritized, so nothing changes and no signal may be sent.
        model.AddPrioritizedKey("a");
        EXPECT_EQ(changed.count(), 0);
        model.RemoveDeprioritizedKey("c");
        EXPECT_EQ(changed.count(), 1);
        // The third signal argument lists the changed roles. Only the details depend on key
        // priority, so no other role is announced.
        EXPECT_EQ(changed.at(0).at(2).value<QVector<int>>(), QVector<int>({ StyledDetailsTableModel::DetailsRole }));
    }

    TEST_F(StyledDetailsTableTest, StatusColumnsShowRegisteredIcons)
    {
        // The value selects the icon: 100 has one without the test registering it, while 42 has
        // none and yields a null pixmap.
        model.AddEntry(entry({ { "Status", 100 } }));
        model.AddEntry(entry({ { "Status", 42 } }));
        EXPECT_FALSE(model.index(0, 0).data(Qt::DecorationRole).value<QPixmap>().isNull());
        EXPECT_TRUE(model.index(1, 0).data(Qt::DecorationRole).value<QPixmap>().isNull());
        QPixmap replacement(3, 3);
        // Registering the same value again replaces its icon, also for the entry already in the
        // model.
        model.RegisterStatusIcon(100, replacement);
        EXPECT_EQ(model.index(0, 0).data(Qt::DecorationRole).value<QPixmap>().size(), QSize(3, 3));
        // A status column offers only the icon; its value isn't shown as text.
        EXPECT_FALSE(model.index(0, 0).data(Qt::DisplayRole).isValid());
    }

    TEST_F(StyledDetailsTableTest, ColumnsMoveAndBadMovesChangeNothing)
    {
        model.AddColumn("Time");
        model.AddEntry(entry({ { "Status", 100 }, { "Message", "m" }, { "Time", "t" } }));
        // The order goes from Status, Message, Time to Time, Status, Message, and the cells must
        // move along with the headers. The next move makes it Status, Time, Message.
        model.MoveColumn("Time", 0);
        EXPECT_EQ(model.GetColumnName(0), "Time");
        EXPECT_EQ(model.index(0, 0).data().toString(), "t");
        model.MoveColumn("Time", 1);
        EXPECT_EQ(model.GetColumnName(1), "Time");
        EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Time");
        // With three columns the last valid position is 2, so this move is refused, as is the one
        // for an unknown name.
        model.MoveColumn("Time", 3);
        model.MoveColumn("Nothing", 0);
        EXPECT_EQ(model.GetColumnName(1), "Time");
        EXPECT_EQ(model.GetColumnIndex("Nothing"), -1);
        EXPECT_EQ(model.GetColumnName(9), "");
    }

    TEST_F(StyledDetailsTableTest, RowsAreRemovedOnlyInRange)
    {
        for (int i = 0; i < 3; ++i)
        {
            model.AddEntry(entry({ { "Message", QString::number(i) } }));
        }
        struct Case
        {
            int row;
            int count;
            bool ok;
        };
        // A count so large that row + count passes the end of int once wrapped round and passed.
        const Case cases[] = { { 1, 3, false },  { -1, 1, false }, { 1, -1, false }, { 3, 0, false }, { 1, std::numeric_limits<int>::max(), false },
                               { 2, std::numeric_limits<int>::max() - 1, false }, { 1, 0, true }, { 1, 2, true } };
        // The refused cases come first and must leave all three rows in place. Row 3 is refused
        // even with a count of 0 because it lies past the last row. Removing 0 rows at row 1
        // succeeds without effect, and { 1, 2 } then leaves only "0".
        for (const Case& c : cases)
        {
            EXPECT_EQ(model.removeRows(c.row, c.count), c.ok) << c.row << "," << c.count;
        }
        EXPECT_EQ(column(1), QStringList({ "0" }));
    }

    TEST_F(StyledDetailsTableTest, CopyGivesTextAndHtml)
    {
        StyledDetailsTableView view;
        view.setModel(&model);
        model.AddEntry(entry({ { "Status", 100 }, { "Message", "y" }, { "note", "d" } }));
        // This entry fills no column, so its row consists of details only.
        model.AddEntry(entry({ { "note", "only" } }));
        view.show();
        struct Case
        {
            int row;
            QString text;
            QString html;
        };
        // The icon is missing from the plain text but keeps an empty cell in the HTML, so the
        // columns still line up. The details-only row has no cells at all before its details.
        const Case cases[] = {
            { 0, "y\nnote - d", "<table><tr><td></td><td>y</td></tr><tr colspan=2><td>note - d</td></tr></table>" },
            { 1, "note - only", "<table><tr></tr><tr colspan=2><td>note - only</td></tr></table>" },
        };
        for (const Case& c : cases)
        {
            view.selectRow(c.row);
            view.copySelectionToClipboard();
            const QMimeData* mime = QApplication::clipboard()->mimeData();
            EXPECT_EQ(mime->text(), c.text);
            EXPECT_EQ(mime->html(), c.html);
        }
        EXPECT_TRUE(model.index(1, 0).data(StyledDetailsTableModel::DetailsOnlyRole).toBool());

        // Messages and details are text: the copied table reads as the rows do.
        model.AddEntry(entry({ { "Status", 100 }, { "Message", "a<b>c & R&amp;D" }, { "note", "<i>x" } }));
        view.selectRow(2);
        view.copySelectionToClipboard();
        const QString shown = VqTest::ShownText(QApplication::clipboard()->mimeData()->html()); // the cells, one after another
        // The message and the details stand side by side here. The literal "&amp;" must survive as
        // typed, which needs the ampersand itself to be escaped in the HTML.
        EXPECT_EQ(shown.toStdString(), "a<b>c & R&amp;Dnote - <i>x");
    }

    TEST_F(StyledDetailsTableTest, ClickingTheSelectedRowCollapsesIt)
    {
        StyledDetailsTableView view;
        view.setModel(&model);
        model.AddEntry(entry({ { "Message", "first" }, { "detail", "one" } }));
        model.AddEntry(entry({ { "Message", "second" } }));
        view.resize(400, 300);
        view.show();
        // Lets the first layout finish, so that the height and the cell position read next are the
        // final ones.
        QCoreApplication::processEvents();
        const int collapsed = view.rowHeight(0);
        const QPoint cell = view.visualRect(model.index(0, 1)).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell);
        EXPECT_TRUE(view.selectionModel()->isRowSelected(0, QModelIndex()));
        EXPECT_GT(view.rowHeight(0), collapsed) << "the details block opens below the cells";

        // A right click on the selected row must not collapse it. The cell's position is asked for
        // again because the row has grown since the first click.
        QTest::mousePress(view.viewport(), Qt::RightButton, {}, view.visualRect(model.index(0, 1)).center());
        QTest::mouseRelease(view.viewport(), Qt::RightButton, {}, view.visualRect(model.index(0, 1)).center());
        EXPECT_TRUE(view.selectionModel()->isRowSelected(0, QModelIndex()));

        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(0, 1)).center());
        EXPECT_FALSE(view.selectionModel()->isRowSelected(0, QModelIndex()));
        // The second left click clears the selection, and the row returns to exactly the height it
        // had before.
        EXPECT_EQ(view.rowHeight(0), collapsed);
    }

    TEST_F(StyledDetailsTableTest, NewEntriesFollowTheBottomLikeALog)
    {
        StyledDetailsTableView view;
        view.setModel(&model);
        // Low enough that 30 rows can't fit, so there is something to scroll.
        view.resize(300, 120);
        view.show();
        for (int i = 0; i < 30; ++i)
        {
            model.AddEntry(entry({ { "Message", QString("line %1").arg(i, 2, 10, QChar('0')) } }));
            // A turn of the event loop with the layout timer due, as between two log lines.
            QTest::qWait(5);
        }
        // Without this check the next one would also pass with no scroll range at all, where value
        // and maximum are both 0.
        EXPECT_GT(view.verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());

        view.verticalScrollBar()->setValue(0);
        model.AddEntry(entry({ { "Message", "line 99" } }));
        QTest::qWait(5);
        EXPECT_EQ(view.verticalScrollBar()->value(), 0) << "a user scrolled away stays where they are";
    }
} // namespace
