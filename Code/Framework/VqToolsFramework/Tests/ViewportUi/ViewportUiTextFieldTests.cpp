/*
 * Types into the line edit inside a text field widget and checks what arrives in the model that
 * the widget was built on. Keys pass through the validation chosen by the field's type, and the
 * accepted text is stored in the model and signalled to its handlers. Two tests change
 * process-wide Qt settings, the default locale and the locale codec, before creating the widget,
 * and put the earlier value back at the end. The last test looks at the opposite direction, from
 * model to edit.
 */
#include <VqToolsFramework/ViewportUi/ViewportUiTextField.h>

#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace VqToolsFramework::ViewportUi;
    using namespace VqToolsFramework::ViewportUi::Internal;

    class ViewportUiTextFieldTest : public VqTest::EditorTest
    {
    };

    TEST_F(ViewportUiTextFieldTest, TypedTextIsValidatedStoredAndSignalled)
    {
        struct Case
        {
            TextFieldValidationType m_type;
            const char* m_typed;
            std::string m_expected;
        };
        // A refused key is dropped and typing goes on: in "4x2" the x is lost and the 2 still
        // lands, giving "42". The value 7 stands for a type without number validation, so its text
        // passes unchanged.
        const Case cases[] = {
            { TextFieldValidationType::Int, "4x2", "42" },
            { TextFieldValidationType::Double, "1.5a", "1.5" },
            { static_cast<TextFieldValidationType>(7), "any text", "any text" },
        };
        for (const Case& c : cases)
        {
            auto model = std::make_shared<TextField>("Radius", "", c.m_type);
            std::vector<std::string> signalled;
            VQ::EventHandler<VQStd::string> handler([&signalled](VQStd::string text) { signalled.emplace_back(text.c_str()); });
            model->ConnectEventHandler(handler);
            ViewportUiTextField widget(model);
            widget.show();
            auto* edit = widget.findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            QTest::keyClicks(edit, c.m_typed);
            EXPECT_EQ(model->m_fieldText.c_str(), c.m_expected) << c.m_typed;
            // Calling back() on an empty vector is undefined, so the test stops here if no signal
            // came. Just the last signal is compared; how many were sent is left open.
            ASSERT_FALSE(signalled.empty());
            EXPECT_EQ(signalled.back(), c.m_expected);
        }
    }

    TEST_F(ViewportUiTextFieldTest, NumbersAreTypedWithAPointAndNoGroupingWhateverTheUserLocale)
    {
        // The text goes to readers of plain numbers: a decimal comma or a group separator would be misread.
        struct Case
        {
            TextFieldValidationType m_type;
            const char* m_typed;
            std::string m_expected;
        };
        // The separator is refused as a single key while the digits around it stay. "1,5" becomes
        // "15" even in German, where the comma is the decimal sign, and "1.000" becomes "1000"
        // although the point groups digits there.
        const Case cases[] = {
            { TextFieldValidationType::Double, "1,5", "15" },
            { TextFieldValidationType::Double, "1.5", "1.5" },
            { TextFieldValidationType::Int, "1.000", "1000" },
            { TextFieldValidationType::Int, "2,000", "2000" },
        };
        // A default-constructed QLocale copies the current default, which is what gets restored
        // after the loops.
        const QLocale before;
        for (const QLocale& user : { QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates) })
        {
            // Has to come before the widget is built, since objects pick up the default locale
            // when they are constructed.
            QLocale::setDefault(user);
            for (const Case& c : cases)
            {
                auto model = std::make_shared<TextField>("Radius", "", c.m_type);
                ViewportUiTextField widget(model);
                widget.show();
                auto* edit = widget.findChild<QLineEdit*>();
                ASSERT_NE(edit, nullptr);
                QTest::keyClicks(edit, c.m_typed);
                EXPECT_EQ(model->m_fieldText.c_str(), c.m_expected) << user.name().toStdString() << " " << c.m_typed;
            }
        }
        QLocale::setDefault(before);
    }

    TEST_F(ViewportUiTextFieldTest, TextIsKeptAsUtf8WhateverTheSystemCodecAndInFull)
    {
        // The model's text is UTF-8 for every reader; a user whose system codec is Latin-1 types the same
        // text as one with UTF-8, and a text with a zero byte in it is shown and kept whole.
        struct Case
        {
            QByteArray m_codec;
            std::string m_initial;
            QString m_typed;
            std::string m_expected;
        };
        // Latin-1 has no euro sign, so the first case fails if the text takes a detour through the
        // locale codec. The last case passes explicit lengths, because a plain char pointer would
        // end at the zero byte and leave just "a".
        const Case cases[] = {
            { "ISO-8859-1", "", QString::fromUtf8("H\xc3\xb6he \xe2\x82\xac"), "H\xc3\xb6he \xe2\x82\xac" },
            { "UTF-8", "", QString::fromUtf8("H\xc3\xb6he"), "H\xc3\xb6he" },
            { "UTF-8", std::string("a\0b", 3), QStringLiteral("c"), std::string("a\0bc", 4) },
        };
        QTextCodec* const before = QTextCodec::codecForLocale();
        for (const Case& c : cases)
        {
            QTextCodec::setCodecForLocale(QTextCodec::codecForName(c.m_codec));
            auto model = std::make_shared<TextField>("Name", VQStd::string(c.m_initial.data(), c.m_initial.size()), static_cast<TextFieldValidationType>(7));
            ViewportUiTextField widget(model);
            widget.show();
            auto* edit = widget.findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            // Compares UTF-16 units with bytes, which works because the initial texts are empty or
            // plain ASCII. An initial text with an umlaut would need another check.
            EXPECT_EQ(edit->text().size(), static_cast<int>(c.m_initial.size())) << c.m_codec.constData();
            // Puts the cursor behind the existing text without selecting it, so typing "c" appends
            // to the three initial characters instead of replacing them.
            edit->end(false);
            VqTest::TypeText(*edit, c.m_typed);
            // Built from data and size, as c_str() alone would cut the stored text at its zero
            // byte.
            EXPECT_EQ(std::string(model->m_fieldText.data(), model->m_fieldText.size()), c.m_expected) << c.m_codec.constData();
        }
        QTextCodec::setCodecForLocale(before);
    }

    TEST_F(ViewportUiTextFieldTest, TheEditStartsWithTheModelsTextAndUpdateDoesNotOverwriteIt)
    {
        auto model = std::make_shared<TextField>("Height", "2", TextFieldValidationType::Double);
        ViewportUiTextField widget(model);
        auto* edit = widget.findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QString("2"));
        // Changes the model behind the widget's back. The edit must still show "2" after Update(),
        // so a refresh cannot wipe out what a user is typing.
        model->m_fieldText = "9";
        widget.Update();
        EXPECT_EQ(edit->text(), QString("2"));
        EXPECT_EQ(edit->width(), 35);
    }
} // namespace
