#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserViewUtils.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserFileActionBus.h>
#include <VqToolsFramework/AssetBrowser/AssetSelectionModel.h>
#include <VqToolsFramework/AssetBrowser/Entries/AssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Search/Filter.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeViewDialog.h>

#include <VqFramework/Asset/AssetSystemBus.h>
#include <VqFramework/Asset/DazazIredizireMessages.h>
#include <VqFramework/Network/DazazIredizireMessage.h>

#include <VqQtComponents/Components/Widgets/MessageBoxes.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/ContainedWrite.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/StringFunc/StringFuncPath.h>
#include <VqCore/Utils/EnginePaths.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        using Request = VqFramework::AssetSystem::AssetChangeReportRequest;
        using Response = VqFramework::AssetSystem::AssetChangeReportResponse;
        using Kind = AssetBrowserEntry::AssetEntryType;

        //! The texts of one two-phase operation.
        struct Texts
        {
            // The tables below fill these members by position, so a member added or moved here
            // must be added or moved in all of them. The strings are stored untranslated and pass
            // through QObject::tr only when a box is built.
            const char* m_checkTitleFolder;
            const char* m_checkTitleAsset;
            const char* m_checkPassed;
            const char* m_checkRefused;
            const char* m_checkRefusedNoReport;
            // Caption of the extra button that lets the operation go on; RunCheck adds it only
            // when the check succeeded.
            const char* m_confirm;
            const char* m_resultTitleFolder;
            const char* m_resultTitleAsset;
            const char* m_resultDone;
            const char* m_resultFailed;
            const char* m_resultFailedNoReport;
            // Picks the icon for a failure that came with report lines: Critical when true,
            // Information when false. A failure without lines is shown as Critical either way.
            bool m_failureIsCritical;
        };

        // The only table with m_failureIsCritical set to false, so a failed deletion that has
        // report lines appears under the Information icon.
        const Texts s_delete = { "Before Delete Folder Information", "Before Delete Asset Information",
            "The asset you are deleting may be referenced in other assets.", "The asset cannot be deleted",
            "The asset cannot be deleted.  Check the console log for additional information.", "Delete",
            "After Delete Folder Information", "After Delete Asset Information", "The asset has been deleted.",
            "Deletion has failed.", "The asset could not be deleted.  Check the console log for additional information.", false };
        const Texts s_move = { "Before Move Folder Information", "Before Move Asset Information",
            "The asset you are moving may be referenced in other assets.", "The asset cannot be moved.",
            "The asset cannot be moved.  Check the console log for additional information.", "Move",
            "After Move Folder Information", "After Move Asset Information", "The asset has been moved.",
            "The asset could not be moved.", "The asset could not be moved.  Check the console log for additional information.", true };
        // Used from two places: RenameEntry takes the check texts before the name is typed,
        // AfterRename the result texts once the move was answered.
        const Texts s_rename = { "Before Rename Folder Information", "Before Rename Asset Information",
            "The asset you are renaming may be referenced in other assets.", "The asset cannot be renamed.",
            "The asset cannot be renamed.  Check the console log for additional information.", "Rename",
            "After Rename Folder Information", "After Rename Asset Information", "The asset has been renamed.",
            "The asset cannot be renamed.", "The asset could not be renamed.  Check the console log for additional information.", true };

        const char* s_moreInformation = "More information can be found by pressing \"Show Details...\".";

        enum class Check
        {
            // SendRequest returned false. RunCheck shows no box for this, so the operation ends
            // without a message from here.
            NotSent,
            Refused,
            Declined,
            Passed,
            PassedSilently, //!< accepted without a report: the user was not asked
        };

        bool IsReady()
        {
            // Starts as false so that the answer is defined, and means "not ready", even if no
            // handler writes to it.
            bool ready = false;
            VqFramework::AssetSystem::AssetSystemRequestBus::BroadcastResult(
                ready, &VqFramework::AssetSystem::AssetSystemRequests::DazazIredizireIsReady);
            return ready;
        }

        QString Joined(const Response& response)
        {
            // Joining puts the line break between the lines and not after the last: "a" and "b"
            // become "a\nb", and a response without lines gives an empty string.
            QStringList lines;
            for (const VQStd::string& line : response.m_lines)
            {
                lines.append(QString::fromUtf8(line.c_str()));
            }
            return lines.join(QLatin1Char('\n'));
        }

        int ShowReport(QWidget* parent, const char* title, const char* text, const QString& informative, const QString& details,
            QMessageBox::Icon icon, QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
            const char* confirm = nullptr, bool* confirmed = nullptr)
        {
            // The box is the browser's child: should the browser close while the box runs its event loop, the box goes
            // with it (and counts as cancelled) and is not deleted again here.
            const QPointer<VqQtComponents::FixedWidthMessageBox> box = new VqQtComponents::FixedWidthMessageBox(
                600, QObject::tr(title), QObject::tr(text), informative, details, icon, buttons, defaultButton, parent);
            // Only a box given a caption gets the extra button. Without one the pointer stays
            // null, and a caller that asked for the confirmation reads false below.
            QPushButton* confirmButton = confirm ? box->addButton(QObject::tr(confirm), QMessageBox::YesRole) : nullptr;
            const int result = box->exec();
            // The clicked button is compared because the value exec returns for a custom button is
            // not a standard button code. The box is tested first: if it was destroyed while it
            // ran, neither it nor confirmButton may be touched, and the && chain stops there with
            // false.
            if (confirmed)
            {
                *confirmed = box && confirmButton && box->clickedButton() == confirmButton;
            }
            delete box.data();
            return result;
        }

        // Sends the check and turns the answer into one of the Check values. With report lines and
        // success, the user decides between Passed and Declined; with lines and no success, the
        // box only offers Cancel and the result is Refused. Without lines, success shows nothing
        // and gives PassedSilently, while a refusal shows the text that points to the console log.
        Check RunCheck(const Texts& texts, bool folderTitle, const Request& request, QWidget* parent)
        {
            Response response;
            if (!VqFramework::AssetSystem::SendRequest(request, response))
            {
                return Check::NotSent;
            }
            const char* title = folderTitle ? texts.m_checkTitleFolder : texts.m_checkTitleAsset;
            if (response.m_lines.empty())
            {
                if (response.m_success)
                {
                    return Check::PassedSilently;
                }
                ShowReport(parent, title, texts.m_checkRefusedNoReport, QString(), QString(), QMessageBox::Critical, QMessageBox::Ok,
                    QMessageBox::Ok);
                return Check::Refused;
            }
            // Stays false unless the confirm button was pressed, so cancelling the box, closing it
            // or losing it together with its parent all count as declining.
            bool confirmed = false;
            ShowReport(parent, title, response.m_success ? texts.m_checkPassed : texts.m_checkRefused, QObject::tr(s_moreInformation),
                Joined(response), response.m_success ? QMessageBox::Warning : QMessageBox::Critical, QMessageBox::Cancel,
                response.m_success ? QMessageBox::Yes : QMessageBox::Cancel, response.m_success ? texts.m_confirm : nullptr, &confirmed);
            // Tested before confirmed, since a refused check had no confirm button: its false
            // means a refusal here, not that the user declined.
            if (!response.m_success)
            {
                return Check::Refused;
            }
            return confirmed ? Check::Passed : Check::Declined;
        }

        // Reports the answer to a change request. A success without report lines shows no box at
        // all; a failure is shown in both cases, with the lines as details when there are some and
        // otherwise with the text that points to the console log.
        void ShowResult(const Texts& texts, bool folderTitle, const Response& response, QWidget* parent)
        {
            const char* title = folderTitle ? texts.m_resultTitleFolder : texts.m_resultTitleAsset;
            if (!response.m_lines.empty())
            {
                const QMessageBox::Icon icon =
                    (response.m_success || !texts.m_failureIsCritical) ? QMessageBox::Information : QMessageBox::Critical;
                ShowReport(parent, title, response.m_success ? texts.m_resultDone : texts.m_resultFailed, QObject::tr(s_moreInformation),
                    Joined(response), icon, QMessageBox::Ok, QMessageBox::Ok);
            }
            else if (!response.m_success)
            {
                ShowReport(parent, title, texts.m_resultFailedNoReport, QString(), QString(), QMessageBox::Critical, QMessageBox::Ok,
                    QMessageBox::Ok);
            }
        }

        // The question for a deletion whose check passed without a report, when the user has not
        // yet confirmed anything. Only a click on the added button yields true; Escape or closing
        // the window counts as Cancel.
        bool AskDeletion(bool folder)
        {
            QMessageBox box;
            box.setWindowTitle(folder ? QObject::tr("Folder Deletion - Warning") : QObject::tr("Asset Deletion - Warning"));
            box.setText(QObject::tr("MORVA is unable to detect if this file is being used inside a level, prefab, or asset.By deleting "
                                    "these asset(s), you understand this might break a connection if it's still in use."));
            box.setInformativeText(QObject::tr("Currently, delete is a permanent action and cannot be undone.") + QLatin1Char('\n') +
                QObject::tr("Do you wish to proceed with this deletion?"));
            box.setIcon(QMessageBox::Warning);
            QPushButton* cancel = box.addButton(QMessageBox::Cancel);
            // With Cancel as the default button, pressing Enter out of habit does not delete.
            box.setDefaultButton(cancel);
            QPushButton* remove = box.addButton(QObject::tr("Delete"), QMessageBox::DestructiveRole);
            box.setFixedWidth(600);
            box.exec();
            return box.clickedButton() == remove;
        }

        VQStd::string WithoutLastTwo(VQStd::string_view text)
        {
            // A text shorter than two characters is returned whole, because size() - 2 is unsigned
            // and would wrap around to a huge length.
            return VQStd::string(text.size() < 2 ? text : text.substr(0, text.size() - 2));
        }

        void Announce(bool isFolder, const VQStd::string& from, const VQStd::string& to)
        {
            if (isFolder)
            {
                AssetBrowserFileActionNotificationBus::Broadcast(&AssetBrowserFileActionNotifications::OnSourceFolderPathNameChanged, from, to);
            }
            else
            {
                AssetBrowserFileActionNotificationBus::Broadcast(&AssetBrowserFileActionNotifications::OnSourceFilePathNameChanged, from, to);
            }
        }

        // Guards DeleteEntries and MoveEntries. Once it returns false, the selection is not empty
        // and is either a single entry or several entries without a folder. Both callers rely on
        // this when they take front() and use its type for the whole selection.
        bool RefusedForFolders(const AssetBrowserViewUtils::Entries& entries)
        {
            // Has to come first, since front() on an empty vector is undefined.
            if (entries.empty())
            {
                return true;
            }
            if (entries.size() >= 2)
            {
                for (const AssetBrowserEntry* entry : entries)
                {
                    if (entry->GetEntryType() == Kind::Folder)
                    {
                        return true;
                    }
                }
            }
            // Looking at the first entry is enough: with two or more entries, a folder among them
            // has already led to the refusal above.
            const AssetBrowserEntry* first = entries.front();
            return first->GetEntryType() == Kind::Folder && AssetBrowserViewUtils::IsEngineOrProjectFolder(first->GetFullPath().c_str());
        }

        // QFile::copy does not overwrite an existing file, so a copy beside its source needs a
        // name that is still free.
        QString UniqueCopyName(VQStd::string_view source)
        {
            return QString::fromUtf8(VQ::StringFunc::Path::MakeUniqueFilenameWithSuffix(VQ::IO::PathView(source), "-copy").c_str());
        }
    } // namespace

    // Takes the entries one at a time, each with its own check, question and delete request.
    // Declining or being refused one entry does not end the loop; the next is still checked.
    void AssetBrowserViewUtils::DeleteEntries(const Entries& entries, QWidget* parent)
    {
        if (RefusedForFolders(entries) || !IsReady())
        {
            return;
        }
        // One flag serves the whole loop, because RefusedForFolders lets a folder through only
        // when it is the sole entry.
        const bool folder = entries.front()->GetEntryType() == Kind::Folder;
        // A browser closed under one of the boxes ends the deletion: nothing more is asked under a window that is gone.
        const QPointer<QWidget> owner = parent;
        // The boxes run the event loop, in which deleted files leave the tree: a source takes its products along.
        const VQStd::vector<QPointer<const AssetBrowserEntry>> deleting(entries.begin(), entries.end());
        for (const QPointer<const AssetBrowserEntry>& entry : deleting)
        {
            // The test of parent tells a browser that was closed from a call made without a
            // parent: in both cases owner is null, but only the first must stop the loop.
            if (parent && !owner)
            {
                return;
            }
            if (!entry)
            {
                continue; // gone already
            }
            // Copied out before any box runs, since the entry may be freed during the event loop
            // while its path is still needed for the request.
            VQStd::string path = entry->GetFullPath().c_str();
            const VQStd::string fromPath = folder ? path + "/*" : path;
            const Check check = RunCheck(s_delete, folder, Request(fromPath, "", Request::ChangeType::CheckDelete, folder), parent);
            // Passed means the user already pressed the confirm button in the report box.
            // PassedSilently means nothing was shown, so AskDeletion puts the question now; thus
            // no deletion is requested without one confirmation, and none asks twice.
            bool goOn = check == Check::Passed || (check == Check::PassedSilently && AskDeletion(folder));
            if (goOn)
            {
                Response response;
                if (VqFramework::AssetSystem::SendRequest(Request(fromPath, "", Request::ChangeType::Delete, folder), response))
                {
                    ShowResult(s_delete, folder, response, parent);
                }
            }
            if (folder && goOn)
            {
                VQ::IO::SystemFile::DeleteDir(path.c_str());
            }
        }
    }

    // Checks the selection, lets the user pick one destination folder, then moves the entries in
    // turn. Files and folders with content go through MoveEntry, so each gets its own check and
    // report; an empty folder is made at the destination and removed at the source on the local
    // disk.
    void AssetBrowserViewUtils::MoveEntries(const Entries& entries, QWidget* parent)
    {
        if (RefusedForFolders(entries))
        {
            return;
        }
        const QPointer<QWidget> owner = parent;
        // The picker runs the event loop, in which the asset database may drop entries from the tree and free them.
        const bool folder = entries.front()->GetEntryType() == Kind::Folder;
        // The raw pointers in entries must not be read after the picker ran, as some may have been
        // freed by then; QPointer turns those into null, and the loop skips them.
        VQStd::vector<QPointer<const AssetBrowserEntry>> moving(entries.begin(), entries.end());
        // Limits the picker to folders, so that what comes back can be used as a destination
        // directory.
        auto folders = QSharedPointer<EntryTypeFilter>::create();
        folders->SetEntryType(Kind::Folder);
        AssetSelectionModel selection = AssetSelectionModel::EverythingSelection(false);
        selection.SetTitle(QObject::tr("folder to move to"));
        selection.SetMultiselect(false);
        selection.SetDisplayFilter(folders);
        {
            // The picker is the browser's child: should the browser close while it runs, it goes with the browser and the
            // move ends.
            const QPointer<AssetBrowserTreeViewDialog> dialog = new AssetBrowserTreeViewDialog(selection, parent);
            const int answer = dialog->exec();
            delete dialog.data();
            // An accepted dialog is not enough: if the browser was destroyed meanwhile, parent
            // dangles and must not be handed to the boxes that follow.
            if (answer != QDialog::Accepted || (parent && !owner))
            {
                return;
            }
        }
        // The emptiness test protects front() below. Readiness is asked only now, after the
        // picker, because the user may have kept it open for any length of time.
        if (selection.GetSelectedFilePaths().empty() || !IsReady())
        {
            return;
        }
        const VQStd::string destination = selection.GetSelectedFilePaths().front();
        for (const QPointer<const AssetBrowserEntry>& entry : moving)
        {
            if (parent && !owner)
            {
                return;
            }
            if (!entry)
            {
                continue; // gone from the tree meanwhile: there is nothing left to move
            }
            const VQStd::string fullPath = entry->GetFullPath().c_str();
            const VQStd::string name(VQ::IO::PathView(fullPath, '/').Filename().Native());
            if (!folder)
            {
                // Appends the file's own name to the picked folder: "C:/Game/Rocks/a.fbx" moved to
                // "C:/Game/Old" becomes "C:/Game/Old/a.fbx".
                VQ::IO::Path to(destination, '/');
                to /= name;
                MoveEntry(fullPath, to.c_str(), false, parent);
                continue;
            }
            if (IsFolderEmpty(fullPath))
            {
                // No asset processor looks at an empty folder: a folder moved into itself would make a copy of its own inside it.
                if (VQ::IO::PathView(destination, '/').StartsWithPathParts(VQ::IO::PathView(fullPath, '/')))
                {
                    return;
                }
                // Picked where it already is, the folder would be "made" (it exists) and then removed; and a folder that
                // could not be made at the destination must not be removed at the source either.
                const VQStd::string target = destination + "/" + name;
                // Moving "C:/Game/Rocks" to "C:/Game" gives "C:/Game/Rocks" again as the target;
                // the comparison stops there, before CreateDir is called.
                if (VQ::IO::PathView(target, '/') == VQ::IO::PathView(fullPath, '/') || !VQ::IO::SystemFile::CreateDir(target.c_str()))
                {
                    return;
                }
                // Reached only once the directory exists at the destination, so the source is
                // never removed without its replacement.
                VQ::IO::SystemFile::DeleteDir(fullPath.c_str());
                // Returning instead of continuing loses nothing, because a folder is the only
                // entry of its selection.
                return;
            }
            MoveEntry(fullPath + "/*", destination + "/" + name + "/*", true, parent);
        }
    }

    void AssetBrowserViewUtils::MoveEntry(VQStd::string_view fromPath, VQStd::string_view toPath, bool isFolder, QWidget* parent)
    {
        // Own copies, because the views point into the caller's strings while the boxes below run
        // the event loop, and because the requests and the notification take strings.
        const VQStd::string from(fromPath);
        const VQStd::string to(toPath);
        const Check check = RunCheck(s_move, isFolder, Request(from, to, Request::ChangeType::CheckMove, false), parent);
        // A check that passed without a report goes on without a question here, unlike in
        // DeleteEntries.
        if (check != Check::Passed && check != Check::PassedSilently)
        {
            return;
        }
        Response response;
        if (VqFramework::AssetSystem::SendRequest(Request(from, to, Request::ChangeType::Move, false), response))
        {
            Announce(isFolder, isFolder ? WithoutLastTwo(from) : from, isFolder ? WithoutLastTwo(to) : to);
            ShowResult(s_move, isFolder, response, parent);
        }
        if (isFolder)
        {
            const VQStd::string oldFolder = WithoutLastTwo(from);
            if (!VQ::IO::SystemFile::DeleteDir(oldFolder.c_str()))
            {
                VQ_Warning("AssetBrowser", false, "Failed to delete empty directory %s.", oldFolder.c_str());
            }
        }
    }

    void AssetBrowserViewUtils::CopyEntry(VQStd::string_view fromPath, VQStd::string_view toPath, bool isFolder)
    {
        QString target = QString::fromUtf8(VQStd::string(toPath).c_str());
        // Compared as paths and not as text. Equal paths mean a copy onto itself, which
        // QFile::copy would not do, so the target is replaced by a free name next to the source.
        if (VQ::IO::PathView(fromPath) == VQ::IO::PathView(toPath))
        {
            target = UniqueCopyName(fromPath);
        }
        if (isFolder)
        {
            return;
        }
        QFile::copy(QString::fromUtf8(VQStd::string(fromPath).c_str()), target);
    }

    void AssetBrowserViewUtils::DuplicateEntries(const Entries& entries)
    {
        for (const AssetBrowserEntry* entry : entries)
        {
            const VQStd::string source = entry->GetFullPath().c_str();
            // The name is worked out directly before each copy, so an entry listed twice finds its
            // first copy already on disk and gets another name for the second.
            QFile::copy(QString::fromUtf8(source.c_str()), UniqueCopyName(source));
        }
    }

    // Runs before the new name is known, so it only asks whether the entry may be moved at all,
    // using an invented target. It changes nothing; the real move is sent by AfterRename after the
    // user has typed a name.
    bool AssetBrowserViewUtils::RenameEntry(const Entries& entries, QWidget* parent)
    {
        if (entries.size() != 1 || !IsReady())
        {
            return false;
        }
        const AssetBrowserEntry* entry = entries.front();
        const VQStd::string path = entry->GetFullPath().c_str();
        const bool folder = entry->GetEntryType() == Kind::Folder;
        VQStd::string from, to;
        if (folder)
        {
            if (IsEngineOrProjectFolder(path))
            {
                return false;
            }
            if (IsFolderEmpty(path))
            {
                // An empty folder needs no check, because AfterRename renames it directly on disk
                // without the asset processor.
                return true;
            }
            from = path + "/*";
            to = path + "TempFolderTestName/*";
        }
        else
        {
            from = path;
            VQ::IO::Path probe(path, '/');
            // The stem stays and only the extension changes: "a.fbx" is probed as
            // "a.renameFileTestExtension" in the same folder.
            probe.ReplaceExtension("renameFileTestExtension");
            to = probe.c_str();
        }
        // The check's box runs the event loop, in which the entry may leave the tree: the view would then start
        // editing whichever row took its place.
        const QPointer<const AssetBrowserEntry> alive(entry);
        const Check check = RunCheck(s_rename, folder, Request(from, to, Request::ChangeType::CheckMove, false), parent);
        // The entry is tested as well as the check, so a passing answer does not open the name
        // editor when the entry vanished under the box.
        return alive && (check == Check::Passed || check == Check::PassedSilently);
    }

    // Second half of a rename. It sends the move without another check, since RenameEntry already
    // asked and showed the report before the editor opened.
    void AssetBrowserViewUtils::AfterRename(QString newVal, const Entries& entries, QWidget* parent)
    {
        if (entries.size() != 1)
        {
            return;
        }
        const AssetBrowserEntry* entry = entries.front();
        const VQStd::string newName = newVal.toUtf8().constData();
        // A rename stays in the entry's folder: a typed path would move it elsewhere, or through a link.
        if (const char* refused = VQ::IO::CheckPlainName(newName))
        {
            VQ_Warning("AssetBrowser", false, "Refused to rename to \"%s\": %s", newName.c_str(), refused);
            return;
        }
        const VQ::IO::Path path(entry->GetFullPath().c_str(), '/');
        const bool folder = entry->GetEntryType() == Kind::Folder;
        VQStd::string from, to;
        if (folder)
        {
            // The new name is set beside the old one: "C:/Game/Rocks" renamed to "Stones" gives
            // "C:/Game/Stones".
            const VQ::IO::Path newFolder = VQ::IO::Path(path.ParentPath().Native(), '/') / newName.c_str();
            if (IsFolderEmpty(path.c_str()))
            {
                VQ::IO::SystemFile::Rename(path.c_str(), newFolder.c_str());
                return;
            }
            from = VQStd::string(path.c_str()) + "/*";
            to = VQStd::string(newFolder.c_str()) + "/*";
        }
        else
        {
            // A typed extension never changes the file's type.
            const VQStd::string fileName(path.Filename().Native());
            // The last dot counts: "a.b.fbx" has the extension ".fbx". A name without a dot yields
            // an empty extension instead of passing npos to substr, which would be out of range.
            const size_t dot = fileName.rfind('.');
            const VQStd::string extension = dot == VQStd::string::npos ? VQStd::string() : fileName.substr(dot);
            VQ::IO::Path target = VQ::IO::Path(path.ParentPath().Native(), '/') / newName.c_str();
            // With "a.fbx" as the entry, typing "b" or "b.png" both give "b.fbx".
            target.ReplaceExtension(VQ::IO::PathView(extension));
            from = path.c_str();
            to = target.c_str();
        }
        // An unchanged name ends here without a request or a notification. For a file this also
        // covers typing only a different extension, which has just been put back.
        if (VQ::IO::PathView(from) == VQ::IO::PathView(to))
        {
            return;
        }
        Response response;
        if (!VqFramework::AssetSystem::SendRequest(Request(from, to, Request::ChangeType::Move, false), response))
        {
            return;
        }
        Announce(folder, folder ? WithoutLastTwo(from) : from, folder ? WithoutLastTwo(to) : to);
        ShowResult(s_rename, folder, response, parent);
        if (folder)
        {
            VQ::IO::SystemFile::DeleteDir(path.c_str());
        }
    }

    // Matches the two root folders themselves and nothing below them, so "C:/Game/Rocks" is not
    // refused when the project is "C:/Game".
    bool AssetBrowserViewUtils::IsEngineOrProjectFolder(VQStd::string_view path)
    {
        const VQ::IO::PathView view(path);
        // The views may point at what the two getters return, because the comparisons finish
        // within this same expression.
        return view == VQ::IO::PathView(VQ::Utils::GetEnginePath().c_str()) || view == VQ::IO::PathView(VQ::Utils::GetProjectPath().c_str());
    }

    // Decides whether a folder is handled on the local disk or through the asset processor. A
    // subfolder counts as content, so a folder that holds nothing but an empty folder is not
    // empty.
    bool AssetBrowserViewUtils::IsFolderEmpty(VQStd::string_view path)
    {
        return QDir(QString::fromUtf8(VQStd::string(path).c_str())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort).isEmpty();
    }
} // namespace VqToolsFramework::AssetBrowser
