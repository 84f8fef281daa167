/*
 * Checks push buttons in a property row, which send the property editor a notification rather than
 * a new value. NotifyRecorder connects to the editor's message bus in the editor's place, so it
 * must exist before the input it is to hear. The tests press and release the button and look at
 * the notification, at the row's context menu and shortcuts while it is held, and at a button
 * deleted from within its own notification. Two more settle where the button's text and tooltip
 * come from.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/UI/PropertyEditor/PropertyButtonCtrl.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <VqCore/Serialization/EditContext.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
    using namespace VqToolsFramework;
    using VqTest::ValueAttribute;

    // m_label holds text and m_empty does not, which lets one string handler be tested with and
    // without a value to show.
    struct Actions
    {
        VQ_TYPE_INFO(Actions, "{8F2A4C61-3B5D-4E78-9A01-2C3D4E5F6A71}")
        bool m_run = false;
        VQStd::string m_label = "Bake";
        VQStd::string m_empty;
    };

    //! Counts what the property editor is asked for.
    class NotifyRecorder : public PropertyEditorGUIMessagesBus::Handler
    {
    public:
        NotifyRecorder() { BusConnect(); }
        ~NotifyRecorder() override { BusDisconnect(); }
        void RequestPropertyNotify(QWidget* widget) override { m_notified.push_back(widget); }
        void RequestWrite(QWidget*) override { ++m_writes; }
        // Widgets in the order they asked. A subclass below deletes the widget after it is
        // recorded, so entries may only be counted or compared, not followed.
        std::vector<QWidget*> m_notified;
        int m_writes = 0;
    };

    class ButtonHandlerTest : public VqTest::EditorTest
    {
    protected:
        ButtonHandlerTest()
        {
            m_app.Serialize().Class<Actions>()->Field("run", &Actions::m_run)->Field("label", &Actions::m_label)->Field("empty", &Actions::m_empty);
            // The display name of m_empty, "Rebuild", differs from its serialized name "empty", so
            // a button's text tells which of the two was used.
            m_app.Serialize().CreateEditContext()->Class<Actions>("Actions", "")
                ->DataElement(0, &Actions::m_run, "Run", "")
                ->DataElement(0, &Actions::m_label, "Label", "")
                ->DataElement(0, &Actions::m_empty, "Rebuild", "");
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
    };

    TEST_F(ButtonHandlerTest, ReleasingTheButtonAsksForTheNotificationAndWritesNothing)
    {
        ButtonGenericHandler handler;
        std::unique_ptr<PropertyButtonCtrl> control(static_cast<PropertyButtonCtrl*>(handler.CreateGUI(nullptr)));
        EXPECT_TRUE(handler.HandlesType(VQ::VqTypeInfo<float>::Uuid()));
        EXPECT_EQ(handler.GetHandlerName(), 0x3A06AC3Du);
        control->resize(120, 24);
        control->show();
        NotifyRecorder recorder;
        QTest::mousePress(control->GetPushButton(), Qt::LeftButton);
        EXPECT_TRUE(recorder.m_notified.empty()) << "a press is reported on release";
        EXPECT_EQ(control->contextMenuPolicy(), Qt::PreventContextMenu);
        // Qt offers a key as ShortcutOverride before it triggers a shortcut; a widget that accepts
        // it keeps the shortcut from firing.
        QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier);
        QApplication::sendEvent(control->GetPushButton(), &shortcut);
        EXPECT_TRUE(shortcut.isAccepted()) << "shortcuts wait while the button is held";
        QTest::mouseRelease(control->GetPushButton(), Qt::LeftButton);
        // The notification names the whole control the handler created, not the push button inside
        // it.
        EXPECT_EQ(recorder.m_notified, (std::vector<QWidget*>{ control.get() }));
        EXPECT_EQ(control->contextMenuPolicy(), Qt::DefaultContextMenu);
        EXPECT_EQ(recorder.m_writes, 0);
    }

    TEST_F(ButtonHandlerTest, ThePressEndsWithTheHoldHoweverTheButtonIsLetGo)
    {
        struct Release
        {
            const char* m_name;
            std::function<QPoint(const QPushButton&)> m_at;
        };
        // Let go away from the button without a move before it, the button is no longer down but says no `released`.
        const Release releases[] = {
            { "on the button", [](const QPushButton& button) { return button.rect().center(); } },
            { "off the button", [](const QPushButton& button) { return button.rect().bottomRight() + QPoint(30, 30); } },
        };
        for (const Release& release : releases)
        {
            SCOPED_TRACE(release.m_name);
            ButtonGenericHandler handler;
            QWidget row;
            row.resize(200, 60);
            // With this policy the row emits a signal for each context menu request that reaches
            // it, which makes the requests countable.
            row.setContextMenuPolicy(Qt::CustomContextMenu);
            int rowMenus = 0;
            QObject::connect(&row, &QWidget::customContextMenuRequested, &row, [&rowMenus] { ++rowMenus; });
            auto* control = static_cast<PropertyButtonCtrl*>(handler.CreateGUI(&row));
            control->setGeometry(0, 0, 120, 24);
            ASSERT_TRUE(VqTest::ShowActive(row));
            QPushButton* button = control->GetPushButton();
            VqTest::RightClick(*button);
            ASSERT_EQ(rowMenus, 1) << "a right click on the button asks the row for its menu";

            QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
            VqTest::RightClick(*button);
            EXPECT_EQ(rowMenus, 1) << "held, the button keeps the row's menu away";
            // The second row releases 30 pixels right of and below the bottom right corner: for a
            // 100 by 20 button that is (129, 49), outside its rectangle. The hold must end there
            // too.
            QTest::mouseRelease(button, Qt::LeftButton, {}, release.m_at(*button));
            EXPECT_FALSE(button->isDown());
            VqTest::RightClick(*button);
            EXPECT_EQ(rowMenus, 2) << "the row's menu comes back once the button is no longer held";
            QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier);
            // Cleared first, so that isAccepted afterwards shows what the button did with the
            // event.
            shortcut.ignore();
            QApplication::sendEvent(button, &shortcut);
            EXPECT_FALSE(shortcut.isAccepted()) << "shortcuts work again";
        }
    }

    // The editor answers the notification, and a refresh it asks for may rebuild the row, and so the button, at once.
    TEST_F(ButtonHandlerTest, ANotificationThatDestroysTheButtonEndsThePressCleanly)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Rebuilder : NotifyRecorder
        {
            void RequestPropertyNotify(QWidget* widget) override
            {
                // Recorded before the delete. Both happen inside the button's mouse release, so
                // the code that sent the notification returns into a control that is gone.
                NotifyRecorder::RequestPropertyNotify(widget);
                delete widget;
            }
        } rebuilder;
        ButtonGenericHandler handler;
        // Kept as a raw pointer because the recorder deletes the control; a unique_ptr would
        // delete it a second time.
        auto* control = static_cast<PropertyButtonCtrl*>(handler.CreateGUI(nullptr));
        const QPointer<QWidget> guard(control);
        control->resize(120, 24);
        control->show();
        QTest::mouseClick(control->GetPushButton(), Qt::LeftButton);
        EXPECT_TRUE(guard.isNull());
        EXPECT_EQ(rebuilder.m_notified.size(), 1u);
    }

    TEST_F(ButtonHandlerTest, TheTextComesFromTheStringTheAttributeOrTheFieldName)
    {
        Actions actions;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Actions*>{ &actions });
        struct Case
        {
            const char* m_field;
            const char* m_attributeText; // null: no attribute
            const char* m_shown;
        };
        // The order of preference: the string's own value, then a non-empty attribute, then the
        // display name. So "Bake" beats "Ignored", "Go" fills in for an empty string, and a bool
        // given an empty attribute falls through to "Run".
        const Case cases[] = {
            { "label", "Ignored", "Bake" },
            { "empty", "Go", "Go" },
            { "empty", nullptr, "Rebuild" },
            { "run", "Start", "Start" },
            { "run", "", "Run" },
        };
        ButtonStringHandler strings;
        ButtonBoolHandler bools;
        for (const Case& c : cases)
        {
            PropertyHandlerBase& handler = std::string(c.m_field) == "run" ? static_cast<PropertyHandlerBase&>(bools) : strings;
            // A new control for each row, so that attribute text from an earlier row cannot
            // linger.
            std::unique_ptr<PropertyButtonCtrl> control(static_cast<PropertyButtonCtrl*>(handler.CreateGUI(nullptr)));
            if (c.m_attributeText)
            {
                ValueAttribute<const char*> text(c.m_attributeText);
                static_cast<ButtonStringHandler&>(strings).ConsumeAttribute(control.get(), ButtonHandlerCommon::ButtonTextId, text.Reader(), c.m_field);
            }
            handler.ReadValuesIntoGUI_Internal(control.get(), tree.Field(c.m_field));
            EXPECT_EQ(control->GetButtonText().toStdString(), c.m_shown) << c.m_field;
        }
        // The bool only lends its name to the button; creating and reading leave its value alone.
        EXPECT_FALSE(actions.m_run);
    }

    TEST_F(ButtonHandlerTest, EmptyAttributesNeverClearEarlierOnes)
    {
        ButtonGenericHandler handler;
        std::unique_ptr<PropertyButtonCtrl> control(static_cast<PropertyButtonCtrl*>(handler.CreateGUI(nullptr)));
        handler.ConsumeAttribute(control.get(), ButtonHandlerCommon::ButtonTooltipId, ValueAttribute<const char*>("Bakes the lights").Reader(), "Bake");
        handler.ConsumeAttribute(control.get(), ButtonHandlerCommon::ButtonTooltipId, ValueAttribute<const char*>("").Reader(), "Bake");
        // A number is no usable text, so the button keeps its empty one. Nothing is read into the
        // control here, so no field name steps in either.
        handler.ConsumeAttribute(control.get(), ButtonHandlerCommon::ButtonTextId, ValueAttribute<int>(3).Reader(), "Bake");
        EXPECT_EQ(control->GetPushButton()->toolTip(), "Bakes the lights");
        EXPECT_EQ(control->GetButtonText(), "");
    }
} // namespace
