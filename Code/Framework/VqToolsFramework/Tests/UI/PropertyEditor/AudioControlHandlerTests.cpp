#include "HandlerTestSupport.h"

#include <VqToolsFramework/UI/PropertyEditor/PropertyAudioCtrl.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostedWidget.h>
#include <Editor/ShowWidget.h>

#include <VqQtComponents/Components/Widgets/BrowseEdit.h>
#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <VqCore/Serialization/EditContext.h>

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
    using namespace VqToolsFramework;

    // The smallest object with an audio control field. It is reflected as "play", the name by
    // which the tests find its node.
    struct Sounds
    {
        VQ_TYPE_INFO(Sounds, "{4A2C6E81-5B7D-4F90-8C23-4D5E6F7A8B91}")
        CReflectedVarAudioControl m_play;
    };

    //! An audio editor's picker for one kind of control.
    class Picker : public AudioControlSelectorRequestBus::Handler
    {
    public:
        // The kind is the bus address, so two pickers for different kinds can be connected at once
        // without answering for each other.
        Picker(AudioPropertyType kind, VQStd::string answer)
            : m_answer(std::move(answer))
        {
            BusConnect(kind);
        }
        ~Picker() override { BusDisconnect(); }
        VQStd::string SelectAudioControl(std::string_view current) override
        {
            // The view is copied into a string because the text it refers to need not outlive the
            // call.
            m_asked.emplace_back(current);
            return m_answer;
        }
        VQStd::string m_answer;
        std::vector<std::string> m_asked;
    };

    // Owns one handler and one parentless widget for the tests that need no host window.
    class AudioControlHandlerTest : public VqTest::EditorTest
    {
    protected:
        AudioControlHandlerTest()
        {
            // The edit context is created before the audio type is reflected, so that it is there
            // for Reflect to find.
            m_app.Serialize().CreateEditContext();
            CReflectedVarAudioControl::Reflect(&m_app.Serialize());
            m_app.Serialize().Class<Sounds>()->Field("play", &Sounds::m_play);
            m_widget.reset(static_cast<AudioControlSelectorWidget*>(m_handler.CreateGUI(nullptr)));
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        AudioControlSelectorWidgetHandler m_handler;
        // Declared after the handler that created it, so the widget is destroyed first.
        std::unique_ptr<AudioControlSelectorWidget> m_widget;
    };

    // The second object starts with another name and no kind set. After the choice both have the
    // picked name and the Trigger kind, which shows that a write carries the kind along with the
    // name.
    TEST_F(AudioControlHandlerTest, ThePickerOfTheValuesKindChoosesAndTheChoiceReachesEveryObject)
    {
        Sounds first;
        Sounds second;
        first.m_play.m_controlName = "Play_Music";
        first.m_play.m_propertyType = Trigger;
        second.m_play.m_controlName = "Stop_Music";
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Sounds*>{ &first, &second });
        InstanceDataNode* play = tree.Field("play");
        // Attached before the read, so that a write caused by showing the value would be counted.
        VqTest::HandlerOwningEditor editor(m_handler, m_widget.get(), play);
        m_handler.ReadValuesIntoGUI_Internal(m_widget.get(), play);
        EXPECT_EQ(m_widget->GetBrowseEdit()->text(), "Play_Music");
        EXPECT_EQ(editor.m_writes, 0) << "reading never writes";

        Picker triggers(Trigger, "Play_Ambience");
        Picker switches(Switch, "Wrong");
        m_widget->OnOpenAudioControlSelector();
        // The picker is given the current name, once. The Switch picker must not hear of the
        // request at all.
        EXPECT_EQ(triggers.m_asked, (std::vector<std::string>{ "Play_Music" }));
        EXPECT_TRUE(switches.m_asked.empty());
        for (const Sounds* sounds : { &first, &second })
        {
            EXPECT_EQ(sounds->m_play.m_controlName, "Play_Ambience");
            EXPECT_EQ(sounds->m_play.m_propertyType, Trigger);
        }
        EXPECT_EQ(editor.m_finished, 1);
    }

    // Counts change signals: clearing an empty name gives 0, typing "Hit" and Return gives 1, a
    // second Return leaves it at 1, and clearing the name gives 2.
    TEST_F(AudioControlHandlerTest, ReturnAcceptsATypedNameAndClearingAnEmptyNameSaysNothing)
    {
        int changes = 0;
        QObject::connect(m_widget.get(), &AudioControlSelectorWidget::ControlNameChanged, [&changes](const QString&) { ++changes; });
        m_widget->OnClearControl();
        EXPECT_EQ(changes, 0);
        m_widget->resize(200, 18);
        // The window has to be active for the line edit to take the keyboard focus set below.
        ASSERT_TRUE(VqTest::ShowActive(*m_widget));
        QLineEdit* line = m_widget->GetBrowseEdit()->lineEdit();
        line->setFocus();
        QTest::keyClicks(line, "Hit");
        QTest::keyClick(line, Qt::Key_Return);
        EXPECT_EQ(m_widget->GetControlName(), "Hit");
        QTest::keyClick(line, Qt::Key_Return);
        EXPECT_EQ(changes, 1) << "Return without a change writes nothing";
        m_widget->OnClearControl();
        EXPECT_EQ(m_widget->GetControlName(), "");
        EXPECT_EQ(changes, 2);
    }

    // Commits a name by key, clear button or browse button, with two moments of destruction and
    // two ways of delivering the delete, twelve runs in all. The name must be written in each,
    // although the widget is given up along the way.
    TEST_F(AudioControlHandlerTest, AWidgetItsEditorDestroysWhenANameIsCommittedGoesOnlyAfterTheInputIsHandled)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        struct Case
        {
            const char* m_what;
            const char* m_expected;
            // The widget may be given up during the last input sent here, so the function must not
            // use it after that.
            std::function<void(AudioControlSelectorWidget&)> m_commit;
        };
        const Case cases[] = {
            { "Return", "Play_MusicHit",
                [](AudioControlSelectorWidget& w)
                {
                    QLineEdit* line = w.GetBrowseEdit()->lineEdit();
                    line->setFocus();
                    // Moves the cursor to the end without selecting, so the typed text is
                    // appended: "Play_Music" becomes "Play_MusicHit".
                    line->end(false);
                    QTest::keyClicks(line, "Hit");
                    QTest::keyClick(line, Qt::Key_Return);
                } },
            { "clear button", "",
                [](AudioControlSelectorWidget& w)
                {
                    QToolButton* clear = VqQtComponents::LineEdit::getClearButton(w.GetBrowseEdit()->lineEdit());
                    ASSERT_NE(clear, nullptr);
                    ASSERT_TRUE(clear->isVisible());
                    QTest::mouseClick(clear, Qt::LeftButton);
                } },
            { "browse button", "Play_MusicHit",
                [](AudioControlSelectorWidget& w)
                {
                    // The picker of the kind the widget has (a value without a kind leaves it unset).
                    Picker picker(w.GetPropertyType(), "Play_MusicHit");
                    auto* browse = w.findChild<QPushButton*>(QStringLiteral("attached-button"));
                    ASSERT_NE(browse, nullptr);
                    QTest::mouseClick(browse, Qt::LeftButton);
                    // The picker is local to this lambda, so what it was asked is checked here. It
                    // does not need the widget, which may already be on its way out.
                    EXPECT_EQ(picker.m_asked, std::vector<std::string>{ "Play_Music" });
                } },
        };
        for (const Case& c : cases)
        for (const bool whenWritten : { false, true })
        for (const bool deliveredInside : { false, true })
        {
            SCOPED_TRACE(c.m_what);
            SCOPED_TRACE(whenWritten ? "destroyed as the name is written" : "destroyed as the edit ends");
            SCOPED_TRACE(deliveredInside ? "deleted inside the input" : "deleted later");
            Sounds sounds;
            sounds.m_play.m_controlName = "Play_Music";
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Sounds*>{ &sounds });
            InstanceDataNode* play = tree.Field("play");
            QWidget host;
            QPointer<QWidget> widget = VqTest::ShownControl(m_handler, host, play, 240);
            ASSERT_TRUE(widget);
            VqTest::HandlerOwningEditor editor(m_handler, widget, play);
            // Exactly one of the two destroy flags is set in each run.
            editor.m_destroyWhenFinished = !whenWritten;
            editor.m_destroyWhenWritten = whenWritten;
            editor.m_deletesDeliveredInside = deliveredInside;
            // The line edit or its button goes on with the key or click after the widget has told of the new name.
            c.m_commit(*static_cast<AudioControlSelectorWidget*>(widget.data()));
            EXPECT_EQ(sounds.m_play.m_controlName, c.m_expected);
            EXPECT_EQ(editor.m_writes, 1);
            // When the write itself destroys the widget, no end of the edit may follow, so 0 is
            // expected. Otherwise the edit ends once.
            EXPECT_EQ(editor.m_finished, whenWritten ? 0 : 1) << "an edit is ended only by the control still editing";
            VqTest::ExpectGoneOnceTheInputIsHandled(editor, widget);
            EXPECT_EQ(VqTest::OpenWindowsOf<QLineEdit>(), 0) << "the line of a widget deleted during its input outlived it";
        }
    }

    // Clicks the browse button when nobody can answer for the Trigger kind. The stored name and
    // the shown text must stay, and nothing may be written.
    TEST_F(AudioControlHandlerTest, TheBrowseButtonWithoutAPickerForTheKindKeepsTheName)
    {
        struct Case
        {
            const char* m_what;
            bool m_otherKindsPicker;
        };
        const Case cases[] = { { "no audio editor at all", false }, { "a picker for another kind only", true } };
        for (const Case& c : cases)
        {
            Sounds sounds;
            sounds.m_play.m_controlName = "Play_Music";
            sounds.m_play.m_propertyType = Trigger;
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Sounds*>{ &sounds });
            InstanceDataNode* play = tree.Field("play");
            VqTest::HandlerOwningEditor editor(m_handler, m_widget.get(), play);
            m_handler.ReadValuesIntoGUI_Internal(m_widget.get(), play);
            // Connected for the rest of this pass in the second case and absent in the first. Its
            // answer "Wrong" would show up in the name if the request reached it.
            std::unique_ptr<Picker> other = c.m_otherKindsPicker ? std::make_unique<Picker>(Switch, "Wrong") : nullptr;
            m_widget->resize(200, 18);
            ASSERT_TRUE(VqTest::ShowActive(*m_widget));
            auto* browse = m_widget->findChild<QPushButton*>(QStringLiteral("attached-button"));
            ASSERT_NE(browse, nullptr);
            QTest::mouseClick(browse, Qt::LeftButton);
            EXPECT_EQ(sounds.m_play.m_controlName, "Play_Music") << c.m_what;
            EXPECT_EQ(m_widget->GetBrowseEdit()->text(), "Play_Music") << c.m_what;
            EXPECT_EQ(editor.m_writes, 0) << c.m_what;
            if (other)
            {
                EXPECT_TRUE(other->m_asked.empty()) << c.m_what;
            }
        }
    }

    // NumTypes serves as the unset kind: setting it leaves the widget at Rtpc. The test also
    // covers the kind names, the handler's registration values and the reflection of the audio
    // type.
    TEST_F(AudioControlHandlerTest, AnUnsetKindNeverReplacesTheWidgetsKind)
    {
        m_widget->SetPropertyType(Rtpc);
        m_widget->SetPropertyType(NumTypes);
        EXPECT_EQ(m_widget->GetPropertyType(), Rtpc);
        QMimeData data;
        data.setText("Play");
        // Plain text is not accepted as a dropped audio control, even by a widget that has a kind.
        EXPECT_FALSE(m_widget->IsCorrectMimeData(&data));
        const std::pair<AudioPropertyType, const char*> names[] = { { Trigger, "AudioTrigger" }, { Rtpc, "AudioRTPC" }, { Switch, "AudioSwitch" },
            { SwitchState, "AudioSwitchState" }, { Environment, "AudioEnvironment" }, { Preload, "AudioPreloadRequest" }, { NumTypes, "" },
            { AudioPropertyType(9), "" } };
        // The unset kind and the out-of-range value 9 both have to give an empty name.
        for (const auto& [kind, name] : names)
        {
            EXPECT_EQ(AudioControlSelectorWidget::GetResourceSelectorNameFromType(kind), name) << kind;
        }
        EXPECT_EQ(m_handler.GetHandlerName(), 0x16E7CA6Eu);
        EXPECT_TRUE(m_handler.IsDefaultHandler());
        EXPECT_NE(m_app.Serialize().FindClassData(VQ::VqTypeInfo<CReflectedVarAudioControl>::Uuid()), nullptr);
    }

    //! A picker whose own event loop lets the property editor close the panel that holds the widget.
    class ClosingPicker : public AudioControlSelectorRequestBus::Handler
    {
    public:
        // Keeps a reference to the fixture's owning pointer, not to the widget, so that resetting
        // it deletes the widget and leaves the fixture with null.
        explicit ClosingPicker(std::unique_ptr<AudioControlSelectorWidget>& widget)
            : m_widget(widget)
        {
            BusConnect(NumTypes); // a new widget asks the address of the unset kind
        }
        ~ClosingPicker() override { BusDisconnect(); }
        VQStd::string SelectAudioControl(std::string_view) override
        {
            // Deletes the widget while its own OnOpenAudioControlSelector is still waiting for
            // this call to return. The answer returned next has no widget left to go to.
            m_widget.reset();
            return "Chosen_While_Gone";
        }
        std::unique_ptr<AudioControlSelectorWidget>& m_widget;
    };

    // After the picker returns, the widget's function must notice that its object is gone and
    // leave without touching a member or emitting a signal.
    TEST_F(AudioControlHandlerTest, AWidgetClosedWhileThePickerIsOpenTakesNoAnswer)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        int changes = 0;
        QObject::connect(m_widget.get(), &AudioControlSelectorWidget::ControlNameChanged, [&changes](const QString&) { ++changes; });
        ClosingPicker picker(m_widget);
        // The call is made through a plain pointer because the owning one becomes null during it.
        // The plain pointer must not be used after the call.
        AudioControlSelectorWidget* widget = m_widget.get();
        widget->OnOpenAudioControlSelector();
        EXPECT_EQ(m_widget, nullptr);
        EXPECT_EQ(changes, 0);
    }
} // namespace
