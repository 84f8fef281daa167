#pragma once
// The slice entries of the editor's context menus: for one entity of a slice
// instance, the sub-menus that find each slice it comes from in the asset
// browser or open it in the slice relationship view (nearest slice first,
// indented per level); for a slice file, the entry that switches its dynamic
// flag. Missing data gives fewer entries, never an error. UI thread only.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/Slice/SliceComponent.h>
#include <VqCore/std/containers.h>

#include <QString>

class QMenu;
class QPixmap;
class QWidgetAction;

namespace VqToolsFramework
{
    using EntityIdList = VQStd::vector<VQ::EntityId>;

    namespace SliceUtilities
    {
        //! Run when a menu entry is chosen, before the entry's request is sent.
        using SliceSelectedCallback = void (*)();

        //! For a selection of one slice entity, the two sub-menus, then a separator; a separator only otherwise.
        void PopulateSliceSubMenus(QMenu& menu, const EntityIdList& selectedEntities, SliceSelectedCallback findSliceCallback,
            SliceSelectedCallback relationshipViewCallback);
        void PopulateFindSliceMenu(QMenu& menu, const VQ::EntityId& entityId, const VQ::SliceComponent::EntityAncestorList& ancestors,
            SliceSelectedCallback callback);
        void PopulateSliceRelationshipViewMenu(QMenu& menu, const VQ::EntityId& entityId,
            const VQ::SliceComponent::EntityAncestorList& ancestors, SliceSelectedCallback callback);
        //! One indented slice row; null for an ancestor without slice reference or whose path the catalog cannot give.
        QWidgetAction* MakeSliceMenuItem(const VQ::EntityId& entityId, const VQ::SliceComponent::Ancestor& ancestor, QMenu* parentMenu,
            int indentation, const QPixmap& icon, const QString& toolTip, VQ::Data::AssetId& sliceAssetId);
        //! Adds "Set Dynamic Slice" or "Unset Dynamic Slice" for a slice the catalog knows; nothing for a null menu.
        void CreateSliceAssetContextMenu(QMenu* menu, const VQStd::string& fullFilePath);
    } // namespace SliceUtilities
} // namespace VqToolsFramework
