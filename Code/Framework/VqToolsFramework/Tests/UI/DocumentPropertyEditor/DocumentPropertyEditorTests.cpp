/*
 * Exercises the property editor as a live widget: a test builds a small DOM document, shows it,
 * and then checks pixels, layout entries, paths or signal counts. Widgets are found by DOM index,
 * so Path({ 0, 1 }) is the second child of the first row, and clicks and comparisons both rely on
 * that lookup. After Show, changes go in through m_adapter, and the test then reads what the
 * editor made of them. Some effects land on a later turn of the event loop, so an explicit event
 * call stands between such an action and its check.
 */
#include "DPETestFixture.h"

#include <VqToolsFramework/UI/DPEDebugViewer/DPEDebugWindow.h>
#include <VqToolsFramework/UI/DocumentPropertyEditor/DPERowWidget.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <VqFramework/DocumentPropertyEditor/ExpanderSettings.h>

#include <Console/ConsoleFixture.h>

#include <QApplication>
#include <QTest>
#include <QAbstractButton>
#include <QImage>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <functional>
#include <string>
#include <vector>

namespace
{
    using namespace VqTest::DpeView;
    using VqToolsFramework::DocumentPropertyEditor;
    using VqToolsFramework::DPERowWidget;
    using Path = VQ::Dom::Path;

    using DocumentPropertyEditorTest = DpeViewTest;

    //! The topmost and bottommost rows of the image that hold a dark (text) pixel within the widget's area.
    std::pair<int, int> InkRows(const QImage& image, const QRect& area)
    {
        // Both values stay -1 together when the area holds no dark pixel, so a caller can test
        // either one for "nothing drawn".
        int top = -1;
        int bottom = -1;
        // QRect::bottom() is the last row inside the rectangle, hence the <=: an area 20 tall
        // starting at 10 covers rows 10 to 29. The image limits the scan below and to the right
        // only, so the area must not start at negative coordinates.
        for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y)
        {
            for (int x = area.left(); x <= area.right() && x < image.width(); ++x)
            {
                if (qGray(image.pixel(x, y)) < 96)
                {
                    // The first hit fixes top and each later one moves bottom: ink in rows 12, 13
                    // and 15 gives { 12, 15 }, with the gap ignored.
                    top = top == -1 ? y : top;
                    bottom = y;
                    // One dark pixel settles the row, so the rest of it need not be read.
                    break;
                }
            }
        }
        return { top, bottom };
    }

    TEST_F(DocumentPropertyEditorTest, RowsAreDrawnTopToBottomInDocumentOrder)
    {
        auto editor = Show(Document({ Row({ Label("First row") }), Row({ Label("Second row") }) }), 300, 200);
        // Lets pending layout and paint events run, so that the grab and the widget positions read
        // below describe the same state.
        QApplication::processEvents();
        const QImage image = editor->grab().toImage();
        QWidget* first = editor->GetWidgetAtPath(Path({ 0, 0 }));
        QWidget* second = editor->GetWidgetAtPath(Path({ 1, 0 }));
        // The label's origin is translated into the editor's coordinates, because the grabbed
        // image starts at the editor's corner. Widget units equal image pixels at a device pixel
        // ratio of 1.
        const QRect firstArea(first->mapTo(editor.get(), QPoint(0, 0)), first->size());
        const QRect secondArea(second->mapTo(editor.get(), QPoint(0, 0)), second->size());
        const auto [firstTop, firstBottom] = InkRows(image, firstArea);
        const auto [secondTop, secondBottom] = InkRows(image, secondArea);
        // Needed before the order check: a missing first text would give a bottom of -1, which is
        // less than any drawn row and would pass unnoticed.
        ASSERT_NE(firstTop, -1) << "the first label's text is drawn";
        ASSERT_NE(secondTop, -1) << "the second label's text is drawn";
        EXPECT_LT(firstBottom, secondTop);
        EXPECT_GE(firstArea.left(), 16) << "behind the expander strip";
    }

    //! The texts of the first labels of the editor's top rows, in order.
    std::vector<std::string> TopLabels(DocumentPropertyEditor& editor)
    {
        std::vector<std::string> labels;
        // The loop ends at the first index whose lookup gives null, so the list covers an unbroken
        // run of rows that have a first child.
        for (VQ::u64 row = 0; QWidget* widget = editor.GetWidgetAtPath(Path({ row, 0 })); ++row)
        {
            auto* label = qobject_cast<VqQtComponents::ElidingLabel*>(widget);
            // A first widget that is not an eliding label is still recorded, which keeps entry n
            // of the result in step with row n.
            labels.push_back(label ? label->text().toStdString() : "?");
        }
        return labels;
    }

    // Runs each of the six actions from inside the callback of both kinds of button, twelve rounds
    // in all, each with its own editor and document. A round passes if the callback ran once, the
    // expected labels remain, and the editor still reacts to its adapter where the fixture holds
    // one.
    TEST_F(DocumentPropertyEditorTest, AButtonsCallbackMayResetRemoveItsRowReplaceTheAdapterOrCloseTheEditor)
    {
        struct Case
        {
            const char* name;
            // Takes the owning pointer by reference, so that an action can give up ownership and
            // leave the test's own pointer null.
            std::function<void(std::unique_ptr<DocumentPropertyEditor>&)> fromInside;
            std::vector<std::string> shownAfter; // empty: the editor is gone
        };
        const Case cases[] = {
            { "ask for the contents", [this](auto&) { (void)m_adapter->GetContents(); }, { "first", "second" } },
            { "reset the document", [this](auto&) { m_adapter->NotifyResetDocument(VQ::DocumentPropertyEditor::DocumentResetType::HardReset); },
                { "first", "second" } },
            { "remove the button's own row",
                [this](auto&) { (void)m_adapter->RequestContentChange(VQ::Dom::Patch{ VQ::Dom::PatchOperation::RemoveOperation(Path({ 0 })) }); },
                { "second" } },
            { "remove the other row",
                [this](auto&) { (void)m_adapter->RequestContentChange(VQ::Dom::Patch{ VQ::Dom::PatchOperation::RemoveOperation(Path({ 1 })) }); },
                { "first" } },
            { "replace the adapter, the last holder of the old one",
                [this](auto& editor)
                {
                    // Dropping the fixture's reference first leaves the editor to let go of the
                    // old adapter while that adapter's button is still being handled. It also
                    // leaves m_adapter null, which skips the follow-up change at the end of the
                    // round.
                    m_adapter.reset();
                    editor->SetAdapter(std::make_shared<VQ::DocumentPropertyEditor::BasicAdapter>(Document({ Row({ Label("other") }) })));
                },
                { "other" } },
            // The button is still inside its own click: the editor goes as Qt widgets must then go, on the next turn.
            { "close the editor", [](auto& editor) { editor.release()->deleteLater(); }, {} },
        };
        // A container action runs on the next turn; a generic button runs its callback inside the click.
        const std::pair<const char*, std::function<Value()>> kinds[] = {
            { "a container action",
                [] { return Node(Nodes::PropertyEditor::Name, { { "Type", Str(Nodes::ContainerActionButton::Name) }, { "Action", Value(VQ::s64(2)) } }); } },
            { "a generic button",
                [] { return Node(Nodes::PropertyEditor::Name, { { "Type", Str(Nodes::GenericButton::Name) }, { "ButtonText", Str("Press") } }); } },
        };
        for (const auto& [kind, makeButton] : kinds)
        for (const Case& test : cases)
        {
            SCOPED_TRACE(std::string(kind) + ": " + test.name);
            // Declared before the button because the callback captures it by reference, although
            // the editor itself is only created once the document is complete.
            std::unique_ptr<DocumentPropertyEditor> editor;
            int presses = 0;
            Value button = makeButton();
            // The callback travels in the DOM as an opaque any. Its contents are looked up by
            // type, so the wrapper must be exactly function<void()> and not the lambda's own type.
            button[VQ::Name("OnActivate")] = Value::FromOpaqueValue(VQStd::any(VQStd::function<void()>(
                [&presses, &test, &editor]
                {
                    // The action runs on the first press only. A repeated call is still counted
                    // and fails the check for one press, without acting again on an editor that
                    // has already changed.
                    if (++presses == 1)
                    {
                        test.fromInside(editor);
                    }
                })));
            editor = Show(Document({ Row({ Label("first"), button }), Row({ Label("second"), Editor(Str("x")) }) }));
            QApplication::processEvents();
            auto* pressed = editor->findChild<QAbstractButton*>();
            ASSERT_NE(pressed, nullptr);
            QTest::mouseClick(pressed, Qt::LeftButton);
            // The container action's callback runs in this turn; the generic button's has already
            // run during the click.
            QApplication::processEvents();
            EXPECT_EQ(presses, 1);
            if (test.shownAfter.empty())
            {
                EXPECT_EQ(editor, nullptr);
                // processEvents does not deliver deferred deletions, so they are sent explicitly;
                // otherwise the closed editor would live on into the next round.
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                continue;
            }
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(TopLabels(*editor), test.shownAfter);
            // The path names the first label of whichever row is now first: after the button's own
            // row is removed, it is "second" that turns into "changed".
            if (m_adapter)
            {
                // Still following its adapter: a later change shows.
                (void)m_adapter->RequestContentChange(
                    VQ::Dom::Patch{ VQ::Dom::PatchOperation::ReplaceOperation(Path(std::string_view("/0/0/Value")), Str("changed")) });
                QApplication::processEvents();
                EXPECT_EQ(TopLabels(*editor).front(), "changed");
            }
        }
    }

    TEST_F(DocumentPropertyEditorTest, OnlyRowsBecomeTopLevelRowsAndEachResetLeavesOneStretch)
    {
        auto editor = Show(Document({ Row({ Label("a") }), Label("stray"), Row({ Label("c") }) }));
        // The whole list is compared, so a second assert, or a different one, fails as well.
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "adapters must only have rows as direct children!" });
        const auto& topLevel = editor->GetRootRow()->GetDomOrderedChildren();
        ASSERT_EQ(topLevel.size(), 3u);
        EXPECT_EQ(topLevel[1], nullptr) << "the stray child's place is held";
        ASSERT_NE(editor->GetWidgetAtPath(Path({ 2, 0 })), nullptr);
        EXPECT_EQ(qobject_cast<VqQtComponents::ElidingLabel*>(editor->GetWidgetAtPath(Path({ 2, 0 })))->text(), QStringLiteral("c"))
            << "the row keeps its own DOM index";
        Patch({ VQ::Dom::PatchOperation::ReplaceOperation(Path("/2/0/Value"), Str("C")) });
        EXPECT_EQ(qobject_cast<VqQtComponents::ElidingLabel*>(editor->GetWidgetAtPath(Path({ 2, 0 })))->text(), QStringLiteral("C"))
            << "and patches for it reach it";

        // Each reset emits this signal once, which makes it a counter for resets.
        QSignalSpy sizeUpdates(editor.get(), &DocumentPropertyEditor::RequestSizeUpdate);
        editor->HandleReset();
        editor->HandleReset();
        EXPECT_EQ(sizeUpdates.count(), 2);
        // A stretch in a box layout is an item whose spacerItem() is not null. A reset that added
        // one without removing the last would leave more than one here.
        int stretches = 0;
        for (int index = 0; index < editor->GetVerticalLayout()->count(); ++index)
        {
            stretches += editor->GetVerticalLayout()->itemAt(index)->spacerItem() ? 1 : 0;
        }
        EXPECT_EQ(stretches, 1);
        EXPECT_FALSE(editor->GetRootRow()->isVisible());
    }

    TEST_F(DocumentPropertyEditorTest, PathsLeadToWidgetsAndRowsKnowTheirWayBack)
    {
        // The top row holds label "a" at index 0 and the nested row at index 1, which gives the
        // nested row the path { 0, 1 }.
        auto editor = Show(Document({ Row({ Label("a"), Row({ Label("b") }) }) }));
        DPERowWidget* root = editor->GetRootRow();
        auto* top = qobject_cast<DPERowWidget*>(editor->GetWidgetAtPath(Path({ 0 })));
        auto* nested = qobject_cast<DPERowWidget*>(editor->GetWidgetAtPath(Path({ 0, 1 })));
        ASSERT_NE(nested, nullptr);

        EXPECT_EQ(editor->GetWidgetAtPath(Path()), root);
        EXPECT_NE(qobject_cast<VqQtComponents::ElidingLabel*>(editor->GetWidgetAtPath(Path({ 0, 0 }))), nullptr);
        EXPECT_EQ(editor->GetWidgetAtPath(Path({ 0, 0, 0 })), nullptr) << "below a label";
        EXPECT_EQ(editor->GetWidgetAtPath(Path({ 0, 2 })), nullptr) << "past the end";

        EXPECT_TRUE(editor->GetPathToRoot(root).empty());
        EXPECT_EQ(editor->GetPathToRoot(top), (VQStd::vector<size_t>{ 0 }));
        // The indices are collected on the way up: 1 within the top row, then 0 within the root.
        // BuildDomPath gives the same steps from the root down.
        EXPECT_EQ(editor->GetPathToRoot(nested), (VQStd::vector<size_t>{ 1, 0 })) << "leaf first";
        EXPECT_EQ(nested->BuildDomPath(), Path({ 0, 1 }));
        const Value nestedValue = editor->GetDomValueForRow(nested);
        ASSERT_TRUE(nestedValue.IsNode());
        EXPECT_EQ(nestedValue.ArrayAt(0)[VQ::Name("Value")].GetString(), "b");
    }

    TEST_F(DocumentPropertyEditorTest, WidgetsArePlacedAfterTheirPrecursor)
    {
        auto editor = Show(Document({ Row({ Label("a") }) }));
        // Declared after the editor and so destroyed before it, which keeps the editor from ever
        // deleting a stack object as its child.
        QWidget top;
        editor->AddAfterWidget(editor->GetRootRow(), &top);
        // The root row has no place of its own in the layout, so "after the root" means the very
        // front, ahead of the row for "a".
        EXPECT_EQ(editor->GetVerticalLayout()->indexOf(&top), 0);

        QWidget stranger;
        QWidget orphan;
        // An unknown precursor leaves the widget out of the layout and only reports a warning; it
        // is not appended at the end.
        editor->AddAfterWidget(&stranger, &orphan);
        EXPECT_EQ(editor->GetVerticalLayout()->indexOf(&orphan), -1);
        EXPECT_TRUE(m_trace.Saw("AddAfterWidget: no existing widget found!"));
        editor->GetVerticalLayout()->removeWidget(&top);
    }

    TEST_F(DocumentPropertyEditorTest, WithoutVerticalScrollingTheEditorIsAsTallAsItsRows)
    {
        auto editor = Show(Document({ Row({ Label("a") }), Row({ Label("b") }), Row({ Label("c") }) }));
        editor->SetAllowVerticalScroll(false);
        const QMargins margins = editor->contentsMargins();
        // The hint covers the rows' layout and the frame around it: a layout of 60 with margins of
        // 1 above and below asks for 62.
        EXPECT_EQ(editor->sizeHint().height(), editor->GetVerticalLayout()->sizeHint().height() + margins.top() + margins.bottom());
        EXPECT_EQ(editor->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Allowing scrolling again restores the scroll bar only, so a host that wants the editor
        // to stretch has to set the size policy itself.
        editor->SetAllowVerticalScroll(true);
        EXPECT_EQ(editor->sizePolicy().verticalPolicy(), QSizePolicy::Fixed) << "the current policy is kept";
        EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    }

    TEST_F(DocumentPropertyEditorTest, EnforcingMinimumWidthRebuildsOnlyOnAChange)
    {
        DocumentPropertyEditor empty;
        empty.SetEnforceMinWidth(false);
        EXPECT_EQ(empty.GetRootRow(), nullptr) << "no rows: the flag is only stored";

        auto editor = Show(Document({ Row({ Label("a") }) }));
        QSignalSpy resets(editor.get(), &DocumentPropertyEditor::RequestSizeUpdate);
        // Enforcing is already in force, so this call changes nothing and emits nothing; the
        // switch to false below is the one real change.
        editor->SetEnforceMinWidth(true);
        EXPECT_EQ(resets.count(), 0);
        editor->SetEnforceMinWidth(false);
        EXPECT_EQ(resets.count(), 1);
    }

    TEST_F(DocumentPropertyEditorTest, TheFilterTextReachesLabelsAndHandlersShownNow)
    {
        auto editor = Show(Document({ Row({ Label("a"), Editor(Str("v")), Row({ Label("nested") }) }) }));
        // The text goes out through the adapter and reaches a label one level down. Labels compare
        // without regard to case, so "NEST" matches "nested", while the handler receives the text
        // as it was typed.
        m_adapter->NotifyFilterChanged("NEST");
        auto* label = qobject_cast<VqQtComponents::ElidingLabel*>(editor->GetWidgetAtPath(Path({ 0, 2, 0 })));
        auto* handler = dynamic_cast<TestEditorHandler*>(editor->GetWidgetAtPath(Path({ 0, 1 })));
        ASSERT_NE(label, nullptr);
        ASSERT_NE(handler, nullptr);
        EXPECT_TRUE(label->TextMatchesFilter());
        EXPECT_EQ(handler->m_filter, QStringLiteral("NEST"));
        m_adapter->NotifyFilterChanged("other");
        EXPECT_FALSE(label->TextMatchesFilter());
    }

    TEST_F(DocumentPropertyEditorTest, ALabelBackFromThePoolShowsNoFilterOfTheEditorItLeft)
    {
        // Every editor takes its labels from one pool: a label that one editor filtered and gave back must not
        // come to the next editor still highlighting what that filter found.
        const auto highlighted = [](QWidget* label)
        {
            const QImage image = label->grab().toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
            {
                for (int x = 0; x < image.width(); ++x)
                {
                    // Only the exact highlight colour counts; blended edge pixels do not. The
                    // callers ask just whether the number is zero.
                    count += QColor(image.pixel(x, y)) == QColor(QStringLiteral("#707070")) ? 1 : 0;
                }
            }
            return count;
        };
        auto first = Show(Document({ Row({ Label("Lamp post") }) }));
        m_adapter->NotifyFilterChanged("lamp");
        QWidget* label = first->GetWidgetAtPath(Path({ 0, 0 }));
        ASSERT_NE(label, nullptr);
        ASSERT_GT(highlighted(label), 0) << "the filter shows in the editor that set it";
        // Clear hands the label back while the first editor stays alive, so the pointer can be
        // compared with the next editor's label.
        first->Clear();

        auto second = Show(Document({ Row({ Label("Lamp post") }) }));
        QWidget* reused = second->GetWidgetAtPath(Path({ 0, 0 }));
        // A newly made label would show no highlight either, so the check below means something
        // only if this is the same widget.
        ASSERT_EQ(reused, label) << "the label comes from the pool";
        EXPECT_EQ(highlighted(reused), 0);
    }

    TEST_F(DocumentPropertyEditorTest, SavedStatesAreKeyedByTheHostsKeyAndName)
    {
        DocumentPropertyEditor idle;
        // With no adapter set there are neither rows nor settings, and each of these calls has to
        // return without effect.
        idle.ExpandAll();
        idle.CollapseAll();
        idle.ApplyExpansionStates();
        EXPECT_FALSE(idle.HasSavedExpanderStateForRow(Path({ 0 })));
        idle.SetSavedExpanderStateForRow(Path({ 0 }), true);
        EXPECT_FALSE(idle.GetSavedExpanderStateForRow(Path({ 0 }))) << "no settings before an adapter";

        auto editor = Show(Document({ Row({ Label("a") }) }));
        // The number and the name both become part of the registry key, so 5 and "Foo" end in
        // "Foo/uuid5" and hosts that differ in either keep separate states.
        editor->SetSavedStateKey(5, "Foo");
        ASSERT_NE(editor->GetExpanderSettings(), nullptr);
        EXPECT_EQ(editor->GetExpanderSettings()->GetRegistryKey(), "/ZENO/DocumentPropertyEditor/Foo/uuid5");
        editor->ClearInstances();
        EXPECT_EQ(editor->GetExpanderSettings(), nullptr);
        EXPECT_EQ(editor->GetRootRow(), nullptr);
    }

    TEST_F(DocumentPropertyEditorTest, TheDebugSwitchOpensAWindowPerAdapter)
    {
        auto countWindows = []()
        {
            int windows = 0;
            for (QWidget* widget : QApplication::topLevelWidgets())
            {
                windows += qobject_cast<VqToolsFramework::DPEDebugWindow*>(widget) && widget->isVisible() ? 1 : 0;
            }
            return windows;
        };
        auto editor = Show(Document({ Row({ Label("a") }) }));
        editor->SetSpawnDebugView(true);
        // Show set its adapter while the switch was still off, so the two windows come from these
        // two calls; passing the same adapter again still opens another.
        editor->SetAdapter(m_adapter);
        editor->SetAdapter(m_adapter);
        EXPECT_EQ(countWindows(), 2);
        // topLevelWidgets returns its list by value, so closing windows inside the loop does not
        // disturb the iteration.
        for (QWidget* widget : QApplication::topLevelWidgets())
        {
            if (qobject_cast<VqToolsFramework::DPEDebugWindow*>(widget))
            {
                widget->close();
            }
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(countWindows(), 0) << "closed windows delete themselves";
    }

    TEST_F(DocumentPropertyEditorTest, TheConsoleVariableDecidesWhetherToReplaceTheConsoleEditor)
    {
        // Has to come before the console is created, since the answer without one is what is
        // checked here.
        EXPECT_FALSE(DocumentPropertyEditor::ShouldReplaceCVarEditor()) << "no console";
        std::unique_ptr<VQ::Console> console = VqTests::CreateRegisteredConsole();
        EXPECT_TRUE(DocumentPropertyEditor::ShouldReplaceCVarEditor()) << "its default";
        console->PerformCommand("ed_enableCVarDPE false");
        EXPECT_FALSE(DocumentPropertyEditor::ShouldReplaceCVarEditor());
        console->PerformCommand("ed_enableCVarDPE true"); // the variable outlives the console
        VqTests::DestroyRegisteredConsole(console);
    }
} // namespace
