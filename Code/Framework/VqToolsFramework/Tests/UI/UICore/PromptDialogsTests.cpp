#include <VqToolsFramework/UI/UICore/OverwritePromptDialog.h>
#include <VqToolsFramework/UI/UICore/SaveChangesDialog.h>

#include "Common/RecordingTrace.h"
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTextDocument>

#include <functional>

namespace
{
    using VqToolsFramework::OverwritePromptDialog;
    using VqToolsFramework::SaveChangesDialog;

    class PromptDialogsTest : public VqTest::EditorTest
    {
    protected:
        //! Runs the dialog as a caller does while the user acts on it once it is up.
        static int RunAndAct(QDialog& dialog, const std::function<void(QDialog&)>& act)
        {
            QTimer::singleShot(0, &dialog, [&dialog, act] { act(dialog); });
            return dialog.exec();
        }
        static std::function<void(QDialog&)> Click(const char* button)
        {
            return [button](QDialog& d) { QTest::mouseClick(d.findChild<QPushButton*>(button), Qt::LeftButton); };
        }
        static std::function<void(QDialog&)> Press(Qt::Key key)
        {
            return [key](QDialog& d) { QTest::keyClick(&d, key); };
        }
        QWidget m_owner;
    };

    TEST_F(PromptDialogsTest, TheSaveChangesChoiceIsWhatTheUserPressed)
    {
        struct Case
        {
            const char* what;
            std::function<void(QDialog&)> act;
            int result;
            int code;
        };
        const Case cases[] = {
            {"Save", Click("SaveButton"), SaveChangesDialog::Save, QDialog::Accepted},
            {"Continue", Click("ContinueButton"), SaveChangesDialog::Continue, QDialog::Accepted},
            {"Cancel", Click("CancelButton"), SaveChangesDialog::Cancel, QDialog::Accepted},
            {"Return", Press(Qt::Key_Return), SaveChangesDialog::Save, QDialog::Accepted},
            {"Escape", Press(Qt::Key_Escape), SaveChangesDialog::Cancel, QDialog::Rejected},
        };
        for (const Case& c : cases)
        {
            SaveChangesDialog dialog(&m_owner);
            EXPECT_EQ(RunAndAct(dialog, c.act), c.code) << c.what;
            EXPECT_EQ(dialog.GetResult(), c.result) << c.what;
        }
    }

    TEST_F(PromptDialogsTest, TheOverwritePromptNamesTheFileAndOnlyOverwriteAgrees)
    {
        struct Case
        {
            const char* what;
            std::function<void(QDialog&)> act;
            bool result;
            int code;
        };
        const Case cases[] = {
            {"Overwrite", Click("OverwriteButton"), true, QDialog::Accepted},
            {"Cancel", Click("CancelButton"), false, QDialog::Accepted},
            {"Escape", Press(Qt::Key_Escape), false, QDialog::Rejected},
        };
        for (const Case& c : cases)
        {
            OverwritePromptDialog dialog(&m_owner);
            EXPECT_TRUE(dialog.isModal());
            dialog.UpdateLabel("a.txt");
            QTextDocument shown;
            shown.setHtml(dialog.findChild<QLabel*>("label")->text());
            EXPECT_EQ(shown.toPlainText().split(QRegularExpression("[\\n\\x{2028}]")).value(1).trimmed().toStdString(), "Are you sure you want to overwrite 'a.txt'?");
            EXPECT_EQ(RunAndAct(dialog, c.act), c.code) << c.what;
            EXPECT_EQ(dialog.GetResult(), c.result) << c.what;
        }
    }

    TEST_F(PromptDialogsTest, TheOverwritePromptNamesAnyFileAsItIs)
    {
        for (const char* hostile : VqTest::HostileNames)
        {
            const QString name = QString::fromUtf8(hostile) + ".txt";
            OverwritePromptDialog dialog(&m_owner);
            dialog.UpdateLabel(name);
            const QStringList lines = VqTest::LabelShows(*dialog.findChild<QLabel*>("label")).split(QLatin1Char('\n'));
            EXPECT_EQ(lines.value(1).trimmed().toStdString(), ("Are you sure you want to overwrite '" + name + "'?").toStdString());
        }
    }

    TEST_F(PromptDialogsTest, APromptRunAgainAndDismissedForgetsTheEarlierChoice)
    {
        // A caller may keep one prompt and run it for every save; dismissing it the second time must not
        // hand back the first answer, or a file would be overwritten or a document left unsaved unasked.
        struct Case
        {
            const char* what;
            std::function<void(QDialog&)> dismiss;
        };
        const Case cases[] = {
            {"Escape", Press(Qt::Key_Escape)},
            {"closed", [](QDialog& d) { d.close(); }},
        };
        for (const Case& c : cases)
        {
            OverwritePromptDialog overwrite(&m_owner);
            RunAndAct(overwrite, Click("OverwriteButton"));
            ASSERT_TRUE(overwrite.GetResult()) << c.what;
            EXPECT_EQ(RunAndAct(overwrite, c.dismiss), QDialog::Rejected) << c.what;
            EXPECT_FALSE(overwrite.GetResult()) << c.what;

            SaveChangesDialog save(&m_owner);
            RunAndAct(save, Click("ContinueButton"));
            ASSERT_EQ(save.GetResult(), SaveChangesDialog::Continue) << c.what;
            EXPECT_EQ(RunAndAct(save, c.dismiss), QDialog::Rejected) << c.what;
            EXPECT_EQ(save.GetResult(), SaveChangesDialog::Cancel) << c.what;
        }
    }

    TEST_F(PromptDialogsTest, APromptWithoutParentIsTold)
    {
        VqTest::RecordingTrace trace;
        SaveChangesDialog orphanSave(nullptr);
        OverwritePromptDialog orphanOverwrite(nullptr);
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{"There must be a parent.", "There must be a parent."}));
        EXPECT_EQ(orphanSave.GetResult(), SaveChangesDialog::Cancel);
        EXPECT_FALSE(orphanOverwrite.GetResult());
    }
} // namespace

namespace
{
    //! The user's keys go to whatever has the focus once the prompt is up, not to the dialog object.
    TEST_F(PromptDialogsTest, ReturnOnAFreshlyShownPromptTakesTheSafeChoice)
    {
        auto pressReturnWhereTheFocusIs = [](QDialog& d)
        {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            // As the application delivers a key: to the focus widget, else to the active window.
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : &d, Qt::Key_Return);
            if (d.isVisible())
            {
                d.reject(); // the key did nothing: end the run so the test can report it
            }
        };
        SaveChangesDialog save(&m_owner);
        EXPECT_EQ(RunAndAct(save, pressReturnWhereTheFocusIs), QDialog::Accepted);
        EXPECT_EQ(save.GetResult(), SaveChangesDialog::Save) << "Return chooses Save, never Continue without saving";

        OverwritePromptDialog overwrite(&m_owner);
        RunAndAct(overwrite, pressReturnWhereTheFocusIs);
        EXPECT_FALSE(overwrite.GetResult()) << "Return never overwrites";
    }
} // namespace
