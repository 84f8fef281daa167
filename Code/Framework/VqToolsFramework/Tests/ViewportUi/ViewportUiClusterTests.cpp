/*
 * Checks the cluster toolbar against the button group it is built from, and then the callback
 * registry that refreshes widgets from their model. A click travels from a tool button through the
 * group to the connected handlers. Changes to the model travel the other way, and highlight and
 * disabled state reach the actions only when Update is called. The registry tests use plain
 * QObjects instead of actions, and cover objects or the registry itself being destroyed between
 * updates or in the middle of one.
 */
#include <VqToolsFramework/ViewportUi/ViewportUiCluster.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>
#include <Editor/EditorTestHost.h>
#include <Support/CallbackMatrix.h>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::ViewportUi;
    using namespace VqToolsFramework::ViewportUi::Internal;

    // A shown cluster over a group of two buttons, with ids 1 and 2. The tests keep the group as
    // well, so they can change the model behind the widget's back. The cluster is declared last
    // and is therefore destroyed first, while the group and the icon's folder still exist.
    class ViewportUiClusterTest : public VqTest::EditorTest
    {
    protected:
        ViewportUiClusterTest()
        {
            // The lock test compares rendered icons, so the buttons need an image file that really
            // loads.
            QImage red(16, 16, QImage::Format_ARGB32);
            red.fill(Qt::red);
            m_icon = (m_folder.Path() / "red.png").string();
            red.save(QString::fromStdString(m_icon));
            m_group = std::make_shared<ButtonGroup>();
            m_first = m_group->AddButton(m_icon.c_str());
            m_second = m_group->AddButton(m_icon.c_str());
            m_cluster = std::make_unique<ViewportUiCluster>(m_group);
            m_cluster->show();
        }

        VqTest::TempFolder m_folder;
        std::string m_icon;
        std::shared_ptr<ButtonGroup> m_group;
        ButtonId m_first, m_second;
        std::unique_ptr<ViewportUiCluster> m_cluster;
    };

    TEST_F(ViewportUiClusterTest, ClickingAButtonSignalsTheGroupWithItsId)
    {
        ASSERT_EQ(m_cluster->actions().size(), 2);
        EXPECT_EQ(m_cluster->orientation(), Qt::Vertical);
        std::vector<VQ::u64> pressed;
        VQ::EventHandler<ButtonId> handler([&pressed](ButtonId id) { pressed.push_back(id.Value()); });
        m_group->ConnectEventHandler(handler);

        for (QAction* action : m_cluster->actions())
        {
            QWidget* button = m_cluster->widgetForAction(action);
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        EXPECT_EQ(pressed.size(), 2u);
        // The order of the toolbar's actions is not part of this check. Sorted, the presses must
        // be ids 1 and 2, once each.
        std::sort(pressed.begin(), pressed.end());
        EXPECT_EQ(pressed, (std::vector<VQ::u64>{ 1, 2 }));
    }

    TEST_F(ViewportUiClusterTest, TheButtonsFollowTheModelWhenUpdated)
    {
        m_group->SetHighlightedButton(m_first);
        m_group->SetDisabledButton(m_second, true);
        int checked = 0, disabled = 0;
        for (QAction* action : m_cluster->actions())
        {
            checked += action->isChecked() ? 1 : 0;
        }
        EXPECT_EQ(checked, 0) << "nothing changes before Update";

        // The first loop left the count of checked actions at 0, so adding to it again counts just
        // the state after this update.
        m_cluster->Update();
        for (QAction* action : m_cluster->actions())
        {
            checked += action->isChecked() ? 1 : 0;
            disabled += action->isEnabled() ? 0 : 1;
        }
        EXPECT_EQ(checked, 1);
        EXPECT_EQ(disabled, 1);
    }

    TEST_F(ViewportUiClusterTest, RemovingAButtonDropsItsActionButNotTheModel)
    {
        m_cluster->RemoveButton(m_second);
        // The cluster has no button 9, so one action remains after both calls.
        m_cluster->RemoveButton(ButtonId(9));
        EXPECT_EQ(m_cluster->actions().size(), 1);
        EXPECT_NE(m_group->GetButton(m_second), nullptr);
        // The group still holds the second button while the bar has no action for it, and an
        // update has to cope with that difference.
        m_cluster->Update();
    }

    TEST_F(ViewportUiClusterTest, OneButtonAtATimeShowsTheLock)
    {
        // QIcon has no equality operator, so icons are compared by the pixels they render at a
        // fixed size.
        auto imageOf = [](QAction* action) { return action->icon().pixmap(24, 24).toImage(); };
        // Both buttons use the same file, so one unlocked image is the reference for both.
        const QImage plain = imageOf(m_cluster->actions()[0]);
        ASSERT_FALSE(plain.isNull());
        // Finds the locked actions by their looks: each one whose icon no longer renders as the
        // plain image.
        auto lockedActions = [&]()
        {
            std::vector<QAction*> locked;
            for (QAction* action : m_cluster->actions())
            {
                if (imageOf(action) != plain)
                {
                    locked.push_back(action);
                }
            }
            return locked;
        };
        m_cluster->SetButtonLocked(m_first, true);
        const std::vector<QAction*> firstLocked = lockedActions();
        ASSERT_EQ(firstLocked.size(), 1u);
        m_cluster->SetButtonLocked(m_second, true);
        const std::vector<QAction*> secondLocked = lockedActions();
        ASSERT_EQ(secondLocked.size(), 1u) << "locking a second button unlocks the first";
        EXPECT_NE(secondLocked[0], firstLocked[0]);
        // Unlocking has to restore the plain icon pixel for pixel, or the action would still be
        // listed as locked.
        m_cluster->SetButtonLocked(m_second, false);
        EXPECT_TRUE(lockedActions().empty());

        m_cluster->SetButtonTooltip(m_first, "Dimensions");
        // This pointer was found through the first button's lock, so it identifies that button's
        // action. It is still valid here because locking and unlocking change the action's icon
        // and keep the action.
        EXPECT_EQ(firstLocked[0]->toolTip(), QString("Dimensions"));
    }

    TEST(ViewportUiWidgetCallbacks, EachLiveObjectKeepsItsFirstCallbackAndDestroyedOnesAreDropped)
    {
        VqTest::RecordingTrace trace;
        ViewportUiWidgetCallbacks callbacks;
        auto kept = std::make_unique<QObject>();
        auto gone = std::make_unique<QObject>();
        std::vector<std::string> calls;
        callbacks.AddWidget(kept.get(), [&calls](QPointer<QObject>) { calls.push_back("first"); });
        // The object already has the callback given to AddWidget, so this one is ignored and never
        // shows up in the calls.
        callbacks.RegisterUpdateCallback(kept.get(), [&calls](QPointer<QObject>) { calls.push_back("second"); });
        callbacks.AddWidget(gone.get(), [&calls](QPointer<QObject>) { calls.push_back("gone"); });
        QObject stranger;
        // This object was never added, so the registration is reported and its callback dropped.
        callbacks.RegisterUpdateCallback(&stranger, [&calls](QPointer<QObject>) { calls.push_back("stranger"); });
        EXPECT_TRUE(trace.Saw("Unable to register a callback for an unregistered widget."));

        // The object goes while its entry is still registered. The updates must pass over that
        // entry, and the kept object's callback runs once in each of them.
        gone.reset();
        callbacks.Update();
        callbacks.Update();
        EXPECT_EQ(calls, (std::vector<std::string>{ "first", "first" }));

        // Removal ends the calls even though the object is still alive, so the count stays at 2.
        callbacks.RemoveWidget(kept.get());
        callbacks.Update();
        EXPECT_EQ(calls.size(), 2u);
    }
    //! The callbacks of a cluster's actions, with a flag that says whether they still exist.
    struct WalkedCallbacks
    {
        ViewportUiWidgetCallbacks m_callbacks;
        // Weak copies of this expire with the struct. As the last member it is destroyed before
        // the registry, so the flag is already gone when the registry's destructor runs.
        std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    };

    // An action's update callback may update again, remove its own or another action, or destroy what runs it (its
    // cluster going).
    TEST(ViewportUiWidgetCallbacks, AnUpdateCallbackMayUpdateRemoveActionsOrDestroyTheCallbacks)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        VqTest::CallbackCalls<WalkedCallbacks> calls;
        calls.make = [] { return std::make_unique<WalkedCallbacks>(); };
        calls.subscribe = [](WalkedCallbacks& walked, std::function<void()> callback) -> VqTest::CallbackCalls<WalkedCallbacks>::Token
        {
            // The registry does not own what is added to it. The token's deleter below holds this
            // pointer, which keeps the action alive for as long as its subscription.
            auto action = std::make_shared<QObject>();
            walked.m_callbacks.AddWidget(action.get(), [callback](QPointer<QObject>) { callback(); });
            const std::weak_ptr<bool> alive = walked.m_alive;
            ViewportUiWidgetCallbacks* const callbacks = &walked.m_callbacks;
            return VqTest::CallbackCalls<WalkedCallbacks>::Token(action.get(),
                [action, alive, callbacks](void*)
                {
                    // A token may be released after the registry has been destroyed. The raw
                    // registry pointer may be used only while the flag still exists.
                    if (!alive.expired())
                    {
                        callbacks->RemoveWidget(action.get());
                    }
                });
        };
        calls.trigger = [](WalkedCallbacks& walked) { walked.m_callbacks.Update(); };
        VqTest::RunCallbackMatrix(calls);
    }

    // Actions are not owned here and may be destroyed between two updates; the allocator then hands a destroyed action's
    // address to the next object.
    TEST(ViewportUiWidgetCallbacks, AnObjectAtTheAddressOfADestroyedOneRunsItsOwnCallback)
    {
        // Both ways of giving a callback are tried, since either could meet an entry left by the
        // destroyed object.
        for (const bool registeredLater : { false, true })
        {
            SCOPED_TRACE(registeredLater ? "callback registered after the object was added" : "callback given with the object");
            ViewportUiWidgetCallbacks callbacks;
            // Building both objects in one buffer makes the second have the first one's address
            // every time, where the heap would only make that likely.
            alignas(QObject) unsigned char storage[sizeof(QObject)];
            std::vector<std::string> calls;
            QObject* const gone = new (storage) QObject;
            callbacks.AddWidget(gone, [&calls](QPointer<QObject>) { calls.push_back("gone"); });
            // Only the object ends here. Its storage stays, ready for the next one.
            gone->~QObject();

            QObject* const next = new (storage) QObject;
            const auto nextCallback = [&calls](QPointer<QObject>) { calls.push_back("next"); };
            if (registeredLater)
            {
                // An object keeps its first callback, so an old entry surviving at this address
                // would cause the registration on the next line to be ignored. Adding the new
                // object has to replace that entry even when no callback comes with it.
                callbacks.AddWidget(next);
                callbacks.RegisterUpdateCallback(next, nextCallback);
            }
            else
            {
                callbacks.AddWidget(next, nextCallback);
            }
            callbacks.Update();
            next->~QObject();
            EXPECT_EQ(calls, std::vector<std::string>{ "next" });
        }
    }

    // A cluster hands out copies of its callbacks: a copy that lives on must not keep the walk of the destroyed original going.
    TEST(ViewportUiWidgetCallbacks, AnUpdateStopsWithItsDestroyedCallbacksWhileACopyOfThemLives)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        auto callbacks = std::make_unique<ViewportUiWidgetCallbacks>();
        QObject first;
        QObject second;
        bool secondRan = false;
        // This callback destroys the registry that is running it. The second object's callback
        // comes after it in the walk and must not be reached.
        callbacks->AddWidget(&first, [&callbacks](QPointer<QObject>) { callbacks.reset(); });
        callbacks->AddWidget(&second, [&secondRan](QPointer<QObject>) { secondRan = true; });
        const ViewportUiWidgetCallbacks copy = *callbacks;

        callbacks->Update();
        EXPECT_EQ(callbacks, nullptr);
        EXPECT_FALSE(secondRan) << "the walk went on over the callbacks it had destroyed";
    }
} // namespace
