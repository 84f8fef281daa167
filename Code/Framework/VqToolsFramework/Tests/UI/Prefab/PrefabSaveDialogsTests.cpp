/*
 * Exercises PrefabSaveHandler's dialogs, unsaved-files card and toast view over a live prefab
 * system, with Street.prefab as the saved or closed prefab and Car.prefab and Lamp.prefab as its
 * dependents. A test marks templates dirty, arranges the answer to the next modal dialog and then
 * makes the call that opens it, since that call blocks until the dialog ends. The answering code
 * records what the dialog listed, and the test compares that and the dirty flags afterwards. Two
 * tests build a dialog without running it, to inspect or alter its contents.
 */
#include "PrefabUiTestWorld.h"

#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoaderInterface.h>
#include <VqToolsFramework/UI/Prefab/PrefabSaveHandler.h>

#include <VqQtComponents/Components/Widgets/Card.h>

#include <Editor/HostileNames.h>
#include <Editor/ShowWidget.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace
{
    using VqToolsFramework::Prefab::PrefabSaveHandler;
    using VqToolsFramework::Prefab::SaveAllPrefabsPreference;
    using VqToolsFramework::Prefab::TemplateId;

    class PrefabSaveDialogsTest : public VqPrefabUiTest::PrefabUiTestWorld
    {
    protected:
        void SetUp() override
        {
            PrefabUiTestWorld::SetUp();
            m_handler = std::make_unique<PrefabSaveHandler>();
            m_street = TemplateOf("Street.prefab");
            m_car = TemplateOf("Car.prefab");
            m_lamp = TemplateOf("Lamp.prefab");
        }
        void TearDown() override
        {
            m_handler.reset();
            // The host drops its pointer before the window is destroyed, so it cannot hand out a
            // dangling one; the handler, which may hold widgets tied to that window, is already
            // gone.
            m_host.m_window = nullptr;
            m_mainWindow.reset();
            PrefabUiTestWorld::TearDown();
        }

        void MakeDirty(std::initializer_list<TemplateId> ids)
        {
            for (TemplateId id : ids)
            {
                m_system.SetTemplateDirtyFlag(id, true);
            }
        }

        //! Answers the next dialog by clicking its button of the given standard kind; records the listed files.
        void AnswerDialog(QDialogButtonBox::StandardButton button)
        {
            VqTest::AnswerNextModal(
                [this, button](QWidget* window)
                {
                    m_dialogName = window->objectName().toStdString();
                    m_listed.clear();
                    // File labels are found by object name. The tooltip carries the plain path,
                    // while the text is the same path escaped and underlined: a<b.prefab has to
                    // appear as <u>a&lt;b.prefab</u>.
                    for (QLabel* label : window->findChildren<QLabel*>("UnsavedPrefabFileName"))
                    {
                        m_listed.push_back(label->toolTip().toStdString());
                        EXPECT_EQ(label->text(), "<u>" + label->toolTip().toHtmlEscaped() + "</u>");
                    }
                    m_hintShown = window->findChild<QLabel*>("PrefabSavePreferenceHint") != nullptr;
                    auto* box = window->findChild<QDialogButtonBox*>();
                    ASSERT_NE(box, nullptr);
                    QPushButton* pushButton = box->button(button);
                    ASSERT_NE(pushButton, nullptr);
                    // Clicking the button ends the dialog, so what the test wants to know about it
                    // is recorded before this.
                    QTest::mouseClick(pushButton, Qt::LeftButton);
                });
        }

        VqPrefabUiTest::MainWindowHost m_host;
        std::unique_ptr<QWidget> m_mainWindow;
        std::unique_ptr<PrefabSaveHandler> m_handler;
        // Ids are resolved in SetUp once the base world has its templates; 0 is a placeholder
        // until then.
        TemplateId m_street = 0;
        TemplateId m_car = 0;
        TemplateId m_lamp = 0;
        std::string m_dialogName;
        std::vector<std::string> m_listed;
        bool m_hintShown = false;
    };

    TEST_F(PrefabSaveDialogsTest, SavingACleanPrefabDoesNothingVisible)
    {
        // Neither a clean template nor the invalid id may open a dialog or log an error: with
        // nothing to save the call ends quietly.
        ExpectNoModal([this]() { m_handler->ExecuteSavePrefabDialog(m_street, true); });
        ExpectNoModal([this]() { m_handler->ExecuteSavePrefabDialog(VqToolsFramework::Prefab::InvalidTemplateId, true); });
        EXPECT_TRUE(m_trace.Errors().empty());
    }

    TEST_F(PrefabSaveDialogsTest, SavePreferenceDecidesWhatHappensToDirtyDependents)
    {
        struct Case
        {
            SaveAllPrefabsPreference m_preference;
            bool m_carDirtyAfter;
        };
        // Street itself is saved under both preferences; they differ in Car, which stays dirty
        // under SaveNone and is saved under SaveAll.
        const Case cases[] = {
            { SaveAllPrefabsPreference::SaveNone, true },
            { SaveAllPrefabsPreference::SaveAll, false },
        };
        for (const Case& c : cases)
        {
            MakeDirty({ m_street, m_car });
            m_loader->SetSaveAllPrefabsPreference(c.m_preference);
            ExpectNoModal([this]() { m_handler->ExecuteSavePrefabDialog(m_street, true); });
            EXPECT_FALSE(m_system.IsTemplateDirty(m_street));
            EXPECT_EQ(m_system.IsTemplateDirty(m_car), c.m_carDirtyAfter) << int(c.m_preference);
            // The SaveNone pass leaves Car dirty, so the flag is cleared to keep one case from
            // leaking into the next.
            m_system.SetTemplateDirtyFlag(m_car, false);
        }
    }

    TEST_F(PrefabSaveDialogsTest, AskingListsTheDirtyDependentsAndSaveSavesThem)
    {
        m_loader->SetSaveAllPrefabsPreference(SaveAllPrefabsPreference::AskEveryTime);
        MakeDirty({ m_street, m_car, m_lamp });
        AnswerDialog(QDialogButtonBox::Save);
        m_handler->ExecuteSavePrefabDialog(m_street, true);
        EXPECT_EQ(m_dialogName, "SavePrefabDialog");
        // Street is missing from the list although it was dirty too, because the dialog asks about
        // the dependents alone.
        EXPECT_EQ(m_listed, (std::vector<std::string>{ "Car.prefab", "Lamp.prefab" }));
        EXPECT_TRUE(m_hintShown);
        EXPECT_FALSE(m_system.AreDirtyTemplatesPresent(m_street));
        // Reads the file back, so the test covers the written contents and not just the cleared
        // flag.
        EXPECT_NE(ReadFile("Car.prefab").find("Wheel"), std::string::npos);

        // Declining keeps the dependents unsaved; without the preference flag there is no hint.
        m_loader->SetSaveAllPrefabsPreference(SaveAllPrefabsPreference::SaveNone);
        MakeDirty({ m_car });
        AnswerDialog(QDialogButtonBox::No);
        // The preference is still SaveNone, which opened no dialog when the flag was true. With
        // false it is not followed and the user is asked. The hint was true after the first
        // dialog, so finding it false also proves that this second dialog appeared.
        m_handler->ExecuteSavePrefabDialog(m_street, false);
        EXPECT_FALSE(m_hintShown);
        EXPECT_TRUE(m_system.IsTemplateDirty(m_car));
    }

    TEST_F(PrefabSaveDialogsTest, CloseDialogResultsAndWhatTheySave)
    {
        // With nothing dirty no dialog opens and the result is 2, the same as after Discard:
        // closing may go on and nothing was saved.
        EXPECT_EQ(m_handler->ExecuteClosePrefabDialog(m_street), 2);

        struct Case
        {
            QDialogButtonBox::StandardButton m_button;
            int m_result;
            bool m_dirtyAfter;
        };
        // The result tells the caller how to proceed: 0 stops the closing, 1 follows a save and 2
        // goes on without saving. Save is the one answer that clears Car's flag.
        const Case cases[] = {
            { QDialogButtonBox::Cancel, 0, true },
            { QDialogButtonBox::Discard, 2, true },
            { QDialogButtonBox::Save, 1, false },
        };
        for (const Case& c : cases)
        {
            MakeDirty({ m_car });
            AnswerDialog(c.m_button);
            EXPECT_EQ(m_handler->ExecuteClosePrefabDialog(m_street), c.m_result);
            EXPECT_EQ(m_dialogName, "ClosePrefabDialog");
            EXPECT_EQ(m_listed, std::vector<std::string>{ "Car.prefab" });
            EXPECT_EQ(m_system.IsTemplateDirty(m_car), c.m_dirtyAfter) << c.m_result;
        }
    }

    TEST_F(PrefabSaveDialogsTest, EscapeClosesTheCloseDialogAsCancel)
    {
        MakeDirty({ m_car });
        // Escape goes to the dialog itself and clicks no button; it must still give 0, as Cancel
        // does, and leave Car dirty.
        VqTest::AnswerNextModal([](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); });
        EXPECT_EQ(m_handler->ExecuteClosePrefabDialog(m_street), 0);
        EXPECT_TRUE(m_system.IsTemplateDirty(m_car));
    }

    TEST_F(PrefabSaveDialogsTest, AWindowClosedUnderAnOpenDialogEndsItAsNotSaved)
    {
        // The window the dialog belongs to may go while the dialog waits for an answer (the editor shutting down).
        m_loader->SetSaveAllPrefabsPreference(SaveAllPrefabsPreference::AskEveryTime);
        for (const bool closing : { false, true })
        {
            SCOPED_TRACE(closing ? "close dialog" : "save dialog");
            // A new window is needed in both passes, because the answer below destroys it.
            m_mainWindow = std::make_unique<QWidget>();
            ASSERT_TRUE(VqTest::ShowExposed(*m_mainWindow));
            m_host.m_window = m_mainWindow.get();
            MakeDirty({ m_street, m_car });
            bool parented = false;
            VqTest::AnswerNextModal(
                [this, &parented](QWidget* window)
                {
                    // The parent is compared first, while both widgets exist. Qt deletes children
                    // along with their parent, so resetting the main window destroys the dialog
                    // too, and the dialog pointer must not be used after that.
                    parented = window->parentWidget() == m_mainWindow.get();
                    m_host.m_window = nullptr;
                    m_mainWindow.reset();
                });
            if (closing)
            {
                // A dialog that vanished without an answer counts as Cancel, so the result is 0
                // and not a stale or accidental save.
                EXPECT_EQ(m_handler->ExecuteClosePrefabDialog(m_street), 0);
            }
            else
            {
                m_handler->ExecuteSavePrefabDialog(m_street, true);
            }
            EXPECT_TRUE(parented);
            EXPECT_TRUE(m_system.IsTemplateDirty(m_car)) << "no answer saves nothing";
            // The two dialogs treat Street differently, so both flags are cleared to give the
            // second pass the same start as the first.
            m_system.SetTemplateDirtyFlag(m_street, false);
            m_system.SetTemplateDirtyFlag(m_car, false);
        }
    }

    TEST_F(PrefabSaveDialogsTest, AListedPrefabThatCannotBeSavedIsReportedAndTheOthersAreSaved)
    {
        MakeDirty({ m_car });
        // The dialog is constructed but not run, which leaves time to add a label to it before the
        // save step walks through its contents.
        std::shared_ptr<QDialog> dialog = m_handler->ConstructClosePrefabDialog(m_street);
        auto* bogus = new QLabel(dialog.get());
        // Saving picks up files through this object name and the FilePath property, so the extra
        // label passes for a listed prefab whose template does not exist.
        bogus->setObjectName("UnsavedPrefabFileName");
        bogus->setProperty("FilePath", QString("Gone.prefab"));
        PrefabSaveHandler::SavePrefabsInDialog(dialog.get());
        EXPECT_FALSE(m_system.IsTemplateDirty(m_car));
        bool reported = false;
        for (const std::string& error : m_trace.Errors())
        {
            // Searches the recorded errors for the exact text, so other errors logged by the
            // failed save do not disturb the check.
            reported = reported || error == "Prefab: Prefab 'Gone.prefab' could not be saved successfully.";
        }
        EXPECT_TRUE(reported) << ::testing::PrintToString(m_trace.Errors());
    }

    TEST_F(PrefabSaveDialogsTest, UnsavedPrefabsCardShowsItsTitleAndFiles)
    {
        MakeDirty({ m_car, m_lamp });
        std::unique_ptr<VqQtComponents::Card> card = m_handler->ConstructUnsavedPrefabsCard(m_street);
        EXPECT_EQ(card->objectName(), "SaveDependentPrefabsCard");
        card->resize(400, 200);
        // The card has to be on screen for the visibility checks and for grabbing painted pixels
        // below.
        ASSERT_TRUE(VqTest::ShowExposed(*card));
        const QList<QLabel*> labels = card->findChildren<QLabel*>("UnsavedPrefabFileName");
        ASSERT_EQ(labels.size(), 2);
        for (QLabel* label : labels)
        {
            EXPECT_TRUE(label->isVisible());
            // The property is what saving reads and the tooltip is what the user sees; they must
            // name the same file.
            EXPECT_EQ(label->property("FilePath").toString(), label->toolTip());
        }
        // Rendered text is underlined: some dark pixels exist where the first label is painted.
        const QImage image = labels[0]->grab().toImage();
        bool inked = false;
        for (int y = 0; y < image.height() && !inked; ++y)
        {
            for (int x = 0; x < image.width() && !inked; ++x)
            {
                // qGray runs from 0 for black to 255 for white, so a value below 100 counts as
                // ink. Both loops stop at the first such pixel, as one is enough to show that text
                // was painted.
                inked = qGray(image.pixel(x, y)) < 100;
            }
        }
        EXPECT_TRUE(inked);
    }

    TEST_F(PrefabSaveDialogsTest, FileNamesShowAsTheyAre)
    {
        for (const char* hostile : VqTest::HostileNames)
        {
            SCOPED_TRACE(hostile);
            const std::string street = std::string(hostile) + ".prefab";
            const std::string car = std::string(hostile) + " car.prefab";
            // The templates are renamed in the prefab system alone, so names that a file system
            // might refuse can be tested without creating files.
            m_system.UpdateTemplateFilePath(m_street, VQ::IO::PathView(street.c_str()));
            m_system.UpdateTemplateFilePath(m_car, VQ::IO::PathView(car.c_str()));
            MakeDirty({ m_car });
            std::unique_ptr<QDialog> dialog = m_handler->ConstructSavePrefabDialog(m_street, false);
            auto* saved = dialog->findChild<QFrame*>("PrefabSavedMessageFrame");
            ASSERT_NE(saved, nullptr);
            std::vector<std::string> said;
            for (QLabel* label : saved->findChildren<QLabel*>())
            {
                // Labels without text are skipped, so the comparison covers what the message frame
                // says and not its other parts.
                if (!label->text().isEmpty())
                {
                    said.push_back(VqTest::LabelShows(*label).toStdString());
                }
            }
            // The message is compared as displayed, with the file name inside the sentence; a name
            // read as markup would change or lose characters here.
            EXPECT_EQ(said, (std::vector<std::string>{ "Prefab '" + street + "' has been saved. Do you want to save the below dependent prefabs too?" }));
            const QList<QLabel*> files = dialog->findChildren<QLabel*>("UnsavedPrefabFileName");
            ASSERT_EQ(files.size(), 1);
            EXPECT_EQ(VqTest::LabelShows(*files[0]).toStdString(), car);
            m_system.SetTemplateDirtyFlag(m_car, false);
        }
        // Gives the templates their own names back, so teardown meets the world as it was set up.
        m_system.UpdateTemplateFilePath(m_street, VQ::IO::PathView("Street.prefab"));
        m_system.UpdateTemplateFilePath(m_car, VQ::IO::PathView("Car.prefab"));
    }

    TEST_F(PrefabSaveDialogsTest, DeletedSourceWithInstancesWarnsAndKeepsTheTemplateDirty)
    {
        m_mainWindow = std::make_unique<QWidget>();
        m_mainWindow->resize(640, 480);
        ASSERT_TRUE(VqTest::ShowExposed(*m_mainWindow));
        m_host.m_window = m_mainWindow.get();
        // The window is shown and handed to the host first, because the toast view looks for a
        // main window when it is set up.
        m_handler->InitializePrefabToastNotificationsView();
        ASSERT_NE(m_handler->GetToastNotificationsView(), nullptr);

        // Car still has one instance in the level, so its template has to stay. It is marked dirty
        // although nobody edited it, which lets a later save write the missing file again.
        m_handler->SourceFileRemoved("Car.prefab", "", VQ::Uuid());
        EXPECT_TRUE(m_system.IsTemplateDirty(m_car));
        EXPECT_EQ(m_trace.Warnings(),
            std::vector<std::string>{ "Prefab: Missing Prefab 'Car.prefab'. 1 instance(s) exist in the level. Save the prefab to "
                                      "restore the file, or delete all instances to resolve this warning." });
        const auto active = m_handler->GetToastNotificationsView()->GetActiveNotification();
        ASSERT_TRUE(active.IsValid());
        auto* toast = m_handler->GetToastNotificationsView()->FindToast(active);
        EXPECT_TRUE(toast->isVisible());
        EXPECT_EQ(toast->titleLabel()->text(), "Missing prefab(s) detected");
        // Anchored at the bottom-right corner of the main window, 10 and 75 pixels in.
        const QPoint corner = m_mainWindow->mapToGlobal(QPoint(m_mainWindow->width() - 10, m_mainWindow->height() - 75));
        // QRect::bottomRight lies one pixel inside the real edge, at x + width - 1, so (1,1) is
        // added to compare the outer corner. In the 640 by 480 window the expected point is (630,
        // 405) before mapping to the screen.
        EXPECT_EQ(toast->geometry().bottomRight() + QPoint(1, 1), corner);
    }

    TEST_F(PrefabSaveDialogsTest, DeletedSourceWithoutInstancesRemovesTheTemplate)
    {
        WriteFile("Lone.prefab", R"({"ContainerEntity":{"Id":"ContainerEntity","Name":"Lone"}})");
        // Loading creates the template without an instance, which is the condition for removing it
        // when its source goes.
        const TemplateId lone = m_loader->LoadTemplateFromFile(VQ::IO::PathView("Lone.prefab"));
        ASSERT_NE(lone, VqToolsFramework::Prefab::InvalidTemplateId);
        // Before any level loaded there is no toast view: nothing is shown and nothing breaks.
        m_handler->SourceFileRemoved("Lone.prefab", "", VQ::Uuid());
        EXPECT_FALSE(m_system.FindTemplate(lone).has_value());
        // A path without a template is ignored, and neither of the two removals may leave a
        // warning, since no instance is affected.
        m_handler->SourceFileRemoved("Unknown.prefab", "", VQ::Uuid());
        EXPECT_TRUE(m_trace.Warnings().empty());
    }

    TEST_F(PrefabSaveDialogsTest, ToastViewWithoutAMainWindowIsAsserted)
    {
        m_handler->InitializePrefabToastNotificationsView();
        // The missing window is reported, but the view is created all the same, so later callers
        // still get a non-null pointer.
        EXPECT_TRUE(m_trace.Saw("PrefabSaveHandler - Editor MainWindow is not available."));
        EXPECT_NE(m_handler->GetToastNotificationsView(), nullptr);
    }
} // namespace
