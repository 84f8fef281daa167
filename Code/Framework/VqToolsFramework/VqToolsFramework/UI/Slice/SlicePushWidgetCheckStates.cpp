#include <VqToolsFramework/UI/Slice/SlicePushWidget.h>

#include <VqToolsFramework/UI/Slice/SlicePushText.h>

#include <VqToolsFramework/UI/Slice/FieldTreeWalk.h>

#include <VqToolsFramework/Slice/SliceItemStyle.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyEditorAPI.h>
#include <VqToolsFramework/UI/Slice/SliceTargetTreeItem.h>

#include <VqQtComponents/Components/Utilities/MarkedText.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Component/Entity.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <vector>

namespace VqToolsFramework
{
    void SlicePushWidget::SetTopLevelCheckState(QTreeWidget* tree, SlicePushType kind, Qt::CheckState state)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
        {
            auto* row = static_cast<FieldTreeItem*>(tree->topLevelItem(i));
            if (row->m_slicePushType == kind && (row->flags() & Qt::ItemIsUserCheckable))
            {
                row->setCheckState(0, state);
            }
        }
    }

    Qt::CheckState SlicePushWidget::GetTopLevelCheckState(QTreeWidget* tree, SlicePushType kind)
    {
        int rows = 0;
        int checked = 0;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
        {
            const auto* row = static_cast<const FieldTreeItem*>(tree->topLevelItem(i));
            if (row->m_slicePushType == kind)
            {
                ++rows;
                checked += row->checkState(0) == Qt::Checked ? 1 : 0;
            }
        }
        if (checked == 0)
        {
            return Qt::Unchecked;
        }
        return checked == rows ? Qt::Checked : Qt::PartiallyChecked;
    }

    namespace
    {
        using FieldTreeWalk::RowAndBelow;
        using FieldTreeWalk::TopLevelOf;

        QString EntityName(const FieldTreeItem& row)
        {
            return SlicePushText::EntityName(row.m_entity);
        }

        //! What the target tree offers the row: the kind of change and the thing it is made to.
        QString TargetTitle(const FieldTreeItem& row)
        {
            switch (row.m_slicePushType)
            {
            case SlicePushType::Added:
                return QString("Add entity \"%1\" %2to slice:")
                    .arg(EntityName(row), row.childCount() == 0 && !row.parent() ? QString() : QString("and its hierarchy "));
            case SlicePushType::Removed:
                return QString("Remove entity \"%1\" from slice:").arg(EntityName(row));
            case SlicePushType::Changed:
                break;
            }
            const QString subject =
                row.parent() && row.m_node ? QString::fromUtf8(GetNodeDisplayName(*row.m_node).c_str()) : EntityName(row);
            return QString("Choose target slice for %1\"%2\":").arg(row.childCount() == 0 ? QString() : QString("children of "), subject);
        }

        //! The target's row widget: indented below the nearest slice with an L-shape, then the slice icon and name.
        QWidget* TargetRowWidget(int index, const QString& name)
        {
            auto* widget = new QWidget();
            auto* layout = new QHBoxLayout(widget);
            if (index > 0)
            {
                const QMargins margins = layout->contentsMargins();
                const QSize lShape = SliceUtilities::GetLShapeIconSize();
                auto* indent = new QLabel();
                indent->setFixedSize(SliceUtilities::GetSliceHierarchyMenuIdentationPerLevel() +
                        (lShape.width() + margins.left() + margins.right()) * (index - 1),
                    SliceUtilities::GetSliceItemHeight());
                layout->addWidget(indent);
                auto* lShapeLabel = new QLabel();
                lShapeLabel->setPixmap(QPixmap(SliceUtilities::GetLShapeIconPath()));
                lShapeLabel->setFixedSize(lShape);
                layout->addWidget(lShapeLabel);
            }
            auto* icon = new QLabel();
            icon->setPixmap(QIcon(SliceUtilities::GetSliceItemChangedIconPath())
                                .pixmap(SliceUtilities::GetSliceItemIconSize(), QIcon::Normal, QIcon::Off));
            icon->setFixedSize(SliceUtilities::GetSliceItemIconSize());
            layout->addWidget(icon);
            auto* nameLabel = new QLabel(name);
            nameLabel->setTextFormat(Qt::PlainText); // a slice's file name, whatever characters it holds
            layout->addWidget(nameLabel);
            return widget;
        }
    } // namespace

    void SlicePushWidget::OnFieldSelectionChanged()
    {
        m_sliceTargetTree->blockSignals(true);
        m_sliceTargetTree->clear();
        m_sliceTargetTitle->clear();

        const QList<QTreeWidgetItem*> selected = m_fieldTree->selectedItems();
        if (selected.isEmpty())
        {
            m_sliceTargetTitle->setText(tr("Select a leaf field to assign target slice."));
        }
        else
        {
            auto* row = static_cast<FieldTreeItem*>(selected.first());
            m_sliceTargetTitle->setText(TargetTitle(*row));
            const auto targets = GetValidTargetAssetsForField(*row);
            for (std::size_t i = 0; i < targets.size(); ++i)
            {
                const VQ::Data::AssetId targetId = targets[i].GetId();
                const QString path = SlicePushText::AssetPath(targetId);
                VQStd::string name;
                VQ::StringFunc::Path::GetFullFileName(path.toUtf8().constData(), name);
                if (name.empty())
                {
                    name = targetId.ToString();
                }

                auto* target = new SliceTargetTreeItem(targets[i], m_sliceTargetTree);
                m_sliceTargetTree->setItemWidget(target, 1, TargetRowWidget(static_cast<int>(i), QString::fromUtf8(name.c_str())));
                const QString toolTip = VqQtComponents::PlainToolTip(tr("Check to save field \"") + row->text(0) + tr("\" to asset \"") + path + "\".");
                target->setToolTip(0, toolTip);
                target->setToolTip(1, toolTip);
                target->setText(2, QString::number(CalculateReferenceCount(targetId, m_config ? m_config->m_rootSlice : nullptr)));

                QRadioButton* button = target->m_selectButton;
                connect(button, &QRadioButton::toggled, this,
                    [this, button, targetId](bool checked) { OnSliceRadioButtonChanged(button, targetId, checked); });
                m_sliceTargetTree->setItemWidget(target, 0, button);
                if (row->AllLeavesTargetAsset(targetId))
                {
                    button->setChecked(true);
                }
            }
        }

        m_sliceTargetTree->blockSignals(false);
        m_sliceTargetTree->expandAll();
    }

    void SlicePushWidget::OnSliceRadioButtonChanged(QRadioButton* selectButton, VQ::Data::AssetId assetId, bool checked)
    {
        const QList<QTreeWidgetItem*> selected = m_fieldTree->selectedItems();
        if (!checked || selected.isEmpty())
        {
            return;
        }
        SetupConflictData(assetId);
        for (QTreeWidgetItemIterator it(m_fieldTree); *it; ++it)
        {
            auto* row = static_cast<FieldTreeItem*>(*it);
            if (row->m_slicePushType == SlicePushType::Changed && row->childCount() == 0)
            {
                SetFieldIcon(row);
            }
        }
        if (m_sliceTargetTree->topLevelItemCount() == 1)
        {
            const QSignalBlocker blocker(selectButton);
            selectButton->setChecked(true);
            return;
        }

        auto* row = static_cast<FieldTreeItem*>(selected.first());
        FieldTreeItem* start = row->m_slicePushType == SlicePushType::Changed ? row : TopLevelOf(row);
        const QString pathText = SlicePushText::AssetPath(assetId);
        // Each new text or tooltip raises itemChanged; taken for a check change, it would push the row's check state down its hierarchy.
        const QSignalBlocker blocker(m_fieldTree);
        for (FieldTreeItem* visited : RowAndBelow(start))
        {
            if (!visited->IsPushable())
            {
                continue;
            }
            visited->m_selectedAsset = assetId;
            visited->setText(1, pathText);
            const char* format = visited->m_slicePushType == SlicePushType::Added ? "Entity \"%1\" will be added to asset \"%2\"."
                : visited->m_slicePushType == SlicePushType::Removed              ? "Entity \"%1\" will be deleted from asset \"%2\"."
                                                                                   : "Field \"%1\" is assigned to asset \"%2\".";
            const QString toolTip = VqQtComponents::PlainToolTip(QString(format).arg(visited->text(0), pathText));
            visited->setToolTip(0, toolTip);
            visited->setToolTip(1, toolTip);
        }
    }

    void SlicePushWidget::OnFieldDataChanged(QTreeWidgetItem* item, int /*column*/)
    {
        auto* row = static_cast<FieldTreeItem*>(item);
        const SlicePushType kind = row->m_slicePushType;
        const Qt::CheckState state = row->checkState(0);
        SetFieldIcon(row);
        for (FieldTreeItem* other : row->m_conflicts)
        {
            SetFieldIcon(other);
        }
        {
            const QSignalBlocker blocker(m_fieldTree);
            for (FieldTreeItem* below : RowAndBelow(row))
            {
                if (below != row && (below->flags() & Qt::ItemIsUserCheckable))
                {
                    below->setCheckState(0, state);
                }
            }
            if (kind == SlicePushType::Added || kind == SlicePushType::Removed)
            {
                for (FieldTreeItem* up = row; up; up = static_cast<FieldTreeItem*>(up->parent()))
                {
                    if (kind == SlicePushType::Added && state == Qt::Checked)
                    {
                        up->setCheckState(0, Qt::Checked);
                    }
                    else if (kind == SlicePushType::Removed && state == Qt::Unchecked)
                    {
                        up->setCheckState(0, Qt::Unchecked);
                    }
                }
                FieldTreeItem* top = TopLevelOf(row);
                for (FieldTreeItem* below : RowAndBelow(top))
                {
                    if (below == top)
                    {
                        continue;
                    }
                    const Qt::CheckState parentState = below->parent()->checkState(0);
                    if (kind == SlicePushType::Removed && parentState == Qt::Checked)
                    {
                        below->setCheckState(0, Qt::Checked);
                    }
                    else if (kind == SlicePushType::Added && parentState == Qt::Unchecked)
                    {
                        below->setCheckState(0, Qt::Unchecked);
                    }
                }
            }
            const Qt::CheckState topLevel = GetTopLevelCheckState(m_fieldTree, kind);
            QCheckBox* box = kind == SlicePushType::Changed ? m_changedCheckBox : kind == SlicePushType::Added ? m_addedCheckBox : m_removedCheckBox;
            if (topLevel != Qt::PartiallyChecked && box)
            {
                const QSignalBlocker boxBlocker(box);
                box->setCheckState(topLevel);
            }
            ShowConflictMessage();
        }
    }
} // namespace VqToolsFramework
