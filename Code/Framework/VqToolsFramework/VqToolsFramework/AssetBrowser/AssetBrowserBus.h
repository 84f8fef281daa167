#pragma once
// What the asset browser asks of the features that know a file type: the
// "create" entries each folder offers and the "open" entries each file offers,
// and the notices around a file made in the editor (its creation, and the
// first name the user gives it, sent to the creator's own address).

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <QIcon>

class QMainWindow;
class QMenu;
class QWidget;

#include <mutex>

namespace VqQtComponents
{
    class StyledBusyLabel;
}

class QWidget;

namespace VqToolsFramework::AssetBrowser
{
    class AssetBrowserEntry;
    class AssetBrowserModel;
    class AssetSelectionModel;

    //! The asset browser's preview panel.
    class AssetBrowserPreviewRequest : public VQ::EBusTraits
    {
    public:
        virtual ~AssetBrowserPreviewRequest() = default;
        virtual void PreviewAsset([[maybe_unused]] const AssetBrowserEntry* selectedEntry) {}
        virtual void ClearPreview() {}
        //! The scene-settings window is about to show the entry's settings.
        virtual void ShowSceneSettingsFor([[maybe_unused]] const AssetBrowserEntry* selectedEntry) {}
        virtual bool SupportsSceneSettings([[maybe_unused]] const AssetBrowserEntry* selectedEntry) { return false; }
        //! The window a module offers for a source's scene settings; null when none does.
        virtual QMainWindow* GetSceneSettingsWindow() { return nullptr; }
        virtual bool HasUnsavedSceneSettings() { return false; }
    };
    using AssetBrowserPreviewRequestBus = VQ::EBus<AssetBrowserPreviewRequest>;

    //! A feature's picture for a source file; an empty path means it has none.
    struct SourceFileDetails
    {
        SourceFileDetails() = default;
        explicit SourceFileDetails(const char* thumbnailPath)
            : m_sourceThumbnailPath(thumbnailPath)
        {
        }
        VQStd::string m_sourceThumbnailPath;
    };

    //! What the asset browser component answers for the whole editor.
    class AssetBrowserComponentRequests : public VQ::EBusTraits
    {
    public:
        virtual ~AssetBrowserComponentRequests() = default;

        //! The Qt model over the entry tree; null when there is none.
        virtual AssetBrowserModel* GetAssetBrowserModel() { return nullptr; }
        //! True from the component's first tick on.
        virtual bool AreEntriesReady() { return false; }
        //! Lets the user choose in a modal picker; the choice is left in the selection.
        virtual void PickAssets([[maybe_unused]] AssetSelectionModel& selection, [[maybe_unused]] QWidget* parent) {}
        //! The label whose animation loading thumbnails draw; null when there is none.
        virtual VqQtComponents::StyledBusyLabel* GetStyledBusyLabel() { return nullptr; }
    };
    using AssetBrowserComponentRequestBus = VQ::EBus<AssetBrowserComponentRequests>;

    //! What the asset browser component announces.
    class AssetBrowserComponentNotifications : public VQ::EBusTraits
    {
    public:
        virtual ~AssetBrowserComponentNotifications() = default;

        //! Once, at the component's first tick, whether or not the tree holds entries yet.
        virtual void OnAssetBrowserComponentReady() {}
    };
    using AssetBrowserComponentNotificationBus = VQ::EBus<AssetBrowserComponentNotifications>;

    struct SourceFileCreatorDetails
    {
        using CreatorCallback = VQStd::function<void(const VQStd::string& fullSourceFolderName, const VQ::Uuid& sourceUuid)>;

        VQStd::string m_identifier;
        VQStd::string m_displayText;
        QIcon m_iconToUse;
        CreatorCallback m_creator;
    };
    using SourceFileCreatorList = VQStd::vector<SourceFileCreatorDetails>;

    struct SourceFileOpenerDetails
    {
        using OpenerCallback = VQStd::function<void(const char* fullSourceFileName, const VQ::Uuid& sourceUuid)>;

        VQStd::string m_identifier;
        VQStd::string m_displayText;
        QIcon m_iconToUse;
        OpenerCallback m_opener;
        //! Set by the feature (1 for an external program, 0 for the editor's own tools); the browser decides its use.
        int m_openerKind = 0;
    };
    using SourceFileOpenerList = VQStd::vector<SourceFileOpenerDetails>;

    class AssetBrowserInteractionNotifications : public VQ::EBusTraits
    {
    public:
        using MutexType = std::recursive_mutex;

        virtual ~AssetBrowserInteractionNotifications() = default;

        //! The picture a feature offers for the source file; every answer is collected in handler order.
        virtual SourceFileDetails GetSourceFileDetails([[maybe_unused]] const char* fullSourceFileName) { return {}; }

        virtual void AddSourceFileOpeners(
            [[maybe_unused]] const char* fullSourceFileName, [[maybe_unused]] const VQ::Uuid& sourceUuid,
            [[maybe_unused]] SourceFileOpenerList& openers)
        {
        }
        virtual void AddSourceFileCreators(
            [[maybe_unused]] const char* fullSourceFolderName, [[maybe_unused]] const VQ::Uuid& sourceUuid,
            [[maybe_unused]] SourceFileCreatorList& creators)
        {
        }
        //! An editor that can edit the asset opens it and sets the flag.
        virtual void OpenAssetWithEditor([[maybe_unused]] const VQ::Data::AssetId& assetId, [[maybe_unused]] bool& handled) {}
        //! Each handler adds its actions for the entries to the menu of the calling view.
        virtual void AddEntryContextMenuActions(
            [[maybe_unused]] QWidget* caller, [[maybe_unused]] QMenu* menu, [[maybe_unused]] const VQStd::vector<const AssetBrowserEntry*>& entries)
        {
        }
        //! The host's asset browser selects the file, or opens the folder, at the full path.
        virtual void SelectFileInAssetBrowser([[maybe_unused]] QWidget* assetBrowserWindow, [[maybe_unused]] const VQStd::string& fullFilePath) {}
        virtual void SelectFolderInAssetBrowser([[maybe_unused]] QWidget* assetBrowserWindow, [[maybe_unused]] const VQStd::string& fullFolderPath) {}
        //! Asks the asset browser to show the file or folder at the full path.
        virtual void ShowPathInAssetBrowser([[maybe_unused]] QWidget* caller, [[maybe_unused]] const VQStd::string& fullPath) {}
    };
    using AssetBrowserInteractionNotificationBus = VQ::EBus<AssetBrowserInteractionNotifications>;

    //! The asset browser listens at this address; creators listen at their own.
    inline constexpr VQ::u32 AssetBrowserFileCreationAddress = 0x71C286CF;

    class AssetBrowserFileCreationNotifications : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        using BusIdType = VQ::Crc32;

        virtual ~AssetBrowserFileCreationNotifications() = default;

        //! A file was made in the editor; with the flag set the browser asks the user to name it.
        virtual void HandleAssetCreatedInEditor(
            [[maybe_unused]] VQStd::string_view assetPath, [[maybe_unused]] const VQ::Crc32& creatorBusId,
            [[maybe_unused]] bool initialFilenameChange)
        {
        }
        //! Sent to the creator's address once the user gave the new file its first name.
        virtual void HandleInitialFilenameChange([[maybe_unused]] VQStd::string_view fullFilepath) {}
    };
    using AssetBrowserFileCreationNotificationBus = VQ::EBus<AssetBrowserFileCreationNotifications>;
} // namespace VqToolsFramework::AssetBrowser
