#pragma once
// The outliner's look and behaviour for prefab instance containers: a rounded
// capsule across the container's row, a border around its expanded
// descendants that ends in rounded corners under the last visible one, a
// badge on overridden entities of the prefab being edited, and the open and
// close buttons (and double clicks) that enter and leave prefab focus.
//
// Everything is asked of the prefab and focus services on each call; a
// service missing at construction is asserted and the handler then draws and
// answers as if it knew nothing. User-interface thread only.

#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiHandlerBase.h>

#include <VqCore/Math/Uuid.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

class QAbstractItemModel;

namespace VqToolsFramework
{
    class ContainerEntityInterface;

    namespace Prefab
    {
        class PrefabFocusPublicInterface;
        class PrefabOverridePublicInterface;
        class PrefabPublicInterface;
    } // namespace Prefab

    class PrefabUiHandler : public EditorEntityUiHandlerBase
    {
    public:
        VQ_CLASS_ALLOCATOR(PrefabUiHandler, VQ::SystemAllocator);
        VQ_RTTI(VqToolsFramework::PrefabUiHandler, "{8B3C4E5A-1D2F-4A6B-9C7E-3F5A2B1D4E6C}", EditorEntityUiHandlerBase);

        PrefabUiHandler();
        ~PrefabUiHandler() override = default;

        QString GenerateItemInfoString(VQ::EntityId entityId) const override;
        QString GenerateItemTooltip(VQ::EntityId entityId) const override;
        QIcon GenerateItemIcon(VQ::EntityId entityId) const override;
        bool CanToggleLockVisibility(VQ::EntityId entityId) const override;
        void PaintItemBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        void PaintDescendantBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
            const QModelIndex& descendantIndex) const override;
        void PaintItemForeground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        void PaintDescendantForeground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
            const QModelIndex& descendantIndex) const override;
        bool OnOutlinerItemClick(const QPoint& position, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        bool OnOutlinerItemDoubleClick(const QModelIndex& index) const override;
        void OnOutlinerItemCollapse(const QModelIndex& index) const override;

        //! The added-entity badge for override type 0, the modified one otherwise.
        const QPixmap& GetOverrideImageForEntity(VQ::EntityId entityId) const;

        //! The deepest last row reached through expanded rows below the index (the index itself when collapsed).
        static QModelIndex GetLastVisibleChild(const QModelIndex& parent);
        static bool IsLastVisibleChild(const QModelIndex& parent, const QModelIndex& child);

    protected:
        QColor m_backgroundColor{ "#444444" };
        QColor m_backgroundHoverColor{ "#5A5A5A" };
        QColor m_backgroundSelectedColor{ "#656565" };
        QColor m_prefabCapsuleColor{ "#1E252F" };
        QColor m_prefabCapsuleDisabledColor{ "#35383C" };
        QColor m_prefabCapsuleEditColor{ "#4A90E2" };
        QString m_prefabIconPath{ ":/Entity/prefab.svg" };
        QString m_prefabEditIconPath{ ":/Entity/prefab_edit.svg" };
        QString m_prefabEditOpenIconPath{ ":/Entity/prefab_edit_open.svg" };
        QString m_prefabEditCloseIconPath{ ":/Entity/prefab_edit_close.svg" };

    private:
        bool IsFocused(VQ::EntityId entityId) const;
        bool IsInFocusHierarchy(VQ::EntityId entityId) const;
        static QModelIndex FirstColumn(const QModelIndex& index);
        static bool IsExpanded(const QModelIndex& index);
        static QModelIndex Internal_GetLastVisibleChild(const QAbstractItemModel* model, const QModelIndex& index);
        static void PaintDescendantBorder(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
            const QModelIndex& descendantIndex, const QColor& color);

        // The services belong to system components that may be deactivated or replaced while the outliner stays
        // open: each use asks for the one published at that moment, never a pointer kept from construction.
        static ContainerEntityInterface* Containers();
        static Prefab::PrefabFocusPublicInterface* Focus();
        static Prefab::PrefabPublicInterface* Prefabs();
        static Prefab::PrefabOverridePublicInterface* Overrides();

        QString m_modifiedOverrideIconPath{ ":/Entity/entity_modified_as_override.svg" };
        QString m_addedOverrideIconPath{ ":/Entity/entity_added_as_override.svg" };
        QPixmap m_modifiedOverrideImage;
        QPixmap m_addedOverrideImage;

        static const QSize s_overrideImageSize;
        static VQ::Uuid s_editorEntityContextId;
    };
} // namespace VqToolsFramework
