#include <VqToolsFramework/UI/Slice/SlicePushWidget.h>

#include <VqCore/Asset/AssetCatalogBus.h>

#include <QCheckBox>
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
        bool IsPushableRow(const FieldTreeItem& row)
        {
            return row.m_slicePushType != SlicePushType::Changed || row.childCount() == 0;
        }

        //! The row and every row below it, depth first.
        std::vector<FieldTreeItem*> RowAndBelow(FieldTreeItem* top)
        {
            std::vector<FieldTreeItem*> rows;
            std::vector<FieldTreeItem*> pending{ top };
            while (!pending.empty())
            {
                FieldTreeItem* row = pending.back();
                pending.pop_back();
                rows.push_back(row);
                for (int i = row->childCount() - 1; i >= 0; --i)
                {
                    pending.push_back(static_cast<FieldTreeItem*>(row->child(i)));
                }
            }
            return rows;
        }

        FieldTreeItem* TopLevelOf(FieldTreeItem* row)
        {
            while (row->parent())
            {
                row = static_cast<FieldTreeItem*>(row->parent());
            }
            return row;
        }
    } // namespace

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
        VQStd::string path;
        VQ::Data::AssetCatalogRequestBus::BroadcastResult(path, &VQ::Data::AssetCatalogRequests::GetAssetPathById, assetId);
        const QString pathText = QString::fromUtf8(path.c_str());
        for (FieldTreeItem* visited : RowAndBelow(start))
        {
            if (!IsPushableRow(*visited))
            {
                continue;
            }
            visited->m_selectedAsset = assetId;
            visited->setText(1, pathText);
            const char* format = visited->m_slicePushType == SlicePushType::Added ? "Entity \"%1\" will be added to asset \"%2\"."
                : visited->m_slicePushType == SlicePushType::Removed              ? "Entity \"%1\" will be deleted from asset \"%2\"."
                                                                                   : "Field \"%1\" is assigned to asset \"%2\".";
            const QString toolTip = QString(format).arg(visited->text(0), pathText);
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
