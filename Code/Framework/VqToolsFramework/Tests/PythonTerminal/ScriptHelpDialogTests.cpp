/*
 * Drives the script help table and its dialog with made-up script functions. A fake console
 * registers itself as the script console interface, a view built after that fills its rows from
 * it, and the tests read those rows back through the view's own model, which the filter boxes
 * narrow. The console therefore has to be registered before a view or dialog is made. Dialog tests
 * also need a living QMainWindow first, because GetInstance() hangs the dialog on it. A
 * double-click on a row shows its result in two places, the clipboard and the dialog's title.
 */
#include <VqToolsFramework/PythonTerminal/ScriptHelpDialog.h>

#include <VqToolsFramework/API/EditorPythonConsoleInterface.h>
#include <VqToolsFramework/PythonTerminal/ScriptHelpTable.h>

#include "SlicedScriptConsole.h"

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <VqCore/Interface/Interface.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QHeaderView>
#include <QMainWindow>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::CScriptHelpDialog;
    using VqToolsFramework::HeaderView;
    using VqToolsFramework::ScriptTableView;

    // The four entries are chosen for the filters: "level" and "Levelx" share a beginning but not
    // its case, "general" does not contain "lev", and the last entry has neither module nor
    // description, so it must still get a row yet drop out under a module filter.
    class FakeConsole : public VqToolsFramework::EditorPythonConsoleInterface
    {
    public:
        FakeConsole() { VQ::Interface<VqToolsFramework::EditorPythonConsoleInterface>::Register(this); }
        ~FakeConsole() override { VQ::Interface<VqToolsFramework::EditorPythonConsoleInterface>::Unregister(this); }
        VQStd::string GetPythonTypeName(const VQ::BehaviorParameter&) const override { return {}; }
        void CollectScriptFunctions(VqToolsFramework::ScriptFunctionInfoList& functions) const override
        {
            functions.push_back({ "level", "load", "Loads a level" });
            functions.push_back({ "general", "exit", "Leaves the editor" });
            functions.push_back({ "Levelx", "save_all", "Saves" });
            functions.push_back({ {}, "orphan", {} });
        }
    };

    class ScriptHelpDialogTest : public VqTest::EditorTest
    {
    protected:
        // Reads column 0 of the view's model, so rows filtered away are missing from the result.
        // Sorting makes the comparison independent of the order in which the view shows its rows.
        static std::vector<std::string> Commands(const QTableView& view)
        {
            std::vector<std::string> commands;
            for (int row = 0; row < view.model()->rowCount(); ++row)
            {
                commands.push_back(view.model()->index(row, 0).data().toString().toStdString());
            }
            std::sort(commands.begin(), commands.end());
            return commands;
        }
        static QLineEdit* Box(QWidget& view, const char* name) { return view.findChild<QLineEdit*>(name); }

        // As a fixture member it is registered before the test body starts and unregistered after
        // the body's views and dialogs are gone.
        FakeConsole m_console;
    };

    TEST_F(ScriptHelpDialogTest, TheTableListsTheScriptFunctionsUnderTheirHeadings)
    {
        ScriptTableView view;
        const QAbstractItemModel* model = view.model();
        ASSERT_EQ(model->rowCount(), 4);
        EXPECT_EQ(model->columnCount(), 3);
        EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Command");
        EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Description");
        // Asked directly, without the view's filter model in between. Column 3 is the first one
        // past the three the table has.
        VqToolsFramework::ScriptHelpModel source;
        EXPECT_FALSE(source.headerData(3, Qt::Horizontal).isValid()) << "Example has no column";
        EXPECT_FALSE(source.headerData(0, Qt::Vertical).isValid());
        EXPECT_EQ(Commands(view), (std::vector<std::string>{ "exit", "load", "orphan", "save_all" }));
    }

    // A plain TEST, because the fixture would register a FakeConsole beside this one. The names
    // are slices of "levelloadLoads a level": 5, 4 and 5 characters. Reading on to the zero byte
    // would give "loadLoads a level" as the command instead of "load".
    TEST(ScriptHelpTable, TextsAreReadAsFarAsTheirViewsReach)
    {
        VqTest::EditorApplication();
        VqTest::SlicedScriptConsole console;
        VqToolsFramework::ScriptHelpModel model;
        // A bare model gets its rows from this call; the tests that build a ScriptTableView do
        // without it.
        model.Reload();
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_EQ(model.index(0, 0).data().toString().toStdString(), "load");
        EXPECT_EQ(model.index(0, 1).data().toString().toStdString(), "level");
        EXPECT_EQ(model.index(0, 2).data().toString().toStdString(), "Loads");
    }

    TEST_F(ScriptHelpDialogTest, TypedFiltersKeepRowsMatchingEveryFilterInAnyCase)
    {
        ScriptTableView view;
        view.resize(600, 400);
        // isVisible() is false for a child of a hidden parent, so without showing the view the
        // last check would hold for any box.
        view.show();
        QTest::keyClicks(Box(view, "moduleFilter"), "LEV");
        EXPECT_EQ(Commands(view), (std::vector<std::string>{ "load", "save_all" }));
        QTest::keyClicks(Box(view, "commandFilter"), "a");
        EXPECT_EQ(Commands(view), (std::vector<std::string>{ "load", "save_all" }));
        // The keys are added to what the box already holds, so the command filter is now "av".
        // "save_all" contains it and "load" does not, while the module filter "LEV" still applies.
        QTest::keyClicks(Box(view, "commandFilter"), "v");
        EXPECT_EQ(Commands(view), (std::vector<std::string>{ "save_all" }));
        EXPECT_FALSE(Box(view, "exampleFilter")->isVisible());
    }

    // The filter model is a direct child of the view's parent, not of the view, so Qt's ownership
    // alone would keep it alive until the parent goes. Deleting the view has to delete it too.
    TEST_F(ScriptHelpDialogTest, ATableViewTakesItsFilterModelAlongWhenItGoesBeforeItsParent)
    {
        QWidget parent;
        // Repeating shows a pile-up: with one filter model left behind, the next pass would find
        // two.
        for (int i = 0; i < 3; ++i)
        {
            auto view = std::make_unique<ScriptTableView>(&parent);
            EXPECT_EQ(parent.findChildren<QSortFilterProxyModel*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
            view.reset();
            EXPECT_TRUE(parent.findChildren<QSortFilterProxyModel*>(QString(), Qt::FindDirectChildrenOnly).isEmpty())
                << "view " << i << " left its filter model behind";
        }
        // A view that goes with its parent goes the same way, once.
        new ScriptTableView(&parent);
    }

    TEST_F(ScriptHelpDialogTest, FilterBoxesFollowTheirColumnsUnlessAColumnIsAlmostClosed)
    {
        ScriptTableView view;
        view.resize(600, 400);
        view.show();
        QLineEdit* module = Box(view, "moduleFilter");
        QHeaderView* header = view.horizontalHeader();
        // A box leaves one pixel free on either side of its column: it starts at the column's left
        // edge plus 1 and is 2 narrower. With column 0 set to 150 below, the module box starts at
        // 151.
        EXPECT_EQ(module->x(), header->sectionSize(0) + 1);
        EXPECT_EQ(module->width(), header->sectionSize(1) - 2);
        view.setColumnWidth(0, 150);
        EXPECT_EQ(module->x(), 151);
        const int width = module->width();
        // Without this the header would raise the width of 2 to its own minimum. At 2 the box
        // would be 2 - 2 = 0 wide, and in that case it keeps its earlier width.
        header->setMinimumSectionSize(0);
        view.setColumnWidth(1, 2);
        EXPECT_EQ(module->width(), width) << "left where it was";
    }

    TEST_F(ScriptHelpDialogTest, DoubleClickCopiesACallOfTheRow)
    {
        QMainWindow window;
        CScriptHelpDialog* dialog = CScriptHelpDialog::GetInstance();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->parent(), &window);
        EXPECT_EQ(CScriptHelpDialog::GetInstance(), dialog);
        ASSERT_TRUE(VqTest::ShowExposed(*dialog));
        auto* table = dialog->findChild<QTableView*>("tableView");
        ASSERT_NE(table, nullptr);
        // The row is searched for, since the view's order is not assumed. It stays -1 when no row
        // says "load", which stops the test before an invalid index is used.
        int loadRow = -1;
        for (int row = 0; row < table->model()->rowCount(); ++row)
        {
            loadRow = table->model()->index(row, 0).data().toString() == "load" ? row : loadRow;
        }
        ASSERT_GE(loadRow, 0);
        // The view's own double-click signal, as the view sends it for a double-clicked cell.
        Q_EMIT table->doubleClicked(table->model()->index(loadRow, 2));
        // The index sent was in the description column, yet the call is put together from the
        // row's module and command.
        EXPECT_EQ(QApplication::clipboard()->text(), "level.load()");
        EXPECT_EQ(dialog->windowTitle(), "Script Help (Copied \"level.load()\" to clipboard)");
    }

    TEST_F(ScriptHelpDialogTest, ADoubleClickOnASortedFilteredRowCopiesTheCallShownThere)
    {
        // Sorting and filtering move the rows the user sees away from the order they were loaded in: what is copied
        // is the call of the row under the pointer, and a second double-click on another row replaces it.
        QMainWindow window;
        CScriptHelpDialog* dialog = CScriptHelpDialog::GetInstance();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(VqTest::ShowExposed(*dialog));
        auto* table = dialog->findChild<QTableView*>("tableView");
        ASSERT_NE(table, nullptr);
        // Ten pixels into the Command section keeps the click off its edge, where a header takes a
        // press as the start of a resize.
        QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
            QPoint(table->horizontalHeader()->sectionViewportPosition(0) + 10, 5));
        QTest::keyClicks(Box(*table, "moduleFilter"), "lev");
        ASSERT_EQ(table->model()->rowCount(), 2);
        const auto doubleClickRow = [table](int row)
        {
            const QRect cell = table->visualRect(table->model()->index(row, 2));
            // The plain click makes this the last pressed cell, which Qt's item views require
            // before they report a double-click on it. visualRect() is in viewport coordinates, so
            // both events go to the viewport and not to the table.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        };
        for (int row : { 1, 0 })
        {
            const QString expected = table->model()->index(row, 1).data().toString() + "." + table->model()->index(row, 0).data().toString() + "()";
            doubleClickRow(row);
            EXPECT_EQ(QApplication::clipboard()->text(), expected) << row;
            EXPECT_EQ(dialog->windowTitle(), QString("Script Help (Copied \"%1\" to clipboard)").arg(expected)) << row;
        }
        // If both rows gave the same call, the second pass could succeed with the first pass's
        // text still on the clipboard.
        EXPECT_NE(table->model()->index(0, 0).data().toString(), table->model()->index(1, 0).data().toString());
    }

    TEST_F(ScriptHelpDialogTest, NoMainWindowNoDialogAndAGoneMainWindowTakesItsDialogAlong)
    {
        {
            VqTest::RecordingTrace trace;
            // This relies on no QMainWindow being alive, so main windows of earlier tests must be
            // gone by now.
            EXPECT_EQ(CScriptHelpDialog::GetInstance(), nullptr);
            EXPECT_TRUE(trace.Saw("Failed to find MainWindow."));
        }
        {
            QMainWindow first;
            ASSERT_NE(CScriptHelpDialog::GetInstance(), nullptr);
        }
        QMainWindow second;
        // The first dialog was destroyed with its window at the end of the scope above.
        // GetInstance() has to notice that and build another under the second window instead of
        // returning the old pointer.
        CScriptHelpDialog* dialog = CScriptHelpDialog::GetInstance();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->parent(), &second);
    }

    //! Names that look like the title's placeholder and like mark-up.
    class HostileConsole : public VqToolsFramework::EditorPythonConsoleInterface
    {
    public:
        HostileConsole() { VQ::Interface<VqToolsFramework::EditorPythonConsoleInterface>::Register(this); }
        ~HostileConsole() override { VQ::Interface<VqToolsFramework::EditorPythonConsoleInterface>::Unregister(this); }
        VQStd::string GetPythonTypeName(const VQ::BehaviorParameter&) const override { return {}; }
        void CollectScriptFunctions(VqToolsFramework::ScriptFunctionInfoList& functions) const override
        {
            // Putting the title together with one arg() after another would replace the "%1" or
            // "%2" inside these names. The description must come out with "&amp;" as written, not
            // turned into "&".
            functions.push_back({ "%1<b>mod", "run%2", "Runs &amp; waits" });
            functions.push_back({ "plain", "go", "Goes" });
        }
    };

    // Has its own fixture so that this console is the one registered, without FakeConsole's rows.
    class ScriptHelpHostileNamesTest : public VqTest::EditorTest
    {
    protected:
        HostileConsole m_console;
    };

    TEST_F(ScriptHelpHostileNamesTest, ACallIsCopiedAndTitledAsItIsAndAnIndexOutsideTheTableChangesNothing)
    {
        QMainWindow window;
        CScriptHelpDialog* dialog = CScriptHelpDialog::GetInstance();
        ASSERT_NE(dialog, nullptr);
        auto* table = dialog->findChild<QTableView*>("tableView");
        ASSERT_NE(table, nullptr);
        auto* module = table->findChild<QLineEdit*>("moduleFilter");
        ASSERT_NE(module, nullptr);
        QTest::keyClicks(module, "%1<B");
        ASSERT_EQ(table->model()->rowCount(), 1) << "the filter is plain text in any case";
        EXPECT_EQ(table->model()->index(0, 2).data().toString(), "Runs &amp; waits");

        Q_EMIT table->doubleClicked(table->model()->index(0, 1));
        EXPECT_EQ(QApplication::clipboard()->text(), "%1<b>mod.run%2()");
        EXPECT_EQ(dialog->windowTitle(), "Script Help (Copied \"%1<b>mod.run%2()\" to clipboard)");

        // A known text on the clipboard makes an unwanted copy visible, even one of the same call
        // as before.
        QApplication::clipboard()->setText("kept");
        Q_EMIT table->doubleClicked(QModelIndex());
        // One row is left after filtering, so row 5 lies outside the table. Like the invalid index
        // before it, it must leave both clipboard and title alone.
        Q_EMIT table->doubleClicked(table->model()->index(5, 0));
        EXPECT_EQ(QApplication::clipboard()->text(), "kept");
        EXPECT_EQ(dialog->windowTitle(), "Script Help (Copied \"%1<b>mod.run%2()\" to clipboard)");
    }
} // namespace
