#include <Importer/MjcfImportDialog.h>
#include <Importer/MujocoImporterComponent.h>

#include <VqCore/Interface/Interface.h>
#include <VqToolsFramework/API/EditorWindowRequestBus.h>
#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>
#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>

#include <Common/PoisonFreedMemory.h>
#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>
#include <Editor/AnswerModal.h>
#include <Editor/EditorTestHost.h>
#include <Editor/HostileNames.h>
#include <Tests/Support/ScopedSettingsRegistry.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
    using VqToolsFramework::ActionManagerOperationResult;
    using VqToolsFramework::MenuManagerOperationResult;

    class RecordingActionManager : public VqToolsFramework::ActionManagerInterface
    {
    public:
        ActionManagerOperationResult RegisterAction(const VQStd::string& context, const VQStd::string& action,
            const VqToolsFramework::ActionProperties& properties, VQStd::function<void()> handler) override
        {
            // The call is recorded before the result is chosen, so a refused registration still
            // leaves an entry. The strings are copied into std::string and thus outlive the
            // caller's arguments. Of the handler only its presence is kept; it is never run from
            // here.
            m_registered.push_back({ context.c_str(), action.c_str(), properties.m_name.c_str(), static_cast<bool>(handler) });
            return m_refuse ? ActionManagerOperationResult::Failure("refused") : ActionManagerOperationResult::Success();
        }
        // An arbitrary constant that a test can recognise: it has to reappear as the last part of
        // the recorded menu entry, which shows that the component passes this key on instead of
        // one of its own.
        int GenerateActionAlphabeticalSortKey(const VQStd::string&) override { return -27; }
        bool IsActionRegistered(const VQStd::string&) const override { return false; }
        bool IsWidgetActionRegistered(const VQStd::string&) const override { return false; }
        VQ::Outcome<bool, VQStd::string> IsActionActiveInCurrentMode(const VQStd::string&) const override
        {
            return VQ::Outcome<bool, VQStd::string>::Failure("unknown");
        }

        // The component uses only RegisterAction and the sort key; everything else refuses.
        using Id = const VQStd::string&;
        using Getter = VqToolsFramework::ActionManagerGetterResult;
        static ActionManagerOperationResult No() { return ActionManagerOperationResult::Failure("unused"); }
        ActionManagerOperationResult RegisterActionContext(Id, const VqToolsFramework::ActionContextProperties&) override { return No(); }
        bool IsActionContextRegistered(Id) const override { return false; }
        ActionManagerOperationResult RegisterActionContextMode(Id, Id) override { return No(); }
        ActionManagerOperationResult RegisterCheckableAction(
            Id, Id, const VqToolsFramework::ActionProperties&, VQStd::function<void()>, VQStd::function<bool()>) override
        {
            return No();
        }
        Getter GetActionName(Id) override { return Getter::Failure("unused"); }
        ActionManagerOperationResult SetActionName(Id, Id) override { return No(); }
        Getter GetActionDescription(Id) override { return Getter::Failure("unused"); }
        ActionManagerOperationResult SetActionDescription(Id, Id) override { return No(); }
        Getter GetActionCategory(Id) override { return Getter::Failure("unused"); }
        ActionManagerOperationResult SetActionCategory(Id, Id) override { return No(); }
        Getter GetActionIconPath(Id) override { return Getter::Failure("unused"); }
        ActionManagerOperationResult SetActionIconPath(Id, Id) override { return No(); }
        VqToolsFramework::ActionManagerBooleanResult IsActionEnabled(Id) const override
        {
            return VqToolsFramework::ActionManagerBooleanResult::Failure("unused");
        }
        ActionManagerOperationResult TriggerAction(Id) override { return No(); }
        ActionManagerOperationResult InstallEnabledStateCallback(Id, VQStd::function<bool()>) override { return No(); }
        ActionManagerOperationResult UpdateAction(Id) override { return No(); }
        ActionManagerOperationResult RegisterActionUpdater(Id) override { return No(); }
        ActionManagerOperationResult AddActionToUpdater(Id, Id) override { return No(); }
        ActionManagerOperationResult TriggerActionUpdater(Id) override { return No(); }
        ActionManagerOperationResult RegisterWidgetAction(Id, const VqToolsFramework::WidgetActionProperties&, VQStd::function<QWidget*()>) override
        {
            return No();
        }
        Getter GetWidgetActionName(Id) override { return Getter::Failure("unused"); }
        ActionManagerOperationResult SetWidgetActionName(Id, Id) override { return No(); }
        Getter GetWidgetActionCategory(Id) override { return Getter::Failure("unused"); }
        ActionManagerOperationResult SetWidgetActionCategory(Id, Id) override { return No(); }
        ActionManagerOperationResult AssignModeToAction(Id, Id) override { return No(); }
        ActionManagerOperationResult SetActiveActionContextMode(Id, Id) override { return No(); }
        Getter GetActiveActionContextMode(Id) const override { return Getter::Failure("unused"); }

        // Filled by aggregate initialisation in RegisterAction, so the order of the fields must
        // match the order of the values there. Three of them are strings, and swapping two would
        // compile and fail only in the comparisons.
        struct Registration
        {
            std::string context, action, name;
            bool hasHandler;
        };
        std::vector<Registration> m_registered;
        // Has to be set before the hook runs, since RegisterAction reads it at the moment of the
        // call.
        bool m_refuse = false;
    };

    class RecordingMenuManager : public VqToolsFramework::MenuManagerInterface
    {
    public:
        MenuManagerOperationResult AddActionToMenu(const VQStd::string& menu, const VQStd::string& action, int sortKey) override
        {
            // Joins the arguments into one string so that a whole entry is compared at once: menu
            // "m", action "a" and key -27 give "m|a|-27".
            m_added.push_back(std::string(menu.c_str()) + "|" + action.c_str() + "|" + std::to_string(sortKey));
            return MenuManagerOperationResult::Failure("no such menu");
        }
        std::vector<std::string> m_added;

        // The component uses only AddActionToMenu; everything else refuses.
        using Strings = VQStd::vector<VQStd::string>;
        using Keyed = VQStd::vector<VQStd::pair<VQStd::string, int>>;
        using Key = VqToolsFramework::MenuManagerIntegerResult;
        using Id = const VQStd::string&;
        static MenuManagerOperationResult No() { return MenuManagerOperationResult::Failure("unused"); }
        MenuManagerOperationResult RegisterMenu(Id, const VqToolsFramework::MenuProperties&) override { return No(); }
        MenuManagerOperationResult RegisterMenuBar(Id, QMainWindow*) override { return No(); }
        bool IsMenuRegistered(Id) const override { return false; }
        MenuManagerOperationResult AddActionsToMenu(Id, const Keyed&) override { return No(); }
        MenuManagerOperationResult RemoveActionFromMenu(Id, Id) override { return No(); }
        MenuManagerOperationResult RemoveActionsFromMenu(Id, const Strings&) override { return No(); }
        MenuManagerOperationResult AddSeparatorToMenu(Id, int) override { return No(); }
        MenuManagerOperationResult AddSubMenuToMenu(Id, Id, int) override { return No(); }
        MenuManagerOperationResult AddSubMenusToMenu(Id, const Keyed&) override { return No(); }
        MenuManagerOperationResult RemoveSubMenuFromMenu(Id, Id) override { return No(); }
        MenuManagerOperationResult RemoveSubMenusFromMenu(Id, const Strings&) override { return No(); }
        MenuManagerOperationResult AddWidgetToMenu(Id, Id, int) override { return No(); }
        MenuManagerOperationResult AddMenuToMenuBar(Id, Id, int) override { return No(); }
        Key GetSortKeyOfActionInMenu(Id, Id) const override { return Key::Failure("unused"); }
        Key GetSortKeyOfSubMenuInMenu(Id, Id) const override { return Key::Failure("unused"); }
        Key GetSortKeyOfWidgetInMenu(Id, Id) const override { return Key::Failure("unused"); }
        Key GetSortKeyOfMenuInMenuBar(Id, Id) const override { return Key::Failure("unused"); }
        MenuManagerOperationResult DisplayMenuAtScreenPosition(Id, const QPoint&) override { return No(); }
        MenuManagerOperationResult DisplayMenuUnderCursor(Id) override { return No(); }
        VqToolsFramework::MenuManagerPositionResult GetLastContextMenuPosition() const override
        {
            return VqToolsFramework::MenuManagerPositionResult::Failure("unused");
        }
    };

    //! Registers the managers in the interface registry for the test's lifetime.
    template<class Interface, class Implementation>
    struct Registered
    {
        // As a member it is built before the constructor body registers its address and destroyed
        // after the destructor body has withdrawn it, so the registry does not point at a dead
        // object at either end.
        Implementation m_instance;
        Registered() { VQ::Interface<Interface>::Register(&m_instance); }
        ~Registered() { VQ::Interface<Interface>::Unregister(&m_instance); }
    };

    TEST(MujocoImporterComponentTest, RegistersItsActionAndMenuEntryInTheHooks)
    {
        VqTest::RecordingTrace trace;
        Registered<VqToolsFramework::ActionManagerInterface, RecordingActionManager> actions;
        Registered<VqToolsFramework::MenuManagerInterface, RecordingMenuManager> menus;

        Mujoco::MujocoImporterComponent component;
        // The component is reached through the notification bus below, so it must be activated
        // before the broadcasts or neither hook would arrive.
        component.Activate();
        VqToolsFramework::ActionManagerRegistrationNotificationBus::Broadcast(
            &VqToolsFramework::ActionManagerRegistrationNotifications::OnActionRegistrationHook);
        // The action hook goes first and the menu hook second, because the menu entry refers to
        // the action by its identifier.
        VqToolsFramework::ActionManagerRegistrationNotificationBus::Broadcast(
            &VqToolsFramework::ActionManagerRegistrationNotifications::OnMenuBindingHook);

        // An assertion that ends the test, since the next line indexes element 0 and would read
        // past an empty vector.
        ASSERT_EQ(actions.m_instance.m_registered.size(), 1u);
        const auto& registration = actions.m_instance.m_registered[0];
        EXPECT_EQ(registration.context, "zeno.context.editor.mainwindow");
        EXPECT_EQ(registration.action, "zeno.action.tools.mujoco_importer");
        EXPECT_EQ(registration.name, "导入Mujoco");
        EXPECT_TRUE(registration.hasHandler);
        EXPECT_EQ(menus.m_instance.m_added,
            (std::vector<std::string>{ "zeno.menu.editor.tools|zeno.action.tools.mujoco_importer|-27" }));
        // The menu manager refused the entry.
        EXPECT_EQ(trace.Asserts(),
            (std::vector<std::string>{ "Failed to AddAction zeno.action.tools.mujoco_importer to Menu zeno.menu.editor.tools" }));

        // Once deactivated the component hears no more hooks.
        component.Deactivate();
        // Both managers are still registered, so a component that was still connected would add a
        // second registration and the count would be 2.
        VqToolsFramework::ActionManagerRegistrationNotificationBus::Broadcast(
            &VqToolsFramework::ActionManagerRegistrationNotifications::OnActionRegistrationHook);
        EXPECT_EQ(actions.m_instance.m_registered.size(), 1u);
    }

    TEST(MujocoImporterComponentTest, MissingManagersAndRefusalsAreAsserted)
    {
        VqTest::RecordingTrace trace;
        Mujoco::MujocoImporterComponent component;
        // The hooks are called directly, so no activation is needed. Neither manager is registered
        // yet, and each hook reports the missing action manager: the menu hook looks for that one
        // first and stops there, which is why the first two expected messages are the same.
        component.OnActionRegistrationHook();
        component.OnMenuBindingHook();
        {
            Registered<VqToolsFramework::ActionManagerInterface, RecordingActionManager> actions;
            // With just the action manager present and refusing, the action hook yields the third
            // message. The menu hook now gets past its first lookup and yields the fourth, about
            // the menu manager. The inner scope withdraws the action manager again before the
            // messages are compared.
            actions.m_instance.m_refuse = true;
            component.OnActionRegistrationHook();
            component.OnMenuBindingHook();
        }
        // The vectors are compared whole, so an extra, missing or reordered message fails the test
        // too.
        EXPECT_EQ(trace.Asserts(), (std::vector<std::string>{
                                       "MujocoImporterComponent - could not get ActionManagerInterface",
                                       "MujocoImporterComponent - could not get ActionManagerInterface",
                                       "Failed to RegisterAction zeno.action.tools.mujoco_importer",
                                       "MujocoImporterComponent - could not get MenuManagerInterface",
                                   }));
    }

    TEST(MujocoImporterComponentTest, FailedImportNamesItsFile)
    {
        VqTest::RecordingTrace trace;
        const QString error = Mujoco::MujocoImporterComponent::ImporterMJCF("/nonexistent/robot.xml", false, false, 3, false, false);
        EXPECT_TRUE(error.endsWith("\nfile: /nonexistent/robot.xml\n")) << error.toStdString();
        // The text must be longer than the trailer that was just matched, so a reason has to stand
        // in front of the file name.
        EXPECT_GT(error.size(), QString("\nfile: /nonexistent/robot.xml\n").size());
        ASSERT_EQ(trace.Errors().size(), 1u);
        // rfind with position 0 can match only at the start, which makes this a prefix test: it
        // gives 0 on a match and npos otherwise. The wording after the prefix is left open.
        EXPECT_EQ(trace.Errors()[0].rfind("Mujoco: import failed: ", 0), 0u) << trace.Errors()[0];
    }

    TEST(MujocoImporterComponentTest, TheErrorBoxNamesTheFailedFilesAsTheyAre)
    {
        // Qt needs an application object before a widget is created, so this comes ahead of the
        // windows.
        VqTest::EditorApplication();
        VqTest::RecordingTrace trace;
        const std::string path = "/nonexistent/<b>a</b> & c.xml"; // a name that reads as mark-up (the list of files is split at each ";")
        // A direct import of the same path supplies the reference text, so the test compares the
        // box with what the importer reports and does not fix the wording of the reason.
        const QString expected = Mujoco::MujocoImporterComponent::ImporterMJCF(path, false, false, 3, false, false);
        QString shown;
        // The progress window is modal too while the imports run: the answer waits for the message box.
        std::function<void(QWidget*)> answerBox = [&](QWidget* window)
        {
            auto* message = qobject_cast<QMessageBox*>(window);
            if (!message)
            {
                // Each queued answer serves one window, so the callback queues itself again until
                // a message box turns up. It captures itself by reference, which is sound because
                // the local outlives the RunImportAction call that runs it.
                VqTest::AnswerNextModal(answerBox);
                return;
            }
            // The text is read before the click, because the click closes the box.
            shown = VqTest::MessageBoxShows(*message);
            message->button(QMessageBox::Ok)->click();
        };
        // Queued before RunImportAction, which does not return until its windows have been dealt
        // with.
        VqTest::AnswerNextModal(
            [&](QWidget* window)
            {
                auto* dialog = qobject_cast<Mujoco::MjcfImportDialog*>(window);
                ASSERT_NE(dialog, nullptr);
                // Setting the text is enough to choose the file: the dialog copies the line edit
                // into its files field on change.
                dialog->findChild<QLineEdit*>()->setText(QString::fromStdString(path));
                // Queued before accept, because the windows that follow open once the dialog is
                // done.
                VqTest::AnswerNextModal(answerBox);
                dialog->accept();
            });
        Mujoco::MujocoImporterComponent::RunImportAction();
        EXPECT_EQ(shown.toStdString(), expected.toStdString());
    }

    TEST(MujocoImporterComponentTest, TwoChosenFilesOfOneNameAreRefusedBeforeEitherIsImported)
    {
        // Both imports ran at once into the one stage named after the files, and both were reported done.
        VqTest::EditorApplication();
        // Holds both the models and the project, so whatever an import might write would land in
        // here.
        MujocoTest::TempFolder folder;
        const std::filesystem::path project = folder.Path() / "proj";
        std::filesystem::create_directories(project / "Assets");
        VqFrameworkTest::ScopedSettingsRegistry registry;
        // Points the project path at the temporary folder; the check for an Importer folder at the
        // end means something only because output would go below this path.
        registry->Set("/ZENO/Runtime/FilePaths/SourceProjectPath", project.c_str());
        // Both files get this same name in different folders, which is the clash under test. The
        // temporary folder's own name is part of it: a folder called "t1" gives "scenet1.xml".
        const std::string name = "scene" + folder.Path().filename().string() + ".xml";
        const std::string first = folder.Write("arm/" + name, R"(<mujoco><worldbody><geom name="arm" size="1"/></worldbody></mujoco>)");
        // Both files exist and hold different geoms, so the refusal comes from the shared name and
        // not from a missing file or from identical content.
        const std::string second = folder.Write("leg/" + name, R"(<mujoco><worldbody><geom name="leg" size="1"/></worldbody></mujoco>)");
        QString shown;
        std::function<void(QWidget*)> answerBox = [&](QWidget* window)
        {
            auto* message = qobject_cast<QMessageBox*>(window);
            if (!message)
            {
                VqTest::AnswerNextModal(answerBox);
                return;
            }
            shown = VqTest::MessageBoxShows(*message);
            message->button(QMessageBox::Ok)->click();
        };
        VqTest::AnswerNextModal(
            [&](QWidget* window)
            {
                auto* dialog = qobject_cast<Mujoco::MjcfImportDialog*>(window);
                ASSERT_NE(dialog, nullptr);
                // The dialog takes several files as one string separated by ";".
                dialog->findChild<QLineEdit*>()->setText(QString::fromStdString(first + ";" + second));
                VqTest::AnswerNextModal(answerBox);
                dialog->accept();
            });
        Mujoco::MujocoImporterComponent::RunImportAction();
        // The message must name both full paths in the order chosen. The search stops before the
        // output name, so that part is not checked.
        EXPECT_NE(shown.toStdString().find(first + " and " + second + " would both be written as "), std::string::npos) << shown.toStdString();
        // Shows that the refusal came before the first import too: had one file been written, this
        // folder would exist.
        EXPECT_FALSE(std::filesystem::exists(project / "Assets" / "Importer"));
    }

    //! The editor's main window, as its host answers for it; the dialogs of the action are its children.
    class MainWindowHost : public VqToolsFramework::EditorWindowRequestBus::Handler
    {
    public:
        // The default initialiser of m_window runs before this body, so the window exists by the
        // time requests can arrive.
        MainWindowHost() { BusConnect(); }
        ~MainWindowHost() override
        {
            // Disconnecting first means that no request is answered with a window that is being
            // destroyed. If a test has already deleted the window, the pointer is null and the
            // delete does nothing.
            BusDisconnect();
            delete m_window.data();
        }
        QWidget* GetEditorMainWindow() override { return m_window.data(); }
        // QPointer turns null when its widget is destroyed. That lets a test delete the window
        // itself without a second delete in the destructor, and makes GetEditorMainWindow answer
        // null from then on.
        QPointer<QWidget> m_window = new QWidget();
    };

    TEST(MujocoImporterComponentTest, TheMainWindowMayCloseWhileAWindowOfTheImportWaits)
    {
        // The windows stood on the stack as children of the main window: closing the editor while one waited
        // destroyed them with it, and the action destroyed them a second time.
        VqTest::EditorApplication();
        VqTest::RecordingTrace trace;
        MujocoTest::TempFolder folder;
        // The picker case needs a file that exists, so that it can be selected and confirmed.
        const QString model = QString::fromStdString(folder.Write("robot.xml", "<mujoco/>"));
        struct Case
        {
            const char* waiting;
            QString files;
            const char* closesAt; // the window open when the main window goes: the dialog, its file picker or a message box
        };
        // The paths decide which box appears. Two missing files called x.xml are stopped by the
        // name check before an import starts, while a single missing file gets as far as the
        // import and fails there. The picker case leaves the path empty because its file is chosen
        // in the picker.
        const Case cases[] = {
            { "the import dialog", "/nonexistent/a.xml", "dialog" },
            { "the file picker of the dialog", "", "picker" },
            { "the refusal of two files of one name", "/nonexistent/a/x.xml;/nonexistent/b/x.xml", "box" },
            { "the report of a failed import", "/nonexistent/a.xml", "box" },
        };
        for (const Case& c : cases)
        {
            // Declared ahead of the host and therefore destroyed after it, so it is still in force
            // while the host is torn down.
            const VqTest::ScopedFreedMemoryPoison poison;
            MainWindowHost host;
            bool closed = false;
            const auto closeEditor = [&host, &closed]()
            {
                // Deleting a widget deletes its Qt children as well, so windows parented to the
                // main window go at this point, inside the event loop that is still waiting on one
                // of them.
                delete host.m_window.data();
                closed = true;
            };
            // Bounds the polling for the picker: 499 rounds may find some other window, and the
            // 500th fails the case instead of queueing itself again.
            int waits = 0;
            std::function<void(QWidget*)> atPicker = [&](QWidget* window)
            {
                auto* files = qobject_cast<QFileDialog*>(window);
                if (!files)
                {
                    // The import dialog, until the picker opens after the click.
                    ASSERT_LT(++waits, 500) << "no file picker";
                    VqTest::AnswerNextModal(atPicker);
                    return;
                }
                closeEditor();
                // The picker is still used after the main window has gone, so it has to outlive
                // it; the Return key then confirms the choice as a user would.
                files->selectFile(model);
                QTest::keyClick(files, Qt::Key_Return);
            };
            std::function<void(QWidget*)> atBox = [&](QWidget* window)
            {
                if (!qobject_cast<QMessageBox*>(window))
                {
                    VqTest::AnswerNextModal(atBox); // the progress window, while the imports run
                    return;
                }
                // The box is not answered: closing the editor must be enough to end the wait and
                // let RunImportAction return.
                closeEditor();
            };
            VqTest::AnswerNextModal(
                [&](QWidget* window)
                {
                    auto* dialog = qobject_cast<Mujoco::MjcfImportDialog*>(window);
                    ASSERT_NE(dialog, nullptr) << c.waiting;
                    if (std::string(c.closesAt) == "dialog")
                    {
                        // The dialog is neither accepted nor rejected here and must not be touched
                        // after this call, as it may have gone with its parent.
                        closeEditor();
                        return;
                    }
                    if (std::string(c.closesAt) == "picker")
                    {
                        // The editor closes while the files are chosen; the choice is then made all the same.
                        VqTest::AnswerNextModal(atPicker);
                        auto* browse = dialog->findChild<QToolButton*>();
                        ASSERT_NE(browse, nullptr);
                        // The picker's answer is queued before this click, since the click is what
                        // opens the picker and may not return until it is closed.
                        QTest::mouseClick(browse, Qt::LeftButton);
                        return;
                    }
                    dialog->findChild<QLineEdit*>()->setText(c.files);
                    VqTest::AnswerNextModal(atBox);
                    dialog->accept();
                });
            Mujoco::MujocoImporterComponent::RunImportAction();
            // Guards against an empty pass: if the intended window never appeared, the editor was
            // never closed and the case proved nothing.
            EXPECT_TRUE(closed) << c.waiting;
            EXPECT_TRUE(host.m_window.isNull()) << c.waiting;
            // A modal window left behind would block input and could take the answer meant for the
            // next case.
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.waiting;
        }
    }

    TEST(MjcfImportDialogTest, ControlsKeepTheOptionsInStep)
    {
        VqTest::EditorApplication();

        // The dialog is never run here. Its controls are changed directly, and the fields must
        // follow at once, without an accept.
        Mujoco::MjcfImportDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), "导入Mujoco");
        EXPECT_EQ(dialog.smooth_ratio, 3);

        auto* files = dialog.findChild<QLineEdit*>();
        ASSERT_NE(files, nullptr);
        files->setText("a.xml;b.xml;");
        // The text is kept as typed, with its trailing ";": splitting it into files is not done in
        // this field.
        EXPECT_EQ(dialog.files, "a.xml;b.xml;");

        struct Case
        {
            const char* text;
            // A pointer to member ties each label to its option, so that one loop body can test
            // them all.
            bool Mujoco::MjcfImportDialog::*field;
        };
        const Case cases[] = {
            { "分离Mesh", &Mujoco::MjcfImportDialog::split_usd },
            { "生成MjGlobalConfig", &Mujoco::MjcfImportDialog::generate_global_config },
            { "为Mesh生成LOD", &Mujoco::MjcfImportDialog::generate_lod },
        };
        for (const Case& c : cases)
        {
            QCheckBox* box = nullptr;
            for (QCheckBox* candidate : dialog.findChildren<QCheckBox*>())
            {
                // Keeps the last box whose text matches and leaves the pointer null if none does,
                // which the assertion below reports together with the label.
                box = candidate->text() == c.text ? candidate : box;
            }
            ASSERT_NE(box, nullptr) << c.text;
            // Each option must start switched off. As earlier rounds have already toggled other
            // boxes, this also shows that those did not switch this one on.
            EXPECT_FALSE(dialog.*c.field) << c.text;
            box->setChecked(true);
            EXPECT_TRUE(dialog.*c.field) << c.text;
            // Qt's isChecked is true for a partially checked box, so the field has to follow the
            // full check state: only Checked may switch the option on.
            box->setCheckState(Qt::PartiallyChecked);
            EXPECT_FALSE(dialog.*c.field) << c.text;
        }
        // None of the three boxes toggled above may have switched this option on.
        EXPECT_FALSE(dialog.smooth_mesh);
    }
} // namespace
