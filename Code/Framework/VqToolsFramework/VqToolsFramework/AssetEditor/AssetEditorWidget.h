#pragma once
// The generic asset editor's window: a menu bar, one tab per open asset (any
// asset class reflected for the asset editor whose handler is generic or
// missing) and a status line. Opening an asset that a tab already shows makes
// that tab current instead of opening it twice. The recently used files and
// the folder last used per asset type live in the settings registry under
// "/ZENO/Preferences/AssetEditor/Settings" and are written after every change;
// after each write the host is asked to persist its settings.
//
// Closing: a tab with unsaved changes asks first (its save prompt); the window
// itself closes (its grandparent, the pane's window) on the next event-loop
// turn once its last tab has gone. UI thread only.

#include <VqToolsFramework/AssetEditor/AssetEditorUserSettings.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <QString>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;

namespace VQ
{
    class SerializeContext;
}

namespace VqQtComponents
{
    class TabWidget;
}

namespace VqToolsFramework::AssetEditor
{
    class AssetEditorTab;

    //! The registry path of the window's remembered files and folders.
    inline constexpr const char* AssetEditorSettingsKey = "/ZENO/Preferences/AssetEditor/Settings";

    class AssetEditorWidget : public QWidget
    {
        Q_OBJECT
    public:
        explicit AssetEditorWidget(QWidget* parent = nullptr);
        //! Writes the settings once more.
        ~AssetEditorWidget() override;

        void OpenAsset(VQ::Data::Asset<VQ::Data::AssetData> asset);
        //! A tab with a new asset of the type, named "New Asset <n>".
        void CreateAsset(VQ::Data::AssetType assetType, const VQ::Uuid& observerToken);
        void SaveAll();
        //! The current tab saves, then writes itself to `assetPath`; a current tab must exist.
        bool SaveAssetToPath(VQStd::string_view assetPath);
        //! False when a save prompt was cancelled; with no tab the window closes at once.
        bool SaveAllAndClose();

        AssetEditorTab* MakeNewTab(const QString& name);
        AssetEditorTab* FindTabForAsset(const VQ::Data::AssetId& assetId) const;
        void SetCurrentTab(AssetEditorTab* tab);
        //! The asset's name, with "*" while it has unsaved changes.
        void UpdateTabTitle(AssetEditorTab* tab);
        void CloseTab(AssetEditorTab* tab);
        void CloseTabAndContainerIfEmpty(AssetEditorTab* tab);
        //! Removes every tab and closes the pane's window on the next event-loop turn.
        void CloseOnNextTick();

        bool IsValidAssetType(const VQ::Data::AssetType& assetType) const;
        const VQStd::vector<VQ::Uuid>& GetGenericAssetTypes() const { return m_genericAssetTypes; }

        void AddRecentPath(const VQ::Data::AssetType& assetType, const VQStd::string& path);
        QString GetRecentPathForAssetType(const VQ::Data::AssetType& assetType) const;
        const AssetEditorWidgetUserSettings& GetUserSettings() const { return m_userSettings; }
        void UpdateRecentFileListState();
        void PopulateRecentMenu();
        void UpdateSaveMenuActionsStatus();
        void SetStatusText(const QString& text);
        QLabel* GetStatusLabel() const { return m_statusLabel; }
        VqQtComponents::TabWidget* GetTabWidget() const { return m_tabWidget; }
        void ShowAddAssetMenu(const QToolButton* button);
        void SaveSettings();

    Q_SIGNALS:
        void OnAssetSaveFailedSignal(const VQStd::string& error);
        void OnAssetOpenedSignal(const VQ::Data::Asset<VQ::Data::AssetData>& asset);

    public Q_SLOTS:
        void OpenAssetWithDialog();
        void OpenAssetFromPath(const VQStd::string& fullPath);
        void OnAssetSaveFailed(const VQStd::string& error);
        void OnAssetOpened(const VQ::Data::Asset<VQ::Data::AssetData>& asset);
        void SaveAsset();
        void SaveAssetAs();
        void ExpandAll();
        void CollapseAll();
        void currentTabChanged(int newCurrentIndex);
        void onTabCloseButtonPressed(int tabIndexToClose);

    private:
        void PopulateGenericAssetTypes();
        void BuildMenus();
        //! Makes the tab that shows the asset current, or opens the asset in a new tab.
        void ShowOrLoad(const VQ::Data::AssetId& assetId, const VQ::Data::AssetType& assetType, const QString& name);
        AssetEditorTab* TabAt(int index) const;
        void RemoveTabAt(int index);
        void CloseContainer();

        VqQtComponents::TabWidget* m_tabWidget = nullptr;
        VQStd::vector<VQ::Uuid> m_genericAssetTypes;
        VQ::SerializeContext* m_serializeContext = nullptr;
        QAction* m_saveAssetAction = nullptr;
        QAction* m_saveAssetAsAction = nullptr;
        QAction* m_saveAllAction = nullptr;
        QMenu* m_recentFileMenu = nullptr;
        QMenu* m_createNewAssetMenu = nullptr;
        VQ::u32 m_nextNewAssetIndex = 1;
        AssetEditorWidgetUserSettings m_userSettings;
        QWidget* m_statusBar = nullptr;
        QHBoxLayout* m_statusLayout = nullptr;
        QLabel* m_statusLabel = nullptr;
    };
} // namespace VqToolsFramework::AssetEditor
