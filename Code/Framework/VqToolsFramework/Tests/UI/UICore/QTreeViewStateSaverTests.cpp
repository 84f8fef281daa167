/*
 * Checks that the expanded and selected rows of a tree view are kept in a record found by a
 * number, and can be put back after the view or its model has gone. The tests open, close or
 * select rows on a real view, let the saver hear of it, then apply the record to that view or to
 * another and look at the rows. Recording happens by itself, while showing the recorded state
 * takes an explicit apply or read call. Each test uses an id of its own, so no test starts from
 * rows that another one recorded.
 */
#include <VqToolsFramework/UI/UICore/QTreeViewStateSaver.h>
#include <VqToolsFramework/UI/UICore/QTreeViewWithStateSaving.h>

#include <Editor/EditorTestHost.h>

#include <VqCore/UserSettings/UserSettingsProvider.h>

#include <QSet>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTest>

#include <memory>

namespace
{
    using namespace VqToolsFramework;

    // Builds two top-level rows with one child each: Assets holds Textures, Lib holds core. The
    // items belong to the model, so freeing the model frees them all. Two calls give separate
    // items with equal texts, which is why state can pass from one model to the other by text but
    // not by index.
    std::unique_ptr<QStandardItemModel> MakeModel()
    {
        auto model = std::make_unique<QStandardItemModel>();
        auto* assets = new QStandardItem("Assets");
        assets->appendRow(new QStandardItem("Textures"));
        model->appendRow(assets);
        auto* lib = new QStandardItem("Lib");
        lib->appendRow(new QStandardItem("core"));
        model->appendRow(lib);
        return model;
    }

    // Makes one row open by default, so that a row with no recorded state can be told from a row
    // the user closed.
    class LibExpandedView : public QTreeViewWithStateSaving
    {
    public:
        bool IsIndexExpandedByDefault(const QModelIndex& index) const override { return index.data().toString() == "Lib"; }
    };

    class TreeViewSaverTest : public VqTest::EditorTest
    {
    protected:
        // The settings run from before the test body until after its local views and savers are
        // destroyed, so a saver can still use them in its destructor.
        TreeViewSaverTest() { m_provider.Activate(VQ::UserSettings::CT_LOCAL); }
        ~TreeViewSaverTest() override { m_provider.Deactivate(); }

        static QModelIndex Row(QTreeView& view, const char* text)
        {
            // The search starts at the first top-level row and goes down into children, so
            // Textures is found too. It reads the view's current model, so the index stays right
            // after a change of model. With no match, value(0) gives an invalid index instead of
            // reading past the list.
            return view.model()->match(view.model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchRecursive | Qt::MatchExactly).value(0);
        }

        VQ::UserSettingsProvider m_provider;
    };

    TEST_F(TreeViewSaverTest, TwoViewsSavingUnderOneIdShareTheirState)
    {
        auto model = MakeModel();
        QTreeViewWithStateSaving first;
        first.setModel(model.get());
        ASSERT_TRUE(first.InitializeTreeViewSaving(7));
        // No capture call follows: the expand itself must reach record 7, from which the second
        // view reads it.
        first.expand(Row(first, "Assets"));

        auto otherModel = MakeModel();
        QTreeViewWithStateSaving second;
        second.setModel(otherModel.get());
        ASSERT_TRUE(second.InitializeTreeViewSaving(7));
        EXPECT_FALSE(second.isExpanded(Row(second, "Assets"))) << "nothing is applied on attach";
        second.ApplyTreeViewSnapshot();
        EXPECT_TRUE(second.isExpanded(Row(second, "Assets")));
    }

    TEST_F(TreeViewSaverTest, AViewThatGoesBeforeItsSaverIsLetGo)
    {
        auto model = MakeModel();
        // Declared outside the inner block, so the saver outlives the view that is destroyed at
        // the closing brace.
        QTreeViewStateSaver saver(11, nullptr);
        {
            QTreeView view;
            view.setModel(model.get());
            ASSERT_TRUE(saver.Attach(&view, model.get(), view.selectionModel()));
            view.expand(Row(view, "Assets"));
        }
        // Neither a capture nor an apply reaches the destroyed view; the record keeps what it saw.
        saver.CaptureSnapshot();
        saver.ApplySnapshot();
        QSet<QString> expanded;
        saver.WriteStateTo(expanded);
        EXPECT_EQ(expanded, QSet<QString>{ "Assets" });

        // The saver accepts a second view once the first is gone, and applies to it what it
        // recorded from the first.
        QTreeView next;
        next.setModel(model.get());
        EXPECT_TRUE(saver.Attach(&next, model.get(), next.selectionModel()));
        saver.ApplySnapshot();
        EXPECT_TRUE(next.isExpanded(Row(next, "Assets")));
    }

    TEST_F(TreeViewSaverTest, ANewModelIsListenedToAndAGoneModelIsNotCaptured)
    {
        auto model = MakeModel();
        QTreeViewWithStateSaving view;
        view.setModel(model.get());
        view.InitializeTreeViewSaving(8);
        view.expand(Row(view, "Assets"));
        // Selection is recorded apart from expansion: the set written out below holds Assets
        // alone, yet a later apply selects Textures again.
        view.selectionModel()->select(Row(view, "Textures"), QItemSelectionModel::Select);

        auto replacement = MakeModel();
        // The new model's rows start closed and unselected in the view, so the checks after the
        // apply can pass only through the record.
        view.setModel(replacement.get());
        QSet<QString> expanded;
        view.WriteTreeViewStateTo(expanded);
        EXPECT_EQ(expanded, QSet<QString>{"Assets"}) << "the record keeps its paths across the change of model";
        view.ApplyTreeViewSnapshot();
        EXPECT_TRUE(view.isExpanded(Row(view, "Assets")));
        EXPECT_TRUE(view.selectionModel()->isSelected(Row(view, "Textures")));

        model->clear(); // the old model's reset no longer reaches the record
        view.ApplyTreeViewSnapshot();
        EXPECT_TRUE(view.selectionModel()->isSelected(Row(view, "Textures")));
        replacement->clear(); // a reset of the model listened to empties the selection
        // The model goes while the view lives on. If the capture that follows recorded an empty
        // tree, Assets would be lost and the check on the plain view would fail.
        replacement.reset();
        view.CaptureTreeViewSnapshot(); // nothing to capture from a model that is gone
        auto third = MakeModel();
        QTreeView plain;
        plain.setModel(third.get());
        // A separate saver on an ordinary view reads record 8 from outside, so the result doesn't
        // depend on what the first view still shows.
        QTreeViewStateSaver sameRecord(8);
        sameRecord.Attach(&plain, third.get(), plain.selectionModel());
        sameRecord.ApplySnapshot();
        EXPECT_TRUE(plain.isExpanded(Row(plain, "Assets"))) << "the reset emptied only the selection";
        EXPECT_FALSE(plain.selectionModel()->isSelected(Row(plain, "Textures")));
    }

    TEST_F(TreeViewSaverTest, SettingUpTheSaverAViewAlreadyOwnsKeepsItAndItsRecord)
    {
        auto model = MakeModel();
        QTreeViewWithStateSaving view;
        view.setModel(model.get());
        auto* saver = new QTreeViewStateSaver(13);
        ASSERT_TRUE(view.SetupSaver(saver));
        view.expand(Row(view, "Assets"));
        // Handing over the saver already held is the risky case: releasing the old one first would
        // leave a dangling pointer. The expand of Lib afterwards shows that it is still connected.
        EXPECT_TRUE(view.SetupSaver(saver)) << "the same saver, attached again";
        view.expand(Row(view, "Lib"));

        // The saver still records into its record, which a second view shows.
        auto otherModel = MakeModel();
        QTreeViewWithStateSaving other;
        other.setModel(otherModel.get());
        ASSERT_TRUE(other.InitializeTreeViewSaving(13));
        other.ApplyTreeViewSnapshot();
        EXPECT_TRUE(other.isExpanded(Row(other, "Assets")));
        EXPECT_TRUE(other.isExpanded(Row(other, "Lib")));
    }

    TEST_F(TreeViewSaverTest, APausedViewKeepsTheRecordAsItWasAtThePause)
    {
        auto model = MakeModel();
        QTreeViewWithStateSaving view;
        view.setModel(model.get());
        view.InitializeTreeViewSaving(9);
        view.expand(Row(view, "Assets"));
        // While paused, the view goes from Assets open to Lib open, but the record stays at
        // Assets. The later apply therefore opens Assets and also closes Lib.
        view.PauseTreeViewSaving();
        view.collapseAll();
        view.expand(Row(view, "Lib"));
        view.UnpauseTreeViewSaving();
        EXPECT_TRUE(view.isExpanded(Row(view, "Lib"))) << "nothing is applied on unpause";
        view.ApplyTreeViewSnapshot();
        EXPECT_TRUE(view.isExpanded(Row(view, "Assets")));
        EXPECT_FALSE(view.isExpanded(Row(view, "Lib")));
    }

    TEST_F(TreeViewSaverTest, StateReadFromASetFoldsDuplicatesAndAnEmptySetLeavesOnlyDefaultRowsOpen)
    {
        auto model = MakeModel();
        LibExpandedView view;
        view.setModel(model.get());
        view.InitializeTreeViewSaving(10);
        // Opened twice, closed and opened again, the row ends open, and its path must be in the
        // set whatever the repeats.
        view.expand(Row(view, "Assets"));
        view.expand(Row(view, "Assets"));
        view.collapse(Row(view, "Assets"));
        view.expand(Row(view, "Assets"));

        QSet<QString> expanded;
        view.WriteTreeViewStateTo(expanded);
        EXPECT_EQ(expanded, QSet<QString>{"Assets"});
        view.collapseAll();
        // Reading a set also shows it: Assets opens with no separate apply call.
        view.ReadTreeViewStateFrom(expanded);
        EXPECT_TRUE(view.isExpanded(Row(view, "Assets")));

        QSet<QString> none;
        // Neither row is named in the empty set. Assets closes, while Lib opens by its default
        // although collapseAll had closed it.
        view.ReadTreeViewStateFrom(none);
        EXPECT_FALSE(view.isExpanded(Row(view, "Assets")));
        EXPECT_TRUE(view.isExpanded(Row(view, "Lib")));
    }

    TEST_F(TreeViewSaverTest, ARowCollapsedAgainstItsDefaultStaysCollapsedAfterItsViewIsGone)
    {
        auto model = MakeModel();
        {
            auto view = std::make_unique<LibExpandedView>();
            view->setModel(model.get());
            ASSERT_TRUE(view->InitializeTreeViewSaving(14));
            // With nothing recorded yet, the apply opens Lib by its default, which gives the
            // collapse below something to close.
            view->ApplyTreeViewSnapshot();
            ASSERT_TRUE(view->isExpanded(Row(*view, "Lib")));
            // This has to be recorded as a choice of its own. If the path were merely absent, the
            // next view would open Lib by default again.
            view->collapse(Row(*view, "Lib"));
            view->expand(Row(*view, "Assets"));
        } // the view goes, and its saver with it

        auto otherModel = MakeModel();
        LibExpandedView next;
        next.setModel(otherModel.get());
        ASSERT_TRUE(next.InitializeTreeViewSaving(14));
        next.ApplyTreeViewSnapshot();
        EXPECT_FALSE(next.isExpanded(Row(next, "Lib"))) << "the user closed the row that opens by default";
        EXPECT_TRUE(next.isExpanded(Row(next, "Assets")));
    }
} // namespace
