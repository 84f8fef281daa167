/*
 * Drives a label handler with hand-built DOM nodes and synthetic right-clicks, checking how an
 * overridden property is drawn and when its revert callback runs. The nodes carry a callback that
 * appends the path it receives to a list in the fixture, and the tests read the outcome from that
 * list. A zero-delay timer answers the context menu from inside the menu's own event loop. Two of
 * the tests reset, refill or destroy the handler while a revert or an open menu is still in
 * progress.
 */
#include <VqToolsFramework/Prefab/DocumentPropertyEditor/PrefabOverrideLabelDefinition.h>
#include <VqToolsFramework/Prefab/DocumentPropertyEditor/PrefabOverrideLabelHandler.h>

#include <VqQtComponents/Components/Widgets/ElidingLabel.h>

#include <Common/NameDictionaryScope.h>
#include <Editor/EditorTestHost.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::Prefab::PrefabOverrideLabel;
    using VqToolsFramework::Prefab::PrefabOverrideLabelHandler;
    using VQ::Dom::Value;

    class PrefabOverrideLabelHandlerTest : public VqTest::EditorTest
    {
    protected:
        // The node gets a path and a working callback even when overridden is false, so a plain
        // label has to withhold its menu because of the flag alone.
        Value LabelNode(const char* text, bool overridden)
        {
            Value node = Value::CreateNode(PrefabOverrideLabel::Name);
            node[VQ::Name("Value")] = Value(VQStd::string_view(text), true);
            node[VQ::Name("RelativePath")] = Value(VQStd::string_view("/Components/Reference/Value"), true);
            node[VQ::Name("IsOverridden")] = Value(overridden);
            // The callback captures the fixture, so it may run only while the test object lives.
            // Each call adds one entry, so a revert that ran twice would show as two paths.
            node[VQ::Name("RevertOverride")] = Value::FromOpaqueValue(
                VQStd::any(VQStd::function<void(VQStd::string_view)>([this](VQStd::string_view path) { m_reverted.emplace_back(path); })));
            return node;
        }
        //! Right-clicks the handler and, if a menu opens, runs what happens meanwhile and picks its first entry.
        bool RightClickAndPickFirst(PrefabOverrideLabelHandler& handler, std::function<void()> whileTheMenuIsOpen = {})
        {
            bool menuShown = false;
            // Queued before the event is sent, because the open menu blocks sendEvent and only its
            // inner loop can run the timer. The flag is captured by reference and must outlive the
            // timer.
            QTimer::singleShot(0, [&menuShown, whileTheMenuIsOpen]()
                {
                    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                    {
                        menuShown = true;
                        if (whileTheMenuIsOpen)
                        {
                            whileTheMenuIsOpen();
                            // Delivers what the callback posted while the menu is still open. The
                            // menu pointer is used again below, so the menu has to outlast the
                            // handler even when the callback destroys it.
                            QApplication::processEvents();
                        }
                        EXPECT_EQ(menu->actions().value(0)->text(), "Revert override");
                        // A newly opened menu has no current entry: Down moves to the first one
                        // and Return triggers it, which also ends the menu's loop.
                        QTest::keyClick(menu, Qt::Key_Down);
                        QTest::keyClick(menu, Qt::Key_Return);
                    }
                });
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), handler.mapToGlobal(QPoint(5, 5)));
            // Returns only once the menu has closed. The handler may be destroyed by then, so
            // nothing below may touch it.
            QApplication::sendEvent(&handler, &event);
            // If no menu opened, the timer fires here, finds no popup and leaves the flag false.
            // Without this call it could fire later and write to a local that is gone.
            QApplication::processEvents();
            return menuShown;
        }

        VqTest::NameDictionaryScope m_names;
        // Paths passed to the revert callback, in call order.
        std::vector<std::string> m_reverted;
    };

    TEST_F(PrefabOverrideLabelHandlerTest, AnOverriddenPropertyIsBoldAndOffersItsRevert)
    {
        PrefabOverrideLabelHandler handler;
        handler.resize(200, 24);
        handler.show();
        handler.SetValueFromDom(LabelNode("Value", false));
        EXPECT_EQ(handler.GetTextLabel()->text(), "Value");
        EXPECT_FALSE(handler.GetTextLabel()->font().bold());
        QTest::qWait(250); // the label elides at most once per 200 ms
        // The baseline for the bold image: text and size are the same in both grabs, so a
        // difference comes from the overridden state.
        const QImage plain = handler.GetTextLabel()->grab().toImage();
        EXPECT_FALSE(RightClickAndPickFirst(handler)) << "nothing to revert";
        EXPECT_TRUE(m_reverted.empty());

        handler.SetValueFromDom(LabelNode("Value", true));
        EXPECT_TRUE(handler.GetTextLabel()->font().bold());
        QTest::qWait(250);
        EXPECT_NE(handler.GetTextLabel()->grab().toImage(), plain) << "the bold text draws differently";
        EXPECT_EQ(handler.GetIconButton()->iconSize(), QSize(6, 6));
        EXPECT_TRUE(RightClickAndPickFirst(handler));
        EXPECT_EQ(m_reverted, std::vector<std::string>{ "/Components/Reference/Value" });

        // Back in the pool, the handler shows nothing overridden and reverts nothing.
        EXPECT_TRUE(handler.ResetToDefaults());
        EXPECT_FALSE(handler.GetTextLabel()->font().bold());
        EXPECT_TRUE(handler.GetTextLabel()->text().isEmpty());
        EXPECT_FALSE(RightClickAndPickFirst(handler));
        // Still the one entry from the revert above, so the reset handler did not call back again.
        EXPECT_EQ(m_reverted.size(), 1u);
    }

    TEST_F(PrefabOverrideLabelHandlerTest, ARevertThatRecyclesTheHandlerStillGetsThePathItWasShown)
    {
        // Reverting rebuilds the rows, which hands this handler back to its pool while the revert still runs.
        PrefabOverrideLabelHandler handler;
        handler.resize(200, 24);
        handler.show();
        // Too long for a small-string buffer, so the characters sit in heap memory that the reset
        // could release.
        const std::string path = "/Components/AComponentAliasLongerThanAnyInlineText/Properties/Nested/Value";
        Value node = LabelNode("Value", true);
        node[VQ::Name("RelativePath")] = Value(VQStd::string_view(path), true);
        node[VQ::Name("RevertOverride")] = Value::FromOpaqueValue(VQStd::any(VQStd::function<void(VQStd::string_view)>(
            [this, &handler](VQStd::string_view revertedPath)
            {
                // The reset comes before the path is read: a view into memory that the handler
                // frees here would no longer show the path.
                handler.ResetToDefaults();
                // Memory released by the reset is taken again at once, as the rebuild would.
                std::vector<std::string> rebuilt(64, std::string(200, 'z'));
                m_reverted.emplace_back(revertedPath);
            })));
        handler.SetValueFromDom(node);
        // Drops the test's own hold on the node, so that it cannot keep the path or the callback
        // alive for the handler.
        node = Value();
        EXPECT_TRUE(RightClickAndPickFirst(handler));
        EXPECT_EQ(m_reverted, std::vector<std::string>{ path });
    }

    //! The menu runs an event loop of its own, in which the rows may be rebuilt: the handler may be given another
    //! property, put back in its pool or destroyed before the choice comes back. The choice was about a row that is
    //! gone, so nothing is reverted.
    TEST_F(PrefabOverrideLabelHandlerTest, ARowRebuiltWhileItsMenuIsOpenRevertsNothing)
    {
        struct Case
        {
            const char* m_what;
            // Takes the owning pointer by reference, so that a case can destroy the handler as
            // well as change it.
            std::function<void(std::unique_ptr<PrefabOverrideLabelHandler>&)> m_meanwhile;
        };
        const std::vector<Case> cases = {
            { "given another property",
                [this](std::unique_ptr<PrefabOverrideLabelHandler>& handler)
                {
                    Value other = LabelNode("Other", true);
                    other[VQ::Name("RelativePath")] = Value(VQStd::string_view("/Components/Other/Value"), true);
                    handler->SetValueFromDom(other);
                } },
            { "back in its pool", [](std::unique_ptr<PrefabOverrideLabelHandler>& handler) { handler->ResetToDefaults(); } },
            { "destroyed", [](std::unique_ptr<PrefabOverrideLabelHandler>& handler) { handler.reset(); } },
        };
        for (const Case& c : cases)
        {
            m_reverted.clear();
            // Each case needs a fresh handler, since the last one destroys its own.
            auto handler = std::make_unique<PrefabOverrideLabelHandler>();
            handler->resize(200, 24);
            handler->show();
            handler->SetValueFromDom(LabelNode("Value", true));
            // The menu must really have opened, otherwise the empty list checked next would prove
            // nothing.
            EXPECT_TRUE(RightClickAndPickFirst(*handler, [&]() { c.m_meanwhile(handler); })) << c.m_what;
            EXPECT_TRUE(m_reverted.empty()) << c.m_what;
        }
    }
} // namespace
