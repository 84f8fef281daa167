/*
 * Finds a name and place for a new slice file by proposing a path, letting the user choose in a
 * save dialog and checking the choice before handing it back. QueryUserForSliceFilename drives
 * this: it takes its first proposal from GenerateSuggestedSlicePath and has
 * IsSlicePathValidForAssets judge each ASCII choice. A Retry verdict leads back to the dialog,
 * while the other refusals end the query. The slice itself is not written here; only the user
 * settings are changed, and the folder is remembered once a choice has passed every check.
 */
#include <VqToolsFramework/Slice/SliceFileNaming.h>

#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/Slice/SliceUserSettings.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <VqQtComponents/Components/Widgets/MessageBoxes.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QObject>

#include <cstdio>

namespace VqToolsFramework::SliceUtilities
{
    namespace
    {
        void ShowOkWarning(QWidget* parent, const QString& title, const QString& text)
        {
            // The texts name the chosen files: shown as plain text.
            VqQtComponents::ShowPlainMessage(QMessageBox::Warning, parent, title, text, QMessageBox::Ok, QMessageBox::Ok);
        }
    } // namespace

    void Reflect(VQ::ReflectContext* context)
    {
        SliceUserSettings::Reflect(context);
    }

    namespace Internal
    {
        // Joins directory, name and extension into a proposal. With numbering on, it takes the
        // first number whose file does not exist: if door_001 and door_002 are there, "door" is
        // proposed as door_003.
        void GenerateSuggestedSlicePath(const VQStd::string& suggestedName, const VQStd::string& targetDirectory, VQStd::string& suggestedFullPath)
        {
            VQ_PROFILE_SCOPE(VqToolsFramework, VQ_FUNCTION_SIGNATURE);

            VQStd::string directory = targetDirectory;
            // An empty directory gets no slash, since that would turn a relative proposal into one
            // at the file system root.
            if (!directory.empty() && directory.back() != '/')
            {
                directory += '/';
            }
            VQStd::string name = suggestedName;
            // Only the name is changed, so "my door" becomes "my_door"; spaces in the directory
            // must stay or the path would point elsewhere.
            for (char& c : name)
            {
                if (c == ' ')
                {
                    c = '_';
                }
            }

            auto settings = VQ::UserSettings::CreateFind<SliceUserSettings>(SliceUserSettingsId, SliceUserSettingsCategory);
            if (!settings || !settings->m_autoNumber)
            {
                suggestedFullPath = directory + name + GetSliceFileExtension();
                return;
            }

            VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
            for (unsigned number = 1; number <= 999; ++number)
            {
                // Grown as the name needs: a name cut short would lose the number and the extension.
                char suffix[8];
                // Pads to three digits, so 7 gives "_007". The loop's limit of 999 keeps the
                // suffix at four characters and a terminator, which fits the buffer.
                std::snprintf(suffix, sizeof(suffix), "_%3.3u", number);
                const VQStd::string candidate = directory + name + suffix + GetSliceFileExtension();
                // Without a file IO instance nothing can be checked, so the first candidate,
                // "_001", is taken as it is.
                if (!fileIO || !fileIO->Exists(candidate.c_str()))
                {
                    suggestedFullPath = candidate;
                    return;
                }
            }
            // Reached when all 999 numbers are taken: the proposal is then the directory alone,
            // and the user has to type a name.
            suggestedFullPath = directory;
        }

        // Continue accepts the path, Retry asks the caller to show the dialog again, and Cancel
        // ends the query. `inOutRetryPath` is written only on Retry, and only if there is a safe
        // folder to propose.
        SliceSaveResult IsSlicePathValidForAssets(QWidget* activeWindow, const QString& slicePath, VQStd::string& inOutRetryPath)
        {
            VQStd::vector<VQStd::string> safeFolders;
            bool answered = false;
            AssetSystem::AssetSystemRequestBus::BroadcastResult(answered, &AssetSystem::AssetSystemRequest::GetAssetSafeFolders, safeFolders);
            // Without an answer there is no list to judge by, so the path is let through with a
            // warning. An answered but empty list is different: no folder matches, and the path is
            // refused.
            if (!answered)
            {
                VQ_Warning("Slice", false, "Unable to verify that the slice file to create is in a valid path.");
                return SliceSaveResult::Continue;
            }

            const QByteArray chosenUtf8 = slicePath.toUtf8();
            // Not a fixed-size path: the dialog hands back paths of any length, and one cut at the fixed limit
            // would be judged by a folder it does not lie in.
            const VQ::IO::Path chosen = VQ::IO::Path(VQStd::string_view(chosenUtf8.constData(), static_cast<size_t>(chosenUtf8.size())), '/')
                                            .NormalizedCopy();
            for (const VQStd::string& folder : safeFolders)
            {
                // Compares whole path parts, not characters: with the safe folder /proj/Slices,
                // /proj/Slices/door.slice matches but /proj/Slices2/door.slice does not.
                if (chosen.StartsWithPathParts(VQ::IO::PathView(folder)))
                {
                    return SliceSaveResult::Continue;
                }
            }

            const char* message =
                "You can save slices only to your game project folder or the Gems folder. Update the location and try again.\n\n";
            VQ_Error("Slice", false, "%s", message);
            // The box is the window's child: should the window close while the box runs its event loop, the box goes
            // with it and is not deleted again here.
            const QPointer<QMessageBox> box = new QMessageBox(activeWindow);
            box->setIcon(QMessageBox::Warning);
            box->setTextFormat(Qt::RichText);
            box->setWindowTitle(QObject::tr("Invalid save location"));
            box->setText(QString("%1").arg(QObject::tr(message)));
            box->setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
            box->setDefaultButton(QMessageBox::Retry);
            const int answer = box->exec();
            // If the window has already taken the box with it, the pointer is null and the delete
            // does nothing.
            delete box.data();
            if (answer != QMessageBox::Retry)
            {
                return SliceSaveResult::Cancel;
            }

            if (!safeFolders.empty())
            {
                const QStringList parts = slicePath.split('/', Qt::KeepEmptyParts, Qt::CaseSensitive);
                if (parts.isEmpty())
                {
                    inOutRetryPath = safeFolders.front();
                }
                else
                {
                    // Keeps the file name the user typed and moves it to the first safe folder:
                    // /tmp/door.slice with /proj in front becomes /proj/door.slice.
                    inOutRetryPath = safeFolders.front() + "/" + parts.back().toUtf8().constData();
                }
            }
            return SliceSaveResult::Retry;
        }
    } // namespace Internal

    // Returns true only for a path that passed every check. The two output strings are assigned at
    // the very end, so on false they keep what the caller had in them.
    bool QueryUserForSliceFilename(const VQStd::string& suggestedName, const char* initialTargetDirectory, VQ::u32 userSettingsId,
        QWidget* activeWindow, VQStd::string& outSliceName, VQStd::string& outSliceFilePath)
    {
        // The save dialog runs its own event loop, in which the asking window may close: what is said afterwards comes
        // up without it.
        const QPointer<QWidget> window(activeWindow);
        VQStd::string saveLocation = initialTargetDirectory ? initialTargetDirectory : "";
        // A location stored under this settings id replaces the caller's directory, which
        // therefore counts only as long as no settings exist.
        if (auto settings = VQ::UserSettings::Find<SliceUserSettings>(userSettingsId, SliceUserSettingsCategory))
        {
            saveLocation = settings->m_saveLocation;
        }

        VQStd::string suggestedPath;
        Internal::GenerateSuggestedSlicePath(suggestedName, saveLocation, suggestedPath);

        QString chosenPath;
        // Runs again only on a Retry verdict, by which time `suggestedPath` may have been replaced
        // with one in a safe folder.
        for (;;)
        {
            {
                VQ_PROFILE_SCOPE(VqToolsFramework, "SliceUtilities::MakeNewSlice:SaveAsDialog");
                chosenPath = QFileDialog::getSaveFileName(
                    nullptr, QString("Save As..."), QString::fromUtf8(suggestedPath.c_str()), QString("Slices (*.slice)"));
            }
            // The dialog returns an empty string when the user cancels it.
            if (chosenPath.isEmpty())
            {
                return false;
            }

            const VQStd::string chosenUtf8 = chosenPath.toUtf8().constData();
            // One byte outside ASCII anywhere in the full path is enough, so a folder name can
            // cause the refusal as well as the file name. This ends the query instead of reopening
            // the dialog.
            if (VQ::StringFunc::Utf8::CheckNonAsciiChar(chosenUtf8))
            {
                ShowOkWarning(window.data(), QObject::tr("Slice Creation Failed."),
                    QObject::tr("Unicode file name is not supported. \r\nPlease use ASCII characters to name your slice."));
                return false;
            }

            const SliceSaveResult verdict = Internal::IsSlicePathValidForAssets(window.data(), chosenPath, suggestedPath);
            if (verdict == SliceSaveResult::Retry)
            {
                continue;
            }
            if (verdict == SliceSaveResult::Cancel)
            {
                return false;
            }
            break;
        }

        const VQStd::string chosenUtf8 = chosenPath.toUtf8().constData();
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        // The disk is checked first, as a file may be there before the catalog knows of it.
        if (fileIO && fileIO->Exists(chosenUtf8.c_str()))
        {
            ShowOkWarning(window.data(), QObject::tr("Unable to Overwrite Slice"),
                QObject::tr("You are attempting to overwrite an existing slice: \"%1\".\r\n\r\n"
                            "This will damage instances or cascades of this slice. \r\n\r\n"
                            "Instead, either push entities/fields to the slice, or save to a different location.")
                    .arg(chosenPath));
            return false;
        }

        VQStd::string relativePath;
        bool ignoredAnswer = false;
        // The answer flag is not looked at; what counts is whether the catalog lookup below finds
        // an id for the resulting path.
        AssetSystem::AssetSystemRequestBus::BroadcastResult(
            ignoredAnswer, &AssetSystem::AssetSystemRequest::GetRelativeProductPathFromFullSourceOrProductPath, chosenUtf8, relativePath);
        VQ::Data::AssetId existingId;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(
            existingId, &VQ::Data::AssetCatalogRequests::GetAssetIdByPath, relativePath.c_str(), VQ::Data::AssetType::CreateNull(), false);
        // Catches what the disk check cannot: the chosen place may be free while the catalog
        // already holds the same relative path, for instance from another source folder.
        if (existingId.IsValid())
        {
            ShowOkWarning(window.data(), QObject::tr("Unable to Overwrite Slice"),
                QObject::tr("A slice with the relative path \"%1\" already exists in the Asset Database. \r\n\r\n"
                            "Overriding it will damage instances or cascades of this slice. \r\n\r\n"
                            "Instead, either push entities/fields to the slice, or save to a different location.")
                    .arg(QString::fromUtf8(relativePath.c_str())));
            return false;
        }

        const QFileInfo chosenInfo(chosenPath);
        // Stores the folder without the file name, as the next query's starting directory. Being
        // after all checks, it never remembers a refused location.
        if (auto settings = VQ::UserSettings::CreateFind<SliceUserSettings>(userSettingsId, SliceUserSettingsCategory))
        {
            settings->m_saveLocation = chosenInfo.absoluteDir().absolutePath().toUtf8().constData();
        }

        // baseName() ends at the first dot, so door.big.slice gives the name "door", while the
        // path keeps the full file name.
        outSliceName = chosenInfo.baseName().toUtf8().constData();
        outSliceFilePath = chosenUtf8;
        return true;
    }
} // namespace VqToolsFramework::SliceUtilities
