/*
 * Paints the feedback for reordering rows on a transparent widget laid over the property editor,
 * and hands mouse events that reach it to the widgets beneath. The overlay holds no drag state of
 * its own: each paint asks the editor for the reorder state, the dragged row, the drop target and
 * the drop area. That state selects one drawing branch, and in states without a branch nothing is
 * drawn. Row positions pass through global coordinates into those of the overlay, because rows are
 * nested at various depths in other widgets.
 */
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditorOverlay.h>

#include <VqToolsFramework/UI/PropertyEditor/ComponentEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/EntityPropertyEditor.h>
#include <VqToolsFramework/UI/PropertyEditor/PropertyRowWidget.h>
#include <VqToolsFramework/UI/PropertyEditor/ReflectedPropertyEditor.h>

#include <VqQtComponents/Components/Style.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace VqToolsFramework
{
    namespace
    {
        // Vertical span of a row in overlay coordinates, with bottom being the last pixel inside
        // it. The width is that of the containing editor frame, not of the row.
        struct RowExtent
        {
            int top = 0;
            int bottom = 0;
            int width = 0;
        };

        RowExtent ExtentOf(const QWidget& overlay, const EntityPropertyEditor& editor, PropertyRowWidget* row)
        {
            const QPoint globalTop = row->mapToGlobal(QPoint(0, 0));
            RowExtent extent;
            extent.top = overlay.mapFromGlobal(globalTop).y();
            // Visible children count towards the height, so an expanded row is spanned as one
            // block. A row at global y 100 with a total height of 20 ends at 119, hence the - 1.
            extent.bottom = overlay.mapFromGlobal(QPoint(globalTop.x() + row->width() - 1, globalTop.y() + editor.GetHeightOfRowAndVisibleChildren(row) - 1)).y();
            extent.width = row->GetContainingEditorFrameWidth();
            return extent;
        }

        // Callers pass a rectangle whose bottom is one less than its top, which in Qt means a
        // height of zero; Qt's common style draws this indicator as a line in that case and as a
        // box otherwise.
        void DrawDropLine(QPainter& painter, const QWidget& overlay, const QRect& rect)
        {
            QStyleOption option;
            option.initFrom(&overlay);
            option.rect = rect;
            overlay.style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &option, &painter, &overlay);
        }
    } // namespace

    // The editor is used without a null check when painting and when forwarding events, so it must
    // be valid and outlive the overlay's use.
    EntityPropertyEditorOverlay::EntityPropertyEditorOverlay(EntityPropertyEditor* editor, QWidget* parent)
        : QWidget(parent, Qt::FramelessWindowHint)
        , m_editor(editor)
    {
        setPalette(QPalette(Qt::transparent));
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Sends the four mouse event types on to the widget under the cursor; every other event takes
    // the normal path.
    bool EntityPropertyEditorOverlay::event(QEvent* event)
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseMove)
        {
            return QWidget::event(event);
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool wasTransparent = testAttribute(Qt::WA_TransparentForMouseEvents);
        // childAt skips widgets with this attribute. Without it the lookup could find the overlay
        // itself instead of the widget below. The earlier value is restored on both ways out.
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        QWidget* child = m_editor->childAt(m_editor->mapFromGlobal(mouse->globalPos()));
        if (child && child != this)
        {
            // Only the local position is recomputed for the receiver: with the cursor at global
            // (210, 305) and the child at (200, 300), it becomes (10, 5).
            QMouseEvent forwarded(type, child->mapFromGlobal(mouse->globalPos()), mouse->windowPos(), mouse->screenPos(), mouse->button(),
                                  mouse->buttons(), mouse->modifiers(), mouse->source());
            const bool answer = QCoreApplication::sendEvent(child, &forwarded);
            // The child's verdict is copied back, so Qt treats the original event as accepted or
            // ignored just as the child did.
            event->setAccepted(forwarded.isAccepted());
            setAttribute(Qt::WA_TransparentForMouseEvents, wasTransparent);
            return answer;
        }
        setAttribute(Qt::WA_TransparentForMouseEvents, wasTransparent);
        return QWidget::event(event);
    }

    void EntityPropertyEditorOverlay::paintEvent(QPaintEvent* event)
    {
        QWidget::paintEvent(event);
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

        using State = EntityPropertyEditor::ReorderState;
        const State state = m_editor->GetReorderState();
        PropertyRowWidget* row = m_editor->GetReorderRowWidget();
        PropertyRowWidget* target = m_editor->GetReorderDropTarget();
        if (state == State::DraggingRowWidget)
        {
            ComponentEditor* editor = m_editor->GetEditorForCurrentReorderRowWidget();
            const auto& editors = m_editor->GetComponentEditors();
            // The pointer is looked up among the current component editors before it is
            // dereferenced, so one that is no longer listed is merely compared. This order must be
            // kept.
            if (!editor || std::find(editors.begin(), editors.end(), editor) == editors.end() || !editor->isVisible() ||
                !editor->GetReflectedPropertyEditor())
            {
                return;
            }
            for (const auto& [node, widget] : editor->GetReflectedPropertyEditor()->GetWidgets())
            {
                if (!widget->isVisible())
                {
                    continue;
                }
                const RowExtent extent = ExtentOf(*this, *m_editor, widget);
                if (widget == row)
                {
                    QStyleOption option;
                    option.initFrom(this);
                    // With top 40, bottom 59 and width 300 the indicator covers (4, 41) to (299,
                    // 54).
                    option.rect = QRect(QPoint(4, extent.top + 1), QPoint(extent.width - 1, extent.bottom - 5));
                    // Under any other application style the drag indicator is left out, while the
                    // drop line is still drawn.
                    if (auto* style = qobject_cast<VqQtComponents::Style*>(QApplication::style()))
                    {
                        style->drawDragIndicator(&option, &painter, this);
                    }
                }
                if (widget == target)
                {
                    // Area 0 puts the line at the target's top edge, any other area near its
                    // bottom: with bottom 59, y is 54.
                    const int y = m_editor->GetReorderDropArea() == 0 ? extent.top + 1 - m_rowDropIndicatorOffset : extent.bottom - 5;
                    DrawDropLine(painter, *this, QRect(QPoint(4, y), QPoint(extent.width - 1, y - 1)));
                }
            }
            return;
        }
        if (state == State::HighlightingDropTarget || state == State::FadingMoveIndicator)
        {
            const float alpha = state == State::HighlightingDropTarget ? 1.0f : m_editor->GetMoveIndicatorAlpha();
            if (row)
            {
                const QPixmap image = m_editor->GetReorderRowWidgetImage();
                const RowExtent extent = ExtentOf(*this, *m_editor, row);
                // A pixmap's size is in device pixels, so it is divided by the ratio to get
                // logical size: 400 by 40 at ratio 2 is drawn 201 by 21. The fallback to 1.0
                // prevents a division by zero.
                const qreal ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
                painter.setOpacity(alpha);
                painter.drawPixmap(QRectF(3.0, extent.top, static_cast<int>(image.width() / ratio) + 1, static_cast<int>(image.height() / ratio) + 1),
                                   image, QRectF(image.rect()));
            }
            if (target)
            {
                const RowExtent extent = ExtentOf(*this, *m_editor, target);
                const int y = m_editor->GetReorderDropArea() == 0 ? extent.top + 1 - m_rowDropIndicatorOffset : extent.bottom - 1;
                // Here the line follows the target's own width, inset by 2 on each side, rather
                // than the frame's as during dragging. A target at x 20 and 200 wide gives a line
                // from 22 to 217.
                const int left = mapFromGlobal(target->mapToGlobal(QPoint(0, 0))).x();
                const int right = mapFromGlobal(target->mapToGlobal(QPoint(target->width() - 1, 0))).x();
                painter.setOpacity(alpha);
                DrawDropLine(painter, *this, QRect(QPoint(left + 2, y), QPoint(right - 2, y - 1)));
                painter.setOpacity(1.0);
            }
            return;
        }
        if (state == State::HighlightingMovedRow)
        {
            // There may be no row to highlight, in which case nothing is drawn. Otherwise the
            // outline uses the same corners as the drag indicator.
            if (PropertyRowWidget* moved = m_editor->GetRowToHighlight())
            {
                const RowExtent extent = ExtentOf(*this, *m_editor, moved);
                painter.setOpacity(1.0);
                painter.setPen(QPen(QColor(Qt::white), 1));
                painter.drawRect(QRect(QPoint(4, extent.top + 1), QPoint(extent.width - 1, extent.bottom - 5)));
            }
        }
    }
} // namespace VqToolsFramework
