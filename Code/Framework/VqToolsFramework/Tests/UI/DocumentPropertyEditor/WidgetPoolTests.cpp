/*
 * Checks how document editors share, reuse and drop their pooled widgets. Rows and labels come
 * from pools that editors share under fixed names, while handler widgets come from pools named
 * after a handler id. A widget travels from creation to release, then either waits idle for the
 * next request or is deleted. HandlerInfo, read back from a widget, links it to its handler and is
 * what a release needs. QPointer and weak_ptr observe lifetimes without extending them.
 */
#include "DPETestFixture.h"

#include <VqToolsFramework/UI/DocumentPropertyEditor/DPERowWidget.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <QPointer>

namespace
{
    using namespace VqTest::DpeView;
    using VqToolsFramework::DocumentPropertyEditor;
    using VqToolsFramework::DPERowWidget;

    using WidgetPoolTest = DpeViewTest;

    // One row whose child 0 is a label and child 1 an editor; the tests below rely on these
    // positions.
    Value OneRow()
    {
        return Document({ Row({ Label("name"), Editor(Str("value")) }) });
    }

    // Pools live by shared ownership: each editor holds a reference, and the name lookup finds a
    // pool only while somebody does. The editors are therefore destroyed one by one, checking the
    // label and the pool after each step.
    TEST_F(WidgetPoolTest, EditorsShareTheRowAndLabelPoolsWhichDieWithTheLastOfThem)
    {
        auto first = Show(OneRow());
        auto second = std::make_unique<DocumentPropertyEditor>();
        EXPECT_EQ(first->GetRowPool(), second->GetRowPool());
        EXPECT_EQ(first->GetLabelPool(), second->GetLabelPool());

        // A QPointer turns null when its widget is destroyed, so it tells a label waiting in the
        // pool from a deleted one.
        QPointer<QWidget> label = first->GetRootRow()->GetDomOrderedChildren()[0]->findChild<VqQtComponents::ElidingLabel*>();
        ASSERT_FALSE(label.isNull());
        first.reset();
        EXPECT_FALSE(label.isNull()) << "released to the pool the second editor still holds";
        EXPECT_NE(VQ::FindPool<DPERowWidget>(DocumentPropertyEditor::GetRowPoolName()), nullptr);

        // Held weakly, because a shared pointer here would itself keep the pool alive and the
        // check for expiry could not pass.
        std::weak_ptr<VQ::InstancePool<DPERowWidget>> rows = second->GetRowPool();
        second.reset();
        EXPECT_TRUE(label.isNull()) << "idle widgets go with their pool";
        EXPECT_TRUE(rows.expired());
        EXPECT_EQ(VQ::FindPool<DPERowWidget>(DocumentPropertyEditor::GetRowPoolName()), nullptr);

        DocumentPropertyEditor third;
        EXPECT_NE(third.GetRowPool(), nullptr) << "a new pool under the same name";
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Widget a is released first and b second, so the next two requests return b and then a.
    // Widget a is disabled beforehand to show that reuse undoes state left by the previous user.
    TEST_F(WidgetPoolTest, ReleasedWidgetsComeBackLastInFirstOutAndEnabled)
    {
        DocumentPropertyEditor editor;
        const Value node = Editor(Str("a"));
        QWidget* a = editor.CreateWidgetForHandler(m_testHandler, node);
        QWidget* b = editor.CreateWidgetForHandler(m_testHandler, node);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(a, b);
        a->setEnabled(false);

        // The info is read before the release, since the release takes it as its argument. It
        // still leads to the handler afterwards, because a pooled widget stays alive.
        DocumentPropertyEditor::HandlerInfo infoA = DocumentPropertyEditor::GetInfoFromWidget(a);
        DocumentPropertyEditor::HandlerInfo infoB = DocumentPropertyEditor::GetInfoFromWidget(b);
        EXPECT_EQ(infoA.handlerId, m_testHandler);
        editor.ReleaseHandler(infoA);
        editor.ReleaseHandler(infoB);
        EXPECT_FALSE(a->isVisible());
        EXPECT_EQ(a->parent(), nullptr);

        EXPECT_EQ(editor.CreateWidgetForHandler(m_testHandler, node), b);
        QWidget* again = editor.CreateWidgetForHandler(m_testHandler, node);
        EXPECT_EQ(again, a);
        EXPECT_TRUE(again->isEnabled());
        // One set came from the first creation and one from the reuse, which makes 2; a count of 1
        // would mean that a recycled widget still showed its old node.
        EXPECT_EQ(static_cast<TestEditorHandler*>(infoA.handlerWidget)->m_valueSets, 2) << "given the node each time";
        EXPECT_TRUE(m_trace.Asserts().empty()) << "registering the same pool again is no conflict";

        // Both widgets are handed out again and a lost its parent at release, so the test deletes
        // them itself.
        delete a;
        delete b;
    }

    // A widget that refuses to reset could carry old state to its next user, so release destroys
    // it instead of pooling it. The caller's info is updated too: the widget pointer becomes null
    // while the handler id stays.
    TEST_F(WidgetPoolTest, AHandlerThatCannotResetIsDeletedAtRelease)
    {
        DocumentPropertyEditor editor;
        QPointer<QWidget> widget = editor.CreateWidgetForHandler(m_testHandler, Editor(Str("a")));
        DocumentPropertyEditor::HandlerInfo info = DocumentPropertyEditor::GetInfoFromWidget(widget);
        static_cast<TestEditorHandler*>(info.handlerWidget)->m_canReset = false;
        editor.ReleaseHandler(info);
        EXPECT_TRUE(widget.isNull());
        EXPECT_EQ(info.handlerWidget, nullptr);
        EXPECT_EQ(info.handlerId, m_testHandler);
    }

    // A handler that goes leaves its pool with the editors that used it: a handler registered after it, whatever
    // it is, shows its nodes with widgets of its own, never with those the first one left idle.
    TEST_F(WidgetPoolTest, AHandlerRegisteredAfterAnotherWentGetsWidgetsOfItsOwn)
    {
        // Adds nothing to its base; its distinct type lets the dynamic_cast below tell which
        // factory made the widget.
        struct LaterHandler : TestEditorHandler
        {
        };
        DocumentPropertyEditor editor;
        const Value node = Editor(Str("a"));
        QWidget* idle = editor.CreateWidgetForHandler(m_testHandler, node);
        DocumentPropertyEditor::HandlerInfo info = DocumentPropertyEditor::GetInfoFromWidget(idle);
        // Leaves an idle widget in the old handler's pool, the one that must not turn up again
        // after the handler is replaced.
        editor.ReleaseHandler(info);
        m_registry->UnregisterHandler(m_testHandler);
        const VqToolsFramework::PropertyHandlerId later = m_registry->RegisterHandler({ "TestEditor",
            []() { return VqToolsFramework::PropertyHandlerInstance(new LaterHandler()); }, [](const VQ::Uuid&) { return true; }, false });

        QWidget* shown = editor.CreateWidgetForHandler(later, node);
        ASSERT_NE(shown, nullptr);
        EXPECT_NE(shown, idle);
        const DocumentPropertyEditor::HandlerInfo shownInfo = DocumentPropertyEditor::GetInfoFromWidget(shown);
        EXPECT_EQ(shownInfo.handlerId, later);
        EXPECT_NE(dynamic_cast<LaterHandler*>(shownInfo.handlerWidget), nullptr) << "a widget of the handler that went";
        EXPECT_NE(DocumentPropertyEditor::GetNameForHandlerId(later), DocumentPropertyEditor::GetNameForHandlerId(m_testHandler));
        // The idle pointer is only compared and never followed, as its widget may have gone
        // together with its pool.
        if (shown != idle)
        {
            delete shownInfo.handlerWidget;
        }
        EXPECT_TRUE(m_trace.Asserts().empty());
    }

    // Rows and labels are pooled as well but have no property handler, so their info comes back
    // with both fields null. Only the editor at child 1 names its handler.
    TEST_F(WidgetPoolTest, OnlyHandlerWidgetsCarryHandlerInfoAndAPoolNameIsKeptForItsPool)
    {
        auto editor = Show(OneRow());
        DPERowWidget* row = qobject_cast<DPERowWidget*>(editor->GetRootRow()->GetDomOrderedChildren()[0]);
        ASSERT_NE(row, nullptr);
        for (QWidget* plain : { static_cast<QWidget*>(row), row->GetDomOrderedChildren()[0] })
        {
            const DocumentPropertyEditor::HandlerInfo info = DocumentPropertyEditor::GetInfoFromWidget(plain);
            EXPECT_EQ(info.handlerId, nullptr);
            EXPECT_EQ(info.handlerWidget, nullptr);
        }
        EXPECT_EQ(DocumentPropertyEditor::GetInfoFromWidget(row->GetDomOrderedChildren()[1]).handlerId, m_testHandler);
        // One handler id, one pool: the same name each time, and another handler's is another.
        const VqToolsFramework::PropertyEditorToolsSystemInterface::HandlerData other;
        EXPECT_EQ(DocumentPropertyEditor::GetNameForHandlerId(m_testHandler), DocumentPropertyEditor::GetNameForHandlerId(m_testHandler));
        // A default HandlerData never registered anywhere will do, because its address alone
        // serves as the id.
        EXPECT_NE(DocumentPropertyEditor::GetNameForHandlerId(&other), DocumentPropertyEditor::GetNameForHandlerId(m_testHandler));
        EXPECT_NE(DocumentPropertyEditor::GetRowPoolName(), DocumentPropertyEditor::GetLabelPoolName());

        // The shown editor already has a pool under this name. Offering a different pool object
        // for it is a conflict and asserts, whereas using the same pool repeatedly does not.
        editor->RegisterHandlerPool(DocumentPropertyEditor::GetNameForHandlerId(m_testHandler), std::make_shared<VQ::InstancePoolBase>());
        EXPECT_EQ(m_trace.Asserts(), std::vector<std::string>{ "Attempted to register a new handler pool to a handler name that is already in use." });
        EXPECT_EQ(editor->CreateWidgetForHandler(nullptr, Editor(Str("a"))), nullptr);
    }
} // namespace
