/*
 * Checks the table model behind a log view: context lines are held back and become the details of
 * the next ordinary line, and lines stored with the asynchronous call turn into rows only on a
 * commit. Cells, icons, line pointers and joined texts are read back through Qt roles and headers,
 * as a view would do it. The table of details and the item delegate that measures row heights are
 * tested on the same fixture.
 */
#include <VqToolsFramework/UI/Logging/LogTableModel.h>

#include <Editor/EditorTestHost.h>

#include <QSignalSpy>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

namespace
{
    using VqToolsFramework::Logging::ContextDetailsLogTableModel;
    using VqToolsFramework::Logging::LogLine;
    using VqToolsFramework::Logging::LogTableItemDelegate;
    using VqToolsFramework::Logging::LogTableModel;

    LogLine Context(const char* text) { return LogLine(text, "w", LogLine::LogType::Context, 0); }
    // The window name "Win" is what the second column is expected to show.
    LogLine Message(const char* text, LogLine::LogType type = LogLine::LogType::Info) { return LogLine(text, "Win", type, 0); }

    using Details = QMap<QString, QString>;

    class LogTableModelTest : public VqTest::EditorTest
    {
    protected:
        LogTableModel m_model;
    };

    TEST_F(LogTableModelTest, ContextLinesBecomeTheDetailsOfTheNextLine)
    {
        // Four context lines come down to two details: the second [b] overwrites the first, and
        // the line without brackets is left out. None of them adds a row, so the two messages make
        // two rows.
        m_model.AppendLine(Context("C: [a] = 1"));
        m_model.AppendLine(Context("C: [b] = old"));
        m_model.AppendLine(Context("C: [b] = new"));
        m_model.AppendLine(Context("C: not bracketed"));
        m_model.AppendLine(Message("first"));
        m_model.AppendLine(Message("second"));
        m_model.AppendLine(Context("C: [late] = x"));
        ASSERT_EQ(m_model.rowCount(), 2);

        EXPECT_EQ(m_model.index(0, 0).data(LogTableModel::DetailsRole).value<Details>(), (Details{ { "a", "1" }, { "b", "new" } }));
        // The row before used the details up. A row without any gives an invalid variant, not an
        // empty map.
        EXPECT_FALSE(m_model.index(1, 0).data(LogTableModel::DetailsRole).isValid());
        // The complete text is the line's text followed by one "[key] = value" line per detail.
        // Only the end is compared, which leaves open what stands before the message.
        const QString complete = m_model.index(0, 0).data(LogTableModel::CompleteLogLineTextRole).toString();
        EXPECT_TRUE(complete.endsWith(QStringLiteral("first\n[a] = 1\n[b] = new"))) << complete.toStdString();
        EXPECT_EQ(m_model.index(1, 0).data(LogTableModel::CompleteLogLineTextRole), m_model.index(1, 0).data(LogTableModel::LogLineTextRole));

        // The detail after the last line waits for the next one, across a commit.
        m_model.CommitLines();
        m_model.AppendLine(Message("third"));
        EXPECT_EQ(m_model.index(2, 0).data(LogTableModel::DetailsRole).value<Details>(), (Details{ { "late", "x" } }));
    }

    TEST_F(LogTableModelTest, ClearingForgetsTheDetailsThatWaitForALine)
    {
        // With and without stored lines: what was cleared must not come back on the next line.
        for (const bool withLine : { false, true })
        {
            // In the first round a detail waits while the model has no rows, so clearing must not
            // be skipped just because there is nothing to show.
            if (withLine)
            {
                m_model.AppendLine(Message("before"));
            }
            m_model.AppendLine(Context("C: [stale] = 1"));
            m_model.Clear();
            m_model.AppendLine(Message("after"));
            ASSERT_EQ(m_model.rowCount(), 1) << withLine;
            EXPECT_FALSE(m_model.index(0, 0).data(LogTableModel::DetailsRole).isValid()) << withLine;
            EXPECT_EQ(m_model.index(0, 0).data(LogTableModel::CompleteLogLineTextRole), m_model.index(0, 0).data(LogTableModel::LogLineTextRole))
                << withLine;
            // Empties the model so that the next round again finds its own line in row 0.
            m_model.Clear();
        }
    }

    TEST_F(LogTableModelTest, StoredLinesStayInvisibleUntilCommitted)
    {
        QSignalSpy inserted(&m_model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&m_model, &QAbstractItemModel::modelReset);
        // On an empty model there is nothing to clear or commit, so neither signal may fire.
        m_model.Clear();
        m_model.CommitLines();
        EXPECT_TRUE(reset.isEmpty());
        EXPECT_TRUE(inserted.isEmpty());

        for (const char* text : { "a", "b", "c" })
        {
            m_model.AppendLineAsync(Message(text));
        }
        // Stored lines already count for toString(), where three lines are joined by two line
        // breaks, but not for the row count or the cells.
        EXPECT_EQ(m_model.rowCount(), 0);
        EXPECT_FALSE(m_model.index(0, 2).data().isValid());
        EXPECT_EQ(m_model.toString(false).count(QLatin1Char('\n')), 2);
        m_model.CommitLines();
        // All three lines arrive in one signal. Its argument 0 is the parent index, so the first
        // and last row, 0 and 2, are arguments 1 and 2.
        ASSERT_EQ(inserted.size(), 1);
        EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
        EXPECT_EQ(inserted.at(0).at(2).toInt(), 2);
        EXPECT_EQ(m_model.rowCount(), 3);

        m_model.Clear();
        EXPECT_EQ(reset.size(), 1);
        EXPECT_EQ(m_model.rowCount(), 0);
    }

    TEST_F(LogTableModelTest, CellsRolesAndHeaders)
    {
        // The prefix sets the type and is cut from the text: this line is built as Info and read
        // back as an error that says "broken".
        m_model.AppendLine(Message("E: broken"));
        // A type value for which the model has no icon; its status cell then has no decoration at
        // all.
        m_model.AppendLine(Message("odd", static_cast<LogLine::LogType>(9)));
        EXPECT_EQ(m_model.columnCount(), 3);
        EXPECT_EQ(m_model.index(0, 1).data().toString(), QStringLiteral("Win"));
        EXPECT_EQ(m_model.index(0, 2).data().toString(), QStringLiteral("broken"));
        EXPECT_FALSE(m_model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        EXPECT_FALSE(m_model.index(0, 1).data(Qt::DecorationRole).isValid());
        EXPECT_FALSE(m_model.index(1, 0).data(Qt::DecorationRole).isValid());
        EXPECT_EQ(m_model.index(0, 0).data(LogTableModel::LogTypeRole).toInt(), LogLine::LogType::Error);
        const QVariant pointer = m_model.index(0, 2).data(LogTableModel::LogLineRole);
        // QVariant looks the pointer up by its exact type, so the const is part of what readers of
        // this role must ask for.
        EXPECT_STREQ(pointer.typeName(), "const VqToolsFramework::Logging::LogLine*");
        EXPECT_STREQ(pointer.value<const LogLine*>()->GetLogMessage().c_str(), "broken");

        EXPECT_EQ(m_model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Status"));
        EXPECT_EQ(m_model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Message"));
        // Beyond the last column, and for vertical headers, the model leaves the answer to the
        // base class, which numbers sections from one: section 3 gives "4".
        EXPECT_EQ(m_model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("4")); // Qt's own
        EXPECT_EQ(m_model.headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    }

    TEST_F(LogTableModelTest, DetailsModelListsEntriesInKeyOrder)
    {
        ContextDetailsLogTableModel details;
        EXPECT_EQ(details.toString(), QString());
        // Details is a QMap, which is walked in key order, so "alpha" takes row 0 although it is
        // given second. The rows and toString() agree on that order.
        details.SetDetails(Details{ { "zeta", "1" }, { "alpha", "2" } });
        ASSERT_EQ(details.rowCount(), 2);
        EXPECT_EQ(details.index(0, 0).data().toString(), QStringLiteral("alpha"));
        EXPECT_EQ(details.index(0, 1).data().toString(), QStringLiteral("2"));
        EXPECT_EQ(details.toString(), QStringLiteral("alpha = 2\nzeta = 1"));
        EXPECT_EQ(details.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
        EXPECT_EQ(details.headerData(2, Qt::Horizontal).toString(), QStringLiteral("3"));
    }

    TEST_F(LogTableModelTest, UnselectedRowsKeepTheFirstMeasuredHeight)
    {
        m_model.AppendLine(Message("short"));
        m_model.AppendLine(Message("one\ntwo\nthree\nfour"));
        VqQtComponents::TableView view;
        view.setModel(&m_model);
        LogTableItemDelegate delegate(&view);
        QStyleOptionViewItem option;
        option.initFrom(&view);
        // Set after initFrom(), which would overwrite it with the rect of the whole view.
        option.rect = QRect(0, 0, 200, 20);
        // The order of measuring matters: the first unselected row sets the height for the others,
        // so the four-line message gets the size of the short one. A selected row is measured by
        // itself.
        const QSize first = delegate.sizeHint(option, m_model.index(0, 2));
        EXPECT_EQ(delegate.sizeHint(option, m_model.index(1, 2)), first);
        option.state |= QStyle::State_Selected;
        EXPECT_GT(delegate.sizeHint(option, m_model.index(1, 2)).height(), first.height());
        option.state &= ~QStyle::State_Selected;
        // Without this the tall row would keep the short row's height; now it is the first one
        // measured.
        delegate.clearCachedValues();
        EXPECT_GT(delegate.sizeHint(option, m_model.index(1, 2)).height(), first.height());
    }
} // namespace
