/*
 * Handles the dialogs and checks around prefab files: it suggests a name and path for a new
 * prefab, asks where to save it, and lets the user pick an existing prefab or procedural prefab to
 * instantiate. A save request runs from entity names to a suggested path, through the dialog and
 * the folder check, and then past three tests for an existing prefab before the folder is
 * remembered. Results travel through reference parameters, with a bool or verdict telling whether
 * to go on. The object also listens to drag-and-drop and asset system events between its
 * construction and destruction.
 */
#include <VqToolsFramework/UI/Prefab/PrefabSaveHandler.h>

#include <VqToolsFramework/API/EditorRequestBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/AssetSelectionModel.h>
#include <VqToolsFramework/AssetBrowser/Search/Filter.h>
#include <VqToolsFramework/AssetSystem/AssetSystemRequestBus.h>
#include <VqToolsFramework/Prefab/Procedural/ProceduralPrefabAsset.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityMapperInterface.h>
#include <VqToolsFramework/Prefab/Instance/TemplateInstanceMapperInterface.h>
#include <VqToolsFramework/Prefab/PrefabLoader/PrefabLoaderInterface.h>
#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerDragAndDropContext.h>
#include <VqToolsFramework/UI/Prefab/PrefabUserSettings.h>
#include <VqToolsFramework/UI/Prefab/PrefabWarningDialog.h>
#include <VqToolsFramework/Viewport/ViewportDragContext.h>
#include <VqToolsFramework/VqToolsFrameworkBudget.h>

#include <VqQtComponents/Components/Widgets/FileDialog.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Profiler.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <cstdio>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        //! Suggested names stop growing once they pass this many bytes.
        constexpr std::size_t MaxSuggestedNameLength = 32;
        // Stands in when there are no entities, when their names yield no text, or when the result
        // is not plain ASCII.
        const char* const DefaultPrefabName = "NewPrefab";

        // Replaces the space character only. Tabs and other control characters are left for
        // FileNamePart.
        VQStd::string BlanksToUnderscores(VQStd::string text)
        {
            std::replace(text.begin(), text.end(), ' ', '_');
            return text;
        }

        //! An entity's name as part of a file name: the user's text must not name another folder (separators,
        //! a drive) or a name the file system refuses, so each such character becomes '_' like a blank.
        VQStd::string FileNamePart(VQStd::string text)
        {
            constexpr VQStd::string_view refused = "/\\:*?\"<>|";
            for (char& c : text)
            {
                // Without the cast, a signed char would make UTF-8 bytes above 0x7F negative and
                // thus less than 0x20. They would turn into '_' and hide from the later non-ASCII
                // test that switches to the default name.
                const auto code = static_cast<unsigned char>(c);
                // "Door/Left" becomes "Door_Left" and "C:Door" becomes "C_Door", so neither can
                // point to another folder or drive.
                if (code < 0x20 || code == 0x7F || refused.find(c) != VQStd::string_view::npos)
                {
                    c = '_';
                }
            }
            return text;
        }

        //! The file the user meant: the save dialog hands back a typed name as typed, and a prefab saved without
        //! its extension never shows in the asset browser. A name ending in it, in any case, keeps it as typed;
        //! any other ending is part of the name ("Notes.txt" becomes "Notes.txt.prefab").
        QString WithPrefabExtension(QString chosenFile)
        {
            // A name typed with a bare dot at its end ("Door.") meant the dot for the extension's own: kept, it would
            // become "Door..prefab".
            const int nameStart = chosenFile.lastIndexOf(QLatin1Char('/')) + 1;
            // Traced with "C:/p/Door.": nameStart is 5 and end begins at 10. The dot at index 9
            // moves end to 9, and truncating there leaves "C:/p/Door", ready for the extension.
            // Without a slash lastIndexOf gives -1, so nameStart is 0 and the whole text is the
            // name.
            int end = chosenFile.size();
            while (end > nameStart && chosenFile.at(end - 1) == QLatin1Char('.'))
            {
                --end;
            }
            // A name made only of dots brings end down to nameStart. It is left alone, since
            // cutting it would leave nothing but the folder.
            if (end > nameStart && end < chosenFile.size())
            {
                chosenFile.truncate(end);
            }
            VqQtComponents::FileDialog::ApplyMissingExtension(QStringLiteral("Prefabs (*.prefab)"), chosenFile);
            return chosenFile;
        }

        // The cast matters where char is signed: a byte such as 0xC3 would otherwise be negative
        // and never exceed 0x7F.
        bool HasNonAscii(const VQStd::string& text)
        {
            return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
        }

        // The assertion only reports the problem. The null pointer is still returned, so the
        // caller has to test it as well.
        template<class T>
        T* FetchOrAssert(const char* message)
        {
            T* found = VQ::Interface<T>::Get();
            VQ_Assert(found, "%s", message);
            return found;
        }
    } // namespace

    // Both extensions include their dot, so they can be appended to a bare name directly.
    const VQStd::string PrefabSaveHandler::s_prefabFileExtension = ".prefab";
    const VQStd::string PrefabSaveHandler::s_procPrefabFileExtension = ".procprefab";

    // This accessor and the two after it look the service up on each call and keep no pointer, so
    // a result can be null at any time and has to be tested where it is used.
    PrefabLoaderInterface* PrefabSaveHandler::PrefabLoader()
    {
        return VQ::Interface<PrefabLoaderInterface>::Get();
    }

    PrefabPublicInterface* PrefabSaveHandler::PrefabPublic()
    {
        return VQ::Interface<PrefabPublicInterface>::Get();
    }

    PrefabSystemComponentInterface* PrefabSaveHandler::PrefabSystem()
    {
        return VQ::Interface<PrefabSystemComponentInterface>::Get();
    }

    // Connects to the buses only once all five interfaces were found. If one is missing,
    // construction still completes, but the object receives no drag-and-drop or asset events.
    PrefabSaveHandler::PrefabSaveHandler()
        : QObject(nullptr)
    {
        if (!FetchOrAssert<PrefabLoaderInterface>("PrefabSaveHandler - could not get PrefabLoaderInterface on construction."))
        {
            return;
        }
        if (!FetchOrAssert<PrefabPublicInterface>("PrefabSaveHandler - could not get PrefabPublicInterface on construction."))
        {
            return;
        }
        if (!FetchOrAssert<PrefabSystemComponentInterface>("PrefabSaveHandler - could not get PrefabSystemComponentInterface on construction."))
        {
            return;
        }
        // The two mappers are kept as members, whereas the three interfaces before them are only
        // checked here and looked up again through the accessors.
        m_instanceEntityMapper = FetchOrAssert<InstanceEntityMapperInterface>(
            "PrefabSaveHandler - could not get InstanceEntityMapperInterface on construction.");
        if (!m_instanceEntityMapper)
        {
            return;
        }
        m_templateInstanceMapper = FetchOrAssert<TemplateInstanceMapperInterface>(
            "PrefabSaveHandler - could not get TemplateInstanceMapperInterface on construction.");
        if (!m_templateInstanceMapper)
        {
            return;
        }
        // Last on purpose: events may arrive as soon as a handler is connected, and by then both
        // mappers are set.
        VqQtComponents::DragAndDropEventsBus::Handler::BusConnect(EditorViewportDragContextId);
        VqQtComponents::DragAndDropItemViewEventsBus::Handler::BusConnect(EntityOutlinerContextId);
        AssetSystem::AssetSystemNotificationBus::Handler::BusConnect();
    }

    // Disconnects before any member goes away, so no event can reach a half-destroyed handler. The
    // toast view is released only after that.
    PrefabSaveHandler::~PrefabSaveHandler()
    {
        AssetSystem::AssetSystemNotificationBus::Handler::BusDisconnect();
        VqQtComponents::DragAndDropEventsBus::Handler::BusDisconnect();
        VqQtComponents::DragAndDropItemViewEventsBus::Handler::BusDisconnect();
        m_toastNotificationsView.reset();
    }

    // Only looks for stored settings and creates none. On false, path is untouched, so the
    // caller's own default stays in force.
    bool PrefabSaveHandler::GetPrefabSaveLocation(VQStd::string& path, VQ::u32 settingsId)
    {
        auto settings = VQ::UserSettings::Find<PrefabUserSettings>(settingsId, PrefabUserSettingsCategory);
        if (!settings)
        {
            return false;
        }
        path = settings->m_saveLocation;
        return true;
    }

    // Creates the settings entry if there is none yet, so the first successful save is remembered
    // too.
    void PrefabSaveHandler::SetPrefabSaveLocation(const VQStd::string& path, VQ::u32 settingsId)
    {
        auto settings = VQ::UserSettings::CreateFind<PrefabUserSettings>(settingsId, PrefabUserSettingsCategory);
        if (settings)
        {
            settings->m_saveLocation = path;
        }
    }

    // Builds directory plus name plus extension, with blanks in the name turned to underscores.
    // With automatic numbering the first free number is put in: if Red_Door_001.prefab exists,
    // "Red Door" leads to Red_Door_002.prefab.
    void PrefabSaveHandler::GenerateSuggestedPrefabPath(
        const VQStd::string& prefabName, const VQStd::string& targetDirectory, VQStd::string& suggestedFullPath)
    {
        VQStd::string directory = targetDirectory;
        VQ::StringFunc::Path::Normalize(directory);
        const VQStd::string name = BlanksToUnderscores(prefabName);

        auto settings = VQ::UserSettings::CreateFind<PrefabUserSettings>(PrefabUserSettingsId, PrefabUserSettingsCategory);
        // No look at the disk on this branch, so the suggestion may name an existing file.
        // QueryUserForPrefabSaveLocation tests for that after the dialog.
        if (!settings || !settings->m_autoNumber)
        {
            VQ::StringFunc::Path::Join(directory.c_str(), (name + s_prefabFileExtension).c_str(), suggestedFullPath, true, true);
            return;
        }

        VQ::IO::FileIOBase* fileIo = VQ::IO::FileIOBase::GetInstance();
        for (unsigned number = 1; number <= 999; ++number)
        {
            // Grown as the name needs: a name cut short would lose the number and the extension.
            char suffix[8];
            // Always three digits, so 7 gives "_007". The longest result, "_999", takes five bytes
            // with its terminator and fits the buffer.
            std::snprintf(suffix, sizeof(suffix), "_%3.3u", number);
            const VQStd::string fileName = name + suffix + s_prefabFileExtension;
            VQStd::string candidate;
            VQ::StringFunc::Path::Join(directory.c_str(), fileName.c_str(), candidate, true, true);
            // Without file IO nothing can be tested, so the first candidate, "_001", is taken.
            if (!fileIo || !fileIo->Exists(candidate.c_str()))
            {
                suggestedFullPath = candidate;
                return;
            }
        }
    }

    // Joins entity names in list order with nothing between them: "Red Door" and "Frame" give
    // "Red_DoorFrame". outName is written on each path, so the caller always gets a name.
    void PrefabSaveHandler::GenerateSuggestedFilenameFromEntities(const EntityIdList& entities, VQStd::string& outName)
    {
        VQ_PROFILE_SCOPE(VqToolsFramework, "PrefabSaveHandler::GenerateSuggestedFilenameFromEntities");
        if (entities.empty())
        {
            outName = DefaultPrefabName;
            return;
        }
        VQStd::string name;
        for (const VQ::EntityId& entityId : entities)
        {
            // False means the limit has been passed. The name that passed it has already been
            // added and stays in whole.
            if (!AppendEntityToSuggestedFilename(name, entityId))
            {
                break;
            }
        }
        // Entities that were not found or have empty names can leave nothing here. A non-ASCII
        // name is dropped as well, because the save query would refuse a path containing it.
        if (name.empty() || VQ::StringFunc::Utf8::CheckNonAsciiChar(name))
        {
            name = DefaultPrefabName;
        }
        outName = name;
    }

    // The return value means "keep going", not "something was added": an id without an entity adds
    // nothing and still returns true, so one stale id does not end the name early.
    bool PrefabSaveHandler::AppendEntityToSuggestedFilename(VQStd::string& filename, VQ::EntityId entityId)
    {
        VQ::Entity* entity = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(entity, &VQ::ComponentApplicationRequests::FindEntity, entityId);
        if (!entity)
        {
            return true;
        }
        filename += FileNamePart(BlanksToUnderscores(entity->GetName()));
        // Measured after appending, in bytes. Names of 20 and 15 bytes give 35, which returns
        // false and stops the loop; a single name of 50 bytes is kept uncut.
        return filename.size() <= MaxSuggestedNameLength;
    }

    // Tests whether the chosen file lies under one of the folders the asset system accepts.
    // Proceed accepts the path, Abort ends the save, and AskAgain tells the caller to show the
    // dialog again. retrySavePath changes only with AskAgain.
    PrefabSaveHandler::PrefabSaveResult PrefabSaveHandler::IsPrefabPathValidForAssets(
        QWidget* activeWindow, const QString& prefabPath, VQStd::string& retrySavePath)
    {
        VQStd::vector<VQStd::string> safeFolders;
        bool answered = false;
        AssetSystem::AssetSystemRequestBus::BroadcastResult(answered, &AssetSystem::AssetSystemRequest::GetAssetSafeFolders, safeFolders);
        // Nobody answering is not treated as a refusal: the path goes through unchecked with a
        // warning, so prefabs can still be saved when the asset system is not there.
        if (!answered)
        {
            VQ_Warning("Prefab", false, "Unable to verify that the prefab file to create is in a valid path.");
            return PrefabSaveResult::Proceed;
        }

        const QByteArray chosenUtf8 = prefabPath.toUtf8();
        const VQ::IO::FixedMaxPath chosen(chosenUtf8.constData(), '/');
        // One matching folder is enough. An answered but empty list matches nothing and leads to
        // the error box.
        for (const VQStd::string& folder : safeFolders)
        {
            if (chosen.StartsWithPathParts(VQ::IO::PathView(folder, '/')))
            {
                return PrefabSaveResult::Proceed;
            }
        }

        const char* message =
            "You can only save prefabs to either your game project folder or the Gems folder. Update the location and try again.\n\n"
            "You can also review and update your save locations in the Registry/DazazIredizirePlatformConfig.setreg file or your "
            "Gem's Registry/dazaziredizire_settings.setreg file.";
        VQ_Error("Prefab", false, "%s", message);

        // The box is the window's child: should the window close while the box runs its event loop, the box goes
        // with it and is not deleted again here.
        const QPointer<QMessageBox> box = new QMessageBox(activeWindow);
        box->setIcon(QMessageBox::Warning);
        box->setTextFormat(Qt::RichText);
        box->setWindowTitle(QObject::tr("Invalid save location"));
        box->setText(QObject::tr(message));
        box->setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Retry);
        // The answer is copied out before the box is deleted. If the window took the box along,
        // the guarded pointer is null and the delete does nothing.
        const int answer = box->exec();
        delete box.data();
        if (answer != QMessageBox::Retry)
        {
            return PrefabSaveResult::Abort;
        }
        // The first accepted folder becomes the dialog's next starting point. With an empty list
        // the earlier suggestion stays.
        if (!safeFolders.empty())
        {
            retrySavePath = safeFolders.front();
        }
        return PrefabSaveResult::AskAgain;
    }

    // Asks until the user gives an acceptable path, cancels or hits an error. Both outputs are
    // written only just before the final return, so after false the caller's strings are as they
    // were.
    bool PrefabSaveHandler::QueryUserForPrefabSaveLocation(const VQStd::string& suggestedName, const char* initialTargetDirectory,
        VQ::u32 settingsId, QWidget* activeWindow, VQStd::string& outPrefabName, VQStd::string& outPrefabFilePath)
    {
        // The save dialog runs an event loop of its own, in which the window may close: the location box then
        // goes without a parent rather than under a window that is gone.
        const QPointer<QWidget> parent(activeWindow);
        // A null directory becomes an empty string, as constructing a string from null is not
        // allowed. The stored save location, if there is one, then takes precedence over the
        // caller's.
        VQStd::string directory = initialTargetDirectory ? initialTargetDirectory : "";
        GetPrefabSaveLocation(directory, settingsId);

        VQStd::string suggestedFullPath;
        GenerateSuggestedPrefabPath(suggestedName, directory, suggestedFullPath);

        QString chosenFile;
        QString prefabName;
        VQStd::string targetPath;
        // Only an AskAgain verdict leads to another round; every other outcome returns or breaks
        // out.
        for (;;)
        {
            {
                VQ_PROFILE_SCOPE(VqToolsFramework, "PrefabSaveHandler::QueryUserForPrefabSaveLocation dialog");
                chosenFile = QFileDialog::getSaveFileName(
                    nullptr, QObject::tr("Save As..."), QString::fromUtf8(suggestedFullPath.c_str()), QObject::tr("Prefabs (*.prefab)"));
            }
            // The dialog returns an empty string when the user cancels, so this is no error and
            // shows no message.
            if (chosenFile.isEmpty())
            {
                return false;
            }
            // Every check below, and the caller, sees the file that will be written.
            chosenFile = WithPrefabExtension(chosenFile);
            prefabName = QFileInfo(chosenFile).baseName();

            targetPath = chosenFile.toUtf8().constData();
            // Tests the full path, so a folder with an accented letter is refused as well as such
            // a file name.
            if (HasNonAscii(targetPath))
            {
                ShowPrefabWarningDialog(
                    "Prefab Creation Failed.", "Unicode file name is not supported. \r\nPlease use ASCII characters to name your prefab.");
                return false;
            }

            // suggestedFullPath doubles as the retry path: after AskAgain it can hold an accepted
            // folder, and the next dialog opens there.
            const PrefabSaveResult verdict = IsPrefabPathValidForAssets(parent.data(), chosenFile, suggestedFullPath);
            if (verdict == PrefabSaveResult::Abort)
            {
                return false;
            }
            if (verdict == PrefabSaveResult::Proceed)
            {
                break;
            }
        }

        VQ::IO::FileIOBase* fileIo = VQ::IO::FileIOBase::GetInstance();
        // Needed even though the dialog may ask about overwriting, because it saw the name as
        // typed. "Door" gets its extension only afterwards and may then meet an existing
        // Door.prefab.
        if (fileIo && fileIo->Exists(targetPath.c_str()))
        {
            const VQStd::string text = VQStd::string::format(
                "You are attempting to overwrite an existing prefab: \"%s\".\r\n\r\nThis will damage instances or cascades of this prefab. "
                "\r\n\r\nInstead, either push entities/fields to the prefab, or save to a different location.",
                targetPath.c_str());
            ShowPrefabWarningDialog("Prefab Already Exists", text.c_str());
            return false;
        }

        VQStd::string relativePath;
        // A path the processor cannot resolve comes back as given, which the checks below still test.
        bool resolved = false;
        AssetSystem::AssetSystemRequestBus::BroadcastResult(
            resolved, &AssetSystem::AssetSystemRequest::GetRelativeProductPathFromFullSourceOrProductPath, targetPath, relativePath);
        VQ::Data::AssetId existingAsset;
        // Compares by relative path, which the disk test above cannot do: files under two
        // different roots can share the relative path Prefabs/Door.prefab and would clash in the
        // catalog.
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(
            existingAsset, &VQ::Data::AssetCatalogRequests::GetAssetIdByPath, relativePath.c_str(), VQ::Data::AssetType(), false);
        if (existingAsset.IsValid())
        {
            const VQStd::string text = VQStd::string::format(
                "A prefab with the relative path \"%s\" already exists in the Asset Database. \r\n\r\nOverriding it will damage "
                "instances or cascades of this prefab. \r\n\r\nInstead, either push entities/fields to the prefab, or save to a "
                "different location.",
                relativePath.c_str());
            ShowPrefabWarningDialog("Prefab Path Error", text.c_str());
            return false;
        }

        // Catches a prefab that the prefab system already holds as a template under this path,
        // even if neither the disk nor the catalog knows it. Skipped when the system is not
        // available.
        if (PrefabSystem() &&
            PrefabSystem()->GetTemplateIdFromFilePath(VQ::IO::PathView(relativePath, '/')) != InvalidTemplateId)
        {
            const VQStd::string text = VQStd::string::format(
                "A prefab with the path '%s' already exists in the Asset Database. \r\n\r\nOverriding it will damage instances or "
                "cascades of this prefab.",
                relativePath.c_str());
            ShowPrefabWarningDialog("Prefab Path Error", text.c_str());
            return false;
        }

        // Remembered only after all checks have passed, so a cancelled or refused location never
        // becomes the next starting folder.
        SetPrefabSaveLocation(QFileInfo(chosenFile).absoluteDir().absolutePath().toUtf8().constData(), settingsId);
        outPrefabName = prefabName.toUtf8().constData();
        outPrefabFilePath = targetPath;
        return true;
    }

    // Lets the user pick a prefab source file in the asset browser. Returns its full path, or
    // false with the output untouched when nothing valid was picked.
    bool PrefabSaveHandler::QueryUserForPrefabFilePath(VQStd::string& outPrefabFilePath)
    {
        using namespace AssetBrowser;
        // Down propagation keeps the folders that lead to a prefab visible in the picker.
        QSharedPointer<EntryTypeFilter> sourceFilter(new EntryTypeFilter());
        sourceFilter->SetName("Source");
        sourceFilter->SetEntryType(AssetBrowserEntry::AssetEntryType::Source);
        sourceFilter->SetFilterPropagation(AssetBrowserEntryFilter::PropagateDirection::Down);

        QSharedPointer<StringFilter> extensionFilter(new StringFilter());
        extensionFilter->SetName("Prefab");
        extensionFilter->SetFilterString(QString::fromUtf8(s_prefabFileExtension.c_str()));
        extensionFilter->SetFilterPropagation(AssetBrowserEntryFilter::PropagateDirection::Down);

        // AND, because each filter alone lets too much through: the first any source file, the
        // second anything whose name matches the extension.
        QSharedPointer<CompositeFilter> prefabFilter(new CompositeFilter(CompositeFilter::LogicOperatorType::AND));
        prefabFilter->SetName("Prefab");
        prefabFilter->AddFilter(sourceFilter);
        prefabFilter->AddFilter(extensionFilter);

        AssetSelectionModel selection;
        // The same filter decides what is shown and what can be chosen, so nothing visible as a
        // match is refused on selection.
        selection.SetDisplayFilter(prefabFilter);
        selection.SetSelectionFilter(prefabFilter);
        // The selection object carries the filters in and the picked entry out; IsValid tells
        // afterwards whether there is a result.
        AssetBrowserComponentRequestBus::Broadcast(&AssetBrowserComponentRequests::PickAssets, selection, GetPrefabDialogParent());
        if (!selection.IsValid())
        {
            return false;
        }
        // The cast gives null for any other entry type. The filters should rule that out, hence
        // the assertion.
        const auto* source = VQ::RttiCast<const SourceAssetBrowserEntry>(selection.GetResult());
        if (!source)
        {
            VQ_Assert(false, "Prefab - Incorrect entry type selected during prefab instantiation. Expected source.");
            return false;
        }
        outPrefabFilePath = source->GetFullPath().Native();
        return true;
    }

    // Counterpart of QueryUserForPrefabFilePath for generated prefabs: it picks a product instead
    // of a source file and returns a relative path, not a full one.
    // ContextMenu_InstantiateProceduralPrefab hands that path to the prefab system as it is.
    bool PrefabSaveHandler::QueryUserForProceduralPrefabAsset(VQStd::string& outPrefabAssetPath)
    {
        AssetBrowser::AssetSelectionModel selection =
            AssetBrowser::AssetSelectionModel::AssetTypeSelection(VQ::Prefab::ProceduralPrefabAsset::RTTI_TypeName(), false, false);
        EditorRequestBus::Broadcast(&EditorRequests::OpenAssetPicker, selection);
        if (!selection.IsValid())
        {
            return false;
        }
        // A result that is not a product entry is treated like a cancelled picker, without a
        // message.
        const auto* product = dynamic_cast<const AssetBrowser::ProductAssetBrowserEntry*>(selection.GetResult());
        if (!product)
        {
            return false;
        }
        outPrefabAssetPath = product->GetRelativePath().Native();
        return true;
    }
} // namespace VqToolsFramework::Prefab
