/*
 * Drives a live editor with DOM patches and checks that its rows change to match while unaffected
 * widgets stay in place. Most tests build a document with Show, keep pointers to some widgets,
 * send operations through Patch and then look the same paths up again. Patch goes to the adapter
 * of the latest Show, so a test with two editors has to patch the first before it shows the
 * second. Calls to HandleOperationAtPath and HandleDomChange skip the adapter, which leaves its
 * document unchanged. Expected asserts are compared with what m_trace has recorded, so an extra
 * report fails a test as surely as a missing one.
 */
#include "DPETestFixture.h"

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <VqToolsFramework/UI/DocumentPropertyEditor/DPELayout.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/DPERowWidget.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/GenericButtonHandler.h>

#include <QLabel>
#include <QPointer>

#include <tuple>
#include <vector>

namespace DPERowPatchTests
{
    using namespace VqTest::DpeView;
    using VqToolsFramework::DocumentPropertyEditor;
    using VqToolsFramework::DPERowWidget;
    using VQ::Dom::PatchOperation;
    using Path = VQ::Dom::Path;

    using DPERowPatchTest = DpeViewTest;

    // Gives null both for a path without a widget and for a widget that is not a row, because
    // qobject_cast passes null through.
    DPERowWidget* RowAt(DocumentPropertyEditor& editor, const Path& path)
    {
        return qobject_cast<DPERowWidget*>(editor.GetWidgetAtPath(path));
    }

    QString TextAt(DocumentPropertyEditor& editor, const Path& path)
    {
        auto* label = qobject_cast<VqQtComponents::ElidingLabel*>(editor.GetWidgetAtPath(path));
        return label ? label->text() : QStringLiteral("<none>");
    }

    TEST_F(DPERowPatchTest, ChildrenAreAddedRemovedAndReplacedInPlaceWithinBounds)
    {
        auto editor = Show(Document({ Row({ Label("a"), Label("b") }) }));
        DPERowWidget* row = RowAt(*editor, Path({ 0 }));

        // The row has two children, so index 2 is the highest an add accepts, while remove and
        // replace stop at index 1.
        Patch({ PatchOperation::AddOperation(Path({ 0, 2 }), Label("c")) });
        EXPECT_EQ(row->GetDomOrderedChildren().size(), 3u) << "at the end appends";
        EXPECT_EQ(TextAt(*editor, Path({ 0, 2 })), "c");

        Patch({ PatchOperation::ReplaceOperation(Path({ 0, 0 }), Label("A")) });
        EXPECT_EQ(TextAt(*editor, Path({ 0, 0 })), "A");
        EXPECT_EQ(row->GetColumnLayout()->indexOf(editor->GetWidgetAtPath(Path({ 0, 0 }))), 0) << "at its own place in the row";

        // Removing b from A, b, c shifts c down, so path {0, 1} must now find c without any
        // operation naming it.
        Patch({ PatchOperation::RemoveOperation(Path({ 0, 1 })) });
        EXPECT_EQ(row->GetDomOrderedChildren().size(), 2u);
        EXPECT_EQ(TextAt(*editor, Path({ 0, 1 })), "c");
        EXPECT_TRUE(m_trace.Asserts().empty());

        // Two children are left, so each index here is one past its limit: 2 for remove and
        // replace, 3 for add. The row is called directly, which leaves the adapter's document
        // alone. The second argument is the position of the path entry that the called row
        // resolves, 1 for a top-level row and 0 for the root row.
        for (const PatchOperation& outOfBounds :
            { PatchOperation::RemoveOperation(Path({ 0, 2 })), PatchOperation::ReplaceOperation(Path({ 0, 2 }), Label("x")),
                PatchOperation::AddOperation(Path({ 0, 3 }), Label("x")) })
        {
            row->HandleOperationAtPath(outOfBounds, 1);
        }
        EXPECT_EQ(row->GetDomOrderedChildren().size(), 2u);
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>(3, "patch index is beyond the array bounds!"));

        // Neither a copy nor a test operation may alter the row: both labels keep their text
        // afterwards.
        for (const PatchOperation& inert : { PatchOperation::CopyOperation(Path({ 0, 0 }), Path({ 0, 1 })),
                 PatchOperation::TestOperation(Path({ 0, 0 }), Label("A")) })
        {
            editor->GetRootRow()->HandleOperationAtPath(inert, 0);
        }
        EXPECT_EQ(TextAt(*editor, Path({ 0, 0 })), "A");
        EXPECT_EQ(TextAt(*editor, Path({ 0, 1 })), "c");
    }

    // What a row holds of its children's columns (where a column starts, how a child sits in it) follows each
    // child when a patch adds or removes one before it: the row is laid out as one built afresh from the document.
    TEST_F(DPERowPatchTest, ColumnsFollowTheirChildrenWhenEarlierChildrenComeAndGo)
    {
        struct Case
        {
            const char* name;
            PatchOperation operation;
        };
        const Case cases[] = {
            { "an editor removed", PatchOperation::RemoveOperation(Path({ 0, 1 })) },
            { "a label removed", PatchOperation::RemoveOperation(Path({ 0, 0 })) },
            { "a label added", PatchOperation::AddOperation(Path({ 0, 1 }), Label("new")) },
            { "an editor replaced by a label", PatchOperation::ReplaceOperation(Path({ 0, 1 }), Label("new")) },
        };
        // Reduces a row to plain comparable values, so that a patched row and a fresh one can be
        // checked with a single equality.
        const auto columns = [](DocumentPropertyEditor& editor)
        {
            DPERowWidget* row = RowAt(editor, Path({ 0 }));
            // Per index: starts a column, has a record, its alignment, shares the prior column, keeps its width.
            std::vector<std::tuple<bool, bool, int, bool, bool>> described;
            // The loop runs one index past the last child on purpose, to catch a record left
            // behind by a removal. After four children become three, index 3 must look the same as
            // in a row that never had a fourth.
            for (std::size_t i = 0; i <= row->GetDomOrderedChildren().size(); ++i)
            {
                // A child may have no record at all, so each field is read behind a null check and
                // falls back to zero or false.
                const DPERowWidget::AttributeInfo* attributes = row->GetCachedAttributes(i);
                described.emplace_back(row->GetColumnLayout()->IsColumnStart(i), attributes != nullptr,
                    attributes ? static_cast<int>(attributes->m_alignment) : 0, attributes && attributes->m_sharePriorColumn,
                    attributes && attributes->m_minimumWidth);
            }
            return described;
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Each of the three editors carries a different attribute, so a record that ends up
            // with the wrong child shows in the comparison. Removing index 1, for example, must
            // bring SharePriorColumn from index 2 to index 1 and UseMinimumWidth from 3 to 2.
            auto patched = Show(Document({ Row({
                Label("a"),
                Editor(Str("x"), { { "Alignment", Value(static_cast<VQ::u64>(2)) } }),
                Editor(Str("y"), { { "SharePriorColumn", Value(true) } }),
                Editor(Str("z"), { { "UseMinimumWidth", Value(true) } }),
            }) }));
            Patch({ c.operation });
            // The fresh editor is built from the contents the patch has just produced. The order
            // matters: Show points m_adapter at a new adapter, and a later Patch would no longer
            // go to the first one.
            auto fresh = Show(m_adapter->GetContents());
            EXPECT_EQ(columns(*patched), columns(*fresh));

            // Activating both layouts computes the geometry now, without waiting for the event
            // loop; otherwise the positions compared below could be stale.
            patched->GetWidgetAtPath(Path({ 0 }))->layout()->activate();
            fresh->GetWidgetAtPath(Path({ 0 }))->layout()->activate();
            const std::size_t count = RowAt(*fresh, Path({ 0 }))->GetDomOrderedChildren().size();
            for (std::size_t i = 0; i < count; ++i)
            {
                const Path child({ 0, static_cast<VQ::u64>(i) });
                EXPECT_EQ(patched->GetWidgetAtPath(child)->geometry(), fresh->GetWidgetAtPath(child)->geometry())
                    << "child " << i << " is where a fresh row puts it";
            }
        }
    }

    TEST_F(DPERowPatchTest, AnEditorValueChangeKeepsItsWidgetAndAHandlerChangeReplacesIt)
    {
        auto editor = Show(Document({ Row({ Label("name"), Editor(Str("old")) }) }));
        // A QPointer turns null when its widget is destroyed, so the later checks can tell a
        // widget that was kept from a new one at the same address.
        QPointer<QWidget> widget = editor->GetWidgetAtPath(Path({ 0, 1 }));
        // TestEditorHandler declares no Q_OBJECT, which qobject_cast requires, so the cast has to
        // be a dynamic_cast.
        auto* handler = dynamic_cast<TestEditorHandler*>(widget.data());
        ASSERT_NE(handler, nullptr);
        // Building the row already sets the value, so the test counts from here and expects
        // exactly one more call for one changed value.
        const int setsBefore = handler->m_valueSets;

        Patch({ PatchOperation::ReplaceOperation(Path("/0/1/Value"), Str("new")) });
        EXPECT_EQ(editor->GetWidgetAtPath(Path({ 0, 1 })), widget.data());
        EXPECT_EQ(handler->text(), QStringLiteral("new"));
        EXPECT_EQ(handler->m_valueSets, setsBefore + 1);

        // Both operations travel in one patch: the first swaps the handler and the second adds the
        // caption. The new button must show "Press" even though the text comes after the change of
        // type.
        Patch({ PatchOperation::ReplaceOperation(Path("/0/1/Type"), Str("GenericButton")),
            PatchOperation::AddOperation(Path("/0/1/ButtonText"), Str("Press")) });
        auto* button = dynamic_cast<VqToolsFramework::GenericButtonHandler*>(editor->GetWidgetAtPath(Path({ 0, 1 })));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("Press"));
        // The widget is hidden rather than destroyed, and the button takes over its layout index
        // 1.
        EXPECT_FALSE(widget->isVisible()) << "the old widget went back to its pool";
        EXPECT_EQ(RowAt(*editor, Path({ 0 }))->GetColumnLayout()->indexOf(button), 1);
    }

    TEST_F(DPERowPatchTest, ARowAttributePatchRereadsOnlyTheExpandAttributes)
    {
        auto editor = Show(Document({ Row({ Label("r"), Row({ Label("c") }) }, { { "AutoExpand", Value(false) } }) }));
        DPERowWidget* row = RowAt(*editor, Path({ 0 }));
        ASSERT_FALSE(row->IsExpanded());

        // These paths end in attributes of the row itself, so no child is touched. The getters
        // report the new values, but a row that is already built keeps its collapsed state even
        // when ForceAutoExpand becomes true.
        Patch({ PatchOperation::ReplaceOperation(Path("/0/AutoExpand"), Value(true)),
            PatchOperation::AddOperation(Path("/0/ForceAutoExpand"), Value(true)) });
        EXPECT_EQ(row->GetAutoExpand(), true);
        EXPECT_EQ(row->GetForceAutoExpand(), true);
        EXPECT_FALSE(row->IsExpanded()) << "not applied";
        EXPECT_EQ(row->GetDomOrderedChildren().size(), 2u);

        // An end-of-array entry is not a numeric index, so the row does not treat it as an
        // insertion. With the index 2 the same operation would have appended a third child; here
        // the count stays at two.
        Path endOfArray({ 0 });
        VQ::Dom::PathEntry end;
        end.SetEndOfArray();
        endOfArray.Push(end);
        editor->GetRootRow()->HandleOperationAtPath(PatchOperation::AddOperation(endOfArray, Label("x")), 0);
        EXPECT_EQ(row->GetDomOrderedChildren().size(), 2u) << "the end-of-array marker is an attribute change here";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DPERowPatchTest, APatchBelowANullEntryMakesAWidgetOnlyInAnExpandedRow)
    {
        // Entry 1 is null in both rows, but for different reasons: in the first no handler serves
        // the type, in the second the parent is collapsed. The same kind of patch must therefore
        // end differently.
        auto editor = Show(Document({
            Row({ Label("served later"), Editor(Str("x"), {}, "NobodyServesThis") }),
            Row({ Label("collapsed"), Row({ Label("hidden") }) }, { { "AutoExpand", Value(false) } }),
        }));
        ASSERT_EQ(editor->GetWidgetAtPath(Path({ 0, 1 })), nullptr);

        // The patch changes only the type, yet the new widget must show "x", so it has to be
        // filled from the whole node and not from the operation's value.
        Patch({ PatchOperation::ReplaceOperation(Path("/0/1/Type"), Str("TestEditor")) });
        auto* made = dynamic_cast<TestEditorHandler*>(editor->GetWidgetAtPath(Path({ 0, 1 })));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->text(), QStringLiteral("x"));

        // The path leads through the null entry of the collapsed row down to its hidden label.
        // Making a widget here would put a child row under a parent that is closed.
        Patch({ PatchOperation::ReplaceOperation(Path("/1/1/0/Value"), Str("still hidden")) });
        EXPECT_EQ(RowAt(*editor, Path({ 1 }))->GetDomOrderedChildren()[1], nullptr);
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DPERowPatchTest, MovedLabelsChangeRowsAndRowsMovedIntoACollapsedRowAreReleased)
    {
        auto editor = Show(Document({
            Row({ Label("A0"), Label("A1") }),
            Row({ Label("B0"), Editor(Str("b")) }),
            Row({ Label("C"), Row({ Label("moving") }) }),
            Row({ Label("D"), Row({ Label("d") }) }, { { "AutoExpand", Value(false) } }),
        }));
        QPointer<QWidget> label = editor->GetWidgetAtPath(Path({ 0, 1 }));

        // A move names its destination first and its source second, so A1 leaves row A and becomes
        // the first entry of row B. The very same widget must arrive, with row B as its new
        // parent, rather than a copy made anew.
        Patch({ PatchOperation::MoveOperation(Path({ 1, 0 }), Path({ 0, 1 })) });
        EXPECT_EQ(RowAt(*editor, Path({ 0 }))->GetDomOrderedChildren().size(), 1u);
        DPERowWidget* rowB = RowAt(*editor, Path({ 1 }));
        ASSERT_EQ(rowB->GetDomOrderedChildren().size(), 3u);
        EXPECT_EQ(rowB->GetDomOrderedChildren()[0], label.data());
        EXPECT_EQ(label->parentWidget(), rowB);
        EXPECT_EQ(rowB->GetColumnLayout()->indexOf(label), 0) << "before B's other column widgets";

        QPointer<QWidget> movingRow = editor->GetWidgetAtPath(Path({ 2, 1 }));
        ASSERT_NE(qobject_cast<DPERowWidget*>(movingRow), nullptr);
        // D lists its label and a null entry for d. The moved row goes between them as another
        // null entry, which makes three, and its widget is given up because a collapsed row shows
        // no child rows.
        Patch({ PatchOperation::MoveOperation(Path({ 3, 1 }), Path({ 2, 1 })) });
        DPERowWidget* rowD = RowAt(*editor, Path({ 3 }));
        ASSERT_EQ(rowD->GetDomOrderedChildren().size(), 3u);
        EXPECT_EQ(rowD->GetDomOrderedChildren()[1], nullptr);
        // The expander depends on the child rows in the document, not on widgets: D shows it with
        // nothing but null entries, while C loses it along with its one child row.
        EXPECT_TRUE(rowD->GetColumnLayout()->IsExpanderShown());
        EXPECT_FALSE(movingRow->isVisible()) << "released to the row pool";
        EXPECT_FALSE(RowAt(*editor, Path({ 2 }))->GetColumnLayout()->IsExpanderShown());
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // A patch comes from the adapter; a move whose source holds its destination has no place to go, and carrying it
    // out would make a row its own ancestor.
    TEST_F(DPERowPatchTest, ARowMovedIntoItselfOrOneOfItsOwnRowsStaysWhereItIs)
    {
        auto editor = Show(Document({ Row({ Label("C"), Row({ Label("inner") }) }), Row({ Label("E") }) }));
        QPointer<DPERowWidget> outer = RowAt(*editor, Path({ 0 }));
        QPointer<DPERowWidget> inner = RowAt(*editor, Path({ 0, 1 }));
        ASSERT_NE(outer, nullptr);
        ASSERT_NE(inner, nullptr);
        QWidget* parent = outer->parentWidget();
        // Both destinations are valid append positions, index 2 in the outer row and index 1 in
        // the inner one. Bounds alone would let them pass, so what refuses them is that the source
        // path contains the destination.
        for (const Path& into : { Path({ 0, 2 }), Path({ 0, 1, 1 }) })
        {
            Patch({ PatchOperation::MoveOperation(into, Path({ 0 })) });
            // This stops the test before the pointers are used if the move destroyed either row.
            ASSERT_TRUE(outer && inner) << into.ToString();
            EXPECT_EQ(RowAt(*editor, Path({ 0 })), outer.data()) << into.ToString();
            EXPECT_EQ(outer->parentWidget(), parent) << into.ToString();
            EXPECT_FALSE(outer->isAncestorOf(outer->parentWidget())) << into.ToString();
            EXPECT_EQ(RowAt(*editor, Path({ 0, 1 })), inner.data()) << into.ToString();
            // If the outer row had been taken out before the refusal, E would have moved up to
            // index 0.
            EXPECT_EQ(TextAt(*editor, Path({ 1, 0 })), "E") << into.ToString();
        }
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>(2, "DPE: Patch failed to apply, a value cannot be moved into itself"));
    }

    // A move to an index past the destination row's entries has no place to go: what was to move stays where it is,
    // neither lost between the rows nor shown in a row that does not list it.
    TEST_F(DPERowPatchTest, AMovePastTheEndOfItsDestinationLeavesEverythingInPlace)
    {
        auto editor = Show(Document({ Row({ Label("A0"), Label("A1") }), Row({ Label("B0"), Row({ Label("inner") }) }) }));
        QPointer<QWidget> label = editor->GetWidgetAtPath(Path({ 0, 1 }));
        QPointer<DPERowWidget> inner = RowAt(*editor, Path({ 1, 1 }));
        ASSERT_TRUE(label && inner);
        // Row B has two entries, so an insertion may go no further than index 2. The two moves try
        // a plain label and then a whole child row, since a row's widget is held differently from
        // a label's.
        Patch({ PatchOperation::MoveOperation(Path({ 1, 9 }), Path({ 0, 1 })) });
        Patch({ PatchOperation::MoveOperation(Path({ 0, 7 }), Path({ 1, 1 })) });
        ASSERT_TRUE(label && inner);
        EXPECT_EQ(editor->GetWidgetAtPath(Path({ 0, 1 })), label.data());
        EXPECT_EQ(label->parentWidget(), RowAt(*editor, Path({ 0 })));
        EXPECT_EQ(RowAt(*editor, Path({ 1 }))->GetDomOrderedChildren().size(), 2u);
        EXPECT_EQ(RowAt(*editor, Path({ 1, 1 })), inner.data());
        EXPECT_EQ(RowAt(*editor, Path({ 0 }))->GetDomOrderedChildren().size(), 2u);
        EXPECT_EQ(RowAt(*editor, Path({ 1 }))->GetColumnLayout()->indexOf(label), -1) << "not shown in the other row";
        EXPECT_EQ(m_trace.Asserts().size(), 2u) << "each refused move is reported";
    }

    TEST_F(DPERowPatchTest, AWholeDocumentOperationRebuildsAndEndsThePatch)
    {
        auto editor = Show(Document({ Row({ Label("a"), Label("b") }) }));
        // Straight to the editor: the adapter's document stays as it is, so what the rows show tells
        // which operations the editor applied.
        editor->HandleDomChange(VQ::Dom::Patch({ PatchOperation::ReplaceOperation(Path({ 0, 1 }), Label("B")),
            PatchOperation::ReplaceOperation(Path(), Document({ Row({ Label("x") }) })), PatchOperation::RemoveOperation(Path({ 0 })) }));
        // Had the rebuild used the operation's own document, this label would be gone; had the
        // first operation outlived it, the text would be "B".
        EXPECT_EQ(TextAt(*editor, Path({ 0, 1 })), "b") << "rebuilt from the adapter's document";
        // The document has a single row, so a removal carried out after the rebuild would leave
        // nothing at this path.
        EXPECT_NE(RowAt(*editor, Path({ 0 })), nullptr) << "the operation after the rebuild was not looked at";

        editor->Clear();
        EXPECT_EQ(editor->GetRootRow(), nullptr);
        // With no root row there is nothing to apply the patch to, and the call must neither crash
        // nor build rows.
        editor->HandleDomChange(VQ::Dom::Patch({ PatchOperation::RemoveOperation(Path({ 0 })) }));
        EXPECT_EQ(editor->GetRootRow(), nullptr) << "patches wait for the next reset";
    }
} // namespace DPERowPatchTests
