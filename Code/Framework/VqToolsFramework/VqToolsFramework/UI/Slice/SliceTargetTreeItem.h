#pragma once
// A row of the slice push dialog's target tree: one slice asset that the
// selected field row may be pushed to, with the radio button that chooses it.
// The row holds a counted reference to the asset and never loads it. The
// button is made without a parent; once the dialog places it in the tree with
// setItemWidget the tree owns it, and a button never placed goes with the row.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Slice/SliceAsset.h>

#include <QPointer>
#include <QRadioButton>
#include <QTreeWidgetItem>

class QTreeWidget;

namespace VqToolsFramework
{
    class SliceTargetTreeItem : public QTreeWidgetItem
    {
    public:
        //! A non-null view appends the row at the top level.
        SliceTargetTreeItem(const VQ::Data::Asset<VQ::SliceAsset>& asset, QTreeWidget* view, int type = Type);
        ~SliceTargetTreeItem() override;

        VQ::Data::Asset<VQ::SliceAsset> m_asset;
        QPointer<QRadioButton> m_selectButton;
    };
} // namespace VqToolsFramework
