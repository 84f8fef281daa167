/*
 * Checks where DPELayout puts the widgets of a row and how it handles the expander box. Most tests
 * show a document, take a row from the editor's list, call setGeometry() on its column layout with
 * a fixed rectangle and read back the children's geometry, so the window's size plays no part. The
 * remaining ones put a bare layout on a host widget. The expected numbers follow from a row 500 or
 * 600 pixels wide, the gap between columns and the indentation of the first column, so changing
 * one of these moves most of them.
 */
#include "DPETestFixture.h"

#include <VqToolsFramework/UI/DocumentPropertyEditor/DPELayout.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/DPERowWidget.h>

#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>

namespace
{
    using namespace VqTest::DpeView;
    using VqToolsFramework::DPELayout;
    using VqToolsFramework::DPERowWidget;

    using DPELayoutTest = DpeViewTest;

    //! The visible row at the position of the editor's list.
    DPERowWidget* ListedRow(VqToolsFramework::DocumentPropertyEditor& editor, int position)
    {
        // Nested rows stand in the same flat list, each after its parent. The position has to
        // exist, since itemAt() gives null past the end; a widget of another kind comes back as
        // null.
        return qobject_cast<DPERowWidget*>(editor.GetVerticalLayout()->itemAt(position)->widget());
    }

    TEST_F(DPELayoutTest, ColumnsAreFixedFractionsOfTheRowAndOnlyTheFirstIsIndented)
    {
        struct Case
        {
            const char* name;
            Value document;
            // The row at depth 2 is at position 2, because the two rows around it are listed
            // first.
            int listPosition; // of the row laid out
            int right;        // of the rectangle, from x = 0
            // QRect's right edge belongs to the rectangle: an edge at 200 and a start at 209 leave
            // the 8 pixels 201 to 208 free.
            std::vector<std::pair<int, int>> columns; // left and right of each child widget
        };
        const Case cases[] = {
            // Each later column starts 8 pixels after the one before ends (DPELayout::ColumnGap), and the last
            // ends with the row.
            { "two columns: the later takes three fifths", Document({ Row({ Label("a"), Editor(Str("b")) }) }), 0, 499,
                { { 16, 200 }, { 209, 499 } } },
            { "three equal columns", Document({ Row({ Label("a"), Label("b"), Label("c") }) }), 0, 599,
                { { 16, 200 }, { 209, 401 }, { 410, 599 } } },
            { "depth 2 narrows only the first column", Document({ Row({ Label("r"), Row({ Label("s"), Row({ Label("a"), Editor(Str("b")) }) }) }) }),
                2, 499, { { 46, 200 }, { 209, 499 } } },
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.name);
            auto editor = Show(testCase.document);
            DPERowWidget* row = ListedRow(*editor, testCase.listPosition);
            ASSERT_NE(row, nullptr);
            // A last pixel of 499 means a width of 500, hence the + 1.
            row->GetColumnLayout()->setGeometry(QRect(0, 0, testCase.right + 1, 24));
            ASSERT_EQ(row->GetDomOrderedChildren().size() >= testCase.columns.size(), true);
            for (size_t column = 0; column < testCase.columns.size(); ++column)
            {
                // Child and column share an index here because no widget in these cases shares a
                // column with another.
                const QRect geometry = row->GetDomOrderedChildren()[column]->geometry();
                EXPECT_EQ(geometry.left(), testCase.columns[column].first) << "column " << column;
                EXPECT_EQ(geometry.right(), testCase.columns[column].second) << "column " << column;
            }
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    TEST_F(DPELayoutTest, ARowWithoutColumnStartsPlacesNothing)
    {
        auto editor = Show(Document({ Row({ Label("a") }) }));
        DPERowWidget* row = ListedRow(*editor, 0);
        QWidget* label = row->GetDomOrderedChildren()[0];
        row->GetColumnLayout()->ClearColumnStarts();
        // A rectangle the layout would not choose itself, so a label that was placed after all
        // cannot pass for one left alone.
        label->setGeometry(3, 4, 5, 6);
        row->GetColumnLayout()->setGeometry(QRect(0, 0, 500, 24));
        EXPECT_EQ(label->geometry(), QRect(3, 4, 5, 6));
    }

    TEST_F(DPELayoutTest, AMinimumWidthColumnAlignedRightIsPushedToItsRightEndUnlessAWidgetStretches)
    {
        const Value button = Node(Nodes::GenericButton::Name,
            { { "ButtonText", Str("Go") }, { "UseMinimumWidth", Value(true) }, { "Alignment", Value(static_cast<VQ::u64>(2)) } });
        // The same attributes under the name of a property editor, with the kind of widget given
        // by Type.
        Value buttonEditor = button;
        buttonEditor.SetNodeName(VQ::Name(Nodes::PropertyEditor::Name));
        buttonEditor[VQ::Name("Type")] = Str("GenericButton");

        auto editor = Show(Document({ Row({ Label("a"), buttonEditor }) }));
        DPERowWidget* row = ListedRow(*editor, 0);
        row->GetColumnLayout()->setGeometry(QRect(0, 0, 500, 24));
        // The column starts at 209 and ends at 499. A left edge beyond 300 means more than 90
        // pixels of spacer before the button.
        const QRect pushed = row->GetDomOrderedChildren()[1]->geometry();
        EXPECT_EQ(pushed.right(), 499);
        EXPECT_GT(pushed.left(), 300) << "a leading spacer takes the room";

        // A second widget in the same column that stretches: no spacers, and together they fill it.
        Value stretching = Editor(Str("s"), { { "SharePriorColumn", Value(true) } });
        // SharePriorColumn puts the third child into the button's column, so children 1 and 2 are
        // measured against the same 209 to 499.
        auto second = Show(Document({ Row({ Label("a"), buttonEditor, stretching }) }));
        DPERowWidget* mixed = ListedRow(*second, 0);
        mixed->GetColumnLayout()->setGeometry(QRect(0, 0, 500, 24));
        EXPECT_EQ(mixed->GetDomOrderedChildren()[1]->geometry().left(), 209);
        EXPECT_EQ(mixed->GetDomOrderedChildren()[2]->geometry().right(), 499);
    }

    TEST_F(DPELayoutTest, EachAlignmentAnAdapterWritesPlacesAMinimumWidthEditorThere)
    {
        using Align = Nodes::PropertyEditor::Align;
        struct Case
        {
            Align alignment;
            const char* where;
        };
        for (const Case& testCase : { Case{ Align::AlignLeft, "left" }, Case{ Align::AlignCenter, "centre" }, Case{ Align::AlignRight, "right" } })
        {
            SCOPED_TRACE(testCase.where);
            Value buttonEditor = Node(Nodes::PropertyEditor::Name, { { "ButtonText", Str("Go") }, { "UseMinimumWidth", Value(true) } });
            buttonEditor[VQ::Name("Type")] = Str("GenericButton");
            // Written through the attribute's own conversion, so the layout is checked against the
            // form adapters really produce and not against a number typed in by hand.
            buttonEditor[VQ::Name("Alignment")] = Nodes::PropertyEditor::Alignment.ValueToDom(testCase.alignment);
            auto editor = Show(Document({ Row({ Label("a"), buttonEditor }) }));
            DPERowWidget* row = ListedRow(*editor, 0);
            row->GetColumnLayout()->setGeometry(QRect(0, 0, 500, 24));
            const QRect placed = row->GetDomOrderedChildren()[1]->geometry();
            // The column runs from 209 to 499.
            const int before = placed.left() - 209;
            const int after = 499 - placed.right();
            // A button as wide as its column would touch both ends and pass the left and the right
            // case alike, so free room is required first.
            ASSERT_GT(before + after, 100) << "the button is narrower than its column";
            if (testCase.alignment == Align::AlignLeft)
            {
                EXPECT_EQ(before, 0);
            }
            else if (testCase.alignment == Align::AlignRight)
            {
                EXPECT_EQ(after, 0);
            }
            else
            {
                // An odd number of free pixels cannot be halved: 201 would split into 100 and 101.
                EXPECT_LE(std::abs(before - after), 1);
            }
        }
    }

    TEST_F(DPELayoutTest, MinimumWidthIsZeroOnEveryCallWhenNotEnforced)
    {
        QWidget host;
        // Given its host as parent, the layout is installed on it and deleted with it; addWidget()
        // below does the same for the label's parent.
        auto* layout = new DPELayout(&host);
        auto* wide = new QLabel("a rather wide label text");
        wide->setMinimumWidth(120);
        layout->addWidget(wide);

        // Before Init() the least width of the child still counts. This shows that the zero
        // further down comes from the flag and not from an empty layout.
        EXPECT_GE(layout->minimumSize().width(), 120);
        layout->Init(0, false);
        // Drops the size computed by the check above, which would otherwise still be at hand.
        layout->invalidate();
        // Asked twice because the second answer may come from a cached size, which has to be zero
        // as well. The height is not affected by the flag.
        EXPECT_EQ(layout->minimumSize().width(), 0);
        EXPECT_EQ(layout->minimumSize().width(), 0);
        EXPECT_GT(layout->minimumSize().height(), 0);
    }

    TEST_F(DPELayoutTest, TheExpanderSignalsEachChangeOnceAndIsMadeAnewAfterBeingHidden)
    {
        QWidget host;
        auto* layout = new DPELayout(&host);
        layout->Init(0, true);
        // Without a column start the layout places nothing, and the box would get no geometry to
        // be clicked in.
        layout->SetAsStartOfNewColumn(0);
        host.show();
        QSignalSpy changes(layout, &DPELayout::expanderChanged);

        // A new layout starts out expanded, so this call changes nothing and must stay silent.
        layout->SetExpanded(true);
        EXPECT_EQ(changes.count(), 0) << "already expanded";

        layout->SetExpanderShown(true);
        layout->setGeometry(QRect(0, 0, 300, 20));
        QCheckBox* expander = layout->GetExpander();
        ASSERT_NE(expander, nullptr);
        EXPECT_TRUE(expander->isChecked());
        EXPECT_EQ(expander->property("class").toString(), QStringLiteral("Expander"));

        // Where a user clicks: on the arrow, at the box's left.
        QTest::mouseClick(expander, Qt::LeftButton, {}, QPoint(7, expander->height() / 2));
        // The box was checked, so one click must give one signal carrying false. takeFirst() also
        // empties the spy, so the count at the end covers just what follows.
        ASSERT_EQ(changes.count(), 1);
        EXPECT_FALSE(changes.takeFirst().at(0).toBool());
        EXPECT_FALSE(layout->IsExpanded());

        // Hiding removes the box itself, while the expanded state stays with the layout. That is
        // why the box made next is unchecked, and setting it up must not count as a change.
        layout->SetExpanderShown(false);
        EXPECT_EQ(layout->GetExpander(), nullptr);
        layout->SetExpanderShown(true);
        layout->setGeometry(QRect(0, 0, 300, 20));
        ASSERT_NE(layout->GetExpander(), nullptr);
        EXPECT_FALSE(layout->GetExpander()->isChecked()) << "the new box follows the collapsed state";
        EXPECT_EQ(changes.count(), 0);
    }
    TEST_F(DPELayoutTest, MakingTheExpanderTwiceLeavesOneBoxThatHidingTakesAway)
    {
        QWidget host;
        auto* layout = new DPELayout(&host);
        layout->Init(0, true);
        layout->SetAsStartOfNewColumn(0);
        layout->SetExpanderShown(true);
        // SetExpanderShown() and both direct calls may each make a box, so the layout has to keep
        // or replace the one it has.
        layout->CreateExpanderWidget();
        layout->CreateExpanderWidget();
        layout->setGeometry(QRect(0, 0, 300, 20));
        // Searching the host also finds a box that the layout has lost track of, which
        // GetExpander() would not reveal.
        EXPECT_EQ(host.findChildren<QCheckBox*>().size(), 1);
        // No events run before the next check, so the box has to leave the host at once; one
        // merely marked with deleteLater() would still be found.
        layout->SetExpanderShown(false);
        EXPECT_TRUE(host.findChildren<QCheckBox*>().isEmpty()) << "a box the layout no longer knows stays on the row for good";
    }

    TEST_F(DPELayoutTest, AValueThatNeedsMoreThanThreeFifthsTakesItFromTheLabelAndEndsWithTheRow)
    {
        struct Case
        {
            const char* name;
            int least; // the value widget's least width
            int depth;
            std::pair<int, int> label;
            std::pair<int, int> value;
        };
        // A row from x = 0 to 499: three fifths leave the value 209 to 499; a value needing more pushes the
        // label's right edge left, never past the label's own left edge.
        const Case cases[] = {
            { "a value that fits its three fifths", 100, 0, { 16, 200 }, { 209, 499 } },
            { "a value as wide as its three fifths", 291, 0, { 16, 200 }, { 209, 499 } },
            { "a value needing 350 px", 350, 0, { 16, 141 }, { 150, 499 } },
            // Wider than the row, the value keeps its least width rather than being cut (a row that narrow
            // makes the editor scroll).
            { "a value wider than the row", 600, 0, { 16, 16 }, { 25, 624 } },
            { "at depth 2 the label keeps its indentation", 600, 2, { 46, 46 }, { 55, 654 } },
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.name);
            Value row = Row({ Label("a"), Editor(Str("b")) });
            for (int level = 0; level < testCase.depth; ++level)
            {
                // Each round wraps the row once more, so it ends up at list position depth, behind
                // its wrappers.
                row = Row({ Label("r"), row });
            }
            auto editor = Show(Document({ row }));
            DPERowWidget* laidOut = ListedRow(*editor, testCase.depth);
            ASSERT_NE(laidOut, nullptr);
            QWidget* value = laidOut->GetDomOrderedChildren()[1];
            value->setMinimumWidth(testCase.least);
            // The least width was changed after the row had been laid out, so sizes the layout has
            // cached must be dropped first.
            laidOut->GetColumnLayout()->invalidate();
            laidOut->GetColumnLayout()->setGeometry(QRect(0, 0, 500, 24));
            const QRect label = laidOut->GetDomOrderedChildren()[0]->geometry();
            EXPECT_EQ(std::make_pair(label.left(), label.right()), testCase.label);
            EXPECT_EQ(std::make_pair(value->geometry().left(), value->geometry().right()), testCase.value);
        }
        // Even the rows too narrow for their value must be laid out without raising an assert.
        EXPECT_TRUE(m_trace.Asserts().empty());
    }
} // namespace
