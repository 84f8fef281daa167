/*
 * Shows the details of the selected source or product: a preview image, a form of properties and a
 * tree of related assets, or an empty page when there is nothing to show. PreviewAsset drives it,
 * filling the form and then passing the entry to the source or product handler, which queries the
 * asset database and builds the tree. The shown entry is remembered as a bare pointer, so that
 * selecting it again costs little, and EntryRemoved has to forget it in time. Scene settings come
 * from another handler on the preview bus, whose window sits beside the details behind two tabs.
 */
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserEntityInspectorWidget.h>

#include <VqToolsFramework/Resources/ToolsFrameworkResources.h>
#include <VqToolsFramework/AssetBrowser/Entries/ProductAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Entries/SourceAssetBrowserEntry.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserViewUtils.h>
#include <VqToolsFramework/AssetBrowser/Views/DependentAssetTreeWidget.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseBus.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseConnection.h>

#include <VqQtComponents/Components/Widgets/Card.h>
#include <VqQtComponents/Components/Widgets/CardHeader.h>
#include <VqQtComponents/Components/Widgets/ElidingLabel.h>
#include <VqQtComponents/Components/Widgets/ExtendedLabel.h>
#include <VqQtComponents/Components/Utilities/MarkedText.h>

#include <VqCore/Asset/AssetTypeInfoBus.h>

#include <QDesktopServices>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace VqToolsFramework::AssetBrowser
{
    namespace
    {
        // Applies only while an entry is shown; ClearPreview sets the minimum back to 0.
        constexpr int DetailsMinimumWidth = 328;

        const char* const DetailsTabStyle =
            "QPushButton {background-color: #333333; border-color #222222; border-style: solid; border-width: 1px;"
            "border-top-left-radius: 3px; border-bottom-left-radius: 3px; border-top-right-radius: 0px;"
            "border-bottom-right-radius: 0px; font-size: 12px; height: 28px;}"
            "QPushButton:checked {background-color: #1E70EB;}"
            "QPushButton:hover:!checked {background-color: #444444;}"
            "QPushButton:pressed:!checked: {background-color: #444444;}";
        const char* const SceneSettingsTabStyle =
            "QPushButton {background-color: #333333; border-color #222222; border-style: solid; border-width: 1px;"
            "border-top-left-radius: 0px; border-bottom-left-radius: 0px; border-top-right-radius: 3px;"
            "border-bottom-right-radius: 0px; margin-left: -1px; font-size: 12px; height: 28px;}"
            "QPushButton:checked {background-color: #1E70EB;}"
            "QPushButton:hover:!checked {background-color: #444444;}"
            "QPushButton:pressed:!checked: {background-color: #444444;}";

        // The buttons are checkable but not exclusive, so whoever switches tabs must set the
        // checked state of both.
        QPushButton* TabButton(const QString& text, const char* styleSheet, QWidget* parent)
        {
            auto* button = new QPushButton(text, parent);
            button->setFlat(true);
            button->setCheckable(true);
            button->setStyleSheet(QString::fromUtf8(styleSheet));
            return button;
        }

        VqQtComponents::Card* DetailsCard(const QString& title, QWidget* content, QWidget* parent)
        {
            auto* card = new VqQtComponents::Card(parent);
            card->setTitle(title);
            card->header()->setHasContextMenu(false);
            card->hideFrame();
            card->setContentWidget(content);
            return card;
        }

        //! The source a product of the database was made from; a null guid when the database does not know it.
        VQ::Uuid SourceGuidOfProduct(AssetDatabase::AssetDatabaseConnection& connection, VQ::s64 productId)
        {
            // Stays null when the query yields no row, which callers test for before using the
            // guid.
            VQ::Uuid guid = VQ::Uuid::CreateNull();
            connection.QuerySourceByProductID(
                productId,
                [&guid](AssetDatabase::SourceDatabaseEntry& source)
                {
                    guid = source.m_sourceGuid;
                    // One source is enough, so false ends the query. The collecting callbacks
                    // further down return true to receive more rows.
                    return false;
                });
            return guid;
        }

        // Six significant digits: 12.5 gives "12.5", while 1234567 gives "1.23457e+06".
        QString Number(float value) { return QString::number(value, 'g', 6); }

        //! The last answer of the preview bus's other handlers: the panel is a handler too, and its own
        //! default answers must not hide the module that offers scene settings.
        template<class Result, class Fn, class... Args>
        Result AskOthers(const AssetBrowserPreviewRequest* self, Result result, Fn&& fn, Args&&... args)
        {
            // The result passed in is the fallback when no other handler is connected. With two
            // others answering true and then false, the result is false.
            AssetBrowserPreviewRequestBus::EnumerateHandlers(
                [&](AssetBrowserPreviewRequest* handler)
                {
                    if (handler != self)
                    {
                        // The arguments are passed as they are, not forwarded, because a second
                        // handler may need them after the first.
                        result = std::invoke(fn, handler, args...);
                    }
                    return true;
                });
            return result;
        }
    } // namespace

    // The whole widget tree is built before the buses are connected, since PreviewAsset and
    // EntryRemoved use the widgets without null checks. ClearPreview comes last because it needs
    // the page stack and the preview label.
    AssetBrowserEntityInspectorWidget::AssetBrowserEntityInspectorWidget(QWidget* parent)
        : QWidget(parent)
        , m_connection(std::make_shared<AssetDatabase::AssetDatabaseConnection>())
    {
        m_emptyPage = new QWidget(this);
        auto* emptyLayout = new QVBoxLayout(m_emptyPage);
        auto* emptyLabel = new QLabel(tr("Select an asset to view its properties in the inspector."), m_emptyPage);
        emptyLabel->setWordWrap(true);
        emptyLabel->setContentsMargins(4, 4, 4, 4);
        emptyLayout->addWidget(emptyLabel);
        emptyLayout->addStretch(1);

        m_detailsPage = new QWidget(this);
        auto* detailsLayout = new QVBoxLayout(m_detailsPage);
        detailsLayout->setContentsMargins(0, 0, 0, 0);
        auto* tabs = new QHBoxLayout();
        tabs->setSpacing(0);
        m_detailsTab = TabButton(tr("Details"), DetailsTabStyle, m_detailsPage);
        m_sceneSettingsTab = TabButton(QStringLiteral("Scene Settings"), SceneSettingsTabStyle, m_detailsPage);
        tabs->addWidget(m_detailsTab);
        tabs->addWidget(m_sceneSettingsTab);
        detailsLayout->addLayout(tabs);

        auto* splitter = new QSplitter(Qt::Vertical, m_detailsPage);
        splitter->setHandleWidth(2);
        m_previewLabel = new VqQtComponents::ExtendedLabel(splitter);
        m_previewLabel->setStyleSheet(QStringLiteral("QLabel {background-color: #333333;}"));
        m_previewLabel->setAlignment(Qt::AlignCenter);
        m_previewLabel->setWordWrap(true);
        m_contentStack = new QStackedWidget(splitter);
        splitter->addWidget(m_previewLabel);
        splitter->addWidget(m_contentStack);
        detailsLayout->addWidget(splitter);

        m_propertiesPage = new QWidget(m_contentStack);
        auto* propertiesLayout = new QVBoxLayout(m_propertiesPage);
        m_propertiesWidget = new QWidget();
        m_propertiesForm = new QFormLayout(m_propertiesWidget);
        m_propertiesForm->setLabelAlignment(Qt::AlignRight);
        m_propertiesCard = DetailsCard(tr("Asset Details"), m_propertiesWidget, m_propertiesPage);
        m_dependentTree = new DependentAssetTreeWidget();
        m_dependentCard = DetailsCard(tr("Dependent Assets"), m_dependentTree, m_propertiesPage);
        QSizePolicy expanding(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The hidden card keeps its space in the layout, so the properties card above does not
        // stretch when an entry has no dependent assets.
        expanding.setRetainSizeWhenHidden(true);
        m_dependentCard->setSizePolicy(expanding);
        // With a zero size hint and the Maximum policy the spacer takes no room while the card is
        // open.
        m_spacer = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Maximum);
        propertiesLayout->addWidget(m_propertiesCard);
        propertiesLayout->addWidget(m_dependentCard);
        propertiesLayout->addItem(m_spacer);
        // The first page added gets index 0, the index that PreviewAsset and the Details tab
        // switch to.
        m_contentStack->addWidget(m_propertiesPage);

        // Asked during construction, so only a handler already connected to the bus can supply the
        // window. Without one the tabs stay unconnected, and HandleSourceAsset does not show them.
        m_sceneSettingsWindow = AskOthers(this, static_cast<QMainWindow*>(nullptr), &AssetBrowserPreviewRequest::GetSceneSettingsWindow);
        if (m_sceneSettingsWindow)
        {
            // The window becomes index 1, and the stack takes ownership of it, so it is destroyed
            // with the panel unless it is given another parent.
            m_contentStack->addWidget(m_sceneSettingsWindow);
            connect(m_detailsTab, &QPushButton::clicked, this,
                [this]()
                {
                    m_contentStack->setCurrentIndex(0);
                    // A click toggles a checkable button, so clicking the tab that is already
                    // active would uncheck it; setting the state here undoes that.
                    m_detailsTab->setChecked(true);
                    m_sceneSettingsTab->setChecked(false);
                });
            connect(m_sceneSettingsTab, &QPushButton::clicked, this,
                [this]()
                {
                    // The owner of the settings may close the panel while it answers, or preview or clear another
                    // entry: the settings then belong to an entry no longer shown, and a product's hidden tabs would
                    // leave no way back to its details.
                    const QPointer<AssetBrowserEntityInspectorWidget> alive(this);
                    const AssetBrowserEntry* const asked = m_shownEntry;
                    AssetBrowserPreviewRequestBus::Broadcast(&AssetBrowserPreviewRequest::ShowSceneSettingsFor, asked);
                    // The liveness test must stay first: the other conditions read members, which
                    // are gone if the panel was destroyed during the broadcast.
                    if (!alive || m_shownEntry != asked || m_pageStack->currentWidget() != m_detailsPage ||
                        m_sceneSettingsTab->isHidden())
                    {
                        return;
                    }
                    m_contentStack->setCurrentIndex(1);
                    m_sceneSettingsTab->setChecked(true);
                    m_detailsTab->setChecked(false);
                });
        }

        // The first widget added to the stacked layout becomes current, so the details page is
        // current until the constructor's last call.
        m_pageStack = new QStackedLayout(this);
        m_pageStack->setContentsMargins(0, 0, 0, 0);
        m_pageStack->addWidget(m_detailsPage);
        m_pageStack->addWidget(m_emptyPage);

        m_sectionFont.setWeight(QFont::Bold);

        connect(m_dependentCard, &VqQtComponents::Card::expandStateChanged, this,
            [this](bool expanded)
            {
                // A closed card sits at the top and leaves the space below it empty.
                if (expanded)
                {
                    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
                    // Setting a size policy replaces the whole of it, so the flag for keeping the
                    // space when hidden has to be set again in both branches.
                    policy.setRetainSizeWhenHidden(true);
                    m_dependentCard->setSizePolicy(policy);
                    m_spacer->changeSize(0, 0, QSizePolicy::Expanding, QSizePolicy::Maximum);
                }
                else
                {
                    // The roles are swapped here: the card may not grow beyond its size hint, and
                    // the spacer takes the rest of the height.
                    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Maximum);
                    policy.setRetainSizeWhenHidden(true);
                    m_dependentCard->setSizePolicy(policy);
                    m_spacer->changeSize(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding);
                }
                // Qt does not notice a spacer resized after it was added, so the layout has to be
                // invalidated for the new sizes to count.
                m_propertiesPage->layout()->invalidate();
            });

        AssetBrowserPreviewRequestBus::Handler::BusConnect();
        AssetBrowserModelNotificationBus::Handler::BusConnect();
        InitializeDatabase();
        // The details page is still current here, so the early return is not taken and the empty
        // page really gets shown.
        ClearPreview();
    }

    // Leaving the buses first keeps calls from arriving while the members are being destroyed.
    AssetBrowserEntityInspectorWidget::~AssetBrowserEntityInspectorWidget()
    {
        AssetBrowserModelNotificationBus::Handler::BusDisconnect();
        AssetBrowserPreviewRequestBus::Handler::BusDisconnect();
    }

    void AssetBrowserEntityInspectorWidget::InitializeDatabase()
    {
        VQStd::string location;
        // The location stays empty when nobody answers. No database is opened then, and
        // PreviewAsset shows the empty page for every entry.
        AssetDatabase::AssetDatabaseRequestsBus::Broadcast(&AssetDatabase::AssetDatabaseRequests::GetAssetDatabaseLocation, location);
        if (!location.empty())
        {
            // A connection that did not open answers every query with nothing: the panel would show each
            // entry as one without dependencies. It stays empty instead, as with no database at all.
            m_connectionReady = m_connection->OpenDatabase(false);
        }
    }

    bool AssetBrowserEntityInspectorWidget::HasUnsavedChanges() const
    {
        // Without a settings window this panel offers no scene settings, so the other handlers are
        // not asked.
        if (!m_sceneSettingsWindow)
        {
            return false;
        }
        return AskOthers(this, false, &AssetBrowserPreviewRequest::HasUnsavedSceneSettings);
    }

    // Only switches the page. The shown entry, the form and the tree are kept, so previewing the
    // same entry again brings its details back without new queries.
    void AssetBrowserEntityInspectorWidget::ClearPreview()
    {
        if (m_pageStack->currentWidget() == m_emptyPage)
        {
            return;
        }
        setMinimumWidth(0);
        m_previewLabel->hide();
        m_detailsPage->setMinimumWidth(m_previewLabel->minimumSizeHint().width());
        m_pageStack->setCurrentWidget(m_emptyPage);
    }

    void AssetBrowserEntityInspectorWidget::EntryRemoved(const AssetBrowserEntry* entry)
    {
        // Done for every removed entry, since an entry can have a row in the tree without being
        // the one shown.
        m_dependentTree->RemoveRowsOf(entry);
        // The null test keeps a null entry from matching when nothing is shown.
        if (entry && entry == m_shownEntry)
        {
            // A later entry may be made at the same address; it must not pass for this one.
            m_shownEntry = nullptr;
            // Cleared here because ClearPreview leaves the tree alone and returns at once if the
            // empty page is already up. The form is emptied by the next PreviewAsset, which now
            // finds no matching entry.
            m_dependentTree->clear();
            ClearPreview();
        }
    }

    // Marks the buttons only; the content stack is switched by the callers.
    void AssetBrowserEntityInspectorWidget::ShowDetailsTab()
    {
        m_detailsTab->setChecked(true);
        m_sceneSettingsTab->setChecked(false);
    }

    void AssetBrowserEntityInspectorWidget::PreviewAsset(const AssetBrowserEntry* selectedEntry)
    {
        using EntryType = AssetBrowserEntry::AssetEntryType;
        // Folders and other kinds of entry get the empty page, as does every entry while the
        // database is not open.
        if (!selectedEntry || !m_connectionReady ||
            (selectedEntry->GetEntryType() != EntryType::Source && selectedEntry->GetEntryType() != EntryType::Product))
        {
            ClearPreview();
            return;
        }

        if (m_pageStack->currentWidget() != m_detailsPage)
        {
            m_pageStack->setCurrentWidget(m_detailsPage);
            setMinimumWidth(DetailsMinimumWidth);
        }
        // Leaves the scene settings page even when the same entry is selected again, so this has
        // to come before the early return below.
        if (m_contentStack->currentIndex() != 0)
        {
            m_contentStack->setCurrentIndex(0);
        }
        m_previewLabel->show();
        ShowDetailsTab();

        // The form and tree already belong to this entry, so they are kept and only the page,
        // label and tabs above were reset.
        if (selectedEntry == m_shownEntry)
        {
            return;
        }
        m_shownEntry = selectedEntry;
        // Counting down keeps the remaining row numbers valid. Removing a row also deletes its
        // widgets.
        for (int row = m_propertiesForm->rowCount() - 1; row >= 0; --row)
        {
            m_propertiesForm->removeRow(row);
        }
        m_dependentTree->clear();
        m_propertiesCard->setExpanded(true);
        // Both tabs stay hidden unless HandleSourceAsset finds that the entry supports scene
        // settings. The tab's click handler also reads this hidden state to notice that the entry
        // has changed.
        m_detailsTab->hide();
        m_sceneSettingsTab->hide();

        // A variant that holds no pixmap converts to a null one, so that case also ends in the
        // text message.
        const QPixmap preview = AssetBrowserViewUtils::GetThumbnail(selectedEntry, false, false).value<QPixmap>();
        if (preview.isNull())
        {
            m_previewLabel->setText(tr("No preview image avaialble."));
        }
        else
        {
            m_previewLabel->setPixmapKeepAspectRatio(preview);
        }

        QString name = selectedEntry->GetDisplayName();
        if (!name.isEmpty())
        {
            // Cuts at the last dot only: "rock.low.fbx" becomes "rock.low", and a name without a
            // dot stays whole.
            const int dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0)
            {
                name.truncate(dot);
            }
            AddRow(tr("<b>Name:</b>"), name);
        }

        if (!selectedEntry->GetFullPath().empty())
        {
            const VQ::IO::Path fullPath(selectedEntry->GetFullPath().Native(), '/');
            const VQStd::string parentPath(fullPath.ParentPath().Native());
            // The folder with a closing separator: "/proj/art/rock.fbx" gives "/proj/art/", or the
            // same with backslashes on Windows.
            const QString location = QStringLiteral("%1%2").arg(
                QDir::toNativeSeparators(QString::fromUtf8(parentPath.c_str())), QString(QDir::separator()));
            auto* locationWidget = new QWidget(m_propertiesWidget);
            auto* locationLayout = new QHBoxLayout(locationWidget);
            locationLayout->setContentsMargins(0, 0, 0, 0);
            auto* showButton = new QPushButton(locationWidget);
            showButton->setFlat(true);
            showButton->setMaximumSize(20, 20);
            QIcon icon;
            // Called before the icon is added, because a path starting with a colon is found only
            // among registered Qt resources.
            InitToolsFrameworkResources();
            icon.addFile(QStringLiteral(":/SceneUI/Manifest/show_in_explorer.svg"), QSize(18, 18));
            showButton->setIcon(icon);
            // The folder is captured by value, so the button does not depend on the entry still
            // existing when it is clicked.
            connect(showButton, &QPushButton::clicked, this,
                [location]() { QDesktopServices::openUrl(QUrl::fromLocalFile(location)); });
            auto* locationLabel = new VqQtComponents::ElidingLabel(QString(), m_propertiesWidget);
            locationLabel->setTextFormat(Qt::PlainText); // a path, whatever characters it holds
            locationLabel->setText(location);
            locationLayout->addWidget(showButton);
            // The layout makes the label a child of the row's widget, so removing the row deletes
            // the label as well.
            locationLayout->addWidget(locationLabel);
            m_propertiesForm->addRow(tr("<b>Location:</b>"), locationWidget);
        }

        if (const auto* source = VQ::RttiCast<const SourceAssetBrowserEntry>(selectedEntry))
        {
            HandleSourceAsset(selectedEntry, source);
        }
        else if (const auto* product = VQ::RttiCast<const ProductAssetBrowserEntry>(selectedEntry))
        {
            HandleProductAsset(product);
        }

        const float diskSize = static_cast<float>(selectedEntry->GetDiskSize());
        // A size of zero counts as unknown and gets no row. Otherwise 2500 shows as 2.5.
        if (diskSize != 0.0f)
        {
            AddRow(tr("<b>Disk Size (KB):</b>"), QString::number(diskSize / 1000.0, 'g', 6));
        }

        const VQ::Vector3& dimension = selectedEntry->GetDimension();
        // A NaN in any one component means there are no usable dimensions, and the row is left
        // out.
        if (!std::isnan(dimension.GetX()) && !std::isnan(dimension.GetY()) && !std::isnan(dimension.GetZ()))
        {
            const QString times = tr(" x ");
            AddRow(tr("<b>Dimensions:</b>"), Number(dimension.GetX()) + times + Number(dimension.GetY()) + times + Number(dimension.GetZ()));
        }

        if (const VQ::u32 vertices = selectedEntry->GetNumVertices(); vertices != 0)
        {
            AddRow(tr("<b>Vertices:</b>"), QString::number(vertices));
        }
    }

    // The caption may hold mark-up, such as the bold tags the callers pass, while the value is
    // shown literally.
    void AssetBrowserEntityInspectorWidget::AddRow(const QString& caption, const QString& value)
    {
        auto* label = new VqQtComponents::ElidingLabel(QString(), m_propertiesWidget);
        label->setTextFormat(Qt::PlainText); // values are names and numbers, never mark-up
        label->setText(value);
        m_propertiesForm->addRow(caption, label);
    }

    void AssetBrowserEntityInspectorWidget::ShowDependentCard(bool show)
    {
        m_dependentCard->setVisible(show);
        if (show)
        {
            // Opens the card again even if the user closed it for an earlier entry.
            m_dependentCard->setExpanded(true);
        }
    }

    void AssetBrowserEntityInspectorWidget::HandleSourceAsset(const AssetBrowserEntry* entry, const SourceAssetBrowserEntry* source)
    {
        QString fileType = QString::fromUtf8(source->GetExtension().c_str());
        if (!fileType.isEmpty())
        {
            if (fileType.startsWith(QLatin1Char('.')))
            {
                // Drops the leading dot, so ".fbx" is shown as "fbx" and later names the tab "FBX
                // Settings".
                fileType.remove(0, 1);
            }
            AddRow(tr("<b>File Type:</b>"), fileType);
        }
        AddRow(tr("<b>Asset Type:</b>"), tr("Source"));

        VQStd::vector<const ProductAssetBrowserEntry*> products;
        source->GetChildren<ProductAssetBrowserEntry>(products);
        if (products.empty())
        {
            // Dependencies are recorded between products, so a source without products has nothing
            // to query and the card is hidden.
            ShowDependentCard(false);
        }
        else
        {
            ShowDependentCard(true);
            // Runs before the section below is added, so the tree lists outgoing sources, incoming
            // sources and then the source's own products.
            PopulateSourceDependencies(source, products);
            QTreeWidgetItem* section = AddSection(tr("Product Assets"), QString());
            section->setExpanded(true);
            for (const ProductAssetBrowserEntry* product : products)
            {
                AddAssetBrowserEntryToTree(product, section);
            }
        }

        // The window is tested first: without one there is no page to switch to, whatever the
        // other handlers support.
        if (m_sceneSettingsWindow && AskOthers(this, false, &AssetBrowserPreviewRequest::SupportsSceneSettings, entry))
        {
            // An empty extension falls back to "Scene", which the upper-casing turns into "SCENE
            // Settings".
            const QString kind = fileType.isEmpty() ? QStringLiteral("Scene") : fileType;
            m_sceneSettingsTab->setText(tr("%1 Settings").arg(kind.toUpper()));
            m_detailsTab->show();
            m_sceneSettingsTab->show();
            ShowDetailsTab();
        }
    }

    void AssetBrowserEntityInspectorWidget::HandleProductAsset(const ProductAssetBrowserEntry* product)
    {
        const char* group = nullptr;
        VQ::AssetTypeInfoBus::EventResult(group, product->GetAssetType(), &VQ::AssetTypeInfo::GetGroup);
        // The group stays null when nothing answers for the asset type; an empty group is skipped
        // too.
        if (group && *group)
        {
            AddRow(tr("<b>File Type:</b>"), QString::fromUtf8(group));
        }
        AddRow(tr("<b>Asset Type:</b>"), tr("Product"));
        // The dependencies are collected first, and the card is shown only if there is at least
        // one in either direction.
        ShowDependentCard(PopulateProductDependencies(product));
    }

    // Derives source dependencies from product ones: each product's direct neighbours are looked
    // up and replaced by the sources they came from. The sets merge repeats, so two products that
    // both use products of source B give one row for B.
    void AssetBrowserEntityInspectorWidget::PopulateSourceDependencies(
        const SourceAssetBrowserEntry* source, const VQStd::vector<const ProductAssetBrowserEntry*>& products)
    {
        std::set<VQ::Uuid> outgoing;
        std::set<VQ::Uuid> incoming;
        const VQ::Uuid& ownGuid = source->GetSourceUuid();
        // The callbacks refer to this method's locals, so they may be used only while the method
        // runs.
        auto collectInto = [this, &ownGuid](std::set<VQ::Uuid>& sources)
        {
            return [this, &ownGuid, &sources](AssetDatabase::ProductDatabaseEntry& other)
            {
                const VQ::Uuid guid = SourceGuidOfProduct(*m_connection, other.m_productID);
                // Products of one source may depend on each other; leaving out the source's own
                // guid keeps it from being listed as its own dependency.
                if (!guid.IsNull() && guid != ownGuid)
                {
                    sources.insert(guid);
                }
                return true;
            };
        };
        for (const ProductAssetBrowserEntry* product : products)
        {
            m_connection->QueryDirectProductDependencies(product->GetProductID(), collectInto(outgoing));
        }
        for (const ProductAssetBrowserEntry* product : products)
        {
            // The reverse lookup goes by source guid and sub id, not by the product id used above.
            m_connection->QueryDirectReverseProductDependenciesBySourceGuidSubId(
                product->GetAssetId().m_guid, product->GetAssetId().m_subId, collectInto(incoming));
        }
        CreateSourceDependencyTree(outgoing, true);
        CreateSourceDependencyTree(incoming, false);
    }

    // Works per product, not per source, and returns whether anything was found in either
    // direction.
    bool AssetBrowserEntityInspectorWidget::PopulateProductDependencies(const ProductAssetBrowserEntry* product)
    {
        std::set<VQ::Data::AssetId> outgoing;
        std::set<VQ::Data::AssetId> incoming;
        auto collectInto = [this, product](std::set<VQ::Data::AssetId>& products)
        {
            return [this, product, &products](AssetDatabase::ProductDatabaseEntry& other)
            {
                // Only the product itself is skipped. Other products of the same source are kept,
                // unlike in PopulateSourceDependencies.
                if (other.m_productID == product->GetProductID())
                {
                    return true;
                }
                const VQ::Uuid guid = SourceGuidOfProduct(*m_connection, other.m_productID);
                if (!guid.IsNull())
                {
                    // An asset id pairs the source guid with the product's sub id: sub id 2 of
                    // source G becomes (G, 2). A product whose source is unknown cannot be
                    // identified and is dropped.
                    products.insert(VQ::Data::AssetId(guid, other.m_subID));
                }
                return true;
            };
        };
        m_connection->QueryDirectProductDependencies(product->GetProductID(), collectInto(outgoing));
        m_connection->QueryDirectReverseProductDependenciesBySourceGuidSubId(
            product->GetAssetId().m_guid, product->GetAssetId().m_subId, collectInto(incoming));
        CreateProductDependencyTree(outgoing, true);
        CreateProductDependencyTree(incoming, false);
        return !outgoing.empty() || !incoming.empty();
    }

    QTreeWidgetItem* AssetBrowserEntityInspectorWidget::AddSection(const QString& text, const QString& toolTip)
    {
        auto* section = new DependentAssetTreeWidgetItem();
        section->setText(0, text);
        section->setToolTip(0, toolTip);
        section->setFont(0, m_sectionFont);
        // The tree takes ownership, and clearing it deletes the section with its rows. Callers can
        // expand the section straight away, because Qt ignores that on an item not yet in a tree.
        m_dependentTree->addTopLevelItem(section);
        return section;
    }

    void AssetBrowserEntityInspectorWidget::CreateSourceDependencyTree(const std::set<VQ::Uuid>& sources, bool outgoing)
    {
        // No section is made for an empty direction, so no bare heading appears.
        if (sources.empty())
        {
            return;
        }
        QTreeWidgetItem* section = outgoing
            ? AddSection(tr("Outgoing Source Dependencies"), tr("Lists all source assets that this asset depends on"))
            : AddSection(tr("Incoming Source Dependencies"), tr("Lists all source assets that depend on this asset"));
        // Rows are added in the set's uuid order, not by name.
        for (const VQ::Uuid& guid : sources)
        {
            AddAssetBrowserEntryToTree(SourceAssetBrowserEntry::GetSourceByUuid(guid), section);
        }
    }

    void AssetBrowserEntityInspectorWidget::CreateProductDependencyTree(const std::set<VQ::Data::AssetId>& products, bool outgoing)
    {
        if (products.empty())
        {
            return;
        }
        QTreeWidgetItem* section = outgoing
            ? AddSection(tr("Outgoing Product Dependencies"), tr("Lists all product assets that this product depends on"))
            : AddSection(tr("Incoming Product Dependencies"), tr("Lists all product assets that depend on this product"));
        // Product sections are opened at once, while the source sections above are left as
        // created.
        section->setExpanded(true);
        for (const VQ::Data::AssetId& assetId : products)
        {
            AddAssetBrowserEntryToTree(ProductAssetBrowserEntry::GetProductByAssetId(assetId), section);
        }
    }

    void AssetBrowserEntityInspectorWidget::AddAssetBrowserEntryToTree(const AssetBrowserEntry* entry, QTreeWidgetItem* parent)
    {
        // The lookups by uuid or asset id may find no browser entry; such a dependency simply gets
        // no row.
        if (!entry)
        {
            return;
        }
        // The item is tied to its entry, and EntryRemoved asks the tree to drop the rows of an
        // entry that goes away.
        auto* item = new DependentAssetTreeWidgetItem(entry);
        const QString name = QString::fromUtf8(entry->GetName().c_str());
        item->setText(0, name);
        // Qt reads a tool tip that looks like mark-up as mark-up: a file named "<b>x</b>.png" would show a bold x.
        item->setToolTip(0, VqQtComponents::PlainToolTip(name));
        parent->addChild(item);
        // The result is read as an icon path here, not as a pixmap as in PreviewAsset; an empty
        // string leaves the row without an icon.
        const QString iconPath = AssetBrowserViewUtils::GetThumbnail(entry, true, false).toString();
        if (!iconPath.isEmpty())
        {
            const int side = item->sizeHint(0).height();
            QIcon icon;
            icon.addFile(iconPath, QSize(side, side));
            item->setIcon(0, icon);
        }
    }
} // namespace VqToolsFramework::AssetBrowser
