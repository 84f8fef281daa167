/*
 * Checks the log models below the view: which rows they announce, what their cells return and how
 * the filter picks lines. Lines go in through AppendLine and become rows at CommitAdd, so a batch
 * is announced once and not line by line. Most tests compare the ranges in rowsRemoved and
 * rowsInserted with the model's contents, because a view that hears a wrong range loses step with
 * its model. The later tests change or destroy a model from inside those signals.
 */
#include <VqToolsFramework/UI/Logging/BaseLogView.h>
#include <VqToolsFramework/UI/Logging/LogDataModels.h>
#include <VqToolsFramework/UI/Logging/LogTableModel.h>

#include <Editor/EditorTestHost.h>
#include <Editor/SignalSubscription.h>

#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
    using VqToolsFramework::Logging::LogLine;
    namespace LP = VqToolsFramework::LogPanel;

    // The number in the text lets a test tell from a row's message which appended line ended up
    // there.
    LogLine Numbered(int n, LogLine::LogType type = LogLine::LogType::Info, const char* window = "w")
    {
        const std::string text = "line " + std::to_string(n);
        return LogLine(text.c_str(), window, type, 0);
    }

    //! Rows announced as (first, last), removals and insertions separately.
    struct RowSpy
    {
        // Both spies connect here, so changes made to the model before this point are not
        // recorded.
        explicit RowSpy(QAbstractItemModel& model)
            : removed(&model, &QAbstractItemModel::rowsRemoved)
            , inserted(&model, &QAbstractItemModel::rowsInserted)
        {
        }
        static std::vector<std::pair<int, int>> Ranges(const QSignalSpy& spy)
        {
            std::vector<std::pair<int, int>> ranges;
            for (const QList<QVariant>& call : spy)
            {
                // Argument 0 of these signals is the parent index; the first and last rows follow
                // it, and both are inclusive.
                ranges.emplace_back(call.at(1).toInt(), call.at(2).toInt());
            }
            return ranges;
        }
        QSignalSpy removed;
        QSignalSpy inserted;
    };

    class LogDataModelsTest : public VqTest::EditorTest
    {
    protected:
        LP::BaseLogView m_iconOwner; // the lines' icons exist while a view does
    };

    TEST_F(LogDataModelsTest, RingBufferAnnouncesOneRemovalAndOneInsertionPerBatch)
    {
        struct Case
        {
            int held;
            int appended;
            std::vector<std::pair<int, int>> removed;
            std::vector<std::pair<int, int>> inserted;
            int firstRowLine;
        };
        const Case cases[] = {
            { 0, 2500, {}, { { 0, 1999 } }, 500 },
            { 2000, 1, { { 0, 0 } }, { { 1999, 1999 } }, 1 },
            { 1500, 1000, { { 0, 499 } }, { { 1000, 1999 } }, 500 },
            { 3, 0, {}, {}, 0 },
        };
        for (const Case& c : cases)
        {
            LP::RingBufferLogDataModel model;
            int n = 0;
            for (; n < c.held; ++n)
            {
                LogLine line = Numbered(n);
                model.AppendLine(line);
            }
            model.CommitAdd();
            // Created after the held lines are committed, so that only the batch under test is
            // counted.
            RowSpy spy(model);
            // The numbering runs on from the held lines, which makes n - 1 the number of the
            // newest line in the checks below.
            for (int i = 0; i < c.appended; ++i, ++n)
            {
                LogLine line = Numbered(n);
                model.AppendLine(line);
                EXPECT_TRUE(line.GetLogMessage().empty()); // moved in
            }
            EXPECT_TRUE(spy.inserted.isEmpty()); // nothing is told before the commit
            model.CommitAdd();
            EXPECT_EQ(RowSpy::Ranges(spy.removed), c.removed) << c.held << "+" << c.appended;
            EXPECT_EQ(RowSpy::Ranges(spy.inserted), c.inserted) << c.held << "+" << c.appended;
            EXPECT_EQ(model.rowCount(), std::min(n, 2000));
            // Row 0 proves that the oldest lines were the ones dropped, and the last row that the
            // newest was kept.
            EXPECT_EQ(model.index(0, 3).data().toString().toStdString(), "line " + std::to_string(c.firstRowLine));
            EXPECT_EQ(model.GetLineFromIndex(model.index(model.rowCount() - 1, 0)).GetLogMessage().c_str(), "line " + std::to_string(n - 1));
        }
    }

    TEST_F(LogDataModelsTest, CellsFlagsAndClear)
    {
        LP::RingBufferLogDataModel ring;
        LP::ListLogDataModel list;
        RowSpy ringSpy(ring);
        RowSpy listSpy(list);
        // Clearing a model that has no rows must not announce a removal, as there is no valid
        // range to give.
        ring.Clear();
        list.Clear();
        EXPECT_TRUE(ringSpy.removed.isEmpty());
        EXPECT_TRUE(listSpy.removed.isEmpty());

        // Each model gets a line of its own, because appending empties the line that is passed in.
        LogLine a = Numbered(1, LogLine::LogType::Warn, "Disk");
        LogLine b = Numbered(1, LogLine::LogType::Warn, "Disk");
        ring.AppendLine(a);
        ring.CommitAdd();
        list.AppendLine(b);
        EXPECT_EQ(list.rowCount(), 0); // an uncommitted line is no row yet
        list.CommitAdd();
        EXPECT_EQ(RowSpy::Ranges(listSpy.inserted), (std::vector<std::pair<int, int>>{ { 0, 0 } }));

        for (QAbstractItemModel* model : std::vector<QAbstractItemModel*>{ &ring, &list })
        {
            EXPECT_EQ(model->columnCount(), 4);
            // The models are flat tables, so a cell used as a parent has no rows beneath it.
            EXPECT_EQ(model->rowCount(model->index(0, 0)), 0);
            EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("Disk"));
            // Row 1 does not exist. Its index is invalid and yields an invalid value, not an empty
            // text.
            EXPECT_FALSE(model->index(1, 2).data().isValid());
            // The message column has to be editable for the view to open its label over a cell;
            // the other columns refuse it.
            EXPECT_TRUE(model->flags(model->index(0, 3)) & Qt::ItemIsEditable);
            EXPECT_FALSE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
            EXPECT_EQ(model->flags(QModelIndex()), Qt::ItemIsEnabled);
            // The icon is there only because the fixture's view exists.
            EXPECT_FALSE(model->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
        }
        // The two models part ways here: the ring buffer states an alignment for the window
        // column, while the list returns nothing and leaves it to the delegate.
        EXPECT_EQ(ring.index(0, 2).data(Qt::TextAlignmentRole).toInt(), 132);
        EXPECT_FALSE(list.index(0, 2).data(Qt::TextAlignmentRole).isValid());

        ring.Clear();
        list.Clear();
        EXPECT_EQ(RowSpy::Ranges(ringSpy.removed), (std::vector<std::pair<int, int>>{ { 0, 0 } }));
        EXPECT_EQ(RowSpy::Ranges(listSpy.removed), (std::vector<std::pair<int, int>>{ { 0, 0 } }));
        EXPECT_EQ(ring.rowCount(), 0);
        EXPECT_EQ(list.rowCount(), 0);
    }

    // The row count is read straight after each change of settings, with no change in the source
    // between them, so SetTabSettings itself has to run the filter again.
    TEST_F(LogDataModelsTest, FilterRetestsEveryRowWhenItsSettingsChange)
    {
        LP::ListLogDataModel list;
        const std::vector<LogLine> lines = { LogLine("an error", "Asset", LogLine::LogType::Error, 0),
            LogLine("a note", "Asset", LogLine::LogType::Info, 0), LogLine("debugging", "Render", LogLine::LogType::Debug, 0) };
        for (LogLine line : lines)
        {
            list.AppendLine(line);
        }
        list.CommitAdd();

        LP::FilteredLogDataModel filter;
        filter.setSourceModel(&list);
        // The window filter ignores case: "asset" keeps both "Asset" lines and drops "Render".
        filter.SetTabSettings(LP::TabSettings("t", "asset", ""));
        EXPECT_EQ(filter.rowCount(), 2);
        // Only the fourth flag is set, which admits debug lines, so one of the three is left.
        filter.SetTabSettings(LP::TabSettings("t", "", "", false, false, false, true));
        ASSERT_EQ(filter.rowCount(), 1);
        EXPECT_EQ(filter.index(0, 3).data().toString(), QStringLiteral("debugging"));
        // The window name "All" filters nothing out, as the line it finds belongs to "Asset". The
        // text filter ignores case, so "NOTE" finds "a note".
        filter.SetTabSettings(LP::TabSettings("t", "All", "NOTE"));
        EXPECT_EQ(filter.rowCount(), 1);

        // A source that does not hand out its lines shows nothing through the filter.
        QStandardItemModel plain(3, 4);
        filter.setSourceModel(&plain);
        EXPECT_EQ(filter.rowCount(), 0);
    }
    TEST_F(LogDataModelsTest, ARingBufferListenerMayAppendClearOrDestroyWhileABatchIsAnnounced)
    {
        // A view's handler of the batch's removal or insertion may log again, clear the tab or close it.
        enum class Heard { Removal, Insertion };
        enum class Action { AppendAndCommit, Clear, Destroy };
        struct Case
        {
            const char* name;
            int held;
            Heard heard;
            Action action;
            int rowsAfter;
        };
        // Appending to 3 held lines gives 5: the triggering line and the one added by the
        // listener. A full buffer stays at 2000 because each new line pushes out an old one. The
        // removal cases have to start full, since nothing is dropped otherwise. For the destroy
        // cases the last number is not compared, as no model is left.
        const Case cases[] = {
            { "append while inserted", 3, Heard::Insertion, Action::AppendAndCommit, 5 },
            { "append while dropped", 2000, Heard::Removal, Action::AppendAndCommit, 2000 },
            { "clear while inserted", 3, Heard::Insertion, Action::Clear, 0 },
            { "clear while dropped", 2000, Heard::Removal, Action::Clear, 0 },
            { "destroy while inserted", 3, Heard::Insertion, Action::Destroy, 0 },
            { "destroy while dropped", 2000, Heard::Removal, Action::Destroy, 0 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // On the heap, because a listener may delete it in the middle of CommitAdd.
            auto* model = new LP::RingBufferLogDataModel;
            int n = 0;
            for (; n < c.held; ++n)
            {
                LogLine line = Numbered(n);
                model->AppendLine(line);
            }
            // Committed before the listeners connect, so the first signals they hear belong to the
            // batch under test.
            model->CommitAdd();

            // What a view holds: every announced range must lie within it.
            int known = model->rowCount();
            bool acted = false;
            const auto act = [&]
            {
                // The listener's own append or clear raises these signals again. Setting the flag
                // before acting stops it from answering itself without end.
                if (std::exchange(acted, true))
                {
                    return;
                }
                switch (c.action)
                {
                case Action::AppendAndCommit:
                {
                    LogLine line = Numbered(n++);
                    model->AppendLine(line);
                    model->CommitAdd();
                    break;
                }
                case Action::Clear: model->Clear(); break;
                // The pointer is nulled before the delete runs, so the code after the commit can
                // tell that the model is gone.
                case Action::Destroy: delete std::exchange(model, nullptr); break;
                }
            };
            QObject::connect(model, &QAbstractItemModel::rowsRemoved,
                [&](const QModelIndex&, int first, int last)
                {
                    // Checked against the count before the removal, as the range names rows the
                    // listener still believes in. For a full buffer, dropping 0..0 takes known
                    // from 2000 to 1999, and the insertion at 1999 brings it back.
                    EXPECT_TRUE(first >= 0 && last < known) << first << ".." << last << " of " << known;
                    known -= last - first + 1;
                    if (c.heard == Heard::Removal)
                    {
                        act();
                    }
                });
            QObject::connect(model, &QAbstractItemModel::rowsInserted,
                [&](const QModelIndex&, int first, int last)
                {
                    // A first row equal to the known count is allowed, since that is where rows
                    // are added at the end.
                    EXPECT_TRUE(first >= 0 && first <= known) << first << ".." << last << " into " << known;
                    known += last - first + 1;
                    if (c.heard == Heard::Insertion)
                    {
                        act();
                    }
                });

            LogLine line = Numbered(n++);
            model->AppendLine(line);
            model->CommitAdd();
            // Without this, a case whose signal never came would pass untested.
            EXPECT_TRUE(acted);
            if (model)
            {
                EXPECT_EQ(model->rowCount(), c.rowsAfter);
                EXPECT_EQ(known, c.rowsAfter) << "the views were told of rows the model does not hold";
                // The model still works: the next batch is announced once.
                LogLine next = Numbered(n++);
                model->AppendLine(next);
                model->CommitAdd();
                // After a clear this expects one row on both sides, which shows that the
                // interrupted batch left nothing behind to be announced later.
                EXPECT_EQ(known, model->rowCount());
                if (model->rowCount() > 0)
                {
                    EXPECT_EQ(model->index(model->rowCount() - 1, 3).data().toString().toStdString(), "line " + std::to_string(n - 1));
                }
                delete model;
            }
        }
    }
    //! The callback matrix over a log model's insertions: a commit from inside, a question, unsubscribing, a clear,
    //! and deleting the model.
    template<class Model>
    void RunInsertionMatrix(std::function<void(Model&, LogLine&)> appendAndCommit)
    {
        using Calls = VqTest::CallbackCalls<Model>;
        // Shared through a pointer because the callbacks are stored as copies; a plain captured
        // counter would be duplicated with them and the numbers could repeat.
        auto lines = std::make_shared<int>(0);
        Calls calls;
        calls.make = [] { return std::make_unique<Model>(); };
        calls.subscribe = VqTest::SubscribeToSignal<Model>(&QAbstractItemModel::rowsInserted);
        // The caller supplies the append step, since the models differ in whether a separate
        // commit is needed to make a row.
        calls.trigger = [lines, appendAndCommit](Model& model)
        {
            LogLine line = Numbered(++*lines);
            appendAndCommit(model, line);
        };
        // Only reading the newest row from inside the signal matters here, so the value is thrown
        // away.
        calls.ask = [](Model& model) { (void)model.index(model.rowCount() - 1, 3).data(); };
        calls.clear = [](Model& model) { model.Clear(); };
        VqTest::RunCallbackMatrix(calls);
    }

    TEST_F(LogDataModelsTest, AnInsertionListenerOfEveryLogModelRunsTheCallbackMatrix)
    {
        {
            SCOPED_TRACE("ring buffer");
            RunInsertionMatrix<LP::RingBufferLogDataModel>(
                [](LP::RingBufferLogDataModel& model, LogLine& line)
                {
                    model.AppendLine(line);
                    model.CommitAdd();
                });
        }
        {
            SCOPED_TRACE("list");
            RunInsertionMatrix<LP::ListLogDataModel>(
                [](LP::ListLogDataModel& model, LogLine& line)
                {
                    model.AppendLine(line);
                    model.CommitAdd();
                });
        }
        {
            SCOPED_TRACE("table");
            // This model has no commit step: AppendLine alone inserts the row.
            RunInsertionMatrix<VqToolsFramework::Logging::LogTableModel>(
                [](VqToolsFramework::Logging::LogTableModel& model, LogLine& line) { model.AppendLine(line); });
        }
    }
} // namespace
