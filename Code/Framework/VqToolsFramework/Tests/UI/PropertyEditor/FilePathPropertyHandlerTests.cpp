/*
 * Drives the file path property handler and its control against stubbed asset services, from
 * resolving a stored relative path to writing a chosen absolute path back as a relative one. Tests
 * fill the asset stub's sources, safe folders or roots before acting, because the lookups read
 * them at that moment. Where a value is written back, an editor helper links control and node and
 * counts the writes. Two tests destroy the control in the middle of user input, and recorded
 * traces let tests compare exact errors.
 */
#include "HandlerTestSupport.h"

#include <VqToolsFramework/UI/PropertyEditor/PropertyFilePathCtrl.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/ShowWidget.h>

#include <VqQtComponents/Components/Widgets/BrowseEdit.h>
#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <VqCore/Utils/EnginePaths.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
    using namespace VqToolsFramework;
    using VqTest::ValueAttribute;

    struct Exported
    {
        VQ_TYPE_INFO(Exported, "{6E1F3A27-4C5B-4D68-9E70-1A2B3C4D5E71}")
        VQ::IO::Path m_file;
    };

    // Qt also lists hidden top-level widgets, so a box that is closed but not yet deleted has to
    // be passed over by its visibility. The result is null when no box is open, so callers test it
    // before use.
    QMessageBox* OpenMessageBox()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
        {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            {
                return box;
            }
        }
        return nullptr;
    }

    class FilePathHandlerTest : public VqTest::EditorTest
    {
    protected:
        FilePathHandlerTest()
        {
            // The path type is registered before the class that has a field of that type.
            VQ::IO::PathReflect(&m_app.Serialize());
            m_app.Serialize().Class<Exported>()->Field("file", &Exported::m_file);
            // The control is made without a parent, so the fixture's pointer is its one owner.
            m_control.reset(static_cast<PropertyFilePathCtrl*>(m_handler.CreateGUI(nullptr)));
            m_root = m_temp.path().toUtf8().constData();
            // Creates both levels on disk, so "safe" exists for the folder lookups while "missing"
            // does not.
            QDir(m_temp.path()).mkpath("safe/levels");
        }

        VqTest::RecordingTrace m_trace;
        VqTest::ReflectionApplicationStub m_app;
        VqTest::AssetSystemStub m_assets;
        QTemporaryDir m_temp;
        std::string m_root;
        PropertyFilePathHandler m_handler;
        // Declared last and therefore destroyed first, while the handler and the stubs it was made
        // with are still alive.
        std::unique_ptr<PropertyFilePathCtrl> m_control;
    };

    TEST_F(FilePathHandlerTest, StoredPathsResolveThroughTheirWatchFolderOrAnExistingSafeFolder)
    {
        // The entry pairs a relative path with its watch folder and the lookup joins the two,
        // giving "/projects/demo/known/a.txt".
        m_assets.m_sources = { { "known/a.txt", "/projects/demo" } };
        // The first folder does not exist and is passed over. In the second, "levels" exists, so
        // "levels/b.lvl" resolves there although no such file was made; "nowhere" is in neither
        // folder, so that path comes back empty.
        m_assets.m_safeFolders = { m_root + "/missing", m_root + "/safe" };
        EXPECT_EQ(std::string(GetAbsolutePathFromRelativePath("known/a.txt").c_str()), "/projects/demo/known/a.txt");
        EXPECT_EQ(std::string(GetAbsolutePathFromRelativePath("levels/b.lvl").c_str()), m_root + "/safe/levels/b.lvl");
        EXPECT_TRUE(GetAbsolutePathFromRelativePath("nowhere/c.lvl").empty());
        // A stored path longer than a fixed path holds still names a folder that exists.
        std::string longPath = "levels";
        // Each "/." names the same directory again, so the path grows without leaving "levels". It
        // starts at 6 characters and gains 2 a step, reaching exactly 1500 after 747 steps. The
        // expected result keeps these segments, so they must not be folded away.
        while (longPath.size() < 1500)
        {
            longPath += "/.";
        }
        longPath += "/d.lvl";
        EXPECT_EQ(std::string(GetAbsolutePathFromRelativePath(longPath.c_str()).c_str()), m_root + "/safe/" + longPath);
        EXPECT_TRUE(m_trace.Asserts().empty());
        EXPECT_TRUE(m_trace.Errors().empty());

        // The result is empty here as well, but a failed query also reports an error, unlike a
        // path that was merely not found. No error was recorded up to this point, so the exact
        // one-entry comparison holds.
        m_assets.m_hasSafeFolders = false;
        EXPECT_TRUE(GetAbsolutePathFromRelativePath("nowhere/c.lvl").empty());
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "PropertyFilePathCtrl: Could not acquire a list of asset safe folders from the database." }));
    }

    TEST_F(FilePathHandlerTest, TheDialogStartsAtTheCurrentFileOrTheProjectWithTheDefaultName)
    {
        const std::string project = VQ::Utils::GetProjectPath().c_str();
        // With neither a file nor a default name set, the dialog starts at the project folder. The
        // expected text goes through the same path type so that both sides are written alike.
        EXPECT_EQ(m_control->GetPreselectedFilePath().toStdString(), std::string(VQ::IO::FixedMaxPath(project.c_str()).c_str()));
        m_handler.ConsumeAttribute(m_control.get(), PropertyFilePathHandler::DefaultAssetId, ValueAttribute<const char*>("new.prefab").Reader(), "File");
        m_handler.ConsumeAttribute(
            m_control.get(), PropertyFilePathHandler::SourceAssetFilterPatternId, ValueAttribute<VQStd::string>("*.prefab").Reader(), "File");
        VQ::IO::FixedMaxPath expected(project.c_str());
        expected /= "new.prefab";
        EXPECT_EQ(m_control->GetPreselectedFilePath().toStdString(), std::string(expected.c_str()));
        EXPECT_EQ(m_control->GetFilter(), "*.prefab");

        // The default name from above is still set, so this shows that a current file takes
        // precedence over it.
        m_assets.m_sources = { { "levels/b.lvl", m_root } };
        m_control->SetFilePath("levels/b.lvl");
        EXPECT_EQ(m_control->GetPreselectedFilePath().toStdString(), m_root + "/levels/b.lvl");
    }

    TEST_F(FilePathHandlerTest, AChosenFileIsStoredRelativeToItsWatchedFolder)
    {
        Exported object;
        object.m_file = "old/file.txt";
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Exported*>{ &object });
        InstanceDataNode* file = tree.Field("file");
        // Made before the value is read into the control, so that a write caused by merely showing
        // the value would be counted.
        VqTest::HandlerOwningEditor editor(m_handler, m_control.get(), file);
        m_handler.ReadValuesIntoGUI_Internal(m_control.get(), file);
        EXPECT_EQ(m_control->GetBrowseEdit()->text(), "old/file.txt");
        EXPECT_EQ(editor.m_writes, 0) << "showing a value writes nothing";

        // An empty string is what Qt's file dialog functions return when the user cancels.
        m_control->HandleNewFilePathSelected(QString());
        EXPECT_EQ(editor.m_writes, 0) << "a cancelled dialog changes nothing";

        // With the temporary folder as a watched root, its prefix is cut from the chosen path and
        // "levels/new.lvl" is left to store.
        m_assets.m_roots = { m_root };
        m_control->HandleNewFilePathSelected(QString::fromStdString(m_root + "/levels/new.lvl"));
        EXPECT_EQ(std::string(object.m_file.c_str()), "levels/new.lvl");
        EXPECT_EQ(editor.m_writes, 1);
        EXPECT_EQ(editor.m_finished, 1);
    }

    TEST_F(FilePathHandlerTest, AFileOutsideTheWatchedFoldersIsRefusedAndRetryOpensTheDialogAgain)
    {
        // This value has to survive both the refused file and the dialog that is cancelled after
        // Retry.
        m_control->SetFilePath("kept.txt");
        m_control->show();
        // The call returns while the message box is still open, which is why the test can look for
        // the box and click it afterwards.
        m_control->HandleNewFilePathSelected("/elsewhere/file.txt");
        QMessageBox* box = OpenMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Invalid save location");
        ASSERT_EQ(m_trace.Errors().size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test that leaves the rest of the message open.
        EXPECT_EQ(m_trace.Errors()[0].rfind("PropertyFilePathCtrl: You can only save assets to either your game project folder", 0), 0u);

        bool dialogShown = false;
        // Has to be set up before the click, because the click opens the dialog and does not
        // return until it is closed.
        VqTest::AnswerNextModal([&dialogShown](QWidget* window)
            {
                if (auto* dialog = qobject_cast<QFileDialog*>(window))
                {
                    dialogShown = dialog->windowTitle() == "Open/Save File";
                    dialog->reject();
                }
            });
        QTest::mouseClick(box->button(QMessageBox::Retry), Qt::LeftButton);
        EXPECT_TRUE(dialogShown) << "Retry opens the save dialog again";
        EXPECT_EQ(std::string(m_control->GetFilePath().c_str()), "kept.txt");
        // Deferred deletes wait for an event loop, which the test body does not run, so they are
        // delivered by hand before looking for a leftover box.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(OpenMessageBox(), nullptr);
    }

    TEST_F(FilePathHandlerTest, TheClearButtonEmptiesTheField)
    {
        Exported object;
        object.m_file = "levels/b.lvl";
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Exported*>{ &object });
        InstanceDataNode* file = tree.Field("file");
        m_handler.ReadValuesIntoGUI_Internal(m_control.get(), file);
        m_control->resize(240, 24);
        m_control->show();
        // Made after the value was read, so the single write counted below comes from the button.
        VqTest::HandlerOwningEditor editor(m_handler, m_control.get(), file);
        QToolButton* clear = VqQtComponents::LineEdit::getClearButton(m_control->GetBrowseEdit()->lineEdit());
        ASSERT_NE(clear, nullptr);
        // The button of a read-only field is enabled by the library's style, which these tests do not run.
        emit clear->clicked(false);
        EXPECT_TRUE(object.m_file.empty());
        EXPECT_EQ(editor.m_writes, 1);
    }

    TEST_F(FilePathHandlerTest, AControlItsEditorDestroysWhenAPathIsChosenGoesOnlyAfterTheInputIsHandled)
    {
        // Stays in force for the whole test, so that a touch of a deleted control meets
        // overwritten memory instead of old values that still look right.
        const VqTest::ScopedFreedMemoryPoison poison;
        m_assets.m_roots = { m_root };
        // The fixture made the folder but not the file, as when saving under a new name. Relative
        // to the root it becomes "safe/levels/new.lvl".
        const std::string chosen = m_root + "/safe/levels/new.lvl";
        struct Case
        {
            const char* m_what;
            std::string m_expected;
            // Performs the input as its last step, since the control it was given may be gone when
            // the click returns.
            std::function<void(PropertyFilePathCtrl&)> m_choose;
        };
        const Case cases[] = {
            { "clear button", "",
                [](PropertyFilePathCtrl& control)
                {
                    QToolButton* clear = VqQtComponents::LineEdit::getClearButton(control.GetBrowseEdit()->lineEdit());
                    // A failed assertion in a lambda leaves just the lambda; the test body goes on
                    // to its own expectations.
                    ASSERT_NE(clear, nullptr);
                    // The button of a read-only field is enabled by the library's style, which these tests do not run.
                    clear->setEnabled(true);
                    QTest::mouseClick(clear, Qt::LeftButton);
                } },
            { "a file chosen in the dialog", "safe/levels/new.lvl",
                [&chosen](PropertyFilePathCtrl& control)
                {
                    VqTest::AnswerNextModal([&chosen](QWidget* window)
                        {
                            auto* dialog = qobject_cast<QFileDialog*>(window);
                            ASSERT_NE(dialog, nullptr);
                            dialog->selectFile(QString::fromStdString(chosen));
                            // QFileDialog redeclares accept() as protected, so the call goes
                            // through the base class, where it is public, and still reaches the
                            // override.
                            static_cast<QDialog*>(dialog)->accept();
                        });
                    auto* browse = control.findChild<QPushButton*>(QStringLiteral("attached-button"));
                    ASSERT_NE(browse, nullptr);
                    QTest::mouseClick(browse, Qt::LeftButton);
                } },
        };
        // Two inputs, two moments of destruction and two ways of deletion make eight runs, each
        // with a fresh object, tree, host and control.
        for (const Case& c : cases)
        for (const bool whenWritten : { false, true })
        for (const bool deliveredInside : { false, true })
        {
            SCOPED_TRACE(c.m_what);
            SCOPED_TRACE(whenWritten ? "destroyed as the path is written" : "destroyed as the edit ends");
            SCOPED_TRACE(deliveredInside ? "deleted inside the input" : "deleted later");
            Exported object;
            object.m_file = "levels/b.lvl";
            VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Exported*>{ &object });
            InstanceDataNode* file = tree.Field("file");
            QWidget host;
            // The guarded pointer turns null when the control is destroyed, so it can be examined
            // after the input.
            QPointer<QWidget> control = VqTest::ShownControl(m_handler, host, file, 300);
            ASSERT_TRUE(control);
            VqTest::HandlerOwningEditor editor(m_handler, control, file);
            // Exactly one of the two moments is switched on in each run.
            editor.m_destroyWhenFinished = !whenWritten;
            editor.m_destroyWhenWritten = whenWritten;
            editor.m_deletesDeliveredInside = deliveredInside;
            // The button goes on with the click after the control has told of the new path.
            c.m_choose(*static_cast<PropertyFilePathCtrl*>(control.data()));
            EXPECT_EQ(std::string(object.m_file.c_str()), c.m_expected);
            EXPECT_EQ(editor.m_writes, 1);
            // A control destroyed during the write must not report the end of the edit, hence 0;
            // one destroyed at that end has reported it once.
            EXPECT_EQ(editor.m_finished, whenWritten ? 0 : 1) << "an edit is ended only by the control still editing";
            VqTest::ExpectGoneOnceTheInputIsHandled(editor, control);
        }
    }

    TEST_F(FilePathHandlerTest, AControlDestroyedWhileItsDialogIsOpenTakesNoAnswer)
    {
        const VqTest::ScopedFreedMemoryPoison poison;
        m_assets.m_roots = { m_root };
        Exported object;
        object.m_file = "levels/b.lvl";
        VqTest::ObjectTree tree(m_app.Serialize(), std::vector<Exported*>{ &object });
        InstanceDataNode* file = tree.Field("file");
        QWidget host;
        QPointer<QWidget> control = VqTest::ShownControl(m_handler, host, file, 300);
        ASSERT_TRUE(control);
        VqTest::HandlerOwningEditor editor(m_handler, control, file);
        // Proves that the dialog was really reached; otherwise an unchanged value would pass
        // without testing anything.
        bool answered = false;
        // Deletes the control from inside the dialog's event loop, while the click that opened the
        // dialog is still on the stack.
        VqTest::AnswerNextModal([&control, &answered](QWidget*)
            {
                // The inspector rebuilds its rows while the dialog waits.
                delete control.data();
                answered = true;
            });
        QTest::mouseClick(control->findChild<QPushButton*>(QStringLiteral("attached-button")), Qt::LeftButton);
        EXPECT_TRUE(answered);
        EXPECT_TRUE(control.isNull());
        EXPECT_EQ(std::string(object.m_file.c_str()), "levels/b.lvl");
        // The editor outlives the control and goes on counting, so a late write request for it
        // would show here.
        EXPECT_EQ(editor.m_writes, 0);
    }
} // namespace
