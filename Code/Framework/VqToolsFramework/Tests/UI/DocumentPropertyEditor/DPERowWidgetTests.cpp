/*
 * Checks how rows turn DOM children into widgets, when child rows are made and released, and which
 * expansion states are remembered. Child rows appear in the editor's own vertical list after their
 * parent, so ListedRows reads the visible tree from there, while labels and property editors sit
 * in the row's column layout. GetDomOrderedChildren keeps one entry for each DOM child and holds
 * null where there is no widget, which keeps its indices in step with the document. Clicks sent by
 * ClickExpander count as user changes and are saved by path; expansion from code is not.
 */
#include "DPETestFixture.h"

#include <VqToolsFramework/UI/DocumentPropertyEditor/DPELayout.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/DPERowWidget.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <QCheckBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace DPERowWidgetTests
{
    using namespace VqTest::DpeView;
    using VqToolsFramework::DocumentPropertyEditor;
    using VqToolsFramework::DPERowWidget;
    using Path = VQ::Dom::Path;

    using DPERowWidgetTest = DpeViewTest;

    // Null here can mean that a collapsed ancestor has not made the row.
    DPERowWidget* RowAt(DocumentPropertyEditor& editor, const Path& path)
    {
        return qobject_cast<DPERowWidget*>(editor.GetWidgetAtPath(path));
    }

    //! The rows of the editor's list, top to bottom, by their first label's text.
    QStringList ListedRows(DocumentPropertyEditor& editor)
    {
        QStringList names;
        QVBoxLayout* list = editor.GetVerticalLayout();
        for (int index = 0; index < list->count(); ++index)
        {
            // Layout items that hold no widget, or a widget of another type, are skipped; "?"
            // marks a row that does not begin with a label.
            if (auto* row = qobject_cast<DPERowWidget*>(list->itemAt(index)->widget()))
            {
                auto* label = row->GetDomOrderedChildren().empty() ? nullptr : qobject_cast<VqQtComponents::ElidingLabel*>(row->GetDomOrderedChildren()[0]);
                names.append(label ? label->text() : QStringLiteral("?"));
            }
        }
        return names;
    }

    // Laying out the row first gives the expander its place and size without waiting for the event
    // loop. A failed assertion leaves only this helper, and the calling test goes on.
    void ClickExpander(DPERowWidget& row, Qt::KeyboardModifiers modifiers = {})
    {
        row.GetColumnLayout()->setGeometry(row.rect());
        QCheckBox* expander = row.GetColumnLayout()->GetExpander();
        ASSERT_NE(expander, nullptr);
        QTest::mouseClick(expander, Qt::LeftButton, modifiers, QPoint(7, expander->height() / 2));
    }

    TEST_F(DPERowWidgetTest, ACollapsedRowHoldsAPlaceForItsChildRowAndMakesItWhenTheUserExpands)
    {
        auto editor = Show(Document({
            Row({ Label("parent"), Row({ Label("child") }) }, { { "AutoExpand", Value(false) } }),
            Row({ Label("next") }),
        }));
        DPERowWidget* parent = RowAt(*editor, Path({ 0 }));
        ASSERT_NE(parent, nullptr);
        EXPECT_FALSE(parent->IsExpanded());
        ASSERT_EQ(parent->GetDomOrderedChildren().size(), 2u);
        // The null entry keeps the child's index reserved, so that paths and later insertions
        // still count as the document does.
        EXPECT_EQ(parent->GetDomOrderedChildren()[1], nullptr);
        // The expander is shown because the document has a child row, whereas HasChildRows reports
        // false until a widget for one exists.
        EXPECT_TRUE(parent->GetColumnLayout()->IsExpanderShown());
        EXPECT_FALSE(parent->HasChildRows());
        EXPECT_EQ(ListedRows(*editor), (QStringList{ "parent", "next" }));

        // The spy has to be connected before the click, or the signal would go uncounted.
        QSignalSpy userChanges(editor.get(), &DocumentPropertyEditor::ExpanderChangedByUser);
        ClickExpander(*parent);
        EXPECT_TRUE(parent->IsExpanded());
        auto* child = qobject_cast<DPERowWidget*>(parent->GetDomOrderedChildren()[1]);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->GetLevel(), 1);
        // These values are read by property name, so renaming a property breaks the check even if
        // the C++ getter still works: an unknown name gives false or 0.
        EXPECT_TRUE(parent->property("hasChildRows").toBool());
        EXPECT_EQ(child->property("getLevel").toInt(), 1);
        EXPECT_EQ(ListedRows(*editor), (QStringList{ "parent", "child", "next" })) << "placed right after its row";
        EXPECT_EQ(userChanges.count(), 1);
        // Two questions are needed, because a saved collapsed state and no saved state at all are
        // different things.
        EXPECT_TRUE(editor->HasSavedExpanderStateForRow(Path({ 0 })));
        EXPECT_TRUE(editor->GetSavedExpanderStateForRow(Path({ 0 })));

        ClickExpander(*parent);
        EXPECT_EQ(parent->GetDomOrderedChildren()[1], nullptr) << "the child row went back to the pool";
        EXPECT_EQ(ListedRows(*editor), (QStringList{ "parent", "next" }));
        EXPECT_FALSE(editor->GetSavedExpanderStateForRow(Path({ 0 })));
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DPERowWidgetTest, TheFirstExpansionFollowsForceAutoExpandThenTheSavedStateThenAutoExpand)
    {
        struct Case
        {
            const char* name;
            // The list refers to an array whose life is extended to that of the cases only because
            // Case is an aggregate. With a constructor in between, the list would be left
            // dangling.
            std::initializer_list<std::pair<std::string_view, Value>> attributes;
            int saved; // -1 none, else the saved state
            bool expanded;
        };
        // In the fourth case the saved state 1 asks for an open row, but ForceAutoExpand false is
        // consulted first and the row stays closed. In the second, nothing is forced or saved, so
        // AutoExpand false decides.
        const Case cases[] = {
            { "nothing: expanded", {}, -1, true },
            { "AutoExpand false", { { "AutoExpand", Value(false) } }, -1, false },
            { "a saved state wins over AutoExpand", { { "AutoExpand", Value(false) } }, 1, true },
            { "ForceAutoExpand false wins over a saved state", { { "ForceAutoExpand", Value(false) } }, 1, false },
            { "ForceAutoExpand true wins over a saved state", { { "ForceAutoExpand", Value(true) } }, 0, true },
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.name);
            auto editor = Show(Document({ Row({ Label("r"), Row({ Label("c") }) }, testCase.attributes) }));
            if (testCase.saved != -1)
            {
                // The row was already built by Show without a saved state, so the reset is what
                // makes it decide again. The state must be stored before that reset.
                editor->SetSavedExpanderStateForRow(Path({ 0 }), testCase.saved == 1);
                editor->HandleReset();
            }
            DPERowWidget* row = RowAt(*editor, Path({ 0 }));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->IsExpanded(), testCase.expanded);
            EXPECT_EQ(row->HasChildRows(), testCase.expanded);
        }
    }

    TEST_F(DPERowWidgetTest, ShiftExpandingExpandsAndRecordsTheSubtreeAndShiftCollapsingRecordsItCollapsed)
    {
        // All three levels have AutoExpand false, so a plain click would open only the first;
        // whatever appears below it after the shift click comes from the modifier.
        auto editor = Show(Document({ Row({ Label("a"),
            Row({ Label("b"), Row({ Label("c") }, { { "AutoExpand", Value(false) } }) }, { { "AutoExpand", Value(false) } }) },
            { { "AutoExpand", Value(false) } }) }));
        DPERowWidget* top = RowAt(*editor, Path({ 0 }));
        ASSERT_FALSE(top->IsExpanded());

        ClickExpander(*top, Qt::ShiftModifier);
        EXPECT_EQ(ListedRows(*editor), (QStringList{ "a", "b", "c" })) << "the whole subtree";
        // Even the innermost row, which has no child rows of its own, gets a saved state.
        for (const Path& path : { Path({ 0 }), Path({ 0, 1 }), Path({ 0, 1, 1 }) })
        {
            EXPECT_TRUE(editor->GetSavedExpanderStateForRow(path)) << path.ToString();
        }

        // The collapse releases the rows below, yet their states are still recorded by path, as
        // the check on {0, 1} shows.
        ClickExpander(*top, Qt::ShiftModifier);
        EXPECT_EQ(ListedRows(*editor), (QStringList{ "a" }));
        EXPECT_FALSE(editor->GetSavedExpanderStateForRow(Path({ 0, 1 })));

        // Row b is made anew and comes back closed, since the state just recorded for it is
        // collapsed.
        ClickExpander(*top);
        EXPECT_EQ(ListedRows(*editor), (QStringList{ "a", "b" })) << "a plain expand shows the recorded collapsed child";
        EXPECT_FALSE(RowAt(*editor, Path({ 0, 1 }))->IsExpanded());
    }

    // A saved state wins over AutoExpand when rows are rebuilt, so recording these calls would
    // make them override the document later on.
    TEST_F(DPERowWidgetTest, ProgrammaticExpansionRecordsNothing)
    {
        auto editor = Show(Document({ Row({ Label("a"), Row({ Label("b") }) }) }));
        QSignalSpy userChanges(editor.get(), &DocumentPropertyEditor::ExpanderChangedByUser);
        editor->CollapseAll();
        EXPECT_EQ(ListedRows(*editor), (QStringList{ "a" }));
        editor->ExpandAll();
        EXPECT_EQ(ListedRows(*editor), (QStringList{ "a", "b" }));
        EXPECT_EQ(userChanges.count(), 0);
        EXPECT_FALSE(editor->HasSavedExpanderStateForRow(Path({ 0 })));
    }

    TEST_F(DPERowWidgetTest, ColumnAttributesTooltipsAndDisabledStateComeFromTheChildNode)
    {
        auto editor = Show(Document({ Row({
            Label("name"),
            Editor(Str("first"), { { "Description", Str("what it is") } }),
            Editor(Str("shares"), { { "SharePriorColumn", Value(true) }, { "Disabled", Value(true) } }),
            Editor(Str("grey"), { { "AncestorDisabled", Value(true) } }),
        }) }));
        DPERowWidget* row = RowAt(*editor, Path({ 0 }));
        const auto& children = row->GetDomOrderedChildren();
        EXPECT_TRUE(row->GetColumnLayout()->IsColumnStart(0));
        EXPECT_TRUE(row->GetColumnLayout()->IsColumnStart(1));
        // The third child starts no column of its own, but it still has its own slot, index 2, in
        // the layout.
        EXPECT_FALSE(row->GetColumnLayout()->IsColumnStart(2)) << "shares the prior column";
        ASSERT_NE(row->GetCachedAttributes(2), nullptr);
        EXPECT_TRUE(row->GetCachedAttributes(2)->m_sharePriorColumn);
        EXPECT_EQ(children[1]->toolTip(), QStringLiteral("what it is"));
        EXPECT_TRUE(children[1]->isEnabled());
        // A node's own Disabled and an AncestorDisabled passed down to it have the same effect on
        // the widget.
        EXPECT_FALSE(children[2]->isEnabled());
        EXPECT_FALSE(children[3]->isEnabled());
        EXPECT_EQ(row->GetColumnLayout()->indexOf(children[2]), 2) << "laid out in DOM order";
    }

    TEST_F(DPERowWidgetTest, AnEditorWithoutHandlerHoldsANullEntryAndNoLayoutSlot)
    {
        auto editor = Show(Document({ Row({ Label("a"), Editor(Str("x"), {}, "NobodyServesThis"), Label("b") }) }));
        DPERowWidget* row = RowAt(*editor, Path({ 0 }));
        ASSERT_EQ(row->GetDomOrderedChildren().size(), 3u);
        EXPECT_EQ(row->GetDomOrderedChildren()[1], nullptr);
        // DOM and layout indices part ways here: label b is DOM child 2 but layout item 1, because
        // the null entry takes no slot. One index must not be used in place of the other.
        EXPECT_EQ(row->GetColumnLayout()->count(), 2);
        EXPECT_EQ(row->GetColumnLayout()->indexOf(row->GetDomOrderedChildren()[2]), 1);
    }

    TEST_F(DPERowWidgetTest, EntriesAreInsertedWithinBoundsAndCanBeTakenAlive)
    {
        auto editor = Show(Document({ Row({ Label("a"), Row({ Label("b") }) }) }));
        DPERowWidget* row = RowAt(*editor, Path({ 0 }));

        // With two entries, index 3 is refused with an assert and index 2 appends. Null serves as
        // the child because only the bookkeeping is being tested.
        row->AddDomChildWidget(3, nullptr);
        EXPECT_TRUE(m_trace.Saw("trying to add an out-of-bounds child!"));
        EXPECT_EQ(row->GetDomOrderedChildren().size(), 2u);
        row->AddDomChildWidget(2, nullptr);
        EXPECT_EQ(row->GetDomOrderedChildren().size(), 3u) << "at the end appends";
        row->RemoveChildAt(2);

        QPointer<QWidget> label = row->GetDomOrderedChildren()[0];
        // Passing an output pointer hands the widget over alive, so the test has to delete it
        // itself further down.
        QWidget* taken = nullptr;
        row->RemoveChildAt(0, &taken);
        EXPECT_EQ(taken, label.data());
        EXPECT_FALSE(label.isNull());
        EXPECT_EQ(row->GetDomOrderedChildren().size(), 1u);
        EXPECT_TRUE(row->GetColumnLayout()->IsExpanderShown()) << "a child row remains";
        delete taken;

        // Taking the label out moved the child row to index 0, so this removes the row and the
        // expander goes with it.
        row->RemoveChildAt(0);
        EXPECT_FALSE(row->GetColumnLayout()->IsExpanderShown()) << "the last child row went";
        // The row is empty by now; an index out of range asserts and returns null.
        EXPECT_EQ(row->GetChild(5), nullptr);
        EXPECT_TRUE(m_trace.Saw("DOM index out of bounds!"));
    }
} // namespace DPERowWidgetTests
