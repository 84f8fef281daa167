#include <VqToolsFramework/UI/Slice/SlicePushWidget.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace VqToolsFramework
{
    namespace
    {
        //! The icon at the resource path, with the same file for the selected look when the row's icon must stay visible on selection.
        QIcon LoadIcon(const char* path, bool alsoSelected)
        {
            QIcon icon(path);
            if (alsoSelected)
            {
                icon.addFile(path, QSize(), QIcon::Selected, QIcon::Off);
            }
            return icon;
        }
    } // namespace

    SlicePushWidget::SlicePushWidget(
        const EntityIdList& /*entities*/, const SlicePushWidgetConfigPtr& config, VQ::SerializeContext* serializeContext, QWidget* parent)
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
        m_fieldTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        m_fieldTree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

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

        auto* buttons = new QDialogButtonBox(this);
        m_pushButton = buttons->addButton(tr("Save Selected Overrides"), QDialogButtonBox::ApplyRole);
        m_pushButton->setToolTip(tr("Save selected overrides to the specified slice(es)."));
        m_pushButton->setDefault(false);
        m_pushButton->setAutoDefault(false);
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

        m_warningWidget = CreateMessageWidget();
        CreateWarningLayoutHeader(static_cast<QVBoxLayout*>(m_warningWidget->layout()));
        CreateWarningFoldout(static_cast<QVBoxLayout*>(m_warningWidget->layout()));
        m_conflictWidget = CreateMessageWidget();
        CreateConflictMessage(static_cast<QVBoxLayout*>(m_conflictWidget->layout()));

        layout->addWidget(m_conflictWidget);
        layout->addWidget(m_warningWidget);
        layout->addWidget(m_fieldTree, 1);
        layout->addWidget(m_sliceTargetTree, 1);
        layout->addLayout(m_bottomLayout);
        m_conflictWidget->hide();
        connect(m_fieldTree, &QTreeWidget::itemChanged, this, &SlicePushWidget::OnFieldDataChanged);

        m_serializeContext = serializeContext;
        if (!m_serializeContext)
        {
            VQ::ComponentApplicationBus::BroadcastResult(m_serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        }
    }

    SlicePushWidget::~SlicePushWidget() = default;

} // namespace VqToolsFramework
