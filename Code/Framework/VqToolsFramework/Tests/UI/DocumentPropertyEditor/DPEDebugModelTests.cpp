/*
 * Builds small documents, hands them to an adapter and compares the cells that DPEDebugModel and
 * its window show with the expected ones. The first two tests drive a bare model; the later ones
 * go through DPEDebugWindow, with its tree, text tab and adapter selector. Data runs from the
 * adapter's document into the model's rows, and back when an edit in the tree calls the editor's
 * OnChanged, which may answer with a patch. Each window is made with new, closed at the end and
 * followed by a flush of deferred deletions, so that a deletion scheduled by close() happens
 * within the test.
 */
#include "DPETestFixture.h"

#include <VqToolsFramework/UI/DPEDebugViewer/DPEDebugModel.h>
#include <VqToolsFramework/UI/DPEDebugViewer/DPEDebugWindow.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/DPEDebugTextView.h>

#include <Editor/ShowWidget.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QHeaderView>

#include <string>
#include <vector>

namespace
{
    using namespace VqTest::DpeView;
    using VqToolsFramework::DPEDebugModel;
    using VqToolsFramework::DPEDebugWindow;
    using VqToolsFramework::DPEModelNode;
    using VQ::Dom::PatchOperation;
    using Path = VQ::Dom::Path;
    using Adapter = VQ::DocumentPropertyEditor::BasicAdapter;

    using DPEDebugModelTest = DpeViewTest;

    //! A property editor whose OnChanged records what the view sent.
    Value RecordingEditor(Value value, std::vector<std::pair<std::string, int>>* received)
    {
        Value node = Editor(std::move(value));
        // The handler travels inside the node as an opaque value, so its signature has to stay
        // exactly this one for the reader to get it out again. It keeps the bare pointer, so the
        // vector must outlive the adapter that holds the node.
        node[VQ::Name("OnChanged")] = Value::FromOpaqueValue(VQStd::any(VQStd::function<void(const Value&, Nodes::ValueChangeType)>(
            [received](const Value& newValue, Nodes::ValueChangeType type)
            {
                // Numbers are recorded as decimal text and the change type as its integer, so a
                // finished edit to 41 becomes { "41", 1 }.
                received->emplace_back(newValue.IsNumber() ? std::to_string(newValue.GetInt64()) : std::string("other"), static_cast<int>(type));
            })));
        return node;
    }

    QString Shown(const DPEDebugModel& model, int row, int column, const QModelIndex& parent = {})
    {
        // An invalid QVariant turns into an empty string here, so a cell without data reads as "".
        // Tests that must tell the two apart call data() themselves.
        return model.data(model.index(row, column, parent), Qt::DisplayRole).toString();
    }

    TEST_F(DPEDebugModelTest, RowsShowTheirPositionLabelsTheirTextAndEditorsTheirValueAsJson)
    {
        DPEDebugModel model(nullptr);
        // Three shapes of top-level node: a flat row, a row holding another row, and a node of a
        // kind the model does not know, which must still expose its children.
        model.SetAdapter(std::make_shared<Adapter>(Document({
            Row({ Label("Name"), Editor(Str("text")), Editor(Value(static_cast<VQ::s64>(3))) }),
            Row({ Label("Nested"), Row({ Label("Inner") }) }),
            Node("Custom", {}, { Row({ Label("Below") }) }),
        })));
        ASSERT_EQ(model.rowCount(), 3);
        EXPECT_EQ(Shown(model, 0, 0), "0");
        EXPECT_EQ(Shown(model, 1, 0), "1");
        EXPECT_EQ(Shown(model, 0, 1), "Name");
        EXPECT_EQ(Shown(model, 0, 2), "\"text\"") << "a string keeps its quotes";
        EXPECT_EQ(Shown(model, 0, 3), "3");
        // One position column plus the three cells of the widest row, the first. A child at place
        // n of a row is therefore found in column n + 1.
        EXPECT_EQ(model.columnCount(), 4);

        const QModelIndex nested = model.index(1, 0);
        // The inner row is not a cell of "Nested" but a child row below it, with its own position
        // column, so "Inner" is again in column 1.
        ASSERT_EQ(model.rowCount(nested), 1);
        EXPECT_EQ(Shown(model, 0, 1, nested), "Inner");
        // The parent has to be the index in column 0, even for a child in column 1, since Qt's
        // views look for children under the first column.
        EXPECT_EQ(model.parent(model.index(0, 1, nested)), nested);
        EXPECT_EQ(model.rowCount(model.index(2, 0)), 1) << "an unknown node is a row of its children";

        // 35 is enabled (32) + editable (2) + selectable (1). The label and the position column
        // lack the 2 and give 33.
        EXPECT_EQ(model.flags(model.index(0, 2)), Qt::ItemFlags(35)) << "editors are editable";
        EXPECT_EQ(model.flags(model.index(0, 1)), Qt::ItemFlags(33));
        EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemFlags(33));

        DPEModelNode* row = model.GetNodeFromIndex(model.index(1, 0));
        ASSERT_NE(row, nullptr);
        // Column 0 shows the row's own position, so the row node stands for itself there and not
        // for its first child.
        EXPECT_EQ(row->GetColumnChild(0), row);
        // Column 5 is past the model's four columns, yet index() still gives an index carrying the
        // row. A pointer in an index thus does not prove that a cell exists; data() has to check
        // the column itself.
        const QModelIndex pastColumns = model.index(1, 5);
        EXPECT_EQ(pastColumns.internalPointer(), row) << "points at the row";
        EXPECT_FALSE(model.data(pastColumns, Qt::DisplayRole).isValid());
        // Paths count the document's children and know nothing of the position column: top-level
        // node 1, its child 1 (the inner row), then that row's child 0.
        EXPECT_EQ(model.GetNodeFromPath(Path({ 1, 1, 0 }))->GetData(Qt::DisplayRole).toString(), "Inner");

        // This document needs just two columns, position and label, but the four from the document
        // before stay.
        model.SetAdapter(std::make_shared<Adapter>(Document({ Row({ Label("one") }) })));
        EXPECT_EQ(model.columnCount(), 4) << "the column count only grows";
    }

    TEST_F(DPEDebugModelTest, ReplacementsRebuildTheParentRowAndOtherOperationsWaitForAReset)
    {
        auto adapter = std::make_shared<Adapter>(Document({ Row({ Label("a"), Row({ Label("b") }) }), Row({ Label("c") }) }));
        DPEDebugModel model(nullptr);
        model.SetAdapter(adapter);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

        // The path leads to the Value attribute of label "b", in the row inside row 0. Rebuilding
        // that inner row is one insertion below row 0, so the rest of the model keeps its indexes.
        adapter->NotifyContentsChanged(VQ::Dom::Patch({ PatchOperation::ReplaceOperation(Path("/0/1/0/Value"), Str("B")) }));
        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(inserted.count(), 1);
        EXPECT_EQ(Shown(model, 0, 1, model.index(0, 0)), "B");

        // Applied in order, the document goes from a, c to a, c, d and then to a, d.
        adapter->NotifyContentsChanged(VQ::Dom::Patch({ PatchOperation::AddOperation(Path({ 2 }), Row({ Label("d") })),
            PatchOperation::RemoveOperation(Path({ 1 })) }));
        // Two rows is the count both before and after the patch, so it is the text "c" in the next
        // check that shows the model has not followed yet.
        EXPECT_EQ(model.rowCount(), 2) << "not until the next reset";
        EXPECT_EQ(Shown(model, 1, 1), "c");

        // A top-level node has no row above it that could be rebuilt, so the model reads the whole
        // document again and picks up the waiting add and remove as well.
        adapter->NotifyContentsChanged(VQ::Dom::Patch({ PatchOperation::ReplaceOperation(Path({ 0 }), Row({ Label("A") })) }));
        EXPECT_EQ(resets.count(), 1) << "a whole top-level node resets";
        EXPECT_EQ(Shown(model, 0, 1), "A");
        EXPECT_EQ(model.rowCount(), 2) << "the current document: c was removed, d added";
        EXPECT_EQ(Shown(model, 1, 1), "d");

        // Row 0 now has a single child, so place 7 leads nowhere. The model has to report this in
        // the trace and carry on.
        adapter->NotifyContentsChanged(VQ::Dom::Patch({ PatchOperation::ReplaceOperation(Path({ 0, 7 }), Label("x")) }));
        EXPECT_TRUE(m_trace.Saw("received patch for non-existent node!"));
    }

    // A view or proxy that asks the model while it is told of a removal or an insertion has to find the rows
    // that the notice speaks of gone or there.
    TEST_F(DPEDebugModelTest, AnEditAnsweredWithAReplacementKeepsTheRowCountsTheNoticesGive)
    {
        auto adapter = std::make_shared<Adapter>();
        // The handler captures a bare pointer because the adapter's own contents hold the handler;
        // a shared_ptr in there would keep the adapter alive through itself.
        Adapter* raw = adapter.get();
        Value editor = Editor(Value(static_cast<VQ::s64>(1)));
        // The adapter answers a finished edit the way a settings adapter does: one replacement of the value.
        editor[VQ::Name("OnChanged")] = Value::FromOpaqueValue(VQStd::any(VQStd::function<void(const Value&, Nodes::ValueChangeType)>(
            [raw](const Value& newValue, Nodes::ValueChangeType)
            { (void)raw->RequestContentChange(VQ::Dom::Patch({ PatchOperation::ReplaceOperation(Path("/0/1/1/Value"), newValue) })); })));
        // The path in the handler fits this document: row 0 "Outer", its child 1 the "Count" row,
        // that row's child 1 the editor. Moving any of them means changing the path too.
        adapter->SetContents(Document({ Row({ Label("Outer"), Row({ Label("Count"), editor }), Row({ Label("Next") }) }) }));
        auto* window = new DPEDebugWindow(nullptr);
        window->AddAdapterToList("settings", adapter);
        window->show();
        DPEDebugModel* model = window->GetModel();

        std::vector<std::string> mismatches;
        int before = -1;
        // Each "about to" notice overwrites the count, so the pairs have to arrive one after the
        // other and not nested.
        const auto remember = [&](const QModelIndex& parent, int, int) { before = model->rowCount(parent); };
        const auto check = [&](const char* what, int sign)
        {
            return [&, what, sign](const QModelIndex& parent, int first, int last)
            {
                // Two rows before and a removal from 0 to 0 must leave 2 - 1 = 1; an insertion
                // from 0 to 0 after that must give 1 + 1 = 2.
                const int expected = before + sign * (last - first + 1);
                if (model->rowCount(parent) != expected)
                {
                    mismatches.push_back(std::string(what) + ": " + std::to_string(model->rowCount(parent)) + " rows, not " + std::to_string(expected));
                }
            };
        };
        // Connected after the adapter is in the window, so the notices sent while it was loaded
        // are not checked.
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, remember);
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, remember);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, check("removed", -1));
        QObject::connect(model, &QAbstractItemModel::rowsInserted, check("inserted", 1));

        QTreeView* tree = window->GetTreeView();
        tree->expandAll();
        // This plain index is used again after the edit. That holds because the replacement
        // rebuilds the "Count" row below it and leaves the top-level row alone; a reset would make
        // it stale.
        const QModelIndex outer = model->index(0, 0);
        const QModelIndex cell = model->index(0, 2, outer);
        ASSERT_EQ(model->data(cell, Qt::DisplayRole).toString(), "1");
        tree->setCurrentIndex(cell);
        tree->edit(cell);
        // Stays null if edit() opened no editor, which the assert below then reports.
        QLineEdit* editorBox = nullptr;
        for (QLineEdit* box : tree->findChildren<QLineEdit*>())
        {
            editorBox = box->isVisible() ? box : editorBox;
        }
        ASSERT_NE(editorBox, nullptr);
        // With the old text selected, the typed keys replace the 1 instead of being added to it.
        editorBox->selectAll();
        QTest::keyClicks(editorBox, "41");
        QTest::keyClick(editorBox, Qt::Key_Return);
        // Qt's item delegates queue the commit when Return is pressed, so the edit reaches
        // OnChanged only once events are processed.
        QApplication::processEvents();
        // Deferred deletions are asked for by type, since processEvents() does not deliver them
        // outside a running event loop. The closed line edit is gone before the rows are checked.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(mismatches, std::vector<std::string>()) << "the rebuilt row is gone while it is said to be gone";
        ASSERT_EQ(model->rowCount(outer), 2);
        EXPECT_EQ(Shown(*model, 0, 2, outer), "41");
        EXPECT_EQ(Shown(*model, 0, 1, outer), "Count");
        EXPECT_EQ(Shown(*model, 1, 1, outer), "Next");
        EXPECT_EQ(Shown(*model, 0, 0, outer), "0") << "the row keeps its place";
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TEST_F(DPEDebugModelTest, AReplacementThatNeedsMoreColumnsShowsThemInTheTree)
    {
        auto adapter = std::make_shared<Adapter>(Document({ Row({ Label("Outer"), Row({ Label("a"), Editor(Str("x")) }) }) }));
        auto* window = new DPEDebugWindow(nullptr);
        window->AddAdapterToList("first", adapter);
        ASSERT_TRUE(VqTest::ShowExposed(*window));
        DPEDebugModel* model = window->GetModel();
        QTreeView* tree = window->GetTreeView();
        // Position, label and one editor make three columns; the new inner row has four cells and
        // needs five.
        ASSERT_EQ(model->columnCount(), 3);
        ASSERT_EQ(tree->header()->count(), 3);

        adapter->RequestContentChange(VQ::Dom::Patch({ PatchOperation::ReplaceOperation(
            Path("/0/1"), Row({ Label("a"), Editor(Str("x")), Editor(Str("y")), Editor(Str("z")) })) }));
        EXPECT_EQ(model->columnCount(), 5);
        // The header counts columns from the model's notices, not from columnCount(), so this
        // fails if the model grows without announcing it.
        EXPECT_EQ(tree->header()->count(), 5) << "the view is told of the columns it has to show";
        EXPECT_EQ(Shown(*model, 0, 4, model->index(0, 0)), "\"z\"");
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TEST_F(DPEDebugModelTest, AnEditTypedInTheTreeIsSentAsJsonOnlyWhenItParses)
    {
        // Declared before the adapter and the window, because the handler in the document writes
        // to it through a pointer.
        std::vector<std::pair<std::string, int>> received;
        auto adapter = std::make_shared<Adapter>(Document({ Row({ Label("Count"), RecordingEditor(Value(static_cast<VQ::s64>(1)), &received) }) }));
        auto* window = new DPEDebugWindow(nullptr);
        window->AddAdapterToList("first", adapter);
        EXPECT_EQ(window->GetAdapter(), adapter) << "the first adapter added is shown";
        window->show();

        QTreeView* tree = window->GetTreeView();
        // One index serves both rounds, as the recording handler sends no patch and the document
        // stays as it is.
        const QModelIndex cell = window->GetModel()->index(0, 2);
        for (const char* typed : { "not json", "41" })
        {
            tree->setCurrentIndex(cell);
            tree->edit(cell);
            QLineEdit* editorBox = nullptr;
            for (QLineEdit* box : tree->findChildren<QLineEdit*>())
            {
                editorBox = box->isVisible() ? box : editorBox; // the one open now, not one closed before
            }
            ASSERT_NE(editorBox, nullptr);
            editorBox->selectAll();
            QTest::keyClicks(editorBox, typed);
            QTest::keyClick(editorBox, Qt::Key_Return);
            QApplication::processEvents();
        }
        // A single entry also shows that the keystrokes are not sent one by one: the 4 typed on
        // the way to 41 is missing.
        EXPECT_EQ(received, (std::vector<std::pair<std::string, int>>{ { "41", 1 } })) << "a finished edit, only for valid JSON";

        QSignalSpy changed(window, &DPEDebugWindow::AdapterChanged);
        auto second = std::make_shared<Adapter>(Document({ Row({ Label("Other") }) }));
        window->AddAdapterToList("second", second);
        window->GetAdapterSelector()->setCurrentIndex(1);
        EXPECT_EQ(window->GetAdapter(), second);
        // The selector has already switched to this adapter and emitted once, so a second signal
        // here would make the count 2.
        window->SetAdapter(second);
        EXPECT_EQ(changed.count(), 1) << "the adapter shown already changes nothing";
        EXPECT_EQ(window->windowTitle(), QStringLiteral("DPE Debug Viewer"));
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TEST_F(DPEDebugModelTest, TheTextTabShowsTheChosenAdapterAsReadOnlyText)
    {
        auto* window = new DPEDebugWindow(nullptr);
        window->AddAdapterToList("first", std::make_shared<Adapter>(Document({ Row({ Label("Alpha") }) })));
        window->AddAdapterToList("second", std::make_shared<Adapter>(Document({ Row({ Label("Beta") }) })));
        ASSERT_TRUE(VqTest::ShowExposed(*window));

        auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->count(), 2);
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("Text View"));
        // The tab is switched by a real click, so the text view has to be filled by the time the
        // user sees it.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
        VqToolsFramework::DPEDebugTextView* text = window->GetTextView();
        ASSERT_EQ(tabs->currentWidget(), window->findChild<QWidget*>(QStringLiteral("tab_2")));
        EXPECT_TRUE(text->isVisible());
        EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Alpha")));

        // Entry 1 is the second adapter added. The text must be replaced and not appended to,
        // hence the check that "Alpha" is gone.
        window->GetAdapterSelector()->setCurrentIndex(1);
        EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Beta")));
        EXPECT_FALSE(text->toPlainText().contains(QStringLiteral("Alpha")));
        const QString shown = text->toPlainText();
        text->setFocus();
        QTest::keyClicks(text, "typed");
        EXPECT_EQ(text->toPlainText(), shown) << "the text is for reading only";
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
} // namespace
