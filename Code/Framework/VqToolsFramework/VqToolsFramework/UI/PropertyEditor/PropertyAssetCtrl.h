#pragma once
// The control of asset properties: a browse field showing the asset's file
// name, with the default asset's name as placeholder while nothing is
// selected, a clear button, and a hidden thumbnail and edit button. From the
// third typed character on, a completer offers the names of the assets the
// control accepts; Return commits the first offered name, and without one
// clears the field (when empty values are allowed) or restores the current
// asset. Typed text is thrown away when the field is left without a choice.
// Assets also come from the asset picker behind the browse button, from drops
// and from the clipboard, each through the same acceptance rule. The control
// follows the asset catalog and the asset processor while it shows a selected
// asset. Every change of the selection is announced by OnAssetIDChanged.
// GUI thread only.

#include <VqToolsFramework/AssetBrowser/AssetSelectionModel.h>
#include <VqToolsFramework/AssetEditor/AssetEditorValidationBus.h>
#include <VqToolsFramework/AssetSystem/AssetSystemNotificationBus.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI_Internals.h>
#include <VqToolsFramework/UI/PropertyEditor/ThumbnailPropertyCtrl.h>

#include <VqFramework/Asset/AssetCatalogBus.h>
#include <VqFramework/Asset/SimpleAsset.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/Attribute.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QCompleter;
class QMimeData;
class QToolButton;
class QPushButton;

namespace VqQtComponents
{
    class BrowseEdit;
}

namespace VqToolsFramework
{
    namespace AssetBrowser
    {
        class ProductAssetBrowserEntry;
    }

    class AssetCompleterListView;
    class AssetCompleterModel;

    class PropertyAssetCtrl
        : public QWidget
        , public AssetSystem::AssetSystemNotificationBus::Handler
        , public VqFramework::AssetCatalogEventBus::Handler
        , public AssetEditor::AssetEditorNotificationsBus::Handler
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(PropertyAssetCtrl, VQ::SystemAllocator);

        using EditCallbackType = VQ::AttributeFunction<void(const VQ::Data::AssetId&, const VQ::Data::AssetType&)>;
        using ClearCallbackType = VQ::AttributeFunction<void()>;
        using DefaultDirectoryCallbackType = VQ::AttributeFunction<void(VQStd::string&)>;
        using AssetSelectionModel = AssetBrowser::AssetSelectionModel;

        explicit PropertyAssetCtrl(QWidget* parent = nullptr, QString validDropExtensions = QString());
        ~PropertyAssetCtrl() override;

        const VQ::Data::AssetId& GetSelectedAssetID() const { return m_selectedAssetID; }
        //! The selected asset when there is one, else the default asset.
        const VQ::Data::AssetId& GetCurrentAssetID() const;
        const VQ::Data::AssetType& GetCurrentAssetType() const { return m_currentAssetType; }
        const VQStd::string& GetCurrentAssetHint() const { return m_currentAssetHint; }
        const VQ::Data::AssetId& GetDefaultAssetID() const { return m_defaultAssetID; }
        //! Re-selects the current asset, or selects nothing when empty values are allowed.
        void HandleFieldClear();
        VqQtComponents::BrowseEdit* GetBrowseEdit() const { return m_browseEdit; }
        QToolButton* GetEditButton() const { return m_editButton; }
        ThumbnailPropertyCtrl* GetThumbnail() const { return m_thumbnail; }
        bool IsTextIncomplete() const { return m_incompleteText; }
        const VQ::Uuid& GetComponentId() const { return m_componentId; }

        //! The picker's request: the selectable types, products or their sources, one choice, the title.
        virtual AssetSelectionModel GetAssetSelectionModel();
        //! A folder that, when not empty, stands for the value in place of an asset; none here.
        virtual VQStd::string GetPickedFolderPath() const { return {}; }
        //! Told the full path of a folder picked in the asset picker; ignored here.
        virtual void SetPickedFolderPath(const VQStd::string& /*path*/) {}
        virtual void ClearAssetInternal();
        //! Creates the completer, its model and its popup once, on the first typed character.
        virtual void ConfigureAutocompleter();
        //! A valid id of a type this control offers.
        virtual bool CanAcceptAsset(const VQ::Data::AssetId& assetId, const VQ::Data::AssetType& assetType) const;

        //! The first acceptable asset of dragged or pasted data: editor asset references, else asset browser
        //! entries, else local files of assets; only the first of those formats the data carries is read.
        bool IsCorrectMimeData(const QMimeData* data, VQ::Data::AssetId* assetId = nullptr, VQ::Data::AssetType* assetType = nullptr) const;

        void UpdateThumbnail();
        void UpdateEditButton();
        void UpdateTabOrder();

        //! The completer's source row of an index of its completion model; invalid for an invalid index.
        QModelIndex GetSourceIndex(const QModelIndex& index);
        void EnableAutocompleter();
        void DisableAutocompleter();
        //! Rebuilds the completions; nothing before the completer exists.
        void RefreshAutocompleter();
        QCompleter* GetCompleter() const { return m_completer; }
        AssetCompleterModel* GetCompleterModel() const { return m_model; }
        AssetCompleterListView* GetCompleterPopup() const { return m_view; }
        bool IsCompleterActive() const { return m_completerIsActive; }

        //! The error button: absent while the asset has no problem; it opens the processing log or the message.
        void UpdateErrorButton();
        void UpdateErrorButtonWithLog(const VQStd::string& log);
        void UpdateErrorButtonWithMessage(const VQStd::string& message);
        void ClearErrorButton();
        QPushButton* GetErrorButton() const { return m_errorButton; }

    signals:
        void OnAssetIDChanged(VQ::Data::AssetId newAssetID);

    public slots:
        void SetTitle(const QString& title) { m_title = title; }
        void SetEditNotifyTarget(void* editNotifyTarget) { m_editNotifyTarget = editNotifyTarget; }
        void SetEditNotifyCallback(EditCallbackType* editNotifyCallback) { m_editNotifyCallback = editNotifyCallback; }
        void SetClearNotifyCallback(ClearCallbackType* clearNotifyCallback) { m_clearNotifyCallback = clearNotifyCallback; }
        void SetDefaultDirectoryCallback(DefaultDirectoryCallbackType* callback) { m_defaultDirectoryCallback = callback; }
        void SetEditButtonEnabled(bool enabled);
        void SetEditButtonVisible(bool visible);
        void SetEditButtonIcon(const QIcon& icon);
        void SetEditButtonTooltip(QString tooltip);
        //! The address at which the control hears of assets the asset editor created for it.
        void SetComponentId(const VQ::Uuid& componentId);
        void SetBrowseButtonIcon(const QIcon& icon);
        void SetBrowseButtonEnabled(bool enabled);
        void SetBrowseButtonVisible(bool visible);
        void SetClearButtonEnabled(bool enable);
        void SetClearButtonVisible(bool visible);
        void SetShowProductAssetName(bool enable) { m_showProductAssetName = enable; }
        bool GetShowProductAssetName() const { return m_showProductAssetName; }
        void SetHideProductFilesInAssetPicker(bool hide) { m_hideProductFilesInAssetPicker = hide; }
        bool GetHideProductFilesInAssetPicker() const { return m_hideProductFilesInAssetPicker; }
        void SetDisableEditButtonWhenNoAssetSelected(bool disableEditButtonWhenNoAssetSelected);
        bool GetDisableEditButtonWhenNoAssetSelected() const { return m_disableEditButtonWhenNoAssetSelected; }
        void SetShowThumbnail(bool enable) { m_showThumbnail = enable; }
        bool GetShowThumbnail() const { return m_showThumbnail; }
        void SetShowThumbnailDropDownButton(bool enable) { m_showThumbnailDropDownButton = enable; }
        bool GetShowThumbnailDropDownButton() const { return m_showThumbnailDropDownButton; }
        void SetThumbnailCallback(EditCallbackType* editNotifyCallback) { m_thumbnailCallback = editNotifyCallback; }
        void SetCustomThumbnailEnabled(bool enabled);
        void SetCustomThumbnailPixmap(const QPixmap& pixmap);
        void SetSupportedAssetTypes(const VQStd::vector<VQ::Data::AssetType>& supportedAssetTypes) { m_supportedAssetTypes = supportedAssetTypes; }
        const VQStd::vector<VQ::Data::AssetType>& GetSupportedAssetTypes() const { return m_supportedAssetTypes; }
        //! The supported types, then the current type when it is set.
        VQStd::vector<VQ::Data::AssetType> GetSelectableAssetTypes() const;
        void SetSelectedAssetID(const VQ::Data::AssetId& newID);
        void SetCurrentAssetType(const VQ::Data::AssetType& newType);
        void SetSelectedAssetID(const VQ::Data::AssetId& newID, const VQ::Data::AssetType& newType);
        void SetCurrentAssetHint(const VQStd::string& hint) { m_currentAssetHint = hint; }
        void SetDefaultAssetID(const VQ::Data::AssetId& defaultID);
        //! The browse button: asks the asset picker and selects what the user chose.
        virtual void PopupAssetPicker();
        virtual void PickAssetSelectionFromDialog(AssetSelectionModel& selection, QWidget* parent);
        void OnClearButtonClicked();
        virtual void UpdateAssetDisplay();
        void OnLineEditFocus(bool focus);
        //! Runs the edit callback, else opens the asset in its editor or creates a new one, else explains why not.
        virtual void OnEditButtonClicked();
        void OnThumbnailClicked();
        //! Widens the popup so that the widest completion fits beside its scroll bar.
        void OnCompletionModelReset();
        virtual void OnAutocomplete(const QModelIndex& index);
        void OnTextChange(const QString& text);
        void OnReturnPressed();
        //! The copy and paste menu of the control, shown at the position.
        void ShowContextMenu(const QPoint& pos);

    protected:
        bool event(QEvent* event) override;
        bool eventFilter(QObject* watched, QEvent* event) override;
        void dragEnterEvent(QDragEnterEvent* event) override;
        void dragLeaveEvent(QDragLeaveEvent* event) override;
        void dropEvent(QDropEvent* event) override;

        // Asset system and asset catalog: the shown asset may have changed.
        void SourceFileChanged(VQStd::string relativePath, VQStd::string scanFolder, VQ::Uuid sourceUuid) override;
        void SourceFileFailed(VQStd::string relativePath, VQStd::string scanFolder, VQ::Uuid sourceUuid) override;
        void OnCatalogAssetAdded(const VQ::Data::AssetId& assetId) override;
        void OnCatalogAssetChanged(const VQ::Data::AssetId& assetId) override;
        void OnCatalogAssetRemoved(const VQ::Data::AssetId& assetId, const VQ::Data::AssetInfo& assetInfo) override;
        // Asset editor: an asset created from this control's edit button becomes its value.
        void OnAssetCreated(const VQ::Data::AssetId& assetId) override;

    private:
        //! Asks the asset processor about the current asset's jobs and shows what went wrong.
        void UpdateProblemReport(const VQ::Data::AssetId& id);
        void ConnectWatchers(bool connect);
        //! Typing is possible only for asset types with a registered display name.
        void UpdateLineEditReadOnly();
        //! The first product, the entry itself or below it in visiting order, that the control accepts; null when none.
        const AssetBrowser::ProductAssetBrowserEntry* FirstAcceptableProduct(const AssetBrowser::AssetBrowserEntry* entry) const;

        QString m_title;
        ThumbnailPropertyCtrl* m_thumbnail = nullptr;
        QPushButton* m_errorButton = nullptr;
        //! The asset whose problem the error button reports.
        VQ::Data::AssetId m_reportedAssetId;
        QToolButton* m_editButton = nullptr;
        //! The edit button while its click runs: the click may wait in a message box or an editor of its own.
        QPointer<QAbstractButton> m_buttonInClick;
        VQ::Data::AssetId m_selectedAssetID;
        VQStd::string m_currentAssetHint;
        QCompleter* m_completer = nullptr;
        AssetCompleterModel* m_model = nullptr;
        AssetCompleterListView* m_view = nullptr;
        VQ::Data::AssetId m_defaultAssetID;
        VQ::Data::AssetType m_currentAssetType;
        VQStd::vector<VQ::Data::AssetType> m_supportedAssetTypes;
        VqQtComponents::BrowseEdit* m_browseEdit = nullptr;
        VQStd::string m_defaultAssetHint;
        VQ::Uuid m_componentId;
        void* m_editNotifyTarget = nullptr;
        EditCallbackType* m_editNotifyCallback = nullptr;
        ClearCallbackType* m_clearNotifyCallback = nullptr;
        QString m_validDropExtensions;
        DefaultDirectoryCallbackType* m_defaultDirectoryCallback = nullptr;
        int m_savedCursorPosition = 0;
        bool m_completerIsConfigured = false;
        bool m_completerIsActive = false;
        bool m_incompleteText = false;
        bool m_allowEmptyValue = true;
        bool m_showProductAssetName = true;
        bool m_hideProductFilesInAssetPicker = false;
        bool m_disableEditButtonWhenNoAssetSelected = false;
        bool m_editButtonVisible = false;
        bool m_showThumbnail = false;
        bool m_showThumbnailDropDownButton = false;
        EditCallbackType* m_thumbnailCallback = nullptr;
        const char* m_defaultSuffix = " (default)";
    };

    //! Applies one edit attribute of an asset field (default asset, types, buttons, icons, thumbnail, callbacks).
    void ConsumeAttributeForPropertyAssetCtrl(PropertyAssetCtrl* gui, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName);

    namespace AssetHandlerDetail
    {
        //! Creates the control and writes every change of its selection at once.
        QWidget* CreateControl(QObject* handler, QWidget* parent);
        QWidget* FirstInTabOrder(PropertyAssetCtrl* widget);
        QWidget* LastInTabOrder(PropertyAssetCtrl* widget);
        void UpdateTabbing(PropertyAssetCtrl* widget);
        //! The object that holds the field, for the control's callbacks.
        void* OwnerInstance(InstanceDataNode* node);
    } // namespace AssetHandlerDetail

    template<class ValueType>
    class AssetHandlerCommon : public PropertyHandler<ValueType, PropertyAssetCtrl>
    {
    public:
        bool IsDefaultHandler() const override { return true; }
        QWidget* GetFirstInTabOrder(PropertyAssetCtrl* widget) override { return AssetHandlerDetail::FirstInTabOrder(widget); }
        QWidget* GetLastInTabOrder(PropertyAssetCtrl* widget) override { return AssetHandlerDetail::LastInTabOrder(widget); }
        void UpdateWidgetInternalTabbing(PropertyAssetCtrl* widget) override { AssetHandlerDetail::UpdateTabbing(widget); }
        //! The editor may destroy the control when an edit ends, inside the key press or click that chose the asset.
        void DestroyGUI(QWidget* widget) override { PropertyHandlerBase::DestroyGUILater(widget); }
        void ConsumeAttribute(PropertyAssetCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName) override
        {
            ConsumeAttributeForPropertyAssetCtrl(widget, attrib, attrValue, debugName);
        }
    };

    //! Asset references of every asset class; they share the layout of Asset<AssetData>.
    class AssetPropertyHandlerDefault
        : public QObject
        , public AssetHandlerCommon<VQ::Data::Asset<VQ::Data::AssetData>>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(AssetPropertyHandlerDefault, VQ::SystemAllocator);
        using AssetReference = VQ::Data::Asset<VQ::Data::AssetData>;

        VQ::u32 GetHandlerName() const override { return 0x02AF5A5C; } // "Asset"
        VQ::Uuid GetHandledType() const override;
        bool HandlesType(const VQ::Uuid& typeId) const override { return typeId == GetHandledType(); }
        QWidget* CreateGUI(QWidget* parent) override { return AssetHandlerDetail::CreateControl(this, parent); }
        void* CastTo(void* instance, const InstanceDataNode* node, const VQ::Uuid& fromId, const VQ::Uuid& toId) const override;
        void WriteGUIValuesIntoProperty(std::size_t index, PropertyAssetCtrl* widget, AssetReference& instance, InstanceDataNode* node) override
        {
            WriteGUIValuesIntoPropertyInternal(index, widget, instance, node);
        }
        bool ReadValuesIntoGUI(std::size_t index, PropertyAssetCtrl* widget, const AssetReference& instance, InstanceDataNode* node) override
        {
            return ReadValuesIntoGUIInternal(index, widget, instance, node);
        }

        static void* CastToInternal(void* instance, const InstanceDataNode* node);
        static void WriteGUIValuesIntoPropertyInternal(std::size_t index, PropertyAssetCtrl* widget, AssetReference& instance, InstanceDataNode* node);
        static bool ReadValuesIntoGUIInternal(std::size_t index, PropertyAssetCtrl* widget, const AssetReference& instance, InstanceDataNode* node);
    };

    class AssetIdPropertyHandlerDefault
        : public QObject
        , public AssetHandlerCommon<VQ::Data::AssetId>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(AssetIdPropertyHandlerDefault, VQ::SystemAllocator);

        VQ::u32 GetHandlerName() const override { return 0x2289CF4D; } // "AssetId"
        QWidget* CreateGUI(QWidget* parent) override { return AssetHandlerDetail::CreateControl(this, parent); }
        void WriteGUIValuesIntoProperty(std::size_t index, PropertyAssetCtrl* widget, VQ::Data::AssetId& instance, InstanceDataNode* node) override;
        bool ReadValuesIntoGUI(std::size_t index, PropertyAssetCtrl* widget, const VQ::Data::AssetId& instance, InstanceDataNode* node) override;
    };

    //! References that store the asset's path; the catalog translates between path and id.
    class SimpleAssetPropertyHandlerDefault
        : public QObject
        , public AssetHandlerCommon<VqFramework::SimpleAssetReferenceBase>
    {
        Q_OBJECT
    public:
        VQ_CLASS_ALLOCATOR(SimpleAssetPropertyHandlerDefault, VQ::SystemAllocator);

        VQ::u32 GetHandlerName() const override { return 0x49F51D54; }
        void RegisterDpeHandler() override {}
        void UnregisterDpeHandler() override {}
        QWidget* CreateGUI(QWidget* parent) override { return AssetHandlerDetail::CreateControl(this, parent); }
        void WriteGUIValuesIntoProperty(
            std::size_t index, PropertyAssetCtrl* widget, VqFramework::SimpleAssetReferenceBase& instance, InstanceDataNode* node) override
        {
            WriteGUIValuesIntoPropertyInternal(index, widget, instance, node);
        }
        bool ReadValuesIntoGUI(
            std::size_t index, PropertyAssetCtrl* widget, const VqFramework::SimpleAssetReferenceBase& instance, InstanceDataNode* node) override
        {
            return ReadValuesIntoGUIInternal(index, widget, instance, node);
        }

        static void WriteGUIValuesIntoPropertyInternal(
            std::size_t index, PropertyAssetCtrl* widget, VqFramework::SimpleAssetReferenceBase& instance, InstanceDataNode* node);
        static bool ReadValuesIntoGUIInternal(
            std::size_t index, PropertyAssetCtrl* widget, const VqFramework::SimpleAssetReferenceBase& instance, InstanceDataNode* node);
    };

    //! The asset, asset id and simple asset handlers, in that order.
    void RegisterAssetPropertyHandler();
} // namespace VqToolsFramework
