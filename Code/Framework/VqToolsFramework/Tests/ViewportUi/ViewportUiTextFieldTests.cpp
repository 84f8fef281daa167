#include <VqToolsFramework/ViewportUi/ViewportUiTextField.h>

#include <Editor/EditorTestHost.h>

#include <QLineEdit>
#include <QLocale>
#include <QTest>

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
        const Case cases[] = {
            { TextFieldValidationType::Double, "1,5", "15" },
            { TextFieldValidationType::Double, "1.5", "1.5" },
            { TextFieldValidationType::Int, "1.000", "1000" },
            { TextFieldValidationType::Int, "2,000", "2000" },
        };
        const QLocale before;
        for (const QLocale& user : { QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates) })
        {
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

    TEST_F(ViewportUiTextFieldTest, TheEditStartsWithTheModelsTextAndUpdateDoesNotOverwriteIt)
    {
        auto model = std::make_shared<TextField>("Height", "2", TextFieldValidationType::Double);
        ViewportUiTextField widget(model);
        auto* edit = widget.findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QString("2"));
        model->m_fieldText = "9";
        widget.Update();
        EXPECT_EQ(edit->text(), QString("2"));
        EXPECT_EQ(edit->width(), 35);
    }
} // namespace
