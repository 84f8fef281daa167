/*
 * Builds the dialog in which slice overrides are chosen, given a target slice and pushed. The
 * constructor makes both trees, the kind filters and the buttons, connects them, and only then
 * calls Setup, which fills the field tree, watches the slices in use and gives pushable rows a
 * default target. From there the signals of the trees and buttons drive the work. Cancel, the
 * overlay's Close and a slice reloaded from disk end in OnCanceled, which is left to the host to
 * act on. m_pushing and the two cancel flags keep late events from acting on a dialog that is
 * already done.
 */
#include <VqToolsFramework/UI/Slice/SlicePushWidget.h>

#include <VqToolsFramework/Resources/ToolsFrameworkResources.h>
#include <VqToolsFramework/UI/Slice/SlicePushText.h>

#include <VqToolsFramework/UI/Slice/FieldTreeWalk.h>
#include <VqToolsFramework/UI/Slice/NoChangesOverlay.h>
#include <VqToolsFramework/UI/Slice/SliceTargetTreeItem.h>

#include <VqQtComponents/Components/Utilities/MarkedText.h>
#include <VqQtComponents/Components/Widgets/MessageBoxes.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace VqToolsFramework
{
    namespace
    {
        //! The icon at the resource path, with the same file for the selected look when the row's icon must stay visible on selection.
        QIcon LoadIcon(const char* path, bool alsoSelected)
        {
InitToolsFrameworkResources();
            QIcon icon(path);
            if (alsoSelected)
            {
                // Without an entry for the selected mode, Qt derives one by tinting the normal
                // pixmap with the highlight color.
                icon.addFile(path, QSize(), QIcon::Selected, QIcon::Off);
            }
            return icon;
        }

        using SlicePushText::AssetPath;

        //! The text after the last '/', else after the last '\\', else the whole path.
        QString FileNameOf(const QString& path)
        {
            // A backslash counts only when the path has no slash at all.
            // "slices/props/crate.slice" has its last slash at 12, so mid(13) gives "crate.slice";
            // a path ending in a slash gives an empty name.
            int separator = path.lastIndexOf('/');
            if (separator < 0)
            {
                separator = path.lastIndexOf('\\');
            }
            return separator < 0 ? path : path.mid(separator + 1);
        }

        //! A pane of the splitter: a title label above a tree.
        QWidget* Pane(QLabel* title, QTreeWidget* tree)
        {
            // Created without a parent: the splitter takes the pane over in addWidget, and the
            // pane's layout makes the title and the tree its children, even a tree first made as a
            // child of the dialog.
            auto* pane = new QWidget();
            auto* layout = new QVBoxLayout(pane);
            title->setProperty("Title", true);
            layout->addWidget(title);
            layout->addWidget(tree);
            return pane;
        }
    } // namespace

    SlicePushWidget::SlicePushWidget(
        const EntityIdList& entities, const SlicePushWidgetConfigPtr& config, VQ::SerializeContext* serializeContext, QWidget* parent)
        : QWidget(parent)
        , m_config(config)
    {
        VQ_Assert(m_config, "SlicePushWidget created without configuration!");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

        m_fieldTree = new QTreeWidget(this);
        m_fieldTree->setObjectName("SlicePushWidget.m_fieldTree");
        m_fieldTree->setColumnCount(2);
        m_fieldTree->setHeaderLabels({ tr("Property"), tr("Target Slice Asset") });
        m_fieldTree->setToolTip(tr("Choose which properties to push, and to which assets."));
        m_fieldTree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_fieldTree->setDragDropMode(QAbstractItemView::NoDragDrop);
        m_fieldTree->setSelectionMode(QAbstractItemView::SingleSelection);
        m_fieldTree->header()->setStretchLastSection(false);
        // The property column takes the spare width while the target column stays as wide as its
        // contents. This needs the last-section stretch switched off, or the target column would
        // grow too.
        m_fieldTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        m_fieldTree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        m_fieldTree->installEventFilter(this);

        m_sliceTargetTree = new QTreeWidget(this);
        m_sliceTargetTree->setColumnCount(3);
        m_sliceTargetTree->setHeaderLabels({ tr("Selected"), tr("Slice Asset"), tr("Level References") });
        m_sliceTargetTree->setToolTip(tr("Choose target assets for selected property groups."));
        m_sliceTargetTree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_sliceTargetTree->setDragDropMode(QAbstractItemView::NoDragDrop);
        m_sliceTargetTree->header()->setStretchLastSection(false);
        m_sliceTargetTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        m_sliceTargetTree->header()->setSectionResizeMode(1, QHeaderView::Stretch);
        m_sliceTargetTree->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
        m_sliceTargetTree->setSelectionMode(QAbstractItemView::NoSelection);
        m_sliceTargetTree->setFocusPolicy(Qt::NoFocus);
        // A click anywhere in a row picks it through its button, since the tree itself selects
        // nothing. It only ever checks, so clicking the chosen row again changes nothing. The cast
        // needs SliceTargetTreeItem rows throughout.
        connect(m_sliceTargetTree, &QTreeWidget::itemClicked, this,
            [](QTreeWidgetItem* item, int /*column*/)
            {
                auto* target = static_cast<SliceTargetTreeItem*>(item);
                if (target && target->m_selectButton)
                {
                    target->m_selectButton->setChecked(true);
                }
            });

        m_iconBrowse = LoadIcon(":/PropertyEditor/Resources/browse_on.png", false);
        m_iconChangedDataItem = LoadIcon(":/PropertyEditor/Resources/changed_data_item.png", true);
        m_iconCantSave = LoadIcon(":/PropertyEditor/Resources/cant_save.png", true);
        m_iconCantSaveDisabled = LoadIcon(":/PropertyEditor/Resources/cant_save_disabled.png", true);
        m_iconNewDataItem = LoadIcon(":/PropertyEditor/Resources/new_data_item.png", true);
        m_iconRemovedDataItem = LoadIcon(":/PropertyEditor/Resources/removed_data_item.png", true);
        m_iconSliceItem = LoadIcon(":/PropertyEditor/Resources/slice_item.png", false);
        m_iconWarning = LoadIcon(":/PropertyEditor/Resources/warning.png", false);
        m_iconOpenArrow = LoadIcon(":/PropertyEditor/Resources/open_arrow.png", false);
        m_iconCloseArrow = LoadIcon(":/PropertyEditor/Resources/close_arrow.png", false);

        auto* splitter = new QSplitter(this);
        splitter->setContentsMargins(5, 5, 5, 5);
        splitter->addWidget(Pane(new QLabel(tr("Select fields and assign target slices:")), m_fieldTree));
        m_sliceTargetTitle = new QLabel();
        m_sliceTargetTitle->setTextFormat(Qt::PlainText); // names entities and fields, whatever characters they hold
        splitter->addWidget(Pane(m_sliceTargetTitle, m_sliceTargetTree));
        // Subtracting the half rather than halving twice keeps an odd width whole: 641 gives 320
        // and 321.
        splitter->setSizes({ width() / 2, width() - width() / 2 });
        splitter->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

        auto* buttons = new QDialogButtonBox(this);
        m_pushButton = buttons->addButton(tr("Save Selected Overrides"), QDialogButtonBox::ApplyRole);
        m_pushButton->setToolTip(tr("Save selected overrides to the specified slice(es)."));
        m_pushButton->setDefault(false);
        m_pushButton->setAutoDefault(false);
        QPushButton* cancelButton = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
        // In a dialog Enter presses the default button, so it cancels; saving takes a deliberate
        // press of the other button.
        cancelButton->setDefault(true);
        cancelButton->setAutoDefault(true);
        connect(m_pushButton, &QPushButton::clicked, this, &SlicePushWidget::OnPushClicked);
        connect(cancelButton, &QPushButton::clicked, this, &SlicePushWidget::OnCancelClicked);
        auto* bottomRow = new QHBoxLayout();
        const auto addFilter = [this, bottomRow](const QIcon& icon, const char* text, SlicePushType kind)
        {
            auto* iconLabel = new QLabel(this);
            const QList<QSize> sizes = icon.availableSizes();
            if (!sizes.isEmpty())
            {
                iconLabel->setPixmap(icon.pixmap(sizes.first()));
            }
            bottomRow->addWidget(iconLabel);
            auto* box = new QCheckBox(text, this);
            box->setLayoutDirection(Qt::RightToLeft);
            // Fires for changes made in code as well as for clicks, so setChecked acts on the rows
            // just as the user would.
            connect(box, &QCheckBox::stateChanged, this,
                [this, kind](int state) { SetTopLevelCheckState(m_fieldTree, kind, static_cast<Qt::CheckState>(state)); });
            bottomRow->addWidget(box);
            return box;
        };
        m_changedCheckBox = addFilter(m_iconChangedDataItem, "Changed", SlicePushType::Changed);
        m_addedCheckBox = addFilter(m_iconNewDataItem, "Added", SlicePushType::Added);
        m_removedCheckBox = addFilter(m_iconRemovedDataItem, "Removed", SlicePushType::Removed);
        bottomRow->addWidget(buttons, 1);
        m_bottomLayout = new QVBoxLayout();
        m_bottomLayout->setContentsMargins(5, 5, 5, 5);
        m_bottomLayout->setAlignment(Qt::AlignBottom);
        m_bottomLayout->addLayout(bottomRow);

        CreateWarningLayout();
        CreateConflictLayout();

        layout->addWidget(m_conflictWidget);
        layout->addWidget(m_warningWidget);
        layout->addWidget(splitter, 1);
        layout->addLayout(m_bottomLayout);
        // Connected before Setup so that its choice of the first row already reaches
        // OnFieldSelectionChanged; the filling itself stays silent through Setup's signal blocker.
        connect(m_fieldTree, &QTreeWidget::itemSelectionChanged, this, &SlicePushWidget::OnFieldSelectionChanged);
        connect(m_fieldTree, &QTreeWidget::itemChanged, this, &SlicePushWidget::OnFieldDataChanged);

        Setup(entities, serializeContext);
        FinalizeWarningLayout();
        m_conflictWidget->hide();
        // Brings the filter box in line with rows that start checked. stateChanged then fires and
        // sets the changed top-level rows to checked, the state they were just found in.
        if (GetTopLevelCheckState(m_fieldTree, SlicePushType::Changed) == Qt::Checked)
        {
            m_changedCheckBox->setChecked(true);
        }
        // Comes last because a conflict counts only between checked rows, and the step above may
        // still touch check states.
        ShowConflictMessage();
    }

    SlicePushWidget::~SlicePushWidget()
    {
        // Names no id, so it does not depend on what m_sliceInstances holds by now.
        VQ::Data::AssetBus::MultiHandler::BusDisconnect();
    }

    // Fills the dialog once, from the constructor. A context passed by the caller wins; a null one
    // is replaced by the application's.
    void SlicePushWidget::Setup(const EntityIdList& entities, VQ::SerializeContext* serializeContext)
    {
        m_serializeContext = serializeContext;
        if (!m_serializeContext)
        {
            VQ::ComponentApplicationBus::BroadcastResult(m_serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        }
        {
            // Filling the tree is not a user's edit: no check state is carried through it while rows are made.
            const QSignalBlocker blocker(m_fieldTree);
            // The row walk below needs the finished tree. Monitoring covers the instances in
            // m_sliceInstances at this moment; one added later would not be watched.
            PopulateFieldTree(entities);
            SetupAssetMonitoring();

            for (FieldTreeItem* row : FieldTreeWalk::RowsInTreeOrder(m_fieldTree))
            {
                if (!row->IsPushable())
                {
                    continue;
                }
                const auto targets = GetValidTargetAssetsForField(*row);
                // A row with no valid target keeps its unset m_selectedAsset and gets no target
                // text here.
                if (targets.empty())
                {
                    continue;
                }
                // The last asset in the list is the default, so the order in which
                // GetValidTargetAssetsForField returns them decides the target of a row the user
                // leaves alone.
                row->m_selectedAsset = targets.back().GetId();
                const QString path = AssetPath(row->m_selectedAsset);
                SetFieldIcon(row);
                row->setText(1, FileNameOf(path));
                const QString toolTip = VqQtComponents::PlainToolTip(tr("Field \"") + row->text(0) + tr("\" is assigned to asset \"") + path + "\".");
                row->setToolTip(0, toolTip);
                row->setToolTip(1, toolTip);
            }
        }

        // This runs after the blocker is gone, so selecting the first row is announced and
        // OnFieldSelectionChanged can follow it.
        if (m_fieldTree->topLevelItemCount() > 0)
        {
            m_fieldTree->setCurrentItem(m_fieldTree->topLevelItem(0));
            m_fieldTree->expandAll();
        }
        else
        {
            // With nothing to push, the overlay, a child of this widget, covers the dialog, and
            // its Close button cancels just as the Cancel button does.
            auto* overlay = new NoChangesOverlay(this);
            connect(overlay, &NoChangesOverlay::OnCloseClicked, this, &SlicePushWidget::OnCancelClicked);
        }
        DisplayStatusMessages();
    }

    // Serves the Cancel button and the overlay. It only announces the cancel and closes nothing
    // itself. With no push running the flag becomes false.
    void SlicePushWidget::OnCancelClicked()
    {
        // Pressed while a push waits for its checkout: the dialog ends canceled, so the push must not write afterwards.
        m_canceledDuringPush = m_pushing;
        emit OnCanceled();
    }

    void SlicePushWidget::SetupAssetMonitoring()
    {
        for (const VQ::SliceComponent::SliceInstanceAddress& instance : m_sliceInstances)
        {
            if (const auto* reference = instance.GetReference())
            {
                VQ::Data::AssetBus::MultiHandler::BusConnect(reference->GetSliceAsset().GetId());
            }
        }
    }

    void SlicePushWidget::StopAssetMonitoring()
    {
        // Releases the ids SetupAssetMonitoring took, which works only while m_sliceInstances
        // still lists the same instances.
        for (const VQ::SliceComponent::SliceInstanceAddress& instance : m_sliceInstances)
        {
            if (const auto* reference = instance.GetReference())
            {
                VQ::Data::AssetBus::MultiHandler::BusDisconnect(reference->GetSliceAsset().GetId());
            }
        }
    }

    void SlicePushWidget::OnAssetReloaded(VQ::Data::Asset<VQ::Data::AssetData> asset)
    {
        // The first reload ends the dialog's work: a slice written again, while its warning is open or before the
        // host closes the dialog, has nothing more to cancel.
        if (m_canceledByReload)
        {
            return;
        }
        // Set before the warning opens, because events keep arriving while it is shown. If two
        // slices are saved together, the first reload shows the warning and emits OnCanceled once;
        // the second returns at the check above.
        m_canceledByReload = true;
        StopAssetMonitoring();
        const QString path = AssetPath(asset.GetId());
        // The window may close with the dialog while the warning waits: then there is nobody left to cancel.
        const QPointer<SlicePushWidget> self = this;
        VqQtComponents::ShowPlainMessage(QMessageBox::Warning, this, tr("Push to Slice Aborting"),
            tr("Slice asset changed on disk during push configuration, transaction canceled.\r\n\r\nAsset:\r\n%1").arg(path));
        if (self)
        {
            emit OnCanceled();
        }
    }

    // Makes space toggle the selected row's check box whichever column is current. A partly
    // checked group becomes checked, as only Checked turns to Unchecked. setCheckState emits
    // itemChanged, so the change goes through OnFieldDataChanged like a mouse click.
    bool SlicePushWidget::eventFilter(QObject* object, QEvent* event)
    {
        if (object == m_fieldTree && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space)
        {
            const QList<QTreeWidgetItem*> selected = m_fieldTree->selectedItems();
            if (!selected.isEmpty())
            {
                QTreeWidgetItem* row = selected.first();
                row->setCheckState(0, row->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                // Consumed here, or the tree's own handling of space could toggle the box a second
                // time.
                return true;
            }
        }
        return QObject::eventFilter(object, event);
    }


} // namespace VqToolsFramework
