/*
 * Connects the importer to the editor's menu and runs it from there. While active, the component
 * listens for two notifications: one registers the action, the other puts it into the menu by the
 * same identifier, so registration has to come first. The action asks for files and options,
 * refuses clashing names, then starts one ImporterMJCF call per file on its own thread. The UI
 * thread polls the futures while it serves window events, and finally shows the collected errors
 * in one box.
 */
#include <Importer/MujocoImporterComponent.h>

#include <Importer/MjcfImportDialog.h>
#include <Importer/MjcfToUsd/Mjcf.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Utils/EnginePaths.h>

#include <VqToolsFramework/API/EditorWindowRequestBus.h>
#include <VqToolsFramework/ActionManager/ActionManagerInterface.h>
#include <VqToolsFramework/ActionManager/MenuManagerInterface.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace Mujoco
{
    namespace
    {
        //! A warning over the import dialog, as plain text. On the heap, for the dialog's reason: the main window,
        //! and the dialog and the box with it, may go while the box waits.
        void ShowWarning(QWidget* parent, const QString& text)
        {
            const QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Warning, "ImporterErrors", text, QMessageBox::Ok, parent);
            box->setTextFormat(Qt::PlainText);
            box->exec();
            // The pointer clears itself if the parent has already destroyed the box, and deleting
            // null does nothing.
            delete box.data();
        }
    } // namespace

    MujocoImporterComponent::~MujocoImporterComponent()
    {
        // Covers a component destroyed without Deactivate, so that the bus does not keep a handler
        // that is gone.
        VqToolsFramework::ActionManagerRegistrationNotificationBus::Handler::BusDisconnect();
    }

    void MujocoImporterComponent::Reflect(VQ::ReflectContext* context)
    {
        // The context may be of another kind, in which case there is nothing to register. No
        // fields are listed because the component has no data members.
        if (auto* serializeContext = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serializeContext->Class<MujocoImporterComponent, VQ::Component>();
        }
    }

    void MujocoImporterComponent::Activate()
    {
        VqToolsFramework::ActionManagerRegistrationNotificationBus::Handler::BusConnect();
    }

    void MujocoImporterComponent::Deactivate()
    {
        VqToolsFramework::ActionManagerRegistrationNotificationBus::Handler::BusDisconnect();
    }

    void MujocoImporterComponent::OnActionRegistrationHook()
    {
        auto* actionManager = VQ::Interface<VqToolsFramework::ActionManagerInterface>::Get();
        if (actionManager == nullptr)
        {
            VQ_Assert(false, "MujocoImporterComponent - could not get ActionManagerInterface");
            return;
        }
        VqToolsFramework::ActionProperties properties;
        properties.m_name = "导入Mujoco";
        // RunImportAction is static, so the registered callback holds no pointer to this
        // component.
        const auto outcome = actionManager->RegisterAction(ActionContextIdentifier, ActionIdentifier, properties, &RunImportAction);
        VQ_Assert(outcome.IsSuccess(), "Failed to RegisterAction %s", ActionIdentifier);
    }

    void MujocoImporterComponent::OnMenuBindingHook()
    {
        auto* actionManager = VQ::Interface<VqToolsFramework::ActionManagerInterface>::Get();
        if (actionManager == nullptr)
        {
            VQ_Assert(false, "MujocoImporterComponent - could not get ActionManagerInterface");
            return;
        }
        auto* menuManager = VQ::Interface<VqToolsFramework::MenuManagerInterface>::Get();
        if (menuManager == nullptr)
        {
            VQ_Assert(false, "MujocoImporterComponent - could not get MenuManagerInterface");
            return;
        }
        // The key is asked for by the action's identifier, which is why the action should be
        // registered by now.
        const int sortKey = actionManager->GenerateActionAlphabeticalSortKey(ActionIdentifier);
        const auto outcome = menuManager->AddActionToMenu(MenuIdentifier, ActionIdentifier, sortKey);
        VQ_Assert(outcome.IsSuccess(), "Failed to AddAction %s to Menu %s", ActionIdentifier, MenuIdentifier);
    }

    // Runs on a worker thread, several at a time. Its config and error text are locals, so
    // parallel imports share nothing through this function.
    QString MujocoImporterComponent::ImporterMJCF(const std::string& path, bool split_usd, bool smooth_mesh, int smooth_ratio,
        bool generate_global_config, bool generate_lod)
    {
        ImportConfig config;
        config.mjcf_path = path;
        config.output_dir = (std::filesystem::path(VQ::Utils::GetProjectPath().c_str()) / "Assets" / "Importer").string();
        // Only the last extension is dropped: models/arm.v2.xml gives arm.v2. The output folder is
        // the same for every import, which makes distinct names a precondition. Config fields not
        // assigned here keep their defaults.
        config.model_name = std::filesystem::path(path).stem().string();
        config.root_prim_path = "/rootPrim";
        config.split_usd = split_usd;
        config.smooth_mesh = smooth_mesh;
        config.smooth_ratio = smooth_ratio;
        config.generate_global_config = generate_global_config;
        config.generate_lod = generate_lod;

        QString error;
        if (mujoco::createAssetFromMJCF(config, error))
        {
            // An empty string is the sign of success. The failure text below can never be empty,
            // because the file line is added even if the pipeline left no message.
            return {};
        }
        VQ_Error("Mujoco", false, "import failed: %s", error.toUtf8().constData());
        return error + "\nfile: " + QString::fromStdString(path) + "\n";
    }

    void MujocoImporterComponent::RunImportAction()
    {
        QWidget* mainWindow = nullptr;
        VqToolsFramework::EditorWindowRequestBus::BroadcastResult(mainWindow, &VqToolsFramework::EditorWindowRequests::GetEditorMainWindow);

        // On the heap: on the stack the dialog would be destroyed a second time when the editor's main window
        // goes while it waits. A dialog gone with its parent counts as cancelled.
        const QPointer<MjcfImportDialog> dialog = new MjcfImportDialog(mainWindow);
        // Declared after the dialog pointer it refers to, so it runs while that pointer still
        // exists, on every way out of the function. Until then the dialog can serve as the warning
        // box's parent.
        const auto release = qScopeGuard([&dialog] { delete dialog.data(); });
        const bool accepted = dialog->exec() == QDialog::Accepted;
        // The pointer is tested first because exec() may return after the dialog was destroyed,
        // and its files must not be read then.
        if (!dialog || !accepted || dialog->files.isEmpty())
        {
            return;
        }

        std::vector<std::string> files;
        // The selection is one string: "a.xml;b.xml" gives two entries. An empty part is kept as
        // an entry too.
        for (const QString& part : dialog->files.split(';', Qt::KeepEmptyParts, Qt::CaseSensitive))
        {
            files.push_back(part.toStdString());
        }
        // Two files of one name would be imported at once into one stage, each
        // over the other: such a choice imports neither.
        if (const std::optional<mujoco::StageNameClash> clash = mujoco::stageNameClash(files))
        {
            const QString text = QString::fromStdString(clash->first + " and " + clash->second + " would both be written as " + clash->stage +
                                                        "; give the model files distinct names");
            ShowWarning(dialog, text);
            // Leaves before any thread is started and drops the whole selection, not just the two
            // files named.
            return;
        }
        std::vector<std::future<QString>> imports;
        for (const std::string& file : files)
        {
            // launch::async is essential: a deferred task would never report ready to the polling
            // loop below, which would then not end. std::async copies its arguments, so the
            // workers never touch the dialog or the files list.
            imports.push_back(std::async(std::launch::async, &ImporterMJCF, file, dialog->split_usd, dialog->smooth_mesh, dialog->smooth_ratio,
                dialog->generate_global_config, dialog->generate_lod));
        }

        ModalDialog progress;
        progress.SetText("处理中...");
        // show() returns at once, whereas exec() would block here and the loop below would not
        // start.
        progress.show();
        // The UI thread only keeps the window alive; the imports run on their own threads.
        for (;;)
        {
            bool allReady = true;
            for (const std::future<QString>& import : imports)
            {
                // A wait of zero seconds only asks for the state. After the first unfinished
                // import the remaining ones are not asked in this round.
                allReady = allReady && import.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            }
            if (allReady)
            {
                break;
            }
            // Window events, including the destruction of the main window, are handled inside this
            // call, so the dialog pointer may be null afterwards.
            QCoreApplication::processEvents();
        }
        progress.close();

        QStringList errors;
        for (std::future<QString>& import : imports)
        {
            // All futures are ready, so get() does not block; it may be called just once per
            // future. Errors appear in the order of the files, not in the order in which the
            // imports finished.
            QString error = import.get();
            if (!error.isEmpty())
            {
                errors.append(error);
            }
        }
        if (!errors.isEmpty())
        {
            // The errors name the models' files: shown as plain text, so a name is never read as mark-up.
            ShowWarning(dialog, errors.join("\n"));
        }
    }
} // namespace Mujoco
