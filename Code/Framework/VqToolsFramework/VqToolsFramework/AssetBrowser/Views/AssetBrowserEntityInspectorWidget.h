#pragma once
// The inspector-style panel of the asset browser: the preview image, the
// details of the selected source or product (name, location, file and asset
// type, disk size, dimensions, vertex count) and the assets it depends on or
// that depend on it, read from the asset database on a private connection.
// A second tab hosts the scene-settings window another module may offer.
//
// Driven only through the preview bus: PreviewAsset shows an entry (folders,
// the root and null count as no selection), ClearPreview shows the empty page.
// The form is rebuilt only when another entry is previewed. When the shown
// entry leaves the tree the panel forgets it and goes empty, and dependency
// rows of an entry that goes are dropped, so no row outlives its entry. With
// no database location at construction the panel stays empty for its life.
// UI thread only.

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModelBus.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>

#include <QFont>
#include <QWidget>

#include <memory>
#include <set>

class QFormLayout;
class QMainWindow;
class QPushButton;
class QSpacerItem;
class QStackedLayout;
class QStackedWidget;
class QTreeWidgetItem;

namespace VqQtComponents
{
    class Card;
    class ExtendedLabel;
} // namespace VqQtComponents

namespace VqToolsFramework::AssetDatabase
{
    class AssetDatabaseConnection;
}

namespace VqToolsFramework::AssetBrowser
{
    class DependentAssetTreeWidget;
    class ProductAssetBrowserEntry;
    class SourceAssetBrowserEntry;

    class AssetBrowserEntityInspectorWidget
        : public QWidget
        , public AssetBrowserPreviewRequestBus::Handler
        , private AssetBrowserModelNotificationBus::Handler
    {
        Q_OBJECT
    public:
        explicit AssetBrowserEntityInspectorWidget(QWidget* parent = nullptr);
        ~AssetBrowserEntityInspectorWidget() override;

        //! Opens the private connection when the database location is known.
        void InitializeDatabase();

        // AssetBrowserPreviewRequestBus
        void PreviewAsset(const AssetBrowserEntry* selectedEntry) override;
        void ClearPreview() override;

        //! Whether the scene-settings window holds changes not yet saved.
        bool HasUnsavedChanges() const;

    private:
        // AssetBrowserModelNotificationBus
        void EntryRemoved(const AssetBrowserEntry* entry) override;

        void HandleSourceAsset(const AssetBrowserEntry* entry, const SourceAssetBrowserEntry* source);
        void HandleProductAsset(const ProductAssetBrowserEntry* product);
        void PopulateSourceDependencies(
            const SourceAssetBrowserEntry* source, const VQStd::vector<const ProductAssetBrowserEntry*>& products);
        //! True when the product depends on something or something depends on it.
        bool PopulateProductDependencies(const ProductAssetBrowserEntry* product);
        void CreateSourceDependencyTree(const std::set<VQ::Uuid>& sources, bool outgoing);
        void CreateProductDependencyTree(const std::set<VQ::Data::AssetId>& products, bool outgoing);
        void AddAssetBrowserEntryToTree(const AssetBrowserEntry* entry, QTreeWidgetItem* parent);

        //! A section row at the top of the dependency tree.
        QTreeWidgetItem* AddSection(const QString& text, const QString& toolTip);
        //! A form row whose value is an eliding label.
        void AddRow(const QString& caption, const QString& value);
        void ShowDependentCard(bool show);
        void ShowDetailsTab();

        const AssetBrowserEntry* m_shownEntry = nullptr;
        std::shared_ptr<AssetDatabase::AssetDatabaseConnection> m_connection;
        bool m_connectionReady = false;
        QStackedLayout* m_pageStack = nullptr;
        QWidget* m_emptyPage = nullptr;
        QWidget* m_detailsPage = nullptr;
        QPushButton* m_detailsTab = nullptr;
        QPushButton* m_sceneSettingsTab = nullptr;
        VqQtComponents::ExtendedLabel* m_previewLabel = nullptr;
        QStackedWidget* m_contentStack = nullptr;
        QWidget* m_propertiesPage = nullptr;
        QMainWindow* m_sceneSettingsWindow = nullptr;
        VqQtComponents::Card* m_dependentCard = nullptr;
        DependentAssetTreeWidget* m_dependentTree = nullptr;
        VqQtComponents::Card* m_propertiesCard = nullptr;
        QWidget* m_propertiesWidget = nullptr;
        QFormLayout* m_propertiesForm = nullptr;
        QFont m_sectionFont;
        //! Below the cards: empty while the dependency card is open, the free space while it is closed.
        QSpacerItem* m_spacer = nullptr;
    };
} // namespace VqToolsFramework::AssetBrowser
