/*
 * Decides how a prefab instance container and the rows below it look in the entity outliner, and
 * turns clicks, double clicks and collapses on the container's row into changes of prefab focus.
 * Painting works one cell at a time: the columns of a row each draw their part of a capsule or
 * border, and the parts join up because they share the same offsets. Nearly every choice rests on
 * whether the container's owning prefab has focus or lies in the focus hierarchy. The background
 * and foreground passes split the descendant border between them by that same test. The
 * constructor loads the badge pixmaps and the editor context id that later paint and focus calls
 * read.
 */
#include <VqToolsFramework/UI/Prefab/PrefabUiHandler.h>

#include <VqToolsFramework/ContainerEntity/ContainerEntityInterface.h>
#include <VqToolsFramework/Entity/EditorEntityContextBus.h>
#include <VqToolsFramework/Prefab/Overrides/PrefabOverridePublicInterface.h>
#include <VqToolsFramework/Prefab/PrefabFocusInterface.h>
#include <VqToolsFramework/Prefab/PrefabPublicInterface.h>
#include <VqToolsFramework/UI/Outliner/EntityOutlinerListModel.h>
#include <VqToolsFramework/UI/Prefab/PrefabUiResources.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeView>

namespace VqToolsFramework
{
    namespace
    {
        // Side of the painted open and close buttons in pixels, and also the width of the empty
        // cell that GenerateItemInfoString puts after the file name.
        constexpr int ButtonSize = 16;
        // Shared by the capsule and the descendant border, so the corners that close the border
        // match those of the container's row.
        constexpr int CapsuleRadius = 6;
        const char* const NoPainterWarning = "PrefabUiHandler - painter is nullptr, can't draw Prefab outliner background.";

        // A missing service and an entity without a prefab path both come back as an empty path,
        // so callers need one test. A non-empty result also proves that the pointer passed in was
        // not null.
        VQ::IO::Path OwningPrefabPath(const Prefab::PrefabPublicInterface* prefabPublic, VQ::EntityId entityId)
        {
            return prefabPublic ? prefabPublic->GetOwningInstancePrefabPath(entityId) : VQ::IO::Path();
        }

        // Takes the length from the view, so the text need not be null-terminated.
        QString ToQString(VQStd::string_view text) { return QString::fromUtf8(text.data(), int(text.size())); }
    } // namespace

    const QSize PrefabUiHandler::s_overrideImageSize(7, 7);
    // Static because the deferred call in OnOutlinerItemCollapse reads it without holding a
    // handler. The constructor fills it.
    VQ::Uuid PrefabUiHandler::s_editorEntityContextId;

    // Checks the four services in turn and stops at the first one missing. The steps after the
    // checks are then skipped, so both badge pixmaps stay null and the context id is not fetched
    // by this handler.
    PrefabUiHandler::PrefabUiHandler()
    {
        // Comes before the icons are loaded further down, since their ":/" paths name entries in
        // the Qt resource system.
        InitPrefabUiResources();
        if (!VQ::Interface<ContainerEntityInterface>::Get())
        {
            VQ_Assert(false, "PrefabUiHandler - could not get ContainerEntityInterface on PrefabUiHandler construction.");
            return;
        }
        if (!VQ::Interface<Prefab::PrefabPublicInterface>::Get())
        {
            VQ_Assert(false, "PrefabUiHandler - could not get PrefabPublicInterface on PrefabUiHandler construction.");
            return;
        }
        if (!VQ::Interface<Prefab::PrefabFocusPublicInterface>::Get())
        {
            VQ_Assert(false, "PrefabUiHandler - could not get PrefabFocusPublicInterface on PrefabUiHandler construction.");
            return;
        }
        if (!VQ::Interface<Prefab::PrefabOverridePublicInterface>::Get())
        {
            VQ_Assert(false, "PrefabUiHandler - could not get PrefabOverridePublicInterface on PrefabUiHandler construction.");
            return;
        }
        // Rendered once here and reused, so painting a badge does not load the icon file for every
        // row. The 7 by 7 size fits the backing shape in PaintDescendantForeground.
        m_modifiedOverrideImage = QIcon(m_modifiedOverrideIconPath).pixmap(s_overrideImageSize, QIcon::Normal, QIcon::Off);
        m_addedOverrideImage = QIcon(m_addedOverrideIconPath).pixmap(s_overrideImageSize, QIcon::Normal, QIcon::Off);
        EditorEntityContextRequestBus::BroadcastResult(s_editorEntityContextId, &EditorEntityContextRequests::GetEditorEntityContextId);
    }

    // These four lookups can return null at any call, so the result has to be tested before use.
    ContainerEntityInterface* PrefabUiHandler::Containers() { return VQ::Interface<ContainerEntityInterface>::Get(); }
    Prefab::PrefabFocusPublicInterface* PrefabUiHandler::Focus() { return VQ::Interface<Prefab::PrefabFocusPublicInterface>::Get(); }
    Prefab::PrefabPublicInterface* PrefabUiHandler::Prefabs() { return VQ::Interface<Prefab::PrefabPublicInterface>::Get(); }
    Prefab::PrefabOverridePublicInterface* PrefabUiHandler::Overrides() { return VQ::Interface<Prefab::PrefabOverridePublicInterface>::Get(); }

    // False when the focus service is missing. A true answer therefore implies that the service
    // exists, which the click and double-click handlers depend on.
    bool PrefabUiHandler::IsFocused(VQ::EntityId entityId) const
    {
        auto* focus = Focus();
        return focus && focus->IsOwningPrefabBeingFocused(entityId);
    }

    bool PrefabUiHandler::IsInFocusHierarchy(VQ::EntityId entityId) const
    {
        auto* focus = Focus();
        return focus && focus->IsOwningPrefabInFocusHierarchy(entityId);
    }

    // Builds the rich text shown with the row: the file name without its folders, then "*" if the
    // prefab has unsaved changes. For "levels/door.prefab" with changes the first cell reads
    // "door.prefab*".
    QString PrefabUiHandler::GenerateItemInfoString(VQ::EntityId entityId) const
    {
        auto* prefabs = Prefabs();
        const VQ::IO::Path path = OwningPrefabPath(prefabs, entityId);
        // Also guards the use of prefabs below, because a null service gives an empty path.
        if (path.empty())
        {
            return {};
        }
        // The query can fail; a failure is shown like a saved prefab, without the marker.
        const auto unsaved = prefabs->HasUnsavedChanges(path);
        const QString marker = unsaved.IsSuccess() && unsaved.GetValue() ? QStringLiteral("*") : QString();
        // One arg call fills every marker at once, so a "%4" in the file name stays text, and the
        // name is escaped, so "a<b>c.prefab" is not taken for mark-up.
        return QObject::tr("<table style=\"font-size: %4px;\"><tr><td>%1%2</td><td width=\"%3\"></td></tr></table>")
            .arg(ToQString(path.Filename().Native()).toHtmlEscaped(), marker, QString::number(ButtonSize), QString::number(10));
    }

    // Shows the whole path, unlike the info string, so two prefabs with the same file name in
    // different folders can be told apart.
    QString PrefabUiHandler::GenerateItemTooltip(VQ::EntityId entityId) const
    {
        const VQ::IO::Path path = OwningPrefabPath(Prefabs(), entityId);
        if (path.empty())
        {
            return {};
        }
        return QObject::tr("Double click to edit.\n%1").arg(ToQString(path.Native()));
    }

    // The edit icon marks the focused prefab and those in its focus hierarchy; other prefabs, and
    // every prefab when there is no focus service, get the plain icon.
    QIcon PrefabUiHandler::GenerateItemIcon(VQ::EntityId entityId) const
    {
        return QIcon(IsFocused(entityId) || IsInFocusHierarchy(entityId) ? m_prefabEditIconPath : m_prefabIconPath);
    }

    // Refused just for the container whose prefab has focus. Without a focus service the answer is
    // true.
    bool PrefabUiHandler::CanToggleLockVisibility(VQ::EntityId entityId) const
    {
        return !IsFocused(entityId);
    }

    // The modified badge is the fallback: it is returned when the service is missing, when no
    // override type is reported and for types other than AddEntity. The reference points into this
    // handler, so it must not outlive it.
    const QPixmap& PrefabUiHandler::GetOverrideImageForEntity(VQ::EntityId entityId) const
    {
        if (auto* overrides = Overrides())
        {
            const auto type = overrides->GetEntityOverrideType(entityId);
            if (type && *type == Prefab::OverrideType::AddEntity)
            {
                return m_addedOverrideImage;
            }
        }
        return m_modifiedOverrideImage;
    }

    // Qt tree models conventionally hang children on column 0, so questions about children or
    // expansion go through this first. An index without a model gives an invalid index.
    QModelIndex PrefabUiHandler::FirstColumn(const QModelIndex& index)
    {
        if (!index.model())
        {
            return {};
        }
        return index.column() == 0 ? index : index.siblingAtColumn(0);
    }

    // A row still flagged as expanded but left without children counts as collapsed, so its
    // capsule keeps its rounded bottom and no border is expected below. The validity test comes
    // first because first.model() is dereferenced last.
    bool PrefabUiHandler::IsExpanded(const QModelIndex& index)
    {
        const QModelIndex first = FirstColumn(index);
        return first.isValid() && first.data(EntityOutlinerListModel::ExpandedRole).toBool() && first.model()->hasChildren(first);
    }

    // Steps to the last row of each expanded level until it meets a collapsed or childless one. If
    // A shows B and C, and C shows D and E, the walk goes A, C, E; with C collapsed it ends at C.
    QModelIndex PrefabUiHandler::Internal_GetLastVisibleChild(const QAbstractItemModel* model, const QModelIndex& index)
    {
        QModelIndex last = index;
        while (model && last.isValid() && model->hasChildren(last) && last.data(EntityOutlinerListModel::ExpandedRole).toBool())
        {
            // The rows the tree shows, not the entity's children: a search filters some out, and the child count
            // the list model reports would name a row past the last one shown.
            const QModelIndex next = model->index(model->rowCount(last) - 1, 0, last);
            // A model may report children yet have no rows to show. The row asked for is then -1,
            // the index is invalid, and the walk keeps the last valid row.
            if (!next.isValid())
            {
                break;
            }
            last = next;
        }
        return last;
    }

    QModelIndex PrefabUiHandler::GetLastVisibleChild(const QModelIndex& parent)
    {
        return Internal_GetLastVisibleChild(parent.model(), FirstColumn(parent));
    }

    // Compares in column 0, so every cell of the last row gets the same answer and each column can
    // draw its part of the closing edge.
    bool PrefabUiHandler::IsLastVisibleChild(const QModelIndex& parent, const QModelIndex& child)
    {
        return GetLastVisibleChild(parent) == FirstColumn(child);
    }

    // Fills this cell's part of the capsule: a rounded left end in the name column, a rounded
    // right end in the lock column and a plain rectangle in between.
    void PrefabUiHandler::PaintItemBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        if (!painter)
        {
            VQ_Warning("PrefabUiHandler", false, "%s", NoPainterWarning);
            return;
        }
        const VQ::EntityId entityId = GetEntityIdFromIndex(index);
        QColor color = m_prefabCapsuleColor;
        // Focus is tested before the enabled state, so a focused prefab keeps the edit colour even
        // when its row is disabled.
        if (IsFocused(entityId))
        {
            color = m_prefabCapsuleEditColor;
        }
        else if (!(option.state & QStyle::State_Enabled))
        {
            color = m_prefabCapsuleDisabledColor;
        }

        const QRect& rect = option.rect;
        const bool expanded = IsExpanded(index);
        // QRect::bottom() is the last pixel row inside the rectangle. For a row from y 100 to 119,
        // a collapsed capsule fills 101 to 118 and leaves a gap on both sides, while an expanded
        // one fills 101 to 119 and meets the border below.
        const int bottom = expanded ? rect.bottom() : rect.bottom() - 1;
        const int top = rect.top() + 1;

        QPainterPath path;
        // The pieces added below overlap. The default odd-even rule would leave holes where two of
        // them cover the same area; winding fill joins them.
        path.setFillRule(Qt::WindingFill);
        const int column = index.column();
        if (column == EntityOutlinerListModel::ColumnName || column == EntityOutlinerListModel::ColumnLockToggle)
        {
            // The outer ends are rounded; the side that meets the next column is squared off.
            const int left = column == EntityOutlinerListModel::ColumnName ? rect.left() - 1 : rect.left();
            const int right = column == EntityOutlinerListModel::ColumnLockToggle ? rect.right() - 1 : rect.right();
            const int width = right + 1 - left;
            const int height = bottom - rect.top();
            path.addRoundedRect(QRect(left, top, width, height), CapsuleRadius, CapsuleRadius, Qt::AbsoluteSize);
            if (expanded)
            {
                // The descendants' border continues below: no rounded bottom corners.
                const int lowerTop = top + height / 2;
                // Covers the lower half down to the bottom edge. With top 101 and height 19,
                // lowerTop is 110 and the rectangle spans 110 to 119.
                path.addRect(QRect(left, lowerTop, width, bottom - lowerTop + 1));
            }
            if (column == EntityOutlinerListModel::ColumnName)
            {
                // Squares the right half, leaving the left corners round. Starting at left + width
                // / 2 and ending at right keeps the full width when width is odd.
                path.addRect(QRect(left + width / 2, top, right + 1 - (left + width / 2), height));
            }
            else
            {
                // Mirror case: squares the left half so that just the right end of the capsule
                // stays round.
                path.addRect(QRect(left, top, width / 2, height));
            }
        }
        else
        {
            path.addRect(QRect(rect.left(), top, rect.right() - rect.left() + 1, bottom - rect.top()));
        }

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        // Simplifying first merges the overlapping pieces into one outline, so their inner edges
        // are not antialiased as separate shapes.
        painter->fillPath(path.simplified(), QBrush(color));
        painter->restore();
    }

    // Draws the border for containers without focus, in the capsule colour inside the focus
    // hierarchy and the disabled colour outside it. A focused container is left to
    // PaintDescendantForeground, which draws its border on top of the row's content.
    void PrefabUiHandler::PaintDescendantBackground(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, const QModelIndex& descendantIndex) const
    {
        if (!painter)
        {
            VQ_Warning("PrefabUiHandler", false, "%s", NoPainterWarning);
            return;
        }
        const VQ::EntityId entityId = GetEntityIdFromIndex(index);
        if (IsFocused(entityId))
        {
            return;
        }
        PaintDescendantBorder(painter, option, index, descendantIndex,
            IsInFocusHierarchy(entityId) ? m_prefabCapsuleColor : m_prefabCapsuleDisabledColor);
    }

    // Draws one cell's share of the frame around a container's descendants: the left edge in the
    // name column, the right edge in the lock column and, on the last visible row, the bottom edge
    // in all columns. Cells in between draw nothing on other rows.
    void PrefabUiHandler::PaintDescendantBorder(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
        const QModelIndex& descendantIndex, const QColor& color)
    {
        const QRect& rect = option.rect;
        const auto* view = qobject_cast<const QTreeView*>(option.widget);
        // Descendant cells are indented by depth, so their own left edge would make the line jump
        // from row to row. The container's position keeps it straight; the cell's edge is the
        // fallback when the widget is not a tree view.
        const int borderX = view ? view->visualRect(index).left() : rect.left();

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(QBrush(color), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));

        const int column = descendantIndex.column();
        if (IsLastVisibleChild(index, descendantIndex))
        {
            constexpr int Diameter = 2 * CapsuleRadius;
            if (column == EntityOutlinerListModel::ColumnName)
            {
                QPainterPath path(QPointF(borderX, rect.top()));
                path.lineTo(borderX, rect.bottom() - CapsuleRadius);
                // Qt measures angles counter-clockwise from three o'clock. With borderX 40 and
                // bottom 119, the line stops at (40, 113), and the arc runs in the box (40, 107,
                // 12, 12) from its left point at 180 degrees to its lowest point, (46, 119).
                path.arcTo(QRectF(borderX, rect.bottom() - Diameter, Diameter, Diameter), 180, 90);
                path.lineTo(rect.right(), rect.bottom());
                painter->drawPath(path);
            }
            else if (column == EntityOutlinerListModel::ColumnLockToggle)
            {
                QPainterPath path(QPointF(rect.right() - 1, rect.top()));
                path.lineTo(rect.right() - 1, rect.bottom() - CapsuleRadius);
                // Mirror of the left corner: starts at the box's right point and turns clockwise
                // by 90 degrees to its lowest point, where the bottom line continues leftwards.
                path.arcTo(QRectF(rect.right() - 1 - Diameter, rect.bottom() - Diameter, Diameter, Diameter), 0, -90);
                path.lineTo(rect.left() + 1, rect.bottom());
                painter->drawPath(path);
            }
            else
            {
                painter->drawLine(rect.left() + 1, rect.bottom(), rect.right(), rect.bottom());
            }
        }
        else if (column == EntityOutlinerListModel::ColumnName)
        {
            painter->drawLine(borderX, rect.top(), borderX, rect.bottom());
        }
        else if (column == EntityOutlinerListModel::ColumnLockToggle)
        {
            painter->drawLine(rect.right() - 1, rect.top(), rect.right() - 1, rect.bottom());
        }
        painter->restore();
    }

    // Paints the override badge first and the focused container's border last, so the border stays
    // on top where they meet.
    void PrefabUiHandler::PaintDescendantForeground(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, const QModelIndex& descendantIndex) const
    {
        if (!painter)
        {
            VQ_Warning("PrefabUiHandler", false, "%s", NoPainterWarning);
            return;
        }
        const QRect& rect = option.rect;
        const VQ::EntityId descendantId = GetEntityIdFromIndex(descendantIndex);
        auto* prefabs = Prefabs();
        auto* overrides = Overrides();
        // The badge needs an overridden entity in the focus hierarchy that is not itself an
        // instance container. Missing services mean no badge; the tests for null come before the
        // calls that use them.
        if (descendantIndex.column() == EntityOutlinerListModel::ColumnName && IsInFocusHierarchy(descendantId) && prefabs &&
            !prefabs->IsInstanceContainerEntity(descendantId) && overrides && overrides->AreOverridesPresent(descendantId, {}))
        {
            painter->save();
            painter->setPen(Qt::NoPen);
            QColor background = m_backgroundColor;
            // Selection wins over hover, in the same order as in PaintItemForeground, so the patch
            // blends with the row behind it.
            if (descendantIndex.data(EntityOutlinerListModel::SelectedRole).toBool())
            {
                background = m_backgroundSelectedColor;
            }
            else if (option.state & QStyle::State_MouseOver)
            {
                background = m_backgroundHoverColor;
            }
            // Clears the corner of the entity icon that the badge sits on.
            QPainterPath backing;
            backing.moveTo(rect.left() + 11, rect.top() + 12);
            backing.lineTo(rect.left() + 18, rect.top() + 8);
            backing.lineTo(rect.left() + 18, rect.top() + 19);
            backing.lineTo(rect.left() + 11, rect.top() + 19);
            backing.lineTo(rect.left() + 11, rect.top() + 12);
            // Without antialiasing the patch has hard edges and leaves no half-transparent rim of
            // the icon beneath; it is switched back on for the badge.
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->fillPath(backing, QBrush(background));
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->drawPixmap(rect.left() + 13, rect.top() + 12, GetOverrideImageForEntity(descendantId));
            painter->restore();
        }

        // Tests the container, not the descendant. This is the counterpart of the early return in
        // PaintDescendantBackground, so the border is drawn in one of the two passes and not in
        // both.
        if (IsFocused(GetEntityIdFromIndex(index)))
        {
            PaintDescendantBorder(painter, option, index, descendantIndex, m_prefabCapsuleEditColor);
        }
    }

    void PrefabUiHandler::PaintItemForeground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        if (!painter)
        {
            return;
        }
        const VQ::EntityId entityId = GetEntityIdFromIndex(index);
        const QRect& rect = option.rect;
        const bool hovered = option.state & QStyle::State_MouseOver;
        const bool selected = index.data(EntityOutlinerListModel::SelectedRole).toBool();
        const bool firstColumn = index.column() == EntityOutlinerListModel::ColumnName;
        const bool expanded = IsExpanded(index);
        const bool hasChildren = index.model() && index.model()->hasChildren(FirstColumn(index));
        auto* containers = Containers();
        // A missing container service counts as closed, so the open button can still appear on
        // hover.
        const bool open = containers && containers->IsContainerOpen(entityId);

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        if (IsFocused(entityId))
        {
            // A collapsed row that has children gets no close button, which leaves its branch area
            // as the view drew it.
            if (firstColumn && (expanded || !hasChildren) && (option.state & QStyle::State_Enabled))
            {
                // The close button sits in the branch area left of the row.
                const QRect button(rect.left() - 18, rect.top() + 3, ButtonSize, ButtonSize);
                // Wipes what the view painted in the branch area, which would otherwise show
                // through the transparent parts of the icon.
                painter->fillRect(button, selected ? m_backgroundSelectedColor : hovered ? m_backgroundHoverColor : m_backgroundColor);
                painter->drawPixmap(button.topLeft(), QIcon(m_prefabEditCloseIconPath).pixmap(ButtonSize, ButtonSize));
            }
        }
        else if (firstColumn && hovered && !open)
        {
            painter->drawPixmap(rect.right() - 18, rect.top() + 3, QIcon(m_prefabEditOpenIconPath).pixmap(ButtonSize, ButtonSize));
        }
        painter->restore();
    }

    // Returns true for a click inside either button area, even if the focus does not change, and
    // false elsewhere. The areas are relative to option.rect, so position must use the same
    // coordinates.
    bool PrefabUiHandler::OnOutlinerItemClick(const QPoint& position, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        const VQ::EntityId entityId = GetEntityIdFromIndex(index);
        const QRect& rect = option.rect;
        // Both corner points are inclusive. This area is 12 by 10 pixels and lies inside the
        // 16-pixel icon painted from (right - 18, top + 3).
        const QRect openButton(QPoint(rect.right() - 18, rect.top() + 6), QPoint(rect.right() - 7, rect.top() + 15));
        // Spans left - 18 to left - 3 and top + 3 to top + 18, which is exactly the 16 by 16
        // square that PaintItemForeground fills. Move the two together.
        const QRect closeButton(QPoint(rect.left() - 18, rect.top() + 3), QPoint(rect.left() - 3, rect.top() + 18));
        auto* focus = Focus();
        if (openButton.contains(position))
        {
            if (!IsFocused(entityId) && focus)
            {
                focus->FocusOnOwningPrefab(entityId);
            }
            return true;
        }
        if (closeButton.contains(position))
        {
            if (IsFocused(entityId))
            {
                // Needs no null test of its own: IsFocused returns true just when the focus
                // service is there.
                focus->FocusOnParentOfFocusedPrefab(s_editorEntityContextId);
            }
            return true;
        }
        return false;
    }

    // Toggles focus: a focused prefab hands it to its parent, another one takes it. The result is
    // true on all paths, including when there is no focus service.
    bool PrefabUiHandler::OnOutlinerItemDoubleClick(const QModelIndex& index) const
    {
        const VQ::EntityId entityId = GetEntityIdFromIndex(index);
        auto* focus = Focus();
        if (!focus)
        {
            return true;
        }
        if (IsFocused(entityId))
        {
            focus->FocusOnParentOfFocusedPrefab(s_editorEntityContextId);
        }
        else
        {
            focus->FocusOnOwningPrefab(entityId);
        }
        return true;
    }

    // Collapsing the focused container leaves its prefab; collapsing another one has no effect on
    // focus.
    void PrefabUiHandler::OnOutlinerItemCollapse(const QModelIndex& index) const
    {
        if (!IsFocused(GetEntityIdFromIndex(index)))
        {
            return;
        }
        // Leaving the focus rebuilds the outliner, which must not happen inside its own collapse.
        // The service is fetched again then: it may be gone by the next turn of the event loop.
        QTimer::singleShot(0,
            []()
            {
                // The lambda captures neither the handler nor the index, so it stays valid if
                // either is gone by the time it runs.
                if (auto* focus = VQ::Interface<Prefab::PrefabFocusPublicInterface>::Get())
                {
                    focus->FocusOnParentOfFocusedPrefab(s_editorEntityContextId);
                }
            });
    }
} // namespace VqToolsFramework
