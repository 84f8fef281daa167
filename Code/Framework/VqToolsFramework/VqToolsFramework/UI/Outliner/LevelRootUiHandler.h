#pragma once
// The UI handler of the level's root entity (the level prefab's container):
// shows the level's file name, starred while it has unsaved changes, after the
// entity's name; gives the row the level icon; paints the row as one rounded
// bar whose colour shows whether the level itself is the focused prefab;
// refuses renaming and the visibility and lock toggles; and turns a double
// click into focusing the level. Missing prefab interfaces at construction are
// assertions; the handler still registers.

#include <VqToolsFramework/UI/EditorEntityUi/EditorEntityUiHandlerBase.h>

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <QColor>
#include <QString>

namespace VqToolsFramework
{
    namespace Prefab
    {
        class PrefabFocusPublicInterface;
        class PrefabPublicInterface;
    } // namespace Prefab

    class LevelRootUiHandler : public EditorEntityUiHandlerBase
    {
    public:
        VQ_CLASS_ALLOCATOR(LevelRootUiHandler, VQ::SystemAllocator);
        VQ_RTTI(LevelRootUiHandler, "{B1D3B270-CD29-4033-873A-D78E76AB24A4}", EditorEntityUiHandlerBase);

        LevelRootUiHandler();
        ~LevelRootUiHandler() override = default;

        QString GenerateItemInfoString(VQ::EntityId entityId) const override;
        QIcon GenerateItemIcon(VQ::EntityId entityId) const override;
        bool CanRename(VQ::EntityId entityId) const override;
        bool CanToggleLockVisibility(VQ::EntityId entityId) const override;
        void PaintItemBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        bool OnOutlinerItemClick(const QPoint& position, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        //! Always consumed, so the row never toggles its expansion on a double click.
        bool OnOutlinerItemDoubleClick(const QModelIndex& index) const override;

    private:
        // The prefab services belong to system components that may be deactivated or replaced while the outliner
        // stays open: each use asks for the one published at that moment.
        static Prefab::PrefabFocusPublicInterface* Focus();
        static Prefab::PrefabPublicInterface* Prefabs();
        QString m_levelRootIconPath = ":/Level/level.svg";
        QColor m_levelRootBorderColor;
        QColor m_levelRootBackgroundColor;
        QColor m_levelRootDisabledBackgroundColor;
        QColor m_levelRootFocusedBackgroundColor;
    };
} // namespace VqToolsFramework
