#pragma once
// Everything of the prefab UI that touches prefab files: where a new prefab is
// saved (a remembered folder, a suggested name, checks that refuse non-ASCII
// names, folders outside the asset-safe folders and paths that would overwrite
// an existing prefab, since that breaks its instances), the dialogs that save a
// prefab with its unsaved dependents or ask what to do with unsaved prefabs
// when the level's root prefab closes, the toasts of prefab notifications, and
// the reaction to a deleted prefab source file. It also takes prefab files
// dragged from the asset browser onto the editor viewport or the entity
// outliner, and instantiates each where it is dropped.
//
// The integration manager owns one. When a prefab service is missing at
// construction an assertion names it and the handler stays unconnected.
// User-interface thread only: the dialogs are modal.

#include <VqToolsFramework/AssetSystem/AssetSystemNotificationBus.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>
#include <VqToolsFramework/UI/Notifications/ToastNotificationsView.h>

#include <VqQtComponents/Components/Widgets/DragAndDropBus.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <QObject>

#include <memory>

class QDialog;
class QMimeData;
class QString;
class QWidget;

namespace VqQtComponents
{
    class Card;
}

namespace VqToolsFramework::Prefab
{
    class InstanceEntityMapperInterface;
    class PrefabLoaderInterface;
    class PrefabPublicInterface;
    class PrefabSystemComponentInterface;
    class TemplateInstanceMapperInterface;

    using EntityIdList = VQStd::vector<VQ::EntityId>;

    class PrefabSaveHandler
        : public QObject
        , public VqQtComponents::DragAndDropEventsBus::Handler
        , public VqQtComponents::DragAndDropItemViewEventsBus::Handler
        , public AssetSystem::AssetSystemNotificationBus::Handler
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabSaveHandler, VQ::SystemAllocator);

        //! The verdict on a chosen save path.
        enum class PrefabSaveResult
        {
            Proceed = 0, //!< the path is acceptable
            AskAgain = 1, //!< show the save dialog again
            Abort = 2, //!< the user cancelled
        };

        //! What the close dialog ended with.
        enum ClosePrefabDialogResult
        {
            CloseCancelled = 0,
            CloseSaved = 1,
            CloseDiscarded = 2, //!< also: nothing was unsaved
        };

        //! The id of the prefab notifications' toast view.
        static constexpr VQ::u32 ToastViewId = 0x489E2884;

        PrefabSaveHandler();
        ~PrefabSaveHandler() override;

        // Save locations and suggested names.
        //! False, leaving the path alone, when no settings exist under the id.
        static bool GetPrefabSaveLocation(VQStd::string& path, VQ::u32 settingsId);
        //! Creates the settings under the id when they are missing.
        static void SetPrefabSaveLocation(const VQStd::string& path, VQ::u32 settingsId);
        //! True when the user chose a usable path; the name is the chosen file's base name.
        //! The chosen folder is remembered under the settings id.
        static bool QueryUserForPrefabSaveLocation(const VQStd::string& suggestedName, const char* initialTargetDirectory,
            VQ::u32 settingsId, QWidget* activeWindow, VQStd::string& outPrefabName, VQStd::string& outPrefabFilePath);
        //! The entities' names joined, blanks made '_', until the name passes 32 bytes; "NewPrefab"
        //! when the list is empty or the result is empty or not ASCII.
        static void GenerateSuggestedFilenameFromEntities(const EntityIdList& entities, VQStd::string& outName);
        //! False once the name is longer than 32 bytes; entities that do not exist add nothing.
        static bool AppendEntityToSuggestedFilename(VQStd::string& filename, VQ::EntityId entityId);
        //! With numbering on, the first of "_001" to "_999" not on disk; the path is left unchanged when all are.
        static void GenerateSuggestedPrefabPath(const VQStd::string& prefabName, const VQStd::string& targetDirectory, VQStd::string& suggestedFullPath);
        //! Proceed inside an asset-safe folder or when the folders cannot be asked for; otherwise
        //! asks the user, and Retry moves the retry path to the first safe folder.
        static PrefabSaveResult IsPrefabPathValidForAssets(QWidget* activeWindow, const QString& prefabPath, VQStd::string& retrySavePath);

        //! Lets the user pick a prefab source file in the asset browser's picker; false when nothing
        //! was picked, and with an assertion when what was picked is not a source file.
        static bool QueryUserForPrefabFilePath(VQStd::string& outPrefabFilePath);
        //! Lets the user pick a procedural prefab product through the editor's asset picker; false
        //! when nothing, or something other than a product, was picked.
        static bool QueryUserForProceduralPrefabAsset(VQStd::string& outPrefabAssetPath);

        // Saving.
        //! Saves the template if dirty, then offers its dirty dependents.
        void ExecuteSavePrefabDialog(TemplateId templateId, bool useSaveAllPrefabsPreference);
        //! The template of the instance that owns the entity, with the user's preference.
        void ExecuteSavePrefabDialog(VQ::EntityId entityId);
        //! One of ClosePrefabDialogResult.
        int ExecuteClosePrefabDialog(TemplateId templateId);
        std::unique_ptr<QDialog> ConstructSavePrefabDialog(TemplateId templateId, bool useSaveAllPrefabsPreference);
        std::shared_ptr<QDialog> ConstructClosePrefabDialog(TemplateId templateId);
        std::unique_ptr<VqQtComponents::Card> ConstructUnsavedPrefabsCard(TemplateId templateId);
        //! Saves the file of every unsaved-prefab label in the dialog; failures are reported and skipped.
        static void SavePrefabsInDialog(QDialog* dialog);

        //! A fresh toast view over the editor main window, replacing the previous one.
        void InitializePrefabToastNotificationsView();
        ToastNotificationsView* GetToastNotificationsView() const { return m_toastNotificationsView.get(); }

        // Prefab files dropped on the viewport and the outliner.
        //! Handlers at this priority run before those that keep the default.
        static constexpr int DragAndDropPriority = 10;
        //! Whether the drag carries a ".prefab" source, a ".procprefab" product, or a source with
        //! ".procprefab" products. The lists, when given, receive the paths to instantiate and, of
        //! those, the procedural prefabs reached through their source, to detach once instantiated.
        bool CanDragAndDropData(const QMimeData* data, VQStd::vector<VQStd::string>* prefabPaths = nullptr,
            VQStd::vector<VQStd::string>* detachPaths = nullptr) const;
        //! Instantiates every path at the position under the parent; a failure is shown and the next path still tried.
        void DoDragAndDropData(const VQ::Vector3& position, const VQ::EntityId& parent, const VQStd::vector<VQStd::string>& prefabPaths,
            const VQStd::vector<VQStd::string>& detachPaths);

        // DragAndDropEvents, at the editor viewport
        int GetDragAndDropEventsPriority() const override { return DragAndDropPriority; }
        void DragEnter(QDragEnterEvent* event, VqQtComponents::DragAndDropContextBase& context) override;
        void DragMove(QDragMoveEvent* event, VqQtComponents::DragAndDropContextBase& context) override;
        void DragLeave(QDragLeaveEvent* event) override;
        void Drop(QDropEvent* event, VqQtComponents::DragAndDropContextBase& context) override;

        // DragAndDropItemViewEvents, at the entity outliner
        int GetDragAndDropItemViewEventsPriority() const override { return DragAndDropPriority; }
        void CanDropItemView(bool& accepted, VqQtComponents::DragAndDropContextBase& context) override;
        void DoDropItemView(bool& accepted, VqQtComponents::DragAndDropContextBase& context) override;

        // AssetSystemNotifications
        void SourceFileRemoved(VQStd::string relativePath, VQStd::string scanFolder, VQ::Uuid sourceUuid) override;

        static const VQStd::string s_prefabFileExtension;
        static const VQStd::string s_procPrefabFileExtension;

    private:
        //! Accepts a viewport drag of prefab files as a copy.
        void AcceptPrefabDrag(QDragMoveEvent* event) const;

        std::unique_ptr<ToastNotificationsView> m_toastNotificationsView;
        InstanceEntityMapperInterface* m_instanceEntityMapper = nullptr;
        TemplateInstanceMapperInterface* m_templateInstanceMapper = nullptr;

        // The prefab services of the host that runs now, looked up at each use: a pointer kept from the
        // construction of some handler would outlive that host in a process that makes a second one.
        static PrefabLoaderInterface* PrefabLoader();
        static PrefabPublicInterface* PrefabPublic();
        static PrefabSystemComponentInterface* PrefabSystem();
    };
} // namespace VqToolsFramework::Prefab
