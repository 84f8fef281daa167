#pragma once
// One open asset of the asset editor window: a header with the asset's
// location over a property editor that edits a private clone of the asset
// (the loaded asset itself is never changed). A tab is dirty from its creation
// until an asset is loaded into it; edits, a new asset and the loss of its
// catalog entry make it dirty again. A never-saved asset is written with Save
// As to a file the user picks; once the catalog lists that file, the tab binds
// itself to the new asset. The tab is a page of the window's tab widget and
// talks to the window (its tab widget's parent) for titles, save actions,
// recent folders and the status line. UI thread only.
//
// The property editor is chosen once, at construction, by the console variable
// ed_enableDPEAssetEditor: the reflected property editor (the default) or the
// document property editor with a search box, fed by a reflection adapter.
// Only finished document-editor edits make the tab dirty, not every keystroke.

#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>

#include <VqFramework/Asset/AssetCatalogBus.h>
#include <VqFramework/DocumentPropertyEditor/ReflectionAdapter.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Asset/AssetManagerBus.h>
#include <VqCore/EBus/Event.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <QIcon>
#include <QString>
#include <QWidget>

namespace VQ
{
    class SerializeContext;
}

namespace VqToolsFramework
{
    class DocumentPropertyEditor;
    class FilteredDPE;
    class ReflectedPropertyEditor;
}

namespace VqToolsFramework::AssetEditor
{
    class AssetEditorWidget;

    namespace Ui
    {
        class AssetEditorHeader;
    }

    class AssetEditorTab
        : public QWidget
        , private VQ::Data::AssetBus::MultiHandler
        , private VqFramework::AssetCatalogEventBus::Handler
        , private IPropertyEditorNotify
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(AssetEditorTab, VQ::SystemAllocator)

        explicit AssetEditorTab(QWidget* parent = nullptr);
        ~AssetEditorTab() override;

        //! Loads the asset and edits a clone of it; a load error is reported in a message box.
        void LoadAsset(VQ::Data::AssetId assetId, VQ::Data::AssetType assetType, QString assetName);
        //! Starts a new, unsaved asset of a generic asset type; other types are refused.
        void CreateAsset(VQ::Data::AssetType assetType, QString assetName, const VQ::Uuid& requesterId);

        //! Shows "Save Changes?" for a dirty tab; false when the user cancelled. The callback
        //! runs when the tab may close: at once when clean or refused, after the save otherwise.
        bool TrySaveAsset(const VQStd::function<void()>& closeCallback);

        bool IsDirty() const { return m_dirtyFlag; }
        bool UserRefusedSave() const { return m_refusedSave; }
        bool WaitingToSave() const { return m_savePending; }
        void ClearUserRefusedSaveFlag() { m_refusedSave = false; }
        const VQ::Data::AssetId& GetAssetId() const { return m_assetId; }
        const QString& GetAssetName() const { return m_displayName; }
        const VQ::Data::Asset<VQ::Data::AssetData>& GetWorkingAsset() const { return m_workingAsset; }
        //! Null in document mode.
        ReflectedPropertyEditor* GetPropertyEditor() const { return m_reflectedEditor; }
        //! Null in reflected mode.
        FilteredDPE* GetFilteredDocumentEditor() const { return m_filteredEditor; }
        bool UsesDocumentEditor() const { return m_useDocumentEditor; }

        void DirtyAsset();
        //! The status line shows "<name> - <text>" from the next event-loop pass.
        void SetStatusText(const QString& text);

    Q_SIGNALS:
        void OnAssetSavedSignal();
        void OnAssetSaveFailedSignal(const VQStd::string& error);
        void OnAssetRevertedSignal();
        void OnAssetRevertFailedSignal(const VQStd::string& error);
        void OnAssetOpenedSignal(const VQ::Data::Asset<VQ::Data::AssetData>& asset);

    public Q_SLOTS:
        //! Save As for a never-saved asset; otherwise saves a dirty asset to its source file.
        bool SaveAsset();
        //! Asks for a file under the type's recent folder (or the project's Assets) and writes there.
        bool SaveAsDialog();
        //! Writes the working asset to the path; false for an empty path or a failed write.
        bool SaveAssetToPath(VQStd::string_view assetPath);
        void ExpandAll();
        void CollapseAll();
        void ApplyStatusText(QString newStatus);
        //! A finished edit in the document editor makes the tab dirty; edits in progress do not.
        void OnDocumentPropertyChanged(const VQ::DocumentPropertyEditor::ReflectionAdapter::PropertyChangeInfo& changeInfo);

    private:
        // Asset events
        void OnAssetReady(VQ::Data::Asset<VQ::Data::AssetData> asset) override;
        void OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset) override;
        void OnAssetError(VQ::Data::Asset<VQ::Data::AssetData> asset) override;

        // Property editor
        void AfterPropertyModified(InstanceDataNode* node) override;
        void RequestPropertyContextMenu(InstanceDataNode* node, const QPoint& position) override;
        void BeforePropertyModified(InstanceDataNode* node) override;
        void SetPropertyEditingActive(InstanceDataNode*) override {}
        void SetPropertyEditingComplete(InstanceDataNode*) override {}
        void SealUndoStack() override {}

        // Catalog
        void OnCatalogAssetAdded(const VQ::Data::AssetId& assetId) override;
        void OnCatalogAssetRemoved(const VQ::Data::AssetId& assetId, const VQ::Data::AssetInfo& assetInfo) override;

        void UpdatePropertyEditor(VQ::Data::Asset<VQ::Data::AssetData>& asset);
        void SetupHeader();
        void SaveAssetImpl(const VQStd::function<void()>& closeCallback);
        bool SaveImpl(const VQ::Data::Asset<VQ::Data::AssetData>& asset, const QString& saveAsPath);
        void GenerateSaveDataSnapshot();
        //! Writes the snapshot once the source file is writable and validators agree.
        void FinishSourceSave(bool success, const VQStd::string& error, const VQStd::string& fullPath,
                              const VQStd::function<void()>& closeCallback);
        //! The working asset's bytes as its handler writes them; false when it cannot.
        bool SerializeWorkingAsset(const VQ::Data::Asset<VQ::Data::AssetData>& asset, VQStd::vector<VQ::u8>& bytes) const;
        //! The widget of whichever property editor the tab uses.
        QWidget* EditorWidget() const;

        // Members are destroyed bottom up: the change handler before the adapter it listens to,
        // the adapter before the working asset whose data it points at.
        VQ::Data::AssetId m_assetId;
        VQ::Data::Asset<VQ::Data::AssetData> m_workingAsset{ VQ::Data::AssetLoadBehavior::QueueLoad };
        Ui::AssetEditorHeader* m_headerWidget = nullptr;
        ReflectedPropertyEditor* m_reflectedEditor = nullptr;
        VQStd::shared_ptr<VQ::DocumentPropertyEditor::ReflectionAdapter> m_reflectionAdapter;
        FilteredDPE* m_filteredEditor = nullptr;
        DocumentPropertyEditor* m_documentEditor = nullptr;
        VQ::SerializeContext* m_serializeContext = nullptr;
        VQStd::string m_pendingSavePath;
        VQStd::string m_catalogRelativePath;
        bool m_dirtyFlag = true;
        bool m_useDocumentEditor = false;
        bool m_refusedSave = false;
        QString m_displayName;
        AssetEditorWidget* m_ownerWindow = nullptr;
        VQStd::vector<VQ::u8> m_saveSnapshot;
        bool m_savePending = false;
        VQ::DocumentPropertyEditor::ReflectionAdapter::PropertyChangeEvent::Handler m_documentChangeHandler;
        VQ::u32 m_editorStateKey = 0;
        QIcon m_saveWarningIcon;
        VQ::Uuid m_creationRequesterId;
    };

    using AssetCheckoutCallback = VQStd::function<void(bool success, const VQStd::string& error, const VQStd::string& fullSourcePath)>;

    //! Resolves the asset's source file, asks source control to make it writable (waiting
    //! for the answer while Qt events other than input and the tick queue run) and asks
    //! the validators; the callback says whether the file may be written, and why not.
    void AssetCheckoutCommon(const VQ::Data::AssetId& assetId, VQ::Data::Asset<VQ::Data::AssetData> asset,
                             VQ::SerializeContext* serializeContext, const AssetCheckoutCallback& callback);
} // namespace VqToolsFramework::AssetEditor
