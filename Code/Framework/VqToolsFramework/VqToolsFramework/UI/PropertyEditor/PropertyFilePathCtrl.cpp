/*
 * Lets a property hold a path relative to a watched folder while the user picks files by absolute
 * path. The browse button turns the stored path into an absolute starting point, runs the dialog
 * and has the answer made relative again; the clear button drops the path. An accepted choice or a
 * clear ends in FilePathChanged, which the handler turns into a write of the property, while
 * values coming from the property are loaded with that signal blocked. The stored path, not the
 * text shown, is what gets written.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyFilePathCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>
#include <VqToolsFramework/UI/PropertyEditor/WriteThenFinish.h>

#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>

#include <VqQtComponents/Components/Widgets/BrowseEdit.h>
#include <VqQtComponents/Components/Widgets/FileDialog.h>
#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Utils/EnginePaths.h>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QToolButton>

namespace VqToolsFramework
{
    namespace
    {
        using AssetSystemBus = AssetSystem::AssetSystemRequestBus;
        using AssetSystemRequest = AssetSystem::AssetSystemRequest;
        constexpr const char* Window = "PropertyFilePathCtrl";
        // One text serves both the error report and the message box.
        constexpr const char* InvalidLocationMessage =
            "You can only save assets to either your game project folder or the Gems folder. Update the location and try again.\n\n"
            "You can also review and update your save locations in the Registry/DazazIredizirePlatformConfig.setreg file or your Gem's "
            "Registry/dazaziredizire_settings.setreg file.";
    } // namespace

    // A source the asset system knows settles the folder exactly, so it is asked first; the safe
    // folders serve for a path it does not know. With safe folders /proj and /gem and the path
    // art/new.txt, where only /gem/art exists, the fallback gives /gem/art/new.txt.
    VQ::IO::Path GetAbsolutePathFromRelativePath(const VQ::IO::Path& relativePath)
    {
        VQ::Data::AssetInfo info;
        VQStd::string watchFolder;
        bool found = false;
        AssetSystemBus::BroadcastResult(found, &AssetSystemRequest::GetSourceInfoBySourcePath, relativePath.c_str(), info, watchFolder);
        if (found)
        {
            VQ::IO::Path absolute(watchFolder, VQ::IO::PosixPathSeparator);
            absolute /= relativePath;
            return absolute;
        }
        VQStd::vector<VQStd::string> safeFolders;
        bool listed = false;
        AssetSystemBus::BroadcastResult(listed, &AssetSystemRequest::GetAssetSafeFolders, safeFolders);
        if (!listed)
        {
            VQ_Error(Window, false, "Could not acquire a list of asset safe folders from the database.");
            return VQ::IO::Path(VQ::IO::PosixPathSeparator);
        }
        for (const VQStd::string& folder : safeFolders)
        {
            VQ::IO::Path candidate(folder, VQ::IO::PosixPathSeparator);
            candidate /= relativePath;
            // Not cut to a fixed path: a stored path may be longer than one holds, and a folder named by
            // its cut front would answer for the wrong place.
            const VQ::IO::Path parent(candidate.ParentPath());
            // Only the parent folder has to exist, so a file that is still to be saved resolves
            // too. When several folders qualify, the first in the list wins.
            if (VQ::IO::SystemFile::IsDirectory(parent.c_str()))
            {
                return candidate;
            }
        }
        return VQ::IO::Path(VQ::IO::PosixPathSeparator);
    }

    PropertyFilePathCtrl::PropertyFilePathCtrl(QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        m_browseEdit = new VqQtComponents::BrowseEdit(this);
        // Set before the end of the constructor, where this control copies the line edit's focus
        // policy.
        m_browseEdit->lineEdit()->setFocusPolicy(Qt::StrongFocus);
        m_browseEdit->setLineEditReadOnly(true);
        m_browseEdit->setClearButtonEnabled(true);
        m_browseEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        connect(m_browseEdit, &VqQtComponents::BrowseEdit::attachedButtonTriggered, this, &PropertyFilePathCtrl::OnOpenButtonClicked);
        // The button is part of the line edit, so it is enabled above before it is looked up here.
        if (QToolButton* clear = VqQtComponents::LineEdit::getClearButton(m_browseEdit->lineEdit()))
        {
            connect(clear, &QToolButton::clicked, this, &PropertyFilePathCtrl::OnClearButtonClicked);
        }
        else
        {
            VQ_Assert(false, "Clear button missing from BrowseEdit");
        }
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_browseEdit);
        // Focus given to this control lands in the line edit, and both accept it in the same ways.
        setFocusProxy(m_browseEdit->lineEdit());
        setFocusPolicy(m_browseEdit->lineEdit()->focusPolicy());
    }

    // Stores and shows the path as given, without making it relative. The signal goes out even
    // when the path is unchanged, so a caller that only loads a value has to block it.
    void PropertyFilePathCtrl::SetFilePath(const VQ::IO::Path& path)
    {
        m_currentFilePath = path;
        m_browseEdit->setText(QString::fromUtf8(path.c_str()));
        emit FilePathChanged();
    }

    // Resets the stored path only; the text shown is left to the clear button itself. The path is
    // emptied before the signal, because the handler reads it back through GetFilePath when the
    // signal arrives.
    void PropertyFilePathCtrl::OnClearButtonClicked()
    {
        m_currentFilePath = VQ::IO::Path(VQ::IO::PosixPathSeparator);
        m_browseEdit->lineEdit()->clearFocus();
        emit FilePathChanged();
    }

    QString PropertyFilePathCtrl::GetPreselectedFilePath() const
    {
        // A current file takes precedence over the default name, which counts only while no path
        // is stored. If no folder can be found for the current file, the result is an empty
        // string.
        if (!m_currentFilePath.empty())
        {
            return QString::fromUtf8(GetAbsolutePathFromRelativePath(m_currentFilePath).c_str());
        }
        VQ::IO::FixedMaxPath start(VQ::Utils::GetProjectPath().c_str(), VQ::IO::PosixPathSeparator);
        if (!m_defaultFileName.empty())
        {
            start /= m_defaultFileName;
        }
        return QString::fromUtf8(start.c_str());
    }

    void PropertyFilePathCtrl::OnOpenButtonClicked()
    {
        const QString preselected = GetPreselectedFilePath();
        // The dialog runs its own event loop: the inspector may rebuild its rows and delete this control meanwhile.
        QPointer<PropertyFilePathCtrl> self(this);
        const QString chosen = VqQtComponents::FileDialog::GetSaveFileName(this, QObject::tr("Open/Save File"), preselected, m_filter);
        if (!self)
        {
            return;
        }
        // A cancelled dialog returns an empty string, which is ignored there, so the stored path
        // stays as it was.
        HandleNewFilePathSelected(chosen);
    }

    void PropertyFilePathCtrl::HandleNewFilePathSelected(const QString& path)
    {
        if (path.isEmpty())
        {
            return;
        }
        // Both strings are filled by the request; only the relative part is kept, and the root
        // folder is looked up again when the dialog next opens.
        VQStd::string relative;
        VQStd::string rootFolder;
        bool inWatchedFolder = false;
        AssetSystemBus::BroadcastResult(
            inWatchedFolder, &AssetSystemRequest::GenerateRelativeSourcePath, VQStd::string(path.toUtf8().constData()), relative, rootFolder);
        if (inWatchedFolder)
        {
            SetFilePath(VQ::IO::Path(relative, VQ::IO::PosixPathSeparator));
            return;
        }
        VQ_Error(Window, false, "%s", InvalidLocationMessage);
        // The box is created on the heap and not parented to this control, so it can outlive both
        // this call and the row.
        auto* box = new QMessageBox(PropertyHandlerDetail::MessageBoxParent());
        box->setIcon(QMessageBox::Warning);
        box->setTextFormat(Qt::RichText);
        box->setWindowTitle(QObject::tr("Invalid save location"));
        box->setText(QObject::tr(InvalidLocationMessage));
        box->setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Retry);
        QPointer<PropertyFilePathCtrl> self(this);
        // The box is its own context object, so the connection lasts exactly as long as the box.
        // The lambda captures by value because it runs after this function has returned.
        connect(box, &QMessageBox::finished, box,
            [self, box](int result)
            {
                // The row may be gone by the time the user answers.
                if (result == QMessageBox::Retry && self)
                {
                    // The refused choice was never stored, so the dialog starts again from the
                    // earlier path or the default.
                    self->OnOpenButtonClicked();
                }
                box->deleteLater();
            });
        // Returns at once instead of waiting for the answer; the lambda above handles the rest.
        box->open();
    }

    QWidget* PropertyFilePathHandler::CreateGUI(QWidget* parent)
    {
        auto* control = new PropertyFilePathCtrl(parent);
        // The raw pointer is valid whenever the lambda runs, since the connection ends with the
        // control that sends the signal. A choice or a clear is a complete edit, so one signal
        // covers both the write and the finish.
        connect(control, &PropertyFilePathCtrl::FilePathChanged, this,
            [control]() { PropertyEditorDetail::WriteThenFinish(control); });
        return control;
    }

    // An attribute that cannot be read as text is skipped without a report, and the widget keeps
    // its earlier setting.
    void PropertyFilePathHandler::ConsumeAttribute(PropertyFilePathCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char*)
    {
        VQStd::string text;
        if (attrib == DefaultAssetId && attrValue->ReadText(text))
        {
            widget->SetDefaultFileName(VQ::IO::Path(text, VQ::IO::PosixPathSeparator));
        }
        else if (attrib == SourceAssetFilterPatternId && attrValue->ReadText(text))
        {
            widget->SetFilter(QString::fromUtf8(text.c_str()));
        }
    }

    void PropertyFilePathHandler::WriteGUIValuesIntoProperty(std::size_t, PropertyFilePathCtrl* widget, VQ::IO::Path& instance, InstanceDataNode*)
    {
        instance = widget->GetFilePath();
    }

    bool PropertyFilePathHandler::ReadValuesIntoGUI(std::size_t, PropertyFilePathCtrl* widget, const VQ::IO::Path& instance, InstanceDataNode*)
    {
        // SetFilePath always emits, so without the blocker loading a value would be taken for a
        // user's edit and written back.
        const QSignalBlocker blocker(widget);
        widget->SetFilePath(instance);
        return false;
    }

    void RegisterFilePathHandler()
    {
        BuiltInPropertyHandlers::Register(new PropertyFilePathHandler());
    }
} // namespace VqToolsFramework
