#include <VqToolsFramework/AssetBrowser/AssetPicker/AssetPickerDialog.h>

#include <VqToolsFramework/AssetBrowser/AssetBrowserBus.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserFilterModel.h>
#include <VqToolsFramework/AssetBrowser/AssetBrowserModel.h>
#include <VqToolsFramework/AssetBrowser/AssetPicker/AssetPickerDialogForm.h>
#include <VqToolsFramework/AssetBrowser/AssetSelectionModel.h>
#include <VqToolsFramework/AssetBrowser/Previewer/PreviewerFrame.h>
#include <VqToolsFramework/AssetBrowser/Search/SearchWidget.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserListModel.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserListView.h>
#include <VqToolsFramework/AssetBrowser/Views/AssetBrowserTreeView.h>
#include <VqToolsFramework/UI/UICore/QTreeViewStateSaverData.h>
#include <VqToolsFramework/UI/UICore/QWidgetSavedState.h>

#include <VqCore/Console/ConsoleDataWrapper.h>
#include <VqCore/Console/IConsole.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/UserSettings/UserSettings.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

VQ_CVAR(bool, ed_useNewAssetPickerView, false, nullptr, VQ::ConsoleFunctorFlags::Null, "Uses the new Asset Picker View.");
VQ_CVAR(bool, ed_hideAssetPickerPathColumn, true, nullptr, VQ::ConsoleFunctorFlags::Null,
    "Hide AssetPicker path column for a clearer view.");

namespace VqToolsFramework::AssetBrowser
{
    AssetPickerDialog::AssetPickerDialog(AssetSelectionModel& selection, QWidget* parent)
        : QDialog(parent)
        , m_ui(std::make_unique<AssetPickerDialogClass>())
        , m_filterModel(std::make_unique<AssetBrowserFilterModel>(parent, false))
        , m_listModel(std::make_unique<AssetBrowserListModel>(parent))
        , m_selection(selection)
        , m_treeViewState(TreeViewState::CreateTreeViewState())
    {
        m_ui->SetupUi(this);
        m_ui->m_searchWidget->Setup(true, false, false);
        m_ui->m_searchWidget->GetFilter()->AddFilter(m_selection.GetDisplayFilter());

        AssetBrowserComponentRequestBus::BroadcastResult(m_assetBrowserModel, &AssetBrowserComponentRequests::GetAssetBrowserModel);
        VQ_Assert(m_assetBrowserModel, "Failed to get asset browser model");
        m_filterModel->setSourceModel(m_assetBrowserModel);
        m_filterModel->SetFilter(m_ui->m_searchWidget->GetFilter());

        const FilterConstType displayFilter = m_selection.GetDisplayFilter();
        const QString filterName = displayFilter ? displayFilter->GetName() : QString();
        const auto selectionMode = m_selection.GetMultiselect() ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;

        AssetBrowserTreeView* tree = m_ui->m_assetBrowserTreeViewWidget;
        tree->setModel(m_filterModel.get());
        tree->setSelectionMode(selectionMode);
        tree->setDragEnabled(false);

        EnableOkButton();
        m_ui->m_buttonBox->button(QDialogButtonBox::Ok)->setProperty("class", QStringLiteral("Primary"));
        m_ui->m_buttonBox->button(QDialogButtonBox::Cancel)->setProperty("class", QStringLiteral("Secondary"));

        // The filter model refilters from OnFilterUpdated, which first keeps the tree's expansion from before a search.
        connect(m_ui->m_searchWidget->GetFilter().data(), &AssetBrowserEntryFilter::updatedSignal, this, &AssetPickerDialog::OnFilterUpdated);
        connect(m_filterModel.get(), &AssetBrowserFilterModel::filterChanged, this, &AssetPickerDialog::OnFilterApplied);
        connect(tree, &QAbstractItemView::doubleClicked, this, &AssetPickerDialog::DoubleClickedSlot);
        connect(tree, &AssetBrowserTreeView::selectionChangedSignal, this, &AssetPickerDialog::SelectionChangedSlot);
        connect(m_ui->m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(m_ui->m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

        tree->SetName(QStringLiteral("AssetBrowserTreeView_") + filterName);

        bool selectedSomething = false;
        for (const VQ::Data::AssetId& assetId : m_selection.GetSelectedAssetIds())
        {
            if (!assetId.m_guid.IsNull())
            {
                tree->SelectProduct(assetId);
                selectedSomething = true;
            }
        }
        if (m_selection.GetSelectedAssetIds().empty())
        {
            for (const VQStd::string& path : m_selection.GetSelectedFilePaths())
            {
                if (!path.empty())
                {
                    tree->SelectFileAtPath(path);
                    selectedSomething = true;
                }
            }
        }
        if (!selectedSomething)
        {
            tree->SelectFolder(m_selection.GetDefaultDirectory());
        }

        setWindowTitle(QCoreApplication::translate("VqToolsFramework::AssetBrowser::AssetPickerDialog", "Pick %1").arg(m_selection.GetTitle()));

        const QByteArray key = (QStringLiteral("AssetBrowserTreeView_Dialog_") + filterName).toUtf8();
        const VQ::u32 stateId = VQ::Crc32(key.constData(), static_cast<size_t>(key.size()), true);
        m_persistentState = VQ::UserSettings::CreateFind<QWidgetSavedState>(stateId, VQ::UserSettings::CT_GLOBAL);

        m_ui->m_assetBrowserListViewWidget->hide();
        if (ed_useNewAssetPickerView)
        {
            SetUpListView(QStringLiteral("AssetBrowserListView_") + filterName, selectionMode);
        }

        // The active view is only known once the dialog is shown and the views' visibility is settled. A picker
        // already closed keeps the results its closing left.
        QTimer::singleShot(0, this,
            [this]()
            {
                if (!isVisible())
                {
                    return;
                }
                RestoreState();
                EnableOkButton();
                UpdatePreview();
            });
    }

    void AssetPickerDialog::SetUpListView(const QString& name, QAbstractItemView::SelectionMode selectionMode)
    {
        AssetBrowserTreeView* tree = m_ui->m_assetBrowserTreeViewWidget;
        AssetBrowserListView* list = m_ui->m_assetBrowserListViewWidget;
        tree->hide();
        list->show();
        m_listModel->setSourceModel(m_filterModel.get());
        list->setModel(m_listModel.get());
        list->SetName(name);
        list->setDragEnabled(false);
        list->setSelectionMode(selectionMode);
        if (ed_hideAssetPickerPathColumn)
        {
            list->setColumnHidden(1, true);
        }
        EnableOkButton();

        connect(m_filterModel.get(), &AssetBrowserFilterModel::filterChanged, m_listModel.get(), &AssetBrowserListModel::UpdateListModelMaps);
        connect(list, &AssetBrowserListView::selectionChangedSignal, this, &AssetPickerDialog::SelectionChangedSlot);
        connect(list, &QAbstractItemView::doubleClicked, this, &AssetPickerDialog::DoubleClickedSlot);
        connect(list, &AssetBrowserListView::ClearStringFilter, m_ui->m_searchWidget, &SearchWidget::ClearTextFilter);
        connect(list, &AssetBrowserListView::ClearTypeFilter, m_ui->m_searchWidget, &SearchWidget::ClearTypeFilter);
        connect(this, &AssetPickerDialog::SizeChangedSignal, list, &AssetBrowserListView::UpdateSizeSlot);
        list->SetIsAssetBrowserMainView();
        m_listModel->UpdateListModelMaps();
    }

    AssetPickerDialog::~AssetPickerDialog()
    {
        m_persistentState.reset();
        m_treeViewState.reset();
        m_listModel.reset();
        m_filterModel.reset();
        m_ui.reset();
    }

    VQStd::vector<const AssetBrowserEntry*> AssetPickerDialog::GetSelectedEntries() const
    {
        if (m_ui->m_assetBrowserTreeViewWidget->isVisible())
        {
            return m_ui->m_assetBrowserTreeViewWidget->GetSelectedAssets(true);
        }
        return m_ui->m_assetBrowserListViewWidget->GetSelectedAssets(true);
    }

    bool AssetPickerDialog::EvaluateSelection() const
    {
        const VQStd::vector<const AssetBrowserEntry*> selected = GetSelectedEntries();
        VQStd::vector<const AssetBrowserEntry*>& results = m_selection.GetResults();
        results.clear();

        const FilterConstType selectionFilter = m_selection.GetSelectionFilter();
        EntrySet matches;
        if (selectionFilter)
        {
            for (const AssetBrowserEntry* entry : selected)
            {
                selectionFilter->Filter(matches, entry);
                // A single pick keeps the matches of the first selected entry that has any.
                if (!matches.empty() && !m_selection.GetMultiselect())
                {
                    break;
                }
            }
        }
        results.assign(matches.begin(), matches.end());
        return m_selection.IsValid();
    }

    void AssetPickerDialog::EnableOkButton()
    {
        m_ui->m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(EvaluateSelection());
    }

    void AssetPickerDialog::UpdatePreview() const
    {
        const VQStd::vector<const AssetBrowserEntry*> selected = GetSelectedEntries();
        if (selected.size() == 1)
        {
            m_ui->m_previewerFrame->Display(selected.front());
        }
        else
        {
            m_ui->m_previewerFrame->Clear();
        }
    }

    void AssetPickerDialog::SaveState()
    {
        m_ui->m_assetBrowserTreeViewWidget->SaveState();
        if (m_persistentState)
        {
            m_persistentState->CaptureGeometry(parentWidget() ? parentWidget() : this);
        }
    }

    void AssetPickerDialog::accept()
    {
        // The results were taken when the selection last changed; the entries matched may have left the tree since
        // (a product under a selected source), freed, without the selection changing. What is handed back is what the
        // selection matches now, and with nothing left the picker stays open.
        if (!EvaluateSelection())
        {
            m_ui->m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
            return;
        }
        SaveState();
        QDialog::accept();
    }

    void AssetPickerDialog::reject()
    {
        m_selection.GetResults().clear();
        SaveState();
        QDialog::reject();
    }

    void AssetPickerDialog::RestoreState()
    {
        if (m_persistentState)
        {
            m_persistentState->RestoreGeometry(parentWidget() ? parentWidget() : this);
        }
    }

    void AssetPickerDialog::DoubleClickedSlot([[maybe_unused]] const QModelIndex& index)
    {
        if (EvaluateSelection())
        {
            QDialog::accept();
        }
    }

    void AssetPickerDialog::SelectionChangedSlot()
    {
        EnableOkButton();
        UpdatePreview();
    }

    void AssetPickerDialog::OnFilterUpdated()
    {
        AssetBrowserTreeView* tree = m_ui->m_assetBrowserTreeViewWidget;
        if (!m_hasFilter)
        {
            m_treeViewState->CaptureSnapshot(tree);
        }
        m_filterModel->filterUpdatedSlot();
        if (!m_ui->m_searchWidget->textFilter().isEmpty())
        {
            m_listModel->UpdateListModelMaps();
            m_hasFilter = true;
        }
    }

    void AssetPickerDialog::OnFilterApplied()
    {
        // The filter model applies a filter some time after it is asked to, by resetting, which collapses the
        // tree; so the tree opens, or gets its expansion back, only once the rows of the filter are there.
        AssetBrowserTreeView* tree = m_ui->m_assetBrowserTreeViewWidget;
        const bool searching = !m_ui->m_searchWidget->textFilter().isEmpty();
        tree->UpdateAfterFilter(searching, true);
        if (searching)
        {
            tree->expandAll();
        }
        else if (m_hasFilter)
        {
            m_treeViewState->ApplySnapshot(tree);
            m_hasFilter = false;
        }
    }

    void AssetPickerDialog::keyPressEvent(QKeyEvent* event)
    {
        if (event->key() == Qt::Key_Return)
        {
            if (EvaluateSelection())
            {
                QDialog::accept();
            }
            return;
        }
        QDialog::keyPressEvent(event);
    }

    void AssetPickerDialog::resizeEvent(QResizeEvent* event)
    {
        const QRect geometry = m_ui->verticalLayout_4->geometry();
        Q_EMIT SizeChangedSignal(geometry.right() - geometry.left() + 1);
        QDialog::resizeEvent(event);
    }
} // namespace VqToolsFramework::AssetBrowser
