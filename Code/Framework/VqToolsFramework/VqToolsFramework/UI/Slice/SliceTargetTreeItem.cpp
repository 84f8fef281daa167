/*
 * Gives each target row a fixed height and a radio button, and decides at destruction whether the
 * row must delete that button.
 */
#include <VqToolsFramework/UI/Slice/SliceTargetTreeItem.h>
#include <VqToolsFramework/UI/Slice/FieldTreeItem.h>

#include <QSize>
#include <QTreeWidget>

namespace VqToolsFramework
{
    SliceTargetTreeItem::SliceTargetTreeItem(const VQ::Data::Asset<VQ::SliceAsset>& asset, QTreeWidget* view, int type)
        : QTreeWidgetItem(view, type)
        , m_asset(asset)
        , m_selectButton(new QRadioButton())
    {
        setData(0, Qt::SizeHintRole, QSize(0, FieldTreeItem::RowHeight));
    }

    SliceTargetTreeItem::~SliceTargetTreeItem()
    {
        // The pointer is null once the button has been deleted elsewhere; a parent means another
        // owner.
        if (m_selectButton && !m_selectButton->parent())
        {
            delete m_selectButton.data();
        }
        m_asset.Release();
    }
} // namespace VqToolsFramework
