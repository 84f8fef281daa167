/*
 * Checks the control that edits a colour as text and through a picker dialog, for VQ::Color fields
 * and for Vector3 fields used as colours. The fixture makes one handler and one control; a typical
 * test reads a Lamp field into a control, types, clicks or drives the picker, and then looks at
 * what the lamp holds. What the control shows is coarser than what the field stores, so several
 * checks are about leaving stored values alone until a person really edits them. Others destroy
 * the control in the middle of a key press or while the picker closes.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/UI/PropertyEditor/PropertyColorCtrl.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostedWidget.h>
#include <Editor/ShowWidget.h>

#include <VqQtComponents/Components/Widgets/ColorPicker.h>


#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace
{
    using namespace VqToolsFramework;
    using VqTest::ValueAttribute;

    // The green of m_tint lies between two eight-bit steps: 0.5 * 255 is 127.5, shown as 128, and
    // 128 / 255 reads back as about 0.502. A needless round trip through the control therefore
    // leaves a trace.
    struct Lamp
    {
        VQ_TYPE_INFO(Lamp, "{1C8D3E55-7A2B-4F69-9D10-3E4F5A6B7C01}")
        VQ::Color m_tint = VQ::Color(1.0f, 0.5f, 0.0f, 1.0f);
        VQ::Vector3 m_glow = VQ::Vector3(0.0f, 1.0f, 0.0f);
    };

    bool HasLabel(QWidget* root, const QString& text)
    {
        // Looks through children at any depth, hidden ones included, and wants the whole text to
        // match.
        for (QLabel* label : root->findChildren<QLabel*>())
        {
            if (label->text() == text)
            {
                return true;
            }
        }
        return false;
    }

    class ColorHandlerTest : public VqTest::EditorTest
    {
    protected:
        ColorHandlerTest()
        {
            m_app.Serialize().Class<Lamp>()->Field("tint", &Lamp::m_tint)->Field("glow", &Lamp::m_glow);
            // No parent, so the fixture owns it. m_control is declared after m_handler and is thus
            // destroyed before the handler that made it.
            m_control.reset(static_cast<PropertyColorCtrl*>(m_handler.CreateGUI(nullptr)));
        }

        void Show()
        {
            m_control->resize(240, 24);
            ASSERT_TRUE(VqTest::ShowActive(*m_control));
        }

        // Types over the old text but does not commit: the caller sends Return or moves the focus.
        // The characters arrive one by one, so the field can refuse one in the middle and take the
        // next.
        void Retype(const char* text)
        {
            m_control->GetTextEdit()->setFocus();
            m_control->GetTextEdit()->selectAll();
            QTest::keyClicks(m_control->GetTextEdit(), text);
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        VQColorPropertyHandler m_handler;
        std::unique_ptr<PropertyColorCtrl> m_control;
        Lamp m_lamp;
    };

    TEST_F(ColorHandlerTest, TheTextShowsEightBitComponentsWithAlphaOnlyWhenAsked)
    {
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Lamp*>{ &m_lamp });
        m_handler.ReadValuesIntoGUI_Internal(m_control.get(), tree.Field("tint"));
        EXPECT_EQ(m_control->GetTextEdit()->text(), "255,128,0");
        m_handler.ConsumeAttribute(m_control.get(), VQColorPropertyHandler::AlphaChannelId, ValueAttribute<bool>(true).Reader(), "Tint");
        // Read again so the text is built with the alpha component that the attribute has just
        // turned on: three numbers become four.
        m_handler.ReadValuesIntoGUI_Internal(m_control.get(), tree.Field("tint"));
        EXPECT_EQ(m_control->GetTextEdit()->text(), "255,128,0,255");
        // Samples the middle of a 32 by 16 icon, away from a possible border.
        EXPECT_EQ(m_control->GetSwatchButton()->icon().pixmap(32, 16).toImage().pixelColor(16, 8), QColor(255, 128, 0));

        // The same wrongly typed attribute comes twice, yet one warning is expected, and the alpha
        // setting from before stays on.
        for (int i = 0; i < 2; ++i)
        {
            m_handler.ConsumeAttribute(m_control.get(), VQColorPropertyHandler::AlphaChannelId, ValueAttribute<VQStd::string>("yes").Reader(), "Tint");
        }
        EXPECT_TRUE(m_control->IsAlphaChannelEnabled());
        EXPECT_EQ(m_trace.Warnings(),
            (std::vector<std::string>{ "VQColorPropertyHandler: Failed to read 'AlphaChannel' attribute from property 'Tint'; expected `bool' type" }));
    }

    TEST_F(ColorHandlerTest, TypedTextIsWrittenOnceAndInvalidTextIsRefused)
    {
        Lamp other;
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Lamp*>{ &m_lamp, &other });
        InstanceDataNode* tint = tree.Field("tint");
        m_handler.ReadValuesIntoGUI_Internal(m_control.get(), tint);
        Show();
        VqTest::HandlerOwningEditor editor(m_handler, m_control.get(), tint);
        // Spaces around the numbers are accepted and are gone once the text is committed.
        Retype("10 , 20 ,30");
        QTest::keyClick(m_control->GetTextEdit(), Qt::Key_Return);
        EXPECT_EQ(editor.m_writes, 1) << "return and the end of editing commit once";
        EXPECT_EQ(m_control->GetTextEdit()->text(), "10,20,30");
        // Both lamps receive the typed colour, while their alpha of 1 stays, as no alpha was
        // typed.
        for (const Lamp* lamp : { &m_lamp, &other })
        {
            EXPECT_NEAR(lamp->m_tint.GetR(), 10.0f / 255.0f, 1e-6f);
            EXPECT_NEAR(lamp->m_tint.GetB(), 30.0f / 255.0f, 1e-6f);
            EXPECT_EQ(lamp->m_tint.GetA(), 1.0f);
        }

        // The comma after the third number is refused and the 4 that follows is taken as its next
        // digit, so 3 becomes 34.
        Retype("1,2,3,4");
        EXPECT_EQ(m_control->GetTextEdit()->text(), "1,2,34") << "a fourth number cannot be started without alpha";
        Retype("1,2,");
        QTest::keyClick(m_control->GetTextEdit(), Qt::Key_Return);
        EXPECT_EQ(m_control->GetTextEdit()->text(), "1,2,") << "return commits only acceptable text";
        // Taking the focus away ends the editing. Return left "1,2," standing; this step replaces
        // it with the last accepted colour and writes nothing.
        m_control->GetSwatchButton()->setFocus();
        EXPECT_EQ(m_control->GetTextEdit()->text(), "10,20,30") << "leaving incomplete text puts the current colour back";
        EXPECT_EQ(editor.m_writes, 1);
        // Two or more ends against one write: an edit can finish without having written.
        EXPECT_GE(editor.m_finished, 2);
    }

    TEST_F(ColorHandlerTest, TypingTheColourOfAFieldWithoutAlphaKeepsEachObjectsAlpha)
    {
        // Without the alpha component the text shows and takes red, green and blue only: the alpha each selected
        // object holds is no part of the edit.
        m_lamp.m_tint = VQ::Color(1.0f, 0.5f, 0.0f, 0.25f);
        // Alphas 0.25 and 0.75 differ from each other and from 1, so writing one whole colour to
        // both lamps would be noticed. Both are exact in a float, which allows the comparison with
        // EXPECT_EQ.
        Lamp other;
        other.m_tint = VQ::Color(0.0f, 0.0f, 1.0f, 0.75f);
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Lamp*>{ &m_lamp, &other });
        InstanceDataNode* tint = tree.Field("tint");
        m_handler.ReadValuesIntoGUI_Internal(m_control.get(), tint);
        Show();
        VqTest::HandlerOwningEditor editor(m_handler, m_control.get(), tint);
        Retype("10,20,30");
        QTest::keyClick(m_control->GetTextEdit(), Qt::Key_Return);
        ASSERT_EQ(editor.m_writes, 1);
        EXPECT_NEAR(m_lamp.m_tint.GetR(), 10.0f / 255.0f, 1e-6f);
        EXPECT_NEAR(other.m_tint.GetB(), 30.0f / 255.0f, 1e-6f);
        EXPECT_EQ(m_lamp.m_tint.GetA(), 0.25f);
        EXPECT_EQ(other.m_tint.GetA(), 0.75f);
    }

    TEST_F(ColorHandlerTest, FocusPassingThroughTheTextWritesNothing)
    {
        // The text shows eight-bit components of the first lamp's tint: read back, they are another colour.
        struct Case
        {
            const char* what;
            std::vector<VQ::Color> tints;
        };
        // In the first case writing the text back would turn green 0.5 into about 0.502. In the
        // second it would give the blue lamp the orange of the first.
        const Case cases[] = {
            { "a green between two eight-bit steps", { VQ::Color(1.0f, 0.5f, 0.0f, 1.0f) } },
            { "lamps of different tints", { VQ::Color(1.0f, 0.5f, 0.0f, 1.0f), VQ::Color(0.0f, 0.0f, 1.0f, 1.0f) } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            // Sized once before the addresses are taken: growing the vector later would move the
            // lamps and leave the pointers stale.
            std::vector<Lamp> lamps(c.tints.size());
            std::vector<Lamp*> pointers;
            for (std::size_t i = 0; i < lamps.size(); ++i)
            {
                lamps[i].m_tint = c.tints[i];
                pointers.push_back(&lamps[i]);
            }
            VqTest::ObjectTree tree(m_app.Serialize(), pointers);
            InstanceDataNode* tint = tree.Field("tint");
            m_handler.ReadValuesIntoGUI_Internal(m_control.get(), tint);
            Show();
            VqTest::HandlerOwningEditor editor(m_handler, m_control.get(), tint);
            // Focus comes and goes with no key in between, so the end of editing has to see that
            // the text was not changed.
            QTest::mouseClick(m_control->GetTextEdit(), Qt::LeftButton);
            ASSERT_TRUE(m_control->GetTextEdit()->hasFocus());
            m_control->GetSwatchButton()->setFocus();
            ASSERT_FALSE(m_control->GetTextEdit()->hasFocus());
            EXPECT_EQ(editor.m_writes, 0);
            for (std::size_t i = 0; i < lamps.size(); ++i)
            {
                // Compared exactly, since a tolerance might hide the small step from 0.5 to 128 /
                // 255.
                EXPECT_TRUE(lamps[i].m_tint == c.tints[i]) << "lamp " << i << " green " << lamps[i].m_tint.GetG();
            }
            EXPECT_EQ(m_control->GetTextEdit()->text(), "255,128,0");
        }
    }

    TEST_F(ColorHandlerTest, AControlItsEditorDestroysOnReturnGoesOnlyAfterTheKeyIsHandled)
    {
        for (const bool deliveredInside : { false, true })
        {
        SCOPED_TRACE(deliveredInside ? "deleted inside the key press" : "deleted later");
        // The pass before released the fixture's control and had it destroyed, so the second pass
        // needs a new one.
        if (!m_control)
        {
            m_control.reset(static_cast<PropertyColorCtrl*>(m_handler.CreateGUI(nullptr)));
        }
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Lamp*>{ &m_lamp });
        m_handler.ReadValuesIntoGUI_Internal(m_control.get(), tree.Field("tint"));
        QWidget host;
        host.resize(240, 24);
        m_control->setParent(&host);
        ASSERT_TRUE(VqTest::ShowActive(host));
        // The host became the parent above, so the unique_ptr lets go here; from now on the host
        // or the editor deletes the control.
        QPointer<PropertyColorCtrl> control(m_control.release());
        VqTest::HandlerOwningEditor editor(m_handler, control, tree.Field("tint"));
        editor.m_destroyWhenFinished = true;
        editor.m_deletesDeliveredInside = deliveredInside;
        QLineEdit* text = control->GetTextEdit();
        text->setFocus();
        text->selectAll();
        // Each row types a colour of its own, or the second would change nothing.
        const int green = deliveredInside ? 40 : 20;
        QTest::keyClicks(text, QStringLiteral("10,%1,30").arg(green));
        QTest::keyClick(text, Qt::Key_Return);
        EXPECT_EQ(editor.m_writes, 1);
        EXPECT_EQ(editor.m_finished, 1);
        EXPECT_EQ(editor.m_heardFromDestroyed, 0) << "a control given up says nothing more";
        EXPECT_NEAR(m_lamp.m_tint.GetG(), float(green) / 255.0f, 1e-6f);
        // Gone or hidden are both allowed here, as the deletion itself may still be waiting.
        EXPECT_TRUE(control.isNull() || control->isHidden()) << "the control is gone from sight at once";
        // A delete held for the end of the key press is made from the event loop.
        QCoreApplication::processEvents();
        // processEvents does not deliver deferred deletes by itself when no event loop is running,
        // so they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(control.isNull());
        EXPECT_EQ(VqTest::OpenWindowsOf<QLineEdit>(), 0) << "the text of a control deleted during its key press outlived it";
        }
    }

    TEST_F(ColorHandlerTest, ThePickerEditsLiveAndACancelRestoresTheColourFromBefore)
    {
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Lamp*>{ &m_lamp });
        InstanceDataNode* tint = tree.Field("tint");
        m_handler.ReadValuesIntoGUI_Internal(m_control.get(), tint);
        Show();
        VqTest::HandlerOwningEditor editor(m_handler, m_control.get(), tint);
        // The click returns while the picker is open, so the test can go on to drive it.
        QTest::mouseClick(m_control->GetSwatchButton(), Qt::LeftButton);
        VqQtComponents::ColorPicker* dialog = m_control->GetDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowTitle(), "Select Color");

        // Stands in for a drag: the new colour has to reach the lamp before the dialog is
        // accepted.
        dialog->setCurrentColor(VQ::Color(0.0f, 0.0f, 1.0f, 1.0f));
        EXPECT_EQ(m_lamp.m_tint.GetB(), 1.0f) << "dragging writes at once";
        dialog->reject();
        EXPECT_EQ(m_lamp.m_tint.GetR(), 1.0f);
        // Within 0.0001 of 0.5, so the colour put back is the stored one and not the eight-bit 128
        // / 255, which is about 0.002 off.
        EXPECT_NEAR(m_lamp.m_tint.GetG(), 0.5f, 1e-4f);
        EXPECT_EQ(m_control->GetDialog(), nullptr);
        EXPECT_GE(editor.m_finished, 1);
    }

    TEST_F(ColorHandlerTest, AControlItsEditorDestroysAsThePickerClosesGoesOnlyAfterThePickerIsDone)
    {
        struct Close
        {
            const char* m_name;
            std::function<void(VqQtComponents::ColorPicker&)> m_close;
        };
        // The picker goes on with its own closing after it has told that it is finished.
        const Close closes[] = {
            { "Escape", [](VqQtComponents::ColorPicker& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); } },
            { "a click on OK",
                [](VqQtComponents::ColorPicker& dialog)
                {
                    // ASSERT leaves only this lambda, so after a failure the test goes on with the
                    // picker still open.
                    QDialogButtonBox* buttons = dialog.findChild<QDialogButtonBox*>();
                    ASSERT_NE(buttons, nullptr);
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
                } },
        };
        // Two ways to close times two ways to deliver the delete: four passes, each with its own
        // lamp, host and control.
        for (const Close& close : closes)
        for (const bool deliveredInside : { false, true })
        {
            SCOPED_TRACE(close.m_name);
            SCOPED_TRACE(deliveredInside ? "deleted inside the closing" : "deleted later");
            Lamp lamp;
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Lamp*>{ &lamp });
            InstanceDataNode* tint = tree.Field("tint");
            QWidget host;
            QPointer<QWidget> control = VqTest::ShownControl(m_handler, host, tint, 240);
            ASSERT_TRUE(control);
            auto* colorControl = static_cast<PropertyColorCtrl*>(control.data());
            QTest::mouseClick(colorControl->GetSwatchButton(), Qt::LeftButton);
            QPointer<VqQtComponents::ColorPicker> dialog = colorControl->GetDialog();
            ASSERT_TRUE(dialog);
            // Attached after the picker has opened, so the editor reacts only to its closing.
            VqTest::HandlerOwningEditor editor(m_handler, control, tint);
            editor.m_destroyWhenFinished = true;
            editor.m_deletesDeliveredInside = deliveredInside;
            close.m_close(*dialog);
            // Exact again: even OK must not write the rounded green when nothing was edited.
            EXPECT_EQ(lamp.m_tint.GetG(), 0.5f) << "a picker closed without a change leaves the colour";
            VqTest::ExpectGivenUpOnceTheInputIsHandled(editor, control);
            EXPECT_TRUE(dialog.isNull()) << "the picker went with its control";
        }
    }

    TEST_F(ColorHandlerTest, AControlItsEditorDestroysAsAColourTypedInThePickerIsWrittenGoesOnlyAfterTheKeyIsHandled)
    {
        for (const bool deliveredInside : { false, true })
        {
            SCOPED_TRACE(deliveredInside ? "deleted inside the key press" : "deleted later");
            Lamp lamp;
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Lamp*>{ &lamp });
            InstanceDataNode* tint = tree.Field("tint");
            QWidget host;
            QPointer<QWidget> control = VqTest::ShownControl(m_handler, host, tint, 240);
            ASSERT_TRUE(control);
            auto* colorControl = static_cast<PropertyColorCtrl*>(control.data());
            QTest::mouseClick(colorControl->GetSwatchButton(), Qt::LeftButton);
            QPointer<VqQtComponents::ColorPicker> dialog = colorControl->GetDialog();
            ASSERT_TRUE(dialog);
            // The field is looked up by object name; the assertion below stops the test if the
            // picker has none by that name.
            auto* hex = dialog->findChild<QLineEdit*>(QStringLiteral("colorhexedit"));
            ASSERT_NE(hex, nullptr);
            VqTest::HandlerOwningEditor editor(m_handler, control, tint);
            editor.m_destroyWhenWritten = true;
            editor.m_deletesDeliveredInside = deliveredInside;
            hex->setFocus();
            hex->selectAll();
            // The hex field goes on with the key press after the picker has told of the new colour.
            QTest::keyClick(hex, Qt::Key_0);
            EXPECT_EQ(editor.m_writes, 1);
            // The whole text was selected, so the one key replaces it. Red was 1 before, so 0
            // shows that the typed colour reached the lamp before the control was given up.
            EXPECT_EQ(lamp.m_tint.GetR(), 0.0f);
            VqTest::ExpectGoneOnceTheInputIsHandled(editor, control);
            EXPECT_TRUE(dialog.isNull()) << "the picker went with its control";
        }
    }

    TEST_F(ColorHandlerTest, AConfigurationNamesItsSpacesAndDecidesAlpha)
    {
        // The field holds space 1 and the picker works in space 2. The callback halves red on the
        // way from 1 to 2 and leaves other directions alone, so 200 becomes 100 below.
        ColorEditorConfiguration configuration;
        configuration.m_propertyColorSpaceId = 1;
        configuration.m_colorPickerDialogColorSpaceId = 2;
        configuration.m_colorSpaceNames = { { 1, "Linear" }, { 2, "sRGB" } };
        configuration.m_colorPickerDialogConfiguration = ColorEditorConfiguration::ColorPickerWithoutAlpha;
        configuration.m_transformColorCallback = [](const VQ::Color& color, uint32_t from, uint32_t to)
        { return from == 1 && to == 2 ? VQ::Color(color.GetR() * 0.5f, color.GetG(), color.GetB(), color.GetA()) : color; };
        // Turned on first, so that the configuration after it has something to turn off.
        m_handler.ConsumeAttribute(m_control.get(), VQColorPropertyHandler::AlphaChannelId, ValueAttribute<bool>(true).Reader(), "Tint");
        m_handler.ConsumeAttribute(
            m_control.get(), VQColorPropertyHandler::ColorEditorConfigurationId, ValueAttribute<ColorEditorConfiguration>(configuration).Reader(), "Tint");
        EXPECT_FALSE(m_control->IsAlphaChannelEnabled()) << "a picker without alpha turns the text's alpha off";
        EXPECT_EQ(m_control->TransformColor(QColor(200, 10, 10), 1, 2).red(), 100);

        m_control->SetColor(QColor(200, 0, 0), true);
        Show();
        QTest::mouseClick(m_control->GetSwatchButton(), Qt::LeftButton);
        ASSERT_NE(m_control->GetDialog(), nullptr);
        // The mixing space is the picker's, id 2, and the final space the property's, id 1.
        EXPECT_TRUE(HasLabel(m_control->GetDialog(), "Mixing space: sRGB | Final space: Linear"));
        EXPECT_TRUE(HasLabel(m_control->GetDialog(), "Linear Int"));
        m_control->GetDialog()->reject();
    }

    TEST_F(ColorHandlerTest, VectorsEditAsOpaqueColours)
    {
        Vector3ColorPropertyHandler handler;
        // A Vector3 need not be a colour, so this handler must not claim to be the default one.
        EXPECT_FALSE(handler.IsDefaultHandler());
        EXPECT_EQ(handler.GetHandlerName(), 0x665648E9u);
        std::unique_ptr<PropertyColorCtrl> control(static_cast<PropertyColorCtrl*>(handler.CreateGUI(nullptr)));
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Lamp*>{ &m_lamp });
        InstanceDataNode* glow = tree.Field("glow");
        handler.ReadValuesIntoGUI_Internal(control.get(), glow);
        EXPECT_EQ(control->GetTextEdit()->text(), "0,255,0");
        // The alpha of 10 has no place in a Vector3; only the three colour components can be
        // written.
        control->SetColor(QColor(255, 0, 0, 10), true);
        handler.WriteGUIValuesIntoProperty_Internal(control.get(), glow);
        EXPECT_EQ(m_lamp.m_glow.GetX(), 1.0f);
        EXPECT_EQ(m_lamp.m_glow.GetY(), 0.0f);
    }
    TEST_F(ColorHandlerTest, TheDialogNamesTheOutputSpaceOnlyWhenTheSpacesDiffer)
    {
        struct Case
        {
            const char* m_name;
            uint32_t m_valueSpace;
            uint32_t m_dialogSpace;
            VQStd::unordered_map<uint32_t, VQStd::string> m_names;
            QString m_alternateLabel; //!< the visible label of the alternate fields, empty when they are hidden
            bool m_comment;
        };
        // The comment line needs names for both spaces. With the value space unnamed, its fields
        // fall back to "Output"; with equal spaces there is nothing to convert and the extra
        // fields stay hidden.
        const Case cases[] = {
            { "unnamed value space", 1, 2, { { 2, "sRGB" } }, "Output Int", false },
            { "both named", 1, 2, { { 1, "Linear" }, { 2, "sRGB" } }, "Linear Int", true },
            { "equal spaces", 2, 2, { { 2, "sRGB" } }, "", false },
        };
        for (const Case& c : cases)
        {
            ColorEditorConfiguration configuration;
            configuration.m_propertyColorSpaceId = c.m_valueSpace;
            configuration.m_colorPickerDialogColorSpaceId = c.m_dialogSpace;
            configuration.m_colorSpaceNames = c.m_names;
            // A new control for each case, so names and spaces from the case before cannot carry
            // over.
            m_control.reset(static_cast<PropertyColorCtrl*>(m_handler.CreateGUI(nullptr)));
            m_handler.ConsumeAttribute(
                m_control.get(), VQColorPropertyHandler::ColorEditorConfigurationId, ValueAttribute<ColorEditorConfiguration>(configuration).Reader(), "Tint");
            EXPECT_EQ(m_control->TransformColor(QColor(200, 10, 30), c.m_valueSpace, c.m_dialogSpace), QColor(200, 10, 30))
                << c.m_name << ": without a transform function colours stay as they are";
            m_control->SetColor(QColor(200, 10, 30), true);
            Show();
            QTest::mouseClick(m_control->GetSwatchButton(), Qt::LeftButton);
            QWidget* dialog = m_control->GetDialog();
            ASSERT_NE(dialog, nullptr) << c.m_name;
            QStringList alternate;
            bool comment = false;
            for (QLabel* label : dialog->findChildren<QLabel*>())
            {
                // isVisibleTo leaves out labels that exist but are hidden, which is the state
                // expected for equal spaces.
                if (label->text().endsWith(" Int") && label->isVisibleTo(dialog))
                {
                    alternate << label->text();
                }
                comment |= label->text().startsWith("Mixing space:");
            }
            EXPECT_EQ(alternate, c.m_alternateLabel.isEmpty() ? QStringList() : QStringList{ c.m_alternateLabel }) << c.m_name;
            EXPECT_EQ(comment, c.m_comment) << c.m_name;
            m_control->GetDialog()->reject();
        }
    }

    // The control holds an 8-bit-range colour: a channel beyond 0..1, or NaN, is shown at its nearest end (NaN as 0).
    // Opening the picker, or editing another channel, wrote that end in place of what the field holds.
    TEST_F(ColorHandlerTest, AChannelTheControlCannotShowKeepsItsValueUntilItIsEdited)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Four reds the control cannot show (far above, just above and below the range, and NaN)
        // and one alpha above 1. Green is always 0.5, the channel that gets edited.
        const VQ::Color tints[] = { VQ::Color(1e5f, 0.5f, 0.0f, 1.0f), VQ::Color(1.5f, 0.5f, 0.0f, 1.0f), VQ::Color(-2.0f, 0.5f, 0.0f, 1.0f),
            VQ::Color(nan, 0.5f, 0.0f, 1.0f), VQ::Color(0.0f, 0.5f, 0.0f, 3.0f) };
        Show();
        for (const VQ::Color& tint : tints)
        {
            SCOPED_TRACE(::testing::PrintToString(std::vector<float>{ tint.GetR(), tint.GetG(), tint.GetB(), tint.GetA() }));
            // NaN is unequal even to itself, so it is matched by isnan, and values are compared
            // only when the expected one is a number.
            const auto expectKept = [&tint](const VQ::Color& held, const char* when)
            {
                EXPECT_EQ(std::isnan(tint.GetR()), std::isnan(held.GetR())) << when << " " << held.GetR();
                if (!std::isnan(tint.GetR()))
                {
                    EXPECT_EQ(tint.GetR(), held.GetR()) << when;
                }
                EXPECT_EQ(tint.GetA(), held.GetA()) << when;
            };
            m_lamp.m_tint = tint;
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Lamp*>{ &m_lamp });
            InstanceDataNode* node = tree.Field("tint");
            m_handler.ReadValuesIntoGUI_Internal(m_control.get(), node);
            VqTest::HandlerOwningEditor editor(m_handler, m_control.get(), node);
            QTest::mouseClick(m_control->GetSwatchButton(), Qt::LeftButton);
            VqQtComponents::ColorPicker* dialog = m_control->GetDialog();
            ASSERT_NE(dialog, nullptr);
            // Lets work queued by the opening run, so that a late write would be caught by the
            // check after it.
            QCoreApplication::processEvents();
            expectKept(m_lamp.m_tint, "opened");
            // Begins with the picker's own colour and changes green alone. Whatever red the picker
            // holds must not replace the stored one, such as 1.5, along with the green.
            VQ::Color edited = dialog->currentColor();
            edited.SetG(0.25f);
            dialog->setCurrentColor(edited);
            EXPECT_GE(editor.m_writes, 1);
            EXPECT_NEAR(m_lamp.m_tint.GetG(), 0.25f, 1e-4f);
            expectKept(m_lamp.m_tint, "green edited");
            // Closes the picker, so that the next tint starts without an open one.
            dialog->accept();
        }

        // Once the person moves the channel, what is shown is written.
        m_lamp.m_glow = VQ::Vector3(1e5f, 0.5f, 0.0f);
        Vector3ColorPropertyHandler vectors;
        std::unique_ptr<PropertyColorCtrl> control(static_cast<PropertyColorCtrl*>(vectors.CreateGUI(nullptr)));
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Lamp*>{ &m_lamp });
        InstanceDataNode* glow = tree.Field("glow");
        vectors.ReadValuesIntoGUI_Internal(control.get(), glow);
        // Written with no edit in between: x must stay 100000 although the control can show no
        // more than 1.
        vectors.WriteGUIValuesIntoProperty_Internal(control.get(), glow);
        EXPECT_EQ(m_lamp.m_glow.GetX(), 1e5f);
        // Red moves from its shown end, 255, to 128. That counts as an edit, so x becomes 128 /
        // 255, about 0.502.
        control->SetColor(QColor(128, 128, 0), true);
        vectors.WriteGUIValuesIntoProperty_Internal(control.get(), glow);
        EXPECT_NEAR(m_lamp.m_glow.GetX(), 128.0f / 255.0f, 1e-4f);
    }
} // namespace
