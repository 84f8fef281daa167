/*
 * Drives the viewport UI manager as an editor mode would, directly or through its request bus. It
 * checks the models of clusters, switchers and text fields together with the display that shows
 * them over a render widget. Many tests concern lifetime: a handler removes its element, replaces
 * the display or destroys the manager while Qt is still delivering the click or key that called
 * it. Several of them watch a widget through a QPointer, which turns null on destruction. The
 * widget must still exist inside the handler and be gone once the deferred deletions have run.
 */
#include <VqToolsFramework/ViewportUi/ViewportUiCluster.h>
#include <VqToolsFramework/ViewportUi/ViewportUiManager.h>
#include <VqToolsFramework/ViewportUi/ViewportUiSwitcher.h>

#include "Manipulators/ManipulatorTestViewport.h"

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>

#include <VqFramework/Viewport/ViewportImGuiNotificationBus.h>

#include <QEventLoop>
#include <QTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::ViewportUi;
    using namespace VqToolsFramework::ViewportUi::Internal;

    // A window with a 400 by 300 render widget, and a manager on viewport 0 that follows it.
    class ViewportUiManagerTest : public VqTest::EditorTest
    {
    protected:
        ViewportUiManagerTest()
        {
            QImage red(16, 16, QImage::Format_ARGB32);
            red.fill(Qt::red);
            m_icon = (m_folder.Path() / "red.png").string();
            red.save(QString::fromStdString(m_icon));

            m_parent.resize(500, 400);
            m_render = new QWidget(&m_parent);
            // The offset inside the parent matters to the geometry test: a window placed over the
            // parent instead of the render widget would be off by (50, 40).
            m_render->setGeometry(50, 40, 400, 300);
            m_parent.show();
            // Connecting to the bus and creating the display are separate steps. The tests that
            // build a manager of their own skip this one and call that manager directly.
            m_manager.ConnectViewportUiBus(DefaultViewportId);
            m_manager.InitializeViewportUi(&m_parent, m_render);
        }

        // Looked up anew on each call, because InitializeViewportUi replaces the display and a
        // reference kept across it would name the old one. It may be called only while the manager
        // has a display.
        ViewportUiDisplay& Display() { return *m_manager.GetViewportUiDisplay(); }
        QMainWindow& Window() { return *Display().GetUiMainWindow(); }

        // Gives null both when the display has no such element and when the element's widget is of
        // another class, so callers check the result first. The pointer does not keep the widget
        // alive.
        template<typename WidgetType>
        WidgetType* WidgetOf(ViewportUiElementId elementId)
        {
            return qobject_cast<WidgetType*>(Display().GetViewportUiElement(elementId).get());
        }

        // Returns the first tool button that is a direct child of the overlay, or null. The
        // buttons of clusters and switchers are children of their own toolbars, so the direct
        // search passes over them.
        QToolButton* BackButton()
        {
            for (QToolButton* button : Display().GetUiOverlay()->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
            {
                return button;
            }
            return nullptr;
        }

        static ViewportUiRequests* Bus() { return ViewportUiRequestBus::FindFirstHandler(DefaultViewportId); }

        VqTest::TempFolder m_folder;
        std::string m_icon;
        QWidget m_parent;
        // Owned by the parent window as its Qt child, so it is never deleted here.
        QWidget* m_render = nullptr;
        // Declared last, and so destroyed first, while the two widgets it was given still exist.
        ViewportUiManager m_manager;
    };

    TEST_F(ViewportUiManagerTest, TheThreeKindsShareOneCounterAndIdsAreNeverReused)
    {
        const ClusterId first = m_manager.CreateCluster(Alignment::TopRight);
        const SwitcherId switcher = m_manager.CreateSwitcher(Alignment::Bottom);
        const TextFieldId field = m_manager.CreateTextField("Size", "1", TextFieldValidationType::Int);
        const ClusterId second = m_manager.CreateCluster(Alignment::TopLeft);
        EXPECT_EQ(first.Value(), 1u);
        EXPECT_EQ(switcher.Value(), 2u);
        EXPECT_EQ(field.Value(), 3u);
        EXPECT_EQ(second.Value(), 4u);

        // Button ids in a group can come back, but this counter only goes up. The next cluster is
        // 5, so an id still held for the removed cluster 1 cannot end up naming a new one.
        m_manager.RemoveCluster(first);
        EXPECT_EQ(m_manager.CreateCluster(Alignment::TopRight).Value(), 5u);
        // A removed cluster takes no buttons and shows nothing.
        EXPECT_EQ(m_manager.CreateClusterButton(first, m_icon), InvalidButtonId);
        // A null widget belongs to no element and gives the invalid id.
        EXPECT_EQ(Display().GetViewportUiElementId(nullptr), InvalidViewportUiElementId);
        EXPECT_EQ(m_manager.CreateSwitcherButton(SwitcherId(99), m_icon, "x"), InvalidButtonId);
    }

    TEST_F(ViewportUiManagerTest, AClickOnAClusterButtonMadeThroughTheBusReachesItsHandler)
    {
        ViewportUiRequests* bus = Bus();
        ASSERT_EQ(bus, &m_manager);
        const ClusterId cluster = bus->CreateCluster(Alignment::TopRight);
        const ButtonId button = bus->CreateClusterButton(cluster, m_icon);
        ASSERT_NE(button, InvalidButtonId);
        std::vector<VQ::u64> pressed;
        VQ::EventHandler<ButtonId> handler([&pressed](ButtonId id) { pressed.push_back(id.Value()); });
        bus->RegisterClusterEventHandler(cluster, handler);
        // Update brings the window's visibility and placement up to date, which the click and the
        // position check below rely on.
        m_manager.Update();
        ASSERT_TRUE(Window().isVisible());

        // The cluster is the only element: element id 1.
        auto* widget = WidgetOf<ViewportUiCluster>(ViewportUiElementId(1));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), Display().GetUiOverlay());
        QWidget* buttonWidget = widget->widgetForAction(widget->actions().front());
        QTest::mouseClick(buttonWidget, Qt::LeftButton);
        EXPECT_EQ(pressed, std::vector<VQ::u64>{ button.Value() });

        // Anchored top right inside the 5-pixel margin.
        const QPoint topRight = widget->mapTo(Display().GetUiOverlay(), QPoint(widget->width(), 0));
        // The mapped point is one past the widget's last column, so the right edge is at 400 - 5 =
        // 395 without the further 1 that QRect::right would need.
        EXPECT_EQ(topRight, QPoint(400 - 5, 5));

        // Visibility reaches the widget at once, with no Update in between, for a single cluster
        // as well as for a list of them.
        bus->SetClusterVisible(cluster, false);
        EXPECT_FALSE(widget->isVisible());
        bus->SetClusterGroupVisible({ cluster }, true);
        EXPECT_TRUE(widget->isVisible());

        bus->RemoveCluster(cluster);
        EXPECT_EQ(Display().GetViewportUiElement(ViewportUiElementId(1)), nullptr);
        // The cluster's model went with its element, so this press reaches no handler and the
        // count stays at 1.
        bus->PressButton(cluster, button);
        EXPECT_EQ(pressed.size(), 1u);
    }

    // A button that ends a mode takes the mode's cluster or switcher down from inside its own click.
    TEST_F(ViewportUiManagerTest, AButtonWhoseHandlerRemovesItsOwnElementFinishesItsClick)
    {
        for (const bool isSwitcher : { false, true })
        {
            SCOPED_TRACE(isSwitcher ? "switcher" : "cluster");
            // Only the id of the kind under test is created. The other keeps its default value and
            // is not used in that pass.
            const ClusterId cluster = isSwitcher ? ClusterId() : m_manager.CreateCluster(Alignment::TopRight);
            const SwitcherId switcher = isSwitcher ? m_manager.CreateSwitcher(Alignment::Bottom) : SwitcherId();
            const ButtonId done =
                isSwitcher ? m_manager.CreateSwitcherButton(switcher, m_icon, "Done") : m_manager.CreateClusterButton(cluster, m_icon);
            ASSERT_NE(done, InvalidButtonId);
            int presses = 0;
            VQ::EventHandler<ButtonId> handler(
                [&](ButtonId)
                {
                    ++presses;
                    isSwitcher ? m_manager.RemoveSwitcher(switcher) : m_manager.RemoveCluster(cluster);
                });
            isSwitcher ? m_manager.RegisterSwitcherEventHandler(switcher, handler) : m_manager.RegisterClusterEventHandler(cluster, handler);
            m_manager.Update();
            // Element ids count the elements made so far: the cluster is 1, the switcher 2.
            QPointer<QToolBar> bar = WidgetOf<QToolBar>(ViewportUiElementId(isSwitcher ? 2 : 1));
            ASSERT_NE(bar, nullptr);
            // The button just added is the last action of the bar for both kinds, so one lookup
            // serves both.
            QWidget* button = bar->widgetForAction(bar->actions().back());
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
            QApplication::processEvents();
            EXPECT_EQ(presses, 1);
            EXPECT_EQ(Display().GetViewportUiElement(ViewportUiElementId(isSwitcher ? 2 : 1)), nullptr);
            // The bar may still exist here, waiting for its deferred deletion. Either way it must
            // no longer be on screen.
            EXPECT_FALSE(bar && bar->isVisible()) << "the element went with its click";
        }
    }

    // A mode that ends from its button and then asks the user something: the question runs an event loop of its own
    // while the click is still being handled on the button.
    TEST_F(ViewportUiManagerTest, AButtonWhoseHandlerRemovesItsElementAndWaitsKeepsItUntilTheClickIsOver)
    {
        const ClusterId cluster = m_manager.CreateCluster(Alignment::TopRight);
        const ButtonId done = m_manager.CreateClusterButton(cluster, m_icon);
        ASSERT_NE(done, InvalidButtonId);
        m_manager.Update();
        QPointer<QToolBar> bar = WidgetOf<QToolBar>(ViewportUiElementId(1));
        ASSERT_NE(bar, nullptr);
        // A QPointer does not keep the button alive. It only tells the handler whether the button
        // still exists.
        QPointer<QWidget> button = bar->widgetForAction(bar->actions().back());
        ASSERT_NE(button, nullptr);
        bool aliveAfterWaiting = false;
        VQ::EventHandler<ButtonId> handler(
            [&](ButtonId)
            {
                m_manager.RemoveCluster(cluster);
                // The nested loop gives a deletion put off by a timer or a posted event the chance
                // to run while the click is still on the stack. The 20 milliseconds leave time for
                // that to happen.
                QEventLoop question;
                QTimer::singleShot(20, &question, &QEventLoop::quit);
                question.exec();
                aliveAfterWaiting = !button.isNull();
            });
        m_manager.RegisterClusterEventHandler(cluster, handler);
        // The click arrives from the editor's event loop, as a user's does.
        QEventLoop editor;
        QTimer::singleShot(0, &editor,
            [&]
            {
                QTest::mouseClick(button, Qt::LeftButton);
                // Reached only after mouseClick has returned, and so after the handler and its
                // question have finished.
                editor.quit();
            });
        editor.exec();
        EXPECT_TRUE(aliveAfterWaiting) << "the button went while its click was still being handled";
        // Naming the DeferredDelete type sends these events now, without waiting for control to
        // return to an event loop.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_TRUE(bar.isNull()) << "the removed element outlived its click";
    }

    // The element may also go while the handler's question is up (the mode ends on its own meanwhile), and the
    // viewport may close with its manager from the click or from the question: the button outlives its click.
    TEST_F(ViewportUiManagerTest, AButtonOutlivesItsClickWhateverEndsItsElementMeanwhile)
    {
        struct Case
        {
            const char* m_name;
            bool m_wait;            //!< the handler asks a question, and the element ends from inside it
            bool m_destroyManager;  //!< the viewport closes rather than the element being removed
        };
        // The remaining combination, removing the element in the click without waiting, is what
        // AButtonWhoseHandlerRemovesItsOwnElementFinishesItsClick checks.
        const Case cases[] = {
            { "the viewport closes in the click", false, true },
            { "the element is removed while the question waits", true, false },
            { "the viewport closes while the question waits", true, true },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The test destroys this manager while a click is running, which the fixture's own
            // member does not allow. Being new in each case, it starts its ids afresh, so the
            // cluster is element 1 each time.
            auto manager = std::make_unique<ViewportUiManager>();
            manager->InitializeViewportUi(&m_parent, m_render);
            const ClusterId cluster = manager->CreateCluster(Alignment::TopRight);
            ASSERT_NE(manager->CreateClusterButton(cluster, m_icon), InvalidButtonId);
            manager->Update();
            QPointer<QToolBar> bar = qobject_cast<QToolBar*>(manager->GetViewportUiDisplay()->GetViewportUiElement(ViewportUiElementId(1)).get());
            ASSERT_NE(bar, nullptr);
            QPointer<QWidget> button = bar->widgetForAction(bar->actions().back());
            ASSERT_NE(button, nullptr);
            // Captures the manager by reference, so that resetting it empties the test's own
            // pointer. Both branches are void expressions, which lets one conditional choose
            // between them.
            const auto end = [&] { c.m_destroyManager ? manager.reset() : manager->RemoveCluster(cluster); };
            bool aliveAfterEnd = false;
            VQ::EventHandler<ButtonId> handler(
                [&](ButtonId)
                {
                    if (!c.m_wait)
                    {
                        end();
                        // The manager may be gone by now. The lambda and what it captures belong
                        // to the test, so they can still be read, but the manager pointer must not
                        // be used any more.
                        aliveAfterEnd = !button.isNull();
                        return;
                    }
                    QEventLoop question;
                    // The element ends from inside the question's loop, one level deeper than the
                    // click. A plain deleteLater made there could be carried out by that same loop
                    // before the question closes, which is too early for the button. The further
                    // 20 milliseconds give such a deletion time to show itself.
                    QTimer::singleShot(0, &question,
                        [&]
                        {
                            end();
                            QTimer::singleShot(20, &question, &QEventLoop::quit);
                        });
                    question.exec();
                    aliveAfterEnd = !button.isNull();
                });
            manager->RegisterClusterEventHandler(cluster, handler);
            QEventLoop editor;
            QTimer::singleShot(0, &editor,
                [&]
                {
                    QTest::mouseClick(button, Qt::LeftButton);
                    editor.quit();
                });
            editor.exec();
            EXPECT_TRUE(aliveAfterEnd) << "the button went while its click was still being handled";
            // The click is over, so nothing may hold the widgets back any longer.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
            EXPECT_TRUE(bar.isNull()) << "the ended element outlived its click";
        }
    }

    TEST_F(ViewportUiManagerTest, ASwitcherShowsADisabledChoiceTheModelRefused)
    {
        const SwitcherId switcher = m_manager.CreateSwitcher(Alignment::TopLeft);
        const ButtonId a = m_manager.CreateSwitcherButton(switcher, m_icon, "Alpha");
        const ButtonId b = m_manager.CreateSwitcherButton(switcher, m_icon, "Beta");
        m_manager.SetSwitcherActiveButton(switcher, a);
        m_manager.SetSwitcherDisableButton(switcher, b, true);
        // The group refuses to highlight a disabled button, but the switcher still makes it the
        // one it shows. Widget and model may therefore disagree about the active choice.
        m_manager.SetSwitcherActiveButton(switcher, b);

        auto* widget = WidgetOf<ViewportUiSwitcher>(ViewportUiElementId(1));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->GetActiveButtonId(), b);
        EXPECT_EQ(widget->GetActiveButton()->text(), "Beta");
        std::vector<VQ::u64> pressed;
        VQ::EventHandler<ButtonId> handler([&pressed](ButtonId id) { pressed.push_back(id.Value()); });
        m_manager.RegisterSwitcherEventHandler(switcher, handler);
        // The press names Alpha while Beta is the one shown: the handler gets the id that was
        // passed, not the active one.
        m_manager.PressButton(switcher, a);
        EXPECT_EQ(pressed, std::vector<VQ::u64>{ a.Value() });

        // Removing a choice removes it from the model too: its id is free again.
        m_manager.RemoveSwitcherButton(switcher, b);
        // Alpha and Beta had ids 1 and 2. With 2 removed from the model the largest left is 1, so
        // Gamma gets 2 again. If only the widget had dropped Beta, Gamma would get 3.
        EXPECT_EQ(m_manager.CreateSwitcherButton(switcher, m_icon, "Gamma"), b);
    }

    TEST_F(ViewportUiManagerTest, SettingATextFieldsTextChangesTheModelButNotTheEdit)
    {
        const TextFieldId field = m_manager.CreateTextField("Size", "1", TextFieldValidationType::Int);
        std::vector<std::string> edits;
        VQ::EventHandler<VQStd::string> handler([&edits](VQStd::string text) { edits.push_back(text.c_str()); });
        m_manager.RegisterTextFieldCallback(field, handler);
        // The line edit keeps the text the field was created with, even after the update below.
        // Code that needs the user to see a new value cannot rely on this call.
        m_manager.SetTextFieldText(field, "7");
        m_manager.Update();

        QWidget* widget = Display().GetViewportUiElement(ViewportUiElementId(1)).get();
        ASSERT_NE(widget, nullptr);
        auto* edit = widget->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "1");
        // Anchored at the top left.
        EXPECT_EQ(widget->mapTo(Display().GetUiOverlay(), QPoint(0, 0)), QPoint(5, 5));

        edit->setFocus();
        // Puts the cursor behind the "1" without selecting it, so that typing "2" gives "12"
        // rather than "21" or a lone "2".
        edit->end(false);
        QTest::keyClicks(edit, "2");
        EXPECT_EQ(edit->text(), "12");
        EXPECT_EQ(edits, std::vector<std::string>{ "12" });

        // The widget hides at once, with no Update needed.
        m_manager.SetTextFieldVisible(field, false);
        EXPECT_FALSE(widget->isVisible());
        m_manager.RemoveTextField(field);
        EXPECT_EQ(Display().GetViewportUiElement(ViewportUiElementId(1)), nullptr);
        // The field has been removed, so its id names nothing, and the call must simply return.
        m_manager.SetTextFieldText(field, "3");
    }

    // The mode that asked for a value ends as soon as it has one: its callback removes the field the user is typing in.
    TEST_F(ViewportUiManagerTest, ATextFieldsCallbackMayRemoveTheFieldBeingTypedIn)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        const TextFieldId field = m_manager.CreateTextField("Size", "1", TextFieldValidationType::Int);
        std::vector<std::string> edits;
        VQ::EventHandler<VQStd::string> handler(
            [&](VQStd::string text)
            {
                edits.push_back(text.c_str());
                // This removes the field from within the signal that its own line edit is sending,
                // so both the event and the widget are still in use further up the stack.
                m_manager.RemoveTextField(field);
            });
        m_manager.RegisterTextFieldCallback(field, handler);
        m_manager.Update();
        QPointer<QWidget> widget = Display().GetViewportUiElement(ViewportUiElementId(1)).get();
        ASSERT_NE(widget, nullptr);
        // The line edit is a child of the element's widget and goes with it. Guarded pointers to
        // both allow the checks after the removal.
        QPointer<QLineEdit> edit = widget->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->end(false);
        QTest::keyClicks(edit, "2");
        EXPECT_EQ(edits, std::vector<std::string>{ "12" });
        EXPECT_EQ(Display().GetViewportUiElement(ViewportUiElementId(1)), nullptr);
        EXPECT_FALSE(edit && edit->isVisible()) << "the removed field takes no more keys";
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(widget, nullptr) << "the field's widget goes once its key is handled";
        // A mode may still hold the id after the removal. Neither a new text nor the next update
        // may bring the field back or touch what was freed.
        m_manager.SetTextFieldText(field, "4");
        m_manager.Update();
    }

    //! The viewport may close from a text field's callback: the field's line edit is still inside its key then.
    TEST_F(ViewportUiManagerTest, ATextFieldsCallbackMayCloseTheViewport)
    {
        // A separate manager, since the callback destroys it. It uses the fixture's windows, which
        // outlive it.
        auto manager = std::make_unique<ViewportUiManager>();
        manager->InitializeViewportUi(&m_parent, m_render);
        const TextFieldId field = manager->CreateTextField("Size", "1", TextFieldValidationType::Int);
        manager->Update();
        QPointer<QLineEdit> edit = manager->GetViewportUiDisplay()->GetViewportUiElement(ViewportUiElementId(1))->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        bool aliveAfterClose = false;
        VQ::EventHandler<VQStd::string> handler(
            [&](VQStd::string)
            {
                manager.reset();
                // The manager and its display have been let go at this point, but the line edit
                // has not yet returned from its key event, so it must still exist.
                aliveAfterClose = !edit.isNull();
            });
        manager->RegisterTextFieldCallback(field, handler);
        edit->setFocus();
        edit->end(false);
        QTest::keyClicks(edit, "2");
        EXPECT_EQ(manager, nullptr);
        EXPECT_TRUE(aliveAfterClose) << "the line edit went while its key was still being handled";
        // The key was sent directly and not from an event loop, so the deletion put off during it
        // is carried out here by hand.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(edit.isNull()) << "the field outlived its key";
    }

    TEST_F(ViewportUiManagerTest, MarginsFollowTheBorderAndTheImGuiMenu)
    {
        struct Case
        {
            bool m_border;
            bool m_imGui;
            QMargins m_margins;
        };
        // The margins start at 5 on each side. The border adds 5 to each side and a further 20 at
        // the top, and the ImGui menu adds 20 at the top. With both, the left is 5 + 5 = 10 and
        // the top is 5 + 25 + 20 = 50.
        const Case cases[] = {
            { false, false, QMargins(5, 5, 5, 5) },
            { false, true, QMargins(5, 25, 5, 5) },
            { true, false, QMargins(10, 30, 10, 10) },
            { true, true, QMargins(10, 50, 10, 10) },
        };
        for (const Case& c : cases)
        {
            if (c.m_imGui)
            {
                VqFramework::ViewportImGuiNotificationBus::Broadcast(&VqFramework::ViewportImGuiNotifications::OnImGuiActivated);
            }
            else
            {
                VqFramework::ViewportImGuiNotificationBus::Broadcast(&VqFramework::ViewportImGuiNotifications::OnImGuiDeactivated);
            }
            if (c.m_border)
            {
                // In the last case a border already exists from the case before. Creating it again
                // must not add its width a second time.
                m_manager.CreateViewportBorder("Edit", std::nullopt);
            }
            else
            {
                // In the first two cases there is no border to remove, and the margins must not
                // shrink below their base.
                m_manager.RemoveViewportBorder();
            }
            EXPECT_EQ(m_manager.GetViewportBorderVisible(), c.m_border);
            EXPECT_EQ(Display().GetUiOverlayLayout()->contentsMargins(), c.m_margins) << c.m_border << c.m_imGui;
        }
        // The menu is still active from the last case, so only the border's share goes: the top
        // drops from 50 to 25 and the other sides from 10 to 5.
        m_manager.RemoveViewportBorder();
        EXPECT_EQ(Display().GetUiOverlayLayout()->contentsMargins(), QMargins(5, 25, 5, 5));
    }

    TEST_F(ViewportUiManagerTest, TheBackButtonRemovesTheBorderBeforeItsCallbackRuns)
    {
        // A border without a callback has nothing to go back to. The back button exists but stays
        // hidden.
        m_manager.CreateViewportBorder("Without back", std::nullopt);
        m_manager.Update();
        QToolButton* back = BackButton();
        ASSERT_NE(back, nullptr);
        EXPECT_FALSE(back->isVisible());

        std::vector<bool> borderSeenByCallback;
        // Creating a border over an existing one replaces its title and callback but keeps the
        // same button widget, which is why the pointer taken above can still be used.
        m_manager.CreateViewportBorder("With back",
            VQStd::function<void()>(
                [this, &borderSeenByCallback]
                {
                    // The old border is already down when the callback runs, so this records
                    // false. In the other order, taking the border down after the callback would
                    // also remove the "Next" border created on the following line.
                    borderSeenByCallback.push_back(m_manager.GetViewportBorderVisible());
                    m_manager.CreateViewportBorder("Next", std::nullopt);
                }));
        m_manager.Update();
        EXPECT_TRUE(back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        EXPECT_EQ(borderSeenByCallback, std::vector<bool>{ false });
        EXPECT_TRUE(m_manager.GetViewportBorderVisible());
        // The border made by the callback has no callback of its own, so the button hides again.
        EXPECT_FALSE(back->isVisible());
        auto* title = Display().GetUiOverlay()->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), "Next");
        m_manager.ChangeViewportBorderText("Renamed");
        EXPECT_EQ(title->text(), "Renamed");
    }

    //! The back button's callback may close the viewport (its manager goes) or give it a new display; the button
    //! that the old display owns is still inside its click then (valgrind showed reads of the freed button).
    TEST_F(ViewportUiManagerTest, TheBackButtonsCallbackMayEndItsDisplay)
    {
        struct Case
        {
            const char* m_name;
            bool m_destroyManager;
        };
        for (const Case& c : { Case{ "manager destroyed", true }, Case{ "display replaced", false } })
        {
            auto manager = std::make_unique<ViewportUiManager>();
            manager->InitializeViewportUi(&m_parent, m_render);
            // Used only to find the button before the click. Afterwards this display has been let
            // go by its manager, and the pointer must not be followed.
            const ViewportUiDisplay* first = manager->GetViewportUiDisplay();
            manager->CreateViewportBorder("With back",
                VQStd::function<void()>(
                    [this, &manager, &c]
                    {
                        c.m_destroyManager ? manager.reset() : manager->InitializeViewportUi(&m_parent, m_render);
                    }));
            manager->Update();
            QPointer<QToolButton> back;
            // BackButton searches the overlay of the fixture's manager, so the button of this
            // manager has to be looked up separately.
            for (QToolButton* button : first->GetUiOverlay()->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
            {
                back = button;
            }
            ASSERT_TRUE(back) << c.m_name;
            QTest::mouseClick(back, Qt::LeftButton);
            EXPECT_EQ(manager == nullptr, c.m_destroyManager) << c.m_name;
            // The click came from no event loop: the deletions it deferred are run as the loop would run them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            EXPECT_TRUE(back.isNull()) << c.m_name << ": the old display goes once the click is over";
            // Only the replaced display leaves a manager to ask, and its new display must start
            // without a border.
            if (manager)
            {
                EXPECT_FALSE(manager->GetViewportBorderVisible()) << c.m_name;
            }
        }
    }

    //! As above, with a callback that asks the user something afterwards: its question runs an event loop of its own
    //! while the old display's button is still inside its click.
    TEST_F(ViewportUiManagerTest, TheBackButtonsCallbackMayEndItsDisplayAndThenWait)
    {
        for (const bool destroyManager : { true, false })
        {
            SCOPED_TRACE(destroyManager ? "manager destroyed" : "display replaced");
            auto manager = std::make_unique<ViewportUiManager>();
            manager->InitializeViewportUi(&m_parent, m_render);
            const ViewportUiDisplay* first = manager->GetViewportUiDisplay();
            // The callback reads this by reference, so it is declared first and filled in later.
            // The callback runs only on the click, by which time the pointer is set.
            QPointer<QToolButton> back;
            bool aliveAfterWaiting = false;
            manager->CreateViewportBorder("With back",
                VQStd::function<void()>(
                    [&]
                    {
                        // The lambda was handed to the manager that is reset here, and it goes on
                        // to use its captures. The function object therefore has to outlive the
                        // manager and display for as long as its own call lasts.
                        destroyManager ? manager.reset() : manager->InitializeViewportUi(&m_parent, m_render);
                        QEventLoop question;
                        QTimer::singleShot(20, &question, &QEventLoop::quit);
                        question.exec();
                        aliveAfterWaiting = !back.isNull();
                    }));
            manager->Update();
            for (QToolButton* button : first->GetUiOverlay()->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
            {
                back = button;
            }
            ASSERT_TRUE(back);
            // The click is sent from inside a running loop, so the question's loop is nested in
            // another one. The direct click of the previous test does not have that nesting.
            QEventLoop editor;
            QTimer::singleShot(0, &editor,
                [&]
                {
                    QTest::mouseClick(back, Qt::LeftButton);
                    editor.quit();
                });
            editor.exec();
            EXPECT_TRUE(aliveAfterWaiting) << "the old display went while its back button's click was being handled";
            // The loop has ended, so deletions still pending are sent explicitly before the button
            // is checked.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
            EXPECT_TRUE(back.isNull()) << "the old display outlived the click";
        }
    }

    //! As above, with the viewport closed while the callback's question is up: the display is let go from inside
    //! the question's event loop, and must still outlive the click that is waiting below it.
    TEST_F(ViewportUiManagerTest, TheBackButtonsCallbackMayHaveItsDisplayEndedWhileItWaits)
    {
        for (const bool destroyManager : { true, false })
        {
            SCOPED_TRACE(destroyManager ? "manager destroyed" : "display replaced");
            auto manager = std::make_unique<ViewportUiManager>();
            manager->InitializeViewportUi(&m_parent, m_render);
            const ViewportUiDisplay* first = manager->GetViewportUiDisplay();
            QPointer<QToolButton> back;
            bool ended = false;
            bool aliveAfterWaiting = false;
            manager->CreateViewportBorder("With back",
                VQStd::function<void()>(
                    [&]
                    {
                        QEventLoop question;
                        QTimer::singleShot(0, &question,
                            [&]
                            {
                                // Here the display is ended by the question's loop, not by the
                                // callback itself. Putting the deletion off until control returns
                                // to the current loop is not enough, because that loop runs on top
                                // of the click.
                                destroyManager ? manager.reset() : manager->InitializeViewportUi(&m_parent, m_render);
                                ended = true;
                                // Started only after the display has been ended, so the loop runs
                                // for another 20 milliseconds with the deletion pending.
                                QTimer::singleShot(20, &question, &QEventLoop::quit);
                            });
                        question.exec();
                        aliveAfterWaiting = !back.isNull();
                    }));
            manager->Update();
            for (QToolButton* button : first->GetUiOverlay()->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
            {
                back = button;
            }
            ASSERT_TRUE(back);
            QEventLoop editor;
            QTimer::singleShot(0, &editor,
                [&]
                {
                    QTest::mouseClick(back, Qt::LeftButton);
                    editor.quit();
                });
            editor.exec();
            // If the timer had not fired, the button would be alive simply because nothing had
            // ended its display, and the next check would prove nothing.
            ASSERT_TRUE(ended);
            EXPECT_TRUE(aliveAfterWaiting) << "the old display went while its back button's click was being handled";
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
            EXPECT_TRUE(back.isNull()) << "the old display outlived the click";
        }
    }

    TEST_F(ViewportUiManagerTest, TheWindowShowsOnlyTheBorderAndItsWidgetsOverAVisibleRenderWidget)
    {
        m_manager.Update();
        // With neither a border nor an element there is nothing to show, although the render
        // widget is visible.
        EXPECT_FALSE(Window().isVisible());
        // The window follows the render widget even while hidden. It is placed in global
        // coordinates, hence the mapping of the render widget's corner.
        EXPECT_EQ(Window().geometry(), QRect(m_render->mapToGlobal(QPoint(0, 0)), QSize(400, 300)));

        m_manager.CreateViewportBorder("Edit", std::nullopt);
        m_manager.Update();
        ASSERT_TRUE(Window().isVisible());
        const QRegion mask = Window().mask();
        EXPECT_TRUE(mask.contains(QPoint(2, 150)));   // left frame
        EXPECT_TRUE(mask.contains(QPoint(200, 20)));  // top frame
        EXPECT_TRUE(mask.contains(QPoint(397, 297))); // bottom right frame
        // The middle of the viewport is outside the mask, so the window does not cover what is
        // rendered there.
        EXPECT_FALSE(mask.contains(QPoint(200, 150)));
        // The first pixel inside the frame. The frame takes columns 0 to 4 on the left and rows 0
        // to 24 at the top, the same 5 and 25 that the border adds to the margins.
        EXPECT_FALSE(mask.contains(QPoint(5, 25)));

        // Painted in the border colour where the mask lets it through.
        const QImage image = Display().GetUiOverlay()->grab().toImage();
        EXPECT_EQ(QColor(image.pixel(2, 150)), QColor("#4A90E2"));

        // The border still exists, but hiding the render widget is enough to hide the window.
        m_render->hide();
        m_manager.Update();
        EXPECT_FALSE(Window().isVisible());
        m_render->show();
        // Now the render widget is visible again and the border is gone. The window needs both
        // something to show and a visible render widget.
        m_manager.RemoveViewportBorder();
        m_manager.Update();
        EXPECT_FALSE(Window().isVisible());
    }

    TEST_F(ViewportUiManagerTest, AWorldPlacedWidgetFollowsItsScreenPointEveryFrame)
    {
        UnitTest::ManipulatorTestViewport viewport(DefaultViewportId);
        // The same size as the render widget, so that projected screen points and overlay
        // positions use the same scale.
        viewport.m_camera.m_viewportSize = { 400, 300 };
        viewport.m_camera.m_fovOrZoom = 1.0f;
        auto label = std::make_shared<QLabel>("here");
        const ViewportUiElementId id = Display().AddViewportUiElement(label);
        // The camera looks at the origin, which falls in the middle of the screen: (400 / 2, 300 /
        // 2) = (200, 150). The label's top left corner goes there, not its centre.
        Display().PositionViewportUiElementFromWorldSpace(id, VQ::Vector3::CreateZero());
        EXPECT_FALSE(Display().GetViewportUiElementInfo(id).m_anchored);
        m_manager.Update();
        EXPECT_EQ(label->pos(), QPoint(200, 150));
        EXPECT_EQ(label->parentWidget(), Display().GetUiOverlay());

        // The camera moves one unit to the left: the origin moves right on screen.
        viewport.m_camera.m_position = VQ::Vector3(-1.0f, -10.0f, 0.0f);
        // The world position is kept and projected again in each update. The camera moved sideways
        // only, so x changes and y stays at 150.
        m_manager.Update();
        EXPECT_GT(label->pos().x(), 200);
        EXPECT_EQ(label->pos().y(), 150);
    }

    TEST_F(ViewportUiManagerTest, BadInputAssertsOrIsIgnored)
    {
        VqTest::RecordingTrace trace;
        // No alignment has the value 6: the conversion asserts and falls back to the top.
        EXPECT_EQ(GetQtAlignment(static_cast<Alignment>(6)), Qt::AlignTop);
        EXPECT_TRUE(trace.HasAssert("Unhandled ViewportUI Alignment 6"));

        auto label = std::make_shared<QLabel>("kept");
        const ViewportUiElementId id = Display().AddViewportUiElement(label);
        // A null widget is refused and gets the invalid id instead of an empty element.
        EXPECT_EQ(Display().AddViewportUiElement(nullptr), InvalidViewportUiElementId);
        Display().RemoveViewportUiElement(InvalidViewportUiElementId);
        EXPECT_TRUE(trace.Saw("Tried to remove a Viewport UI element using an invalid or removed ViewportUiElementId."));
        EXPECT_EQ(Display().GetViewportUiElement(id), label);
        EXPECT_EQ(Display().GetViewportUiElementId(label.get()), id);
        // An unknown id gives an empty description rather than a failure, so callers have to check
        // its widget.
        const ViewportUiElementInfo missing = Display().GetViewportUiElementInfo(ViewportUiElementId(42));
        EXPECT_EQ(missing.m_widget, nullptr);
        EXPECT_FALSE(missing.m_anchored);
        // A label is neither cluster nor switcher: those operations leave it alone.
        Display().UpdateCluster(id);
        Display().SetSwitcherActiveButton(id, ButtonId(1));

        // Removal detaches the widget, which lives on with whoever still holds it.
        Display().RemoveViewportUiElement(id);
        // The label is held by a shared pointer. Left as a child of the overlay, it would have a
        // second owner that deletes its children.
        EXPECT_EQ(label->parentWidget(), nullptr);
        EXPECT_EQ(label->text(), "kept");
    }

    TEST_F(ViewportUiManagerTest, ASecondInitializationWarnsAndStartsAFreshDisplay)
    {
        VqTest::RecordingTrace trace;
        const ClusterId cluster = m_manager.CreateCluster(Alignment::TopRight);
        m_manager.InitializeViewportUi(&m_parent, m_render);
        EXPECT_EQ(trace.Warnings(), std::vector<std::string>{ "ViewportUi: Viewport UI already initialized. Removing previous ViewportUiDisplay." });
        // Elements do not move to the new display, so the cluster's former element id finds
        // nothing there.
        EXPECT_EQ(Display().GetViewportUiElement(ViewportUiElementId(1)), nullptr);
        // The model stays: its buttons are still made, though nothing shows them.
        EXPECT_NE(m_manager.CreateClusterButton(cluster, m_icon), InvalidButtonId);
        // The model now has a cluster with a button but no element to show it, and the update must
        // get past that.
        m_manager.Update();
    }

    TEST_F(ViewportUiManagerTest, AClusterOfTheReplacedDisplayNeverNamesAnElementOfTheNewOne)
    {
        const ClusterId old = m_manager.CreateCluster(Alignment::TopRight);
        m_manager.InitializeViewportUi(&m_parent, m_render);
        // An element id remembered from the replaced display could equal the one this cluster's
        // element gets in the new display. The next two calls use the old cluster and would then
        // reach the new widget.
        const ClusterId fresh = m_manager.CreateCluster(Alignment::TopLeft);
        m_manager.CreateClusterButton(old, m_icon);
        m_manager.RemoveCluster(old);
        m_manager.Update();

        ASSERT_EQ(Display().GetUiOverlay()->findChildren<ViewportUiCluster*>().size(), 1);
        auto* shown = Display().GetUiOverlay()->findChildren<ViewportUiCluster*>().front();
        EXPECT_TRUE(shown->isVisible()) << "removing the old cluster leaves the new one";
        EXPECT_TRUE(shown->actions().isEmpty()) << "the old cluster's button goes to no widget";
        EXPECT_NE(m_manager.CreateClusterButton(fresh, m_icon), InvalidButtonId);
        // The button made for the new cluster does reach the widget, so the empty bar above was
        // not simply cut off from its model.
        EXPECT_EQ(shown->actions().size(), 1);
    }

    // A press asked for through the bus (a shortcut, a test) reaches the handlers as a click does; the handler that
    // ends its mode removes the element, the group whose handlers are being told included.
    TEST(ViewportUiManager, AHandlerOfAPressAskedThroughTheBusMayRemoveItsElement)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        // This test does not use the fixture, and Qt needs an application object before the first
        // widget can be made.
        VqTest::EditorApplication();
        // Without a display only the models exist, so the press has to survive the removal of its
        // group with no widget involved.
        for (const bool withDisplay : { false, true })
        {
            for (const bool isSwitcher : { false, true })
            {
                SCOPED_TRACE(std::string(isSwitcher ? "switcher" : "cluster") + (withDisplay ? ", shown" : ", no display"));
                QWidget parent;
                auto* render = new QWidget(&parent);
                ViewportUiManager manager;
                if (withDisplay)
                {
                    manager.InitializeViewportUi(&parent, render);
                }
                const ClusterId cluster = isSwitcher ? ClusterId() : manager.CreateCluster(Alignment::TopRight);
                const SwitcherId switcher = isSwitcher ? manager.CreateSwitcher(Alignment::Bottom) : SwitcherId();
                const ButtonId done = isSwitcher ? manager.CreateSwitcherButton(switcher, "icon.svg", "Done") : manager.CreateClusterButton(cluster, "icon.svg");
                ASSERT_NE(done, InvalidButtonId);
                // Records who heard the press: 1 for the handler that removes the element, 2 for
                // the one registered after it.
                std::vector<int> heard;
                VQ::EventHandler<ButtonId> ender(
                    [&](ButtonId)
                    {
                        heard.push_back(1);
                        isSwitcher ? manager.RemoveSwitcher(switcher) : manager.RemoveCluster(cluster);
                    });
                VQ::EventHandler<ButtonId> other([&](ButtonId) { heard.push_back(2); });
                isSwitcher ? manager.RegisterSwitcherEventHandler(switcher, ender) : manager.RegisterClusterEventHandler(cluster, ender);
                isSwitcher ? manager.RegisterSwitcherEventHandler(switcher, other) : manager.RegisterClusterEventHandler(cluster, other);
                isSwitcher ? manager.PressButton(switcher, done) : manager.PressButton(cluster, done);
                // Whether the second handler still hears a press whose group was removed by the
                // first is left open. Only the first one must have been told, and before any
                // other.
                ASSERT_FALSE(heard.empty());
                EXPECT_EQ(heard.front(), 1);
                // This may be 1 or 2, so the second press is compared with it rather than with a
                // fixed number.
                const std::size_t heardOnce = heard.size();
                // Nothing of the element is left to press.
                isSwitcher ? manager.PressButton(switcher, done) : manager.PressButton(cluster, done);
                EXPECT_EQ(heard.size(), heardOnce);
                // Widgets whose deletion was put off during the press go now, before this pass
                // destroys the manager and the parent window.
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    }

    TEST(ViewportUiManager, WithoutADisplayModelsAreKeptAndNothingIsShown)
    {
        // InitializeViewportUi is not called, so there is no display. Ids are counted and buttons
        // made in the model all the same.
        ViewportUiManager manager;
        const ClusterId cluster = manager.CreateCluster(Alignment::Top);
        EXPECT_EQ(cluster.Value(), 1u);
        EXPECT_NE(manager.CreateClusterButton(cluster, "icon.svg"), InvalidButtonId);
        manager.CreateViewportBorder("Edit", std::nullopt);
        // The border belongs to the display and not to a model, so the call above has no lasting
        // effect here.
        EXPECT_FALSE(manager.GetViewportBorderVisible());
        manager.Update();
        // The cluster never had an element, and its model must still be removable.
        manager.RemoveCluster(cluster);
    }
} // namespace
