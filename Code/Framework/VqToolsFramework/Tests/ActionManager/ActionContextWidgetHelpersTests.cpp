/*
 * Checks that the assign and remove helpers change a widget's context tag only once the hot key
 * services are up, and that removal from the wrong context is refused.
 */
#include <VqToolsFramework/ActionManager/ActionContextWidgetHelpers.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyManager.h>
#include <VqToolsFramework/ActionManager/HotKey/HotKeyWidgetRegistrationHelper.h>

#include <ActionManager/FakeActionManager.h>
#include <Editor/EditorTestHost.h>

#include <QWidget>

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework;

    class ActionContextWidgetHelpersTest : public VqTest::EditorTest
    {
    protected:
        // An unset dynamic property reads as an invalid QVariant, so isValid tells whether the
        // widget is tagged at all.
        static QVariant Tag(const QWidget& widget) { return widget.property("ActionContextWidgetIdentifier"); }
    };

    TEST_F(ActionContextWidgetHelpersTest, WidgetsJoinAndLeaveAContextThroughTheHotKeyServices)
    {
        EXPECT_TRUE(IsNewActionManagerEnabled());
        VqTest::FakeActionManager actions;
        // Gives the fake a watcher to return for this context; "missing" below has none.
        actions.AddContext("outliner");
        QWidget widget;
        {
            // Without the services (no editor host) nothing happens.
            AssignWidgetToActionContextHelper("outliner", &widget);
            RemoveWidgetFromActionContextHelper("outliner", &widget);
            EXPECT_FALSE(Tag(widget).isValid());
        }

        HotKeyManager manager;
        HotKeyWidgetRegistrationHelper registration;
        // The registration hook is sent by hand, and only after both services exist, since a
        // broadcast reaches only handlers already connected.
        ActionManagerRegistrationNotificationBus::Broadcast(&ActionManagerRegistrationNotifications::OnPostActionManagerRegistrationHook);
        AssignWidgetToActionContextHelper("outliner", &widget);
        EXPECT_EQ(Tag(widget).toString(), "outliner");
        RemoveWidgetFromActionContextHelper("missing", &widget);
        EXPECT_EQ(Tag(widget).toString(), "outliner") << "a refused removal changes nothing";
        RemoveWidgetFromActionContextHelper("outliner", &widget);
        EXPECT_FALSE(Tag(widget).isValid());
    }
} // namespace
