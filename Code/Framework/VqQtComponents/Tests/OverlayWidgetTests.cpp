/*
 * Tests an overlay that stacks layers above a root widget. A pushed layer may have a centre widget
 * inside the overlay, a breakout widget in a window of its own, a title and buttons, and its id
 * serves to pop or refresh it. Buttons bring callbacks and enabled checks, and a closing button's
 * check also decides whether a breakout layer may close. Many tests let such outside code, or a
 * LayerRemoved listener, change or delete the layers or the overlay in the middle of an operation.
 * Those hold the objects by QPointer and, where needed, flush deferred deletions before they look
 * at the result.
 */
#include <VqQtComponents/Components/StyledDialog.h>
#include <VqQtComponents/Components/Docking/TitleBar.h>
#include <VqQtComponents/Components/Widgets/Internal/OverlayWidgetLayer.h>
#include <VqQtComponents/Components/Widgets/OverlayWidget.h>
#include <VqQtComponents/Components/Widgets/WindowDecorationWrapper.h>

#include <Common/RecordingTrace.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace
{
    using VqQtComponents::OverlayWidget;
    using VqQtComponents::OverlayWidgetButton;
    using VqQtComponents::Internal::OverlayWidgetLayer;
    using VqQtComponents::Internal::RectangleWidget;

    class OverlayWidgetTest : public VqTest::EditorTest
    {
    protected:
        // The window has no layout, so the overlay is given its size by hand. The root is plain
        // red, so that a single pixel tells whether something lies above it.
        void SetUp() override
        {
            m_window.resize(300, 200);
            m_overlay = new OverlayWidget(&m_window);
            m_overlay->resize(300, 200);
            auto* root = new RectangleWidget;
            root->setColor(Qt::red);
            m_overlay->SetRoot(root);
            ASSERT_TRUE(VqTest::ShowExposed(m_window));
        }

        // The search covers the whole tree below the parent and returns the first button with
        // exactly this text, or null if there is none.
        static QPushButton* buttonNamed(QWidget* parent, const QString& text)
        {
            for (QPushButton* button : parent->findChildren<QPushButton*>())
            {
                if (button->text() == text)
                {
                    return button;
                }
            }
            return nullptr;
        }

        // Renders the overlay with its children and reads the middle of its 300 by 200 pixels.
        // Pure red means that nothing covers the root.
        QColor overlayPixel() const { return m_overlay->grab().toImage().pixelColor(150, 100); }

        QWidget m_window;
        OverlayWidget* m_overlay = nullptr;
    };

    TEST_F(OverlayWidgetTest, LayersStackWithRisingIdsAndPopInReverseOrder)
    {
        QSignalSpy added(m_overlay, &OverlayWidget::LayerAdded);
        QSignalSpy removed(m_overlay, &OverlayWidget::LayerRemoved);
        EXPECT_TRUE(m_overlay->IsAtRoot());
        EXPECT_EQ(overlayPixel(), QColor(Qt::red));

        // Ids count up from 0 in the order of pushing.
        EXPECT_EQ(m_overlay->PushLayer(nullptr, nullptr, "first", {}), 0);
        EXPECT_EQ(m_overlay->PushLayer(nullptr, nullptr, "second", {}), 1);
        EXPECT_FALSE(m_overlay->IsAtRoot());
        ASSERT_EQ(added.count(), 2);
        // A layer without a centre widget darkens what lies beneath it.
        const QColor darkened = overlayPixel();
        // The red is dimmed by the layers but still shines through: a value of 0 would mean an
        // opaque cover.
        EXPECT_LT(darkened.red(), 100);
        EXPECT_GT(darkened.red(), 0);

        EXPECT_TRUE(m_overlay->PopLayer());
        EXPECT_TRUE(m_overlay->PopLayer());
        // With only the root left there is nothing to pop, which is reported as false and sends no
        // signal, so the count below stays at 2.
        EXPECT_FALSE(m_overlay->PopLayer());
        ASSERT_EQ(removed.count(), 2);
        // Each signal carries the id of its layer; the top layer, 1, goes before 0.
        EXPECT_EQ(removed.at(0).at(0).toInt(), 1);
        EXPECT_EQ(removed.at(1).at(0).toInt(), 0);
        EXPECT_TRUE(m_overlay->IsAtRoot());
        EXPECT_EQ(overlayPixel(), QColor(Qt::red));
        // Ids are not reused.
        EXPECT_EQ(m_overlay->PushLayer(nullptr, nullptr, "third", {}), 2);
    }

    TEST_F(OverlayWidgetTest, ButtonsRunTheirCallbackAndCloseTheLayerOnlyWhenAsked)
    {
        int applied = 0;
        int closed = 0;
        bool closeAllowed = false;
        // The initializers are the text, the callback, the enabled check and, fourth, whether a
        // click closes the layer. An empty check leaves the button enabled.
        OverlayWidgetButton apply{ "Apply", [&] { ++applied; }, {}, false, false };
        OverlayWidgetButton close{ "Close", [&] { ++closed; }, [&] { return closeAllowed; }, true, false };
        auto* centre = new QLabel("Centre");
        m_overlay->PushLayer(centre, nullptr, "Edit", { &apply, &close });
        QApplication::processEvents();

        // The centre widget sits two levels below its layer, so its grandparent is the layer.
        // Other tests reach a layer in the same way.
        QWidget* layer = centre->parentWidget()->parentWidget();
        QPushButton* applyButton = buttonNamed(layer, "Apply");
        QPushButton* closeButton = buttonNamed(layer, "Close");
        ASSERT_TRUE(applyButton && closeButton);
        EXPECT_TRUE(applyButton->isVisible());
        EXPECT_TRUE(centre->isVisible());
        // The check was consulted when the layer was pushed, and closeAllowed was false then.
        EXPECT_FALSE(closeButton->isEnabled());

        QTest::mouseClick(applyButton, Qt::LeftButton);
        EXPECT_EQ(applied, 1);
        EXPECT_FALSE(m_overlay->IsAtRoot());

        // Qt sends no click from a disabled button, so neither the callback nor the closing
        // happens.
        QTest::mouseClick(closeButton, Qt::LeftButton);
        EXPECT_EQ(closed, 0);
        closeAllowed = true;
        // The button is enabled again because RefreshAll() asks the check anew, now with
        // closeAllowed set to true.
        m_overlay->RefreshAll();
        EXPECT_TRUE(closeButton->isEnabled());
        QTest::mouseClick(closeButton, Qt::LeftButton);
        EXPECT_EQ(closed, 1);
        EXPECT_TRUE(m_overlay->IsAtRoot());
    }

    TEST_F(OverlayWidgetTest, AButtonsCallbackMayPopPushOrDeleteWhatHoldsIt)
    {
        // A callback closes its own layer, opens the next one, empties the overlay or closes the panel the
        // overlay is in; what the click does after the callback must not act on what it removed.
        struct Case
        {
            const char* name;
            // The action gets the QPointer itself and not a plain reference, so the test's own
            // pointer turns null when the action deletes the overlay.
            std::function<void(QPointer<OverlayWidget>&)> act;
            // Only zero, above zero and -1 are told apart here: after "pushes another layer" a
            // plain button leaves its own layer open as well, and the test compares just whether
            // the overlay is at its root.
            int layersLeft; //!< -1: the overlay is gone
        };
        const Case cases[] = {
            { "pops its layer", [](QPointer<OverlayWidget>& o) { o->PopLayer(); }, 0 },
            { "pushes another layer", [](QPointer<OverlayWidget>& o) { o->PushLayer(nullptr, nullptr, "next", {}); }, 1 },
            { "pops every layer", [](QPointer<OverlayWidget>& o) { o->PopAllLayers(); }, 0 },
            { "deletes its layer", [](QPointer<OverlayWidget>& o) { delete o->findChild<OverlayWidgetLayer*>(); }, 0 },
            { "deletes the overlay", [](QPointer<OverlayWidget>& o) { delete o.data(); }, -1 },
        };
        for (const Case& c : cases)
        {
            // On a closing button the click also closes the layer after the callback, which is
            // where a layer that has already been popped or deleted could be touched again.
            for (const bool closes : { false, true })
            {
                SCOPED_TRACE(std::string(c.name) + (closes ? ", on a closing button" : ", on a plain button"));
                // Each round has its own overlay, because one of the actions deletes it and the
                // fixture's overlay must not be affected.
                QPointer<OverlayWidget> overlay = new OverlayWidget(&m_window);
                overlay->resize(300, 200);
                overlay->show();
                OverlayWidgetButton button{ "Act", [&] { c.act(overlay); }, {}, closes, false };
                auto* centre = new QLabel("Centre");
                overlay->PushLayer(centre, nullptr, "Edit", { &button });
                QApplication::processEvents();
                QPushButton* push = buttonNamed(overlay, "Act");
                ASSERT_NE(push, nullptr);
                QTest::mouseClick(push, Qt::LeftButton);
                // Objects given to deleteLater() are destroyed by a posted event. Sending those
                // events here makes the deletions happen before the checks, so a late use of a
                // removed object falls within this round.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                if (c.layersLeft < 0)
                {
                    EXPECT_TRUE(overlay.isNull());
                    continue;
                }
                ASSERT_FALSE(overlay.isNull());
                // A closing button closes its own layer, not the one its callback opened.
                EXPECT_EQ(overlay->IsAtRoot(), c.layersLeft == 0);
                // PopAllLayers() also answers true when no layer was open, which is the case after
                // most of these actions.
                EXPECT_EQ(overlay->PopAllLayers(), true);
                // The overlay has to remain usable after the action, so one more layer is pushed
                // and must get a valid id.
                EXPECT_GE(overlay->PushLayer(nullptr, nullptr, "later", {}), 0);
                EXPECT_FALSE(overlay->IsAtRoot());
                delete overlay.data();
            }
        }
    }

    TEST_F(OverlayWidgetTest, BreakoutWindowStaysOpenWhileItsCloseButtonIsDisabled)
    {
        bool closeAllowed = false;
        int closeCalls = 0;
        OverlayWidgetButton done{ "Done", [&] { ++closeCalls; }, [&] { return closeAllowed; }, true, true };
        QPointer<QLabel> breakout = new QLabel("Broken out");
        const int id = m_overlay->PushLayer(nullptr, breakout, "Window title", { &done });
        ASSERT_EQ(id, 0);
        // A label that was its own window would have no parents to climb, so that case is turned
        // into null first. Otherwise its grandparent is the dialog around the broken-out content.
        auto* dialog = qobject_cast<VqQtComponents::StyledDialog*>(breakout->window() == breakout ? nullptr : breakout->parentWidget()->parentWidget());
        ASSERT_NE(dialog, nullptr);
        auto* wrapper = qobject_cast<VqQtComponents::WindowDecorationWrapper*>(dialog->parentWidget());
        ASSERT_NE(wrapper, nullptr);
        EXPECT_TRUE(wrapper->isVisible());
        EXPECT_EQ(dialog->windowTitle(), "Window title");
        // The window's close button follows the same enabled check as the "Done" button, so the
        // frame offers no way round the check.
        EXPECT_FALSE(wrapper->titleBar()->buttonIsEnabled(VqQtComponents::DockBarButton::CloseButton));
        // The overlay itself is darkened while the content is shown in its own window, as the
        // layer has no centre widget.
        EXPECT_LT(overlayPixel().red(), 100);

        // close() returns false when the window refuses its close event. The layer stays on the
        // stack along with the window.
        EXPECT_FALSE(wrapper->close());
        EXPECT_TRUE(wrapper->isVisible());
        QTest::mouseClick(buttonNamed(dialog, "Done"), Qt::LeftButton);
        EXPECT_EQ(closeCalls, 0);
        // A layer that may not close makes PopAllLayers() answer false and remains open.
        EXPECT_FALSE(m_overlay->PopAllLayers());
        EXPECT_FALSE(m_overlay->IsAtRoot());

        closeAllowed = true;
        m_overlay->RefreshAll();
        // One refresh has to update both ways of closing, the title bar's button here and the
        // "Done" button below.
        EXPECT_TRUE(wrapper->titleBar()->buttonIsEnabled(VqQtComponents::DockBarButton::CloseButton));
        QPushButton* doneButton = buttonNamed(dialog, "Done");
        ASSERT_TRUE(doneButton && doneButton->isEnabled());
        QTest::mouseClick(doneButton, Qt::LeftButton);
        EXPECT_EQ(closeCalls, 1);
        EXPECT_TRUE(m_overlay->IsAtRoot());
        // Popping the layer through the button also takes its window off the screen.
        EXPECT_FALSE(wrapper->isVisible());
    }

    TEST_F(OverlayWidgetTest, ClosingTheBreakoutWindowRunsTheCloseActionAndPops)
    {
        int closeCalls = 0;
        OverlayWidgetButton done{ "Done", [&] { ++closeCalls; }, {}, true, true };
        auto* breakout = new QLabel("Broken out");
        m_overlay->PushLayer(nullptr, breakout, "Title", { &done });
        QWidget* wrapper = breakout->window();
        ASSERT_TRUE(wrapper->isVisible());
        // Closing the window by its frame counts as using the closing button: the callback runs
        // and the layer is popped. It must run once, although popping the layer closes the window
        // in turn.
        EXPECT_TRUE(wrapper->close());
        EXPECT_EQ(closeCalls, 1);
        EXPECT_TRUE(m_overlay->IsAtRoot());
    }

    TEST_F(OverlayWidgetTest, TheBreakoutWindowsCloseActionMayDeleteTheOverlay)
    {
        QPointer<OverlayWidget> overlay = m_overlay;
        OverlayWidgetButton done{ "Done", [&] { delete overlay.data(); }, {}, true, true };
        auto* breakout = new QLabel("Broken out");
        m_overlay->PushLayer(nullptr, breakout, "Title", { &done });
        // The wrapper may be destroyed together with the overlay, so it is held by QPointer and
        // may be either gone or hidden at the end.
        QPointer<QWidget> wrapper = breakout->window();
        ASSERT_TRUE(wrapper->isVisible());
        // The callback is about to delete the fixture's overlay, so the fixture's pointer is
        // cleared before it can dangle.
        m_overlay = nullptr;
        wrapper->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(overlay.isNull());
        EXPECT_TRUE(wrapper.isNull() || !wrapper->isVisible());
    }

    TEST_F(OverlayWidgetTest, PushingFindsTheContainingOverlay)
    {
        auto* inner = new QWidget;
        m_overlay->SetRoot(inner);
        auto* deeper = new QWidget(inner);
        QWidget outside;
        EXPECT_EQ(OverlayWidget::GetContainingOverlay(deeper), m_overlay);
        // The search up the parents begins with the widget itself, so an overlay is its own
        // containing overlay.
        EXPECT_EQ(OverlayWidget::GetContainingOverlay(m_overlay), m_overlay);
        // A widget with no overlay above it, or a null overlay in the calls below, gives the
        // invalid index and creates no layer.
        EXPECT_EQ(OverlayWidget::PushLayerToContainingOverlay(&outside, nullptr, nullptr, "t", {}), OverlayWidget::s_invalidOverlayIndex);
        EXPECT_EQ(OverlayWidget::PushLayerToOverlay(nullptr, nullptr, nullptr, "t", {}), OverlayWidget::s_invalidOverlayIndex);
        EXPECT_EQ(OverlayWidget::PushLayer(nullptr, nullptr, false), OverlayWidget::s_invalidOverlayIndex);
        // The id is 0, which shows that the refused pushes before it used up no id of this
        // overlay.
        EXPECT_EQ(OverlayWidget::PushLayerToContainingOverlay(deeper, nullptr, nullptr, "t", {}), 0);
        EXPECT_FALSE(m_overlay->IsAtRoot());
    }

    TEST_F(OverlayWidgetTest, PoppingEveryLayerStopsWhenAListenerDeletesTheOverlay)
    {
        // A panel that closes with its last dialog deletes the overlay from the removal signal.
        QPointer<OverlayWidget> overlay = new OverlayWidget(&m_window);
        overlay->PushLayer(nullptr, nullptr, "below", {});
        overlay->PushLayer(nullptr, nullptr, "top", {});
        int removals = 0;
        // m_window is the context object, so the connection does not depend on a receiver that the
        // lambda itself destroys.
        QObject::connect(overlay.data(), &OverlayWidget::LayerRemoved, &m_window, [&](int) {
            ++removals;
            delete overlay.data();
        });
        EXPECT_TRUE(overlay->PopAllLayers());
        EXPECT_TRUE(overlay.isNull());
        // Deleting the overlay while the top layer is being removed takes the layer below with it,
        // and no second signal reaches the listener.
        EXPECT_EQ(removals, 1);
    }

    TEST_F(OverlayWidgetTest, PoppingEveryLayerEndsWithTheLayersThereWhenItBegan)
    {
        // A listener that answers each removal with a new layer (the next notice of a queue) would keep the walk
        // popping for as long as it pushes: the layers that were open are popped, the new ones stay.
        m_overlay->PushLayer(nullptr, nullptr, "below", {});
        m_overlay->PushLayer(nullptr, nullptr, "top", {});
        QVector<int> removed;
        int pushed = 0;
        QObject::connect(m_overlay, &OverlayWidget::LayerRemoved, &m_window, [&](int id) {
            removed.append(id);
            // The limit of 50 ends the exchange if popping follows the new layers, so the test
            // then fails instead of running forever.
            if (pushed < 50)
            {
                ++pushed;
                m_overlay->PushLayer(nullptr, nullptr, "next", {});
            }
        });
        EXPECT_FALSE(m_overlay->PopAllLayers()) << "layers pushed while popping are still open";
        // The layers 1 and 0 were open at the start. Removing them makes the listener push 2 and
        // 3, which are not popped.
        EXPECT_EQ(removed, (QVector<int>{ 1, 0 }));
        EXPECT_EQ(pushed, 2);
        EXPECT_FALSE(m_overlay->IsAtRoot());
    }

    TEST_F(OverlayWidgetTest, DeletingALayerRemovesItFromTheStack)
    {
        QSignalSpy removed(m_overlay, &OverlayWidget::LayerRemoved);
        auto* centre = new QLabel("Centre");
        m_overlay->PushLayer(nullptr, nullptr, "below", {});
        m_overlay->PushLayer(centre, nullptr, "top", {});
        // The layer is destroyed directly, without PopLayer(), so the overlay has to notice the
        // loss itself and send the removal signal.
        delete centre->parentWidget()->parentWidget();
        ASSERT_EQ(removed.count(), 1);
        EXPECT_EQ(removed.at(0).at(0).toInt(), 1);
        EXPECT_FALSE(m_overlay->IsAtRoot());
        // The layer below can still be popped by its id. The literal 0 selects the overload taking
        // an int, an exact match, and not the one taking a layer pointer.
        EXPECT_TRUE(m_overlay->PopLayer(0));
        EXPECT_TRUE(m_overlay->IsAtRoot());
    }

    TEST_F(OverlayWidgetTest, LayersWithoutABreakoutLeaveNoWindowBehindWhenDeleted)
    {
        // A panel that shows a dialog layer now and then over a whole session.
        const auto windowsUnderTopLevel = [this] {
            // Counts the dialogs and window frames at any depth below m_window, since a leftover
            // window need not be its direct child.
            return m_window.findChildren<VqQtComponents::StyledDialog*>().size() +
                m_window.findChildren<VqQtComponents::WindowDecorationWrapper*>().size();
        };
        const int before = windowsUnderTopLevel();
        for (int shown = 0; shown < 3; ++shown)
        {
            auto* centre = new QLabel("Centre");
            m_overlay->PushLayer(centre, nullptr, "layer", {});
            auto* layer = qobject_cast<OverlayWidgetLayer*>(centre->parentWidget()->parentWidget());
            ASSERT_NE(layer, nullptr);
            EXPECT_TRUE(m_overlay->PopLayer());
            // PopLayer() takes the layer off the stack without destroying it on the spot, so the
            // pointer is still valid and the layer can be deleted here.
            delete layer;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(windowsUnderTopLevel(), before) << "a layer that never broke out keeps no window once it is gone";
    }

    TEST_F(OverlayWidgetTest, AnEnabledCheckMayPopPushOrDeleteWhatIsBeingRefreshed)
    {
        // A button's enabled check runs outside code while the overlay refreshes every layer: it may close its
        // own layer, open another or close the panel. The refresh then goes on with the layers still there.
        struct Case
        {
            const char* name;
            std::function<void(OverlayWidget&, OverlayWidgetLayer&)> act;
            int layersLeft; //!< -1: the overlay is gone
        };
        const Case cases[] = {
            { "pops its layer", [](OverlayWidget& o, OverlayWidgetLayer& l) { o.PopLayer(&l); }, 1 },
            { "deletes its layer", [](OverlayWidget&, OverlayWidgetLayer& l) { delete &l; }, 1 },
            { "pushes more layers", [](OverlayWidget& o, OverlayWidgetLayer&)
              {
                  // Adding 64 layers can make a growing container move its storage, which would
                  // break a refresh that holds an iterator or reference into it. With the two
                  // layers pushed by the test that makes 66.
                  for (int i = 0; i < 64; ++i)
                  {
                      o.PushLayer(nullptr, nullptr, "more", {});
                  }
              }, 66 },
            { "deletes the overlay", [](OverlayWidget& o, OverlayWidgetLayer&) { delete &o; }, -1 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            QPointer<OverlayWidget> overlay = new OverlayWidget(&m_window);
            overlay->resize(300, 200);
            overlay->show();
            // The check also runs while the layers are being set up, when acting is still null. It
            // stays harmless until the flag is set, just before the refresh.
            bool armed = false;
            bool otherEnabled = false;
            QPointer<OverlayWidgetLayer> acting;
            OverlayWidgetButton act{ "Act", {}, [&]
                {
                    if (armed)
                    {
                        // Cleared before the action, because the action may cause the checks to
                        // run again, and the check would then start the action a second time.
                        armed = false;
                        c.act(*overlay, *acting);
                    }
                    return true;
                },
                false, false };
            OverlayWidgetButton other{ "Other", {}, [&] { return otherEnabled; }, false, false };
            auto* actingCentre = new QLabel("Acting");
            overlay->PushLayer(actingCentre, nullptr, "acting", { &act });
            overlay->PushLayer(nullptr, nullptr, "other", { &other });
            acting = qobject_cast<OverlayWidgetLayer*>(actingCentre->parentWidget()->parentWidget());
            ASSERT_FALSE(acting.isNull());
            QPointer<QPushButton> otherButton = buttonNamed(overlay, "Other");
            ASSERT_FALSE(otherButton.isNull());
            ASSERT_FALSE(otherButton->isEnabled());

            armed = true;
            // The second button can become enabled only through a refresh after this point, which
            // makes it the sign that the refresh went on past the acting layer.
            otherEnabled = true;
            overlay->RefreshAll();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (c.layersLeft < 0)
            {
                EXPECT_TRUE(overlay.isNull());
                continue;
            }
            ASSERT_FALSE(overlay.isNull());
            EXPECT_TRUE(otherButton->isEnabled()) << "the layer after it is refreshed too";
            int layers = 0;
            // PopLayer() returns false once the root is reached, so the loop counts the layers
            // left. The checks return true, so none of them holds the loop up.
            while (overlay->PopLayer())
            {
                ++layers;
            }
            EXPECT_EQ(layers, c.layersLeft);
            delete overlay.data();
        }
    }

    TEST_F(OverlayWidgetTest, ALayerWhoseCloseCheckOpensOthersStillClosesItself)
    {
        // Asked whether its window may close, the check opens further layers first: the popped layer is the
        // asking one and the others stay.
        bool armed = false;
        OverlayWidgetButton done{ "Done", {}, [&]
            {
                if (armed)
                {
                    armed = false;
                    for (int i = 0; i < 64; ++i)
                    {
                        m_overlay->PushLayer(nullptr, nullptr, "more", {});
                    }
                }
                return true;
            },
            true, true };
        QSignalSpy removed(m_overlay, &OverlayWidget::LayerRemoved);
        const int id = m_overlay->PushLayer(nullptr, new QLabel("Broken out"), "Title", { &done });
        // Set after the push, so the action is kept for the check made by PopLayer() and is not
        // spent on one made while pushing.
        armed = true;
        // The asking layer is on top when the pop begins and lies below 64 others when its check
        // returns, so popping by a position found before the check, or simply the top, could
        // remove the wrong one.
        EXPECT_TRUE(m_overlay->PopLayer(id));
        ASSERT_EQ(removed.count(), 1);
        EXPECT_EQ(removed.at(0).at(0).toInt(), id);
        int layers = 0;
        while (m_overlay->PopLayer())
        {
            ++layers;
        }
        // Just the 64 layers opened by the check remain; the asking layer was removed once and is
        // not among them.
        EXPECT_EQ(layers, 64);
    }

    TEST_F(OverlayWidgetTest, AskingWhetherEveryLayerMayCloseSurvivesACheckThatChangesTheLayers)
    {
        // The overlay asks each layer in turn; a breakout window's close check runs outside code, which may open
        // more layers or delete one still to be asked. The answer covers the layers still there at their turn.
        struct Case
        {
            const char* name;
            std::function<void(OverlayWidget&, QPointer<OverlayWidgetLayer>&)> act;
            // The first action leaves 66 layers, the 64 new ones plus the two pushed by the test.
            // The second leaves only the asking layer.
            int layersLeft;
        };
        const Case cases[] = {
            { "pushes more layers", [](OverlayWidget& o, QPointer<OverlayWidgetLayer>&)
              {
                  for (int i = 0; i < 64; ++i)
                  {
                      o.PushLayer(nullptr, nullptr, "more", {});
                  }
              }, 66 },
            { "deletes a later layer", [](OverlayWidget&, QPointer<OverlayWidgetLayer>& later) { delete later.data(); }, 1 },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // The overlay can live on the stack here since neither action deletes it. It goes
            // before m_window, its parent, so it is not deleted twice.
            OverlayWidget overlay(&m_window);
            bool armed = false;
            QPointer<OverlayWidgetLayer> later;
            OverlayWidgetButton close{ "Close", {}, [&]
                {
                    if (armed)
                    {
                        armed = false;
                        c.act(overlay, later);
                    }
                    return true;
                },
                true, true };
            // The asking layer has a breakout window and is pushed first, so its check runs while
            // the later layer is still waiting for its turn.
            overlay.PushLayer(nullptr, new QLabel("Broken out"), "asking", { &close });
            auto* laterCentre = new QLabel("Later");
            overlay.PushLayer(laterCentre, nullptr, "later", {});
            later = qobject_cast<OverlayWidgetLayer*>(laterCentre->parentWidget()->parentWidget());
            ASSERT_FALSE(later.isNull());

            armed = true;
            // CanClose() only asks and pops nothing, which is why the layers can be counted
            // afterwards.
            EXPECT_TRUE(overlay.CanClose());
            int layers = 0;
            while (overlay.PopLayer())
            {
                ++layers;
            }
            EXPECT_EQ(layers, c.layersLeft);
        }
    }

    TEST_F(OverlayWidgetTest, UnknownLayerIdsAreReported)
    {
        // The recorder has to exist before the calls whose messages it collects.
        VqTest::RecordingTrace trace;
        EXPECT_FALSE(m_overlay->PopLayer(7));
        // RefreshLayer() is called for its message alone, as nothing else shows that the id was
        // unknown. No layer was pushed, so neither id is valid.
        m_overlay->RefreshLayer(3);
        const std::vector<std::string> expected = { "Layer id (7) is not a valid id for an overlay layer.",
                                                    "Layer id (3) is not a valid id for an overlay layer." };
        EXPECT_EQ(trace.Asserts(), expected);
    }

    TEST_F(OverlayWidgetTest, RectangleRepaintsOnlyForANewColour)
    {
        class CountingRectangle : public RectangleWidget
        {
        public:
            int paints = 0;

        protected:
            void paintEvent(QPaintEvent* event) override
            {
                ++paints;
                // The base class still paints, so the colour can be read from the image at the
                // end.
                RectangleWidget::paintEvent(event);
            }
        };
        CountingRectangle rectangle;
        rectangle.resize(20, 20);
        EXPECT_EQ(rectangle.color(), QColor(Qt::white));
        ASSERT_TRUE(VqTest::ShowExposed(rectangle));
        QApplication::processEvents();
        // The count is taken once the window is exposed and pending events are handled, so the
        // paints that belong to showing it are not mistaken for repaints.
        const int before = rectangle.paints;
        rectangle.setColor(Qt::white);
        // A repaint request waits in the event queue, so an unwanted one would become visible only
        // after the events are processed.
        QApplication::processEvents();
        EXPECT_EQ(rectangle.paints, before);
        rectangle.setColor(Qt::blue);
        QApplication::processEvents();
        // More than one paint is accepted here, because the window system may ask for repaints of
        // its own.
        EXPECT_GT(rectangle.paints, before);
        EXPECT_EQ(rectangle.grab().toImage().pixelColor(10, 10), QColor(Qt::blue));
    }
} // namespace
