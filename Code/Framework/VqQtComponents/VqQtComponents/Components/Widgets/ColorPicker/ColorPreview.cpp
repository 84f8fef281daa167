/*
 * Paints two colours side by side and turns mouse input on either half into a pick, a menu request
 * or the start of a drag. Painting and hit-testing both split the frame's contents at the left
 * edge plus half the width, so the two formulas have to change together. A left press only records
 * its position; the move handler measures from it to decide when a drag begins, and the release
 * handler announces the pick. The child swatch stays hidden and serves only as the source of the
 * drag image.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorPreview.h>

#include <VqQtComponents/Components/Widgets/ColorPicker/Palette.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/Swatch.h>

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFrame>

namespace VqQtComponents
{
    namespace
    {
        constexpr int DragImageSide = 16;
    } // namespace

    ColorPreview::ColorPreview(QWidget* parent)
        : QFrame(parent)
        , m_swatch(new Swatch(this))
    {
        // Scaled to device pixels because the pixmap made from this size is later given the same
        // ratio: at ratio 2 the side is 32 pixels, which the drag shows as 16 logical ones.
        const int side = static_cast<int>(DragImageSide * devicePixelRatioF());
        m_swatch->setFixedSize(side, side);
        m_swatch->hide();
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setContextMenuPolicy(Qt::CustomContextMenu);
        setFocusPolicy(Qt::ClickFocus);
        // The position is passed on in this widget's own coordinates, which is also what
        // colorUnderPoint expects; a listener that opens a menu there has to map it to the screen.
        connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
            Q_EMIT colorContextMenuRequested(pos, colorUnderPoint(pos));
        });
    }

    VQ::Color ColorPreview::currentColor() const
    {
        return m_currentColor;
    }

    VQ::Color ColorPreview::selectedColor() const
    {
        return m_selectedColor;
    }

    VQ::Color ColorPreview::colorUnderPoint(const QPoint& point) const
    {
        // The split where the halves are painted, so that a click picks the colour under the pointer.
        const QRect contents = contentsRect();
        return point.x() < contents.left() + contents.width() / 2 ? m_selectedColor : m_currentColor;
    }

    QSize ColorPreview::sizeHint() const
    {
        // The frame is added on both sides, so a frame width of 1 gives 202 by 22. The vertical
        // size policy is fixed, which makes this height binding in a layout.
        return QSize(200, 20) + 2 * QSize(frameWidth(), frameWidth());
    }

    void ColorPreview::setCurrentColor(const VQ::Color& color)
    {
        // A close colour is dropped, not stored, so the getter may return a slightly different
        // colour from the last one passed in. The comparison is with the stored colour, so a
        // series of tiny steps still gets through once their sum is large enough.
        if (AreClose(color, m_currentColor))
        {
            return;
        }
        m_currentColor = color;
        update();
    }

    void ColorPreview::setSelectedColor(const VQ::Color& color)
    {
        if (AreClose(color, m_selectedColor))
        {
            return;
        }
        m_selectedColor = color;
        update();
    }

    void ColorPreview::mousePressEvent(QMouseEvent* event)
    {
        if (event->button() == Qt::LeftButton)
        {
            m_dragStartPosition = event->localPos().toPoint();
        }
    }

    void ColorPreview::mouseReleaseEvent(QMouseEvent* event)
    {
        QFrame::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton)
        {
            // The pick is this preview's: a listener may delete the preview or what holds it, and an
            // accepted release is not handed on to a parent that may be gone.
            event->accept();
            // The release point decides the half, not the press point. The emission has to stay
            // last, as no member may be touched after it.
            Q_EMIT colorSelected(colorUnderPoint(event->pos()));
        }
    }

    void ColorPreview::mouseMoveEvent(QMouseEvent* event)
    {
        if (!(event->buttons() & Qt::LeftButton))
        {
            return;
        }
        // Keeps the jitter of a click from starting a drag. A press at (10, 5) with the pointer
        // now at (14, 8) gives a length of 7, and nothing happens until the length reaches the
        // platform's start distance.
        if ((event->pos() - m_dragStartPosition).manhattanLength() < QApplication::startDragDistance())
        {
            return;
        }
        const VQ::Color color = colorUnderPoint(mapFromGlobal(QCursor::pos()));
        Palette palette;
        palette.tryInsertColor(0, color);
        auto* mimeData = new QMimeData;
        palette.save(mimeData);

        m_swatch->setColor(color);
        QPixmap pixmap(m_swatch->size());
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        m_swatch->render(&pixmap, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);

        auto* drag = new QDrag(this);
        // The drag object takes ownership of the mime data, so it must not be deleted here.
        drag->setMimeData(mimeData);
        drag->setPixmap(pixmap);
        drag->exec(Qt::CopyAction);
    }

    void ColorPreview::paintEvent(QPaintEvent*)
    {
        QPainter painter(this);
        drawFrame(&painter);
        const QRect contents = contentsRect();
        const int mid = contents.left() + contents.width() / 2;
        // A rectangle built from two points includes both corners, hence mid - 1 here and mid
        // below. With contents starting at 1 and 201 wide, mid is 101: the left half covers 1 to
        // 100 and the right half 101 to 201, with no gap or overlap.
        painter.fillRect(QRect(QPoint(contents.left(), contents.top()), QPoint(mid - 1, contents.bottom())),
                         MakeAlphaBrush(m_selectedColor, 1.0f));
        painter.fillRect(QRect(QPoint(mid, contents.top()), QPoint(contents.right(), contents.bottom())),
                         MakeAlphaBrush(m_currentColor, 1.0f));
        QStyleOptionFrame option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Frame, &option, &painter, this);
    }
} // namespace VqQtComponents
