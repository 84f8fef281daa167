#include <VqToolsFramework/UI/Outliner/LevelRootUiHandler.h>

#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>
#include <VqToolsFramework/UI/Outliner/OutlinerResources.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionViewItem>

namespace VqToolsFramework
{
    LevelRootUiHandler::LevelRootUiHandler()
    {
        InitOutlinerResources();
        m_levelRootBorderColor.setNamedColor("#656565");
        m_levelRootBackgroundColor.setNamedColor("#1E252F");
        m_levelRootDisabledBackgroundColor.setNamedColor("#35383C");
        m_levelRootFocusedBackgroundColor.setNamedColor("#4A90E2");

        if (!Prefabs())
        {
            VQ_Assert(false, "LevelRootUiHandler - could not get PrefabPublicInterface on LevelRootUiHandler construction.");
            return;
        }
        VQ_Assert(Focus(), "LevelRootUiHandler - could not get PrefabFocusPublicInterface on LevelRootUiHandler construction.");
    }

    Prefab::PrefabFocusPublicInterface* LevelRootUiHandler::Focus() { return VQ::Interface<Prefab::PrefabFocusPublicInterface>::Get(); }
    Prefab::PrefabPublicInterface* LevelRootUiHandler::Prefabs() { return VQ::Interface<Prefab::PrefabPublicInterface>::Get(); }

    QString LevelRootUiHandler::GenerateItemInfoString(VQ::EntityId entityId) const
    {
        auto* prefabs = Prefabs();
        if (!prefabs)
        {
            return {};
        }
        const VQ::IO::Path path = prefabs->GetOwningInstancePrefabPath(entityId);
        if (path.empty())
        {
            return {};
        }
        const auto unsaved = prefabs->HasUnsavedChanges(path);
        const QString saveFlag = unsaved.IsSuccess() && unsaved.GetValue() ? "*" : "";
        const QString fileName = QString::fromUtf8(path.Filename().Native().data(), int(path.Filename().Native().size()));
        // Escaped and filled in one pass: the file name is text, whatever characters it holds.
        return QCoreApplication::translate("LevelRootUiHandler", "<span style=\"font-style: italic; font-weight: 400;\">(%1%2)</span>")
            .arg(fileName.toHtmlEscaped(), saveFlag);
    }

    QIcon LevelRootUiHandler::GenerateItemIcon(VQ::EntityId) const
    {
        return QIcon(m_levelRootIconPath);
    }

    bool LevelRootUiHandler::CanRename(VQ::EntityId) const
    {
        return false;
    }

    bool LevelRootUiHandler::CanToggleLockVisibility(VQ::EntityId) const
    {
        return false;
    }

    void LevelRootUiHandler::PaintItemBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        if (!painter)
        {
            VQ_Warning("LevelRootUiHandler", false, "LevelRootUiHandler - painter is nullptr, can't draw Prefab outliner background.");
            return;
        }
        const QRect& rect = option.rect;
        QPen borderPen(QBrush(m_levelRootBorderColor), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        painter->setPen(borderPen);
        painter->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());

        QColor fill = m_levelRootBackgroundColor;
        auto* focus = Focus();
        auto* prefabs = Prefabs();
        if (focus && prefabs && focus->IsOwningPrefabBeingFocused(prefabs->GetLevelInstanceContainerEntityId()))
        {
            fill = m_levelRootFocusedBackgroundColor;
        }
        else if (!(option.state & QStyle::State_Enabled))
        {
            fill = m_levelRootDisabledBackgroundColor;
        }

        // One bar across the row: rounded at its ends in the name and lock columns, 2 pixels free above and 4 below.
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        const int top = rect.top() + 2;
        const int height = rect.bottom() - rect.top() - 5;
        // A row too low for the bar leaves no room for it: a bar of negative height would reach outside the
        // row, over its neighbours.
        if (height <= 0)
        {
            return;
        }
        switch (index.column())
        {
        case EntityOutlinerListModel::ColumnName:
        {
            const int left = rect.left() + 1;
            const int width = rect.right() - rect.left() + 1;
            path.addRoundedRect(QRect(left, top, width, height), 6, 6);
            path.addRect(QRect(left + width / 2, top, width - width / 2, height));
            break;
        }
        case EntityOutlinerListModel::ColumnLockToggle:
        {
            const int left = rect.left() - 2;
            const int width = rect.right() - rect.left() + 2;
            path.addRoundedRect(QRect(left, top, width, height), 6, 6);
            path.addRect(QRect(left, top, width / 2, height));
            break;
        }
        default:
            path.addRect(QRect(rect.left(), top, rect.right() - rect.left() + 1, height));
            break;
        }

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->fillPath(path.simplified(), QBrush(fill));
        painter->restore();
    }

    bool LevelRootUiHandler::OnOutlinerItemClick(const QPoint&, const QStyleOptionViewItem&, const QModelIndex&) const
    {
        return false;
    }

    bool LevelRootUiHandler::OnOutlinerItemDoubleClick(const QModelIndex& index) const
    {
        const VQ::EntityId entityId = GetEntityIdFromIndex(index);
        auto* focus = Focus();
        if (focus && !focus->IsOwningPrefabBeingFocused(entityId))
        {
            focus->FocusOnOwningPrefab(entityId);
        }
        return true;
    }
} // namespace VqToolsFramework
