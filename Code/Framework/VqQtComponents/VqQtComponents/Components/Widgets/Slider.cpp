/*
 * Implements slider widgets that wrap a QSlider, together with the static functions that measure
 * and paint them for the style. The inner CustomSlider takes the input and holds the only copy of
 * the value, as a whole step; SliderInt hands that step on as it is, while SliderDouble maps it to
 * a real number and back over a scale that can be bent. A drag is announced by moveSlider before
 * the value changes, so m_moving is already set when the inner valueChanged arrives and decides
 * whether the value tooltip shows. Signals raised from inside the inner slider's own input go
 * through ClosedInCall, because a listener may delete the whole widget. The style functions work
 * from the Config they are given; only the two shared tooltip offsets have to be set beforehand,
 * by initStaticVars().
 */
#include <VqQtComponents/Components/Widgets/Slider.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Utilities/ClosedInCall.h>
#include <VqQtComponents/Components/Utilities/NumberFormatting.h>

#include <QCommonStyle>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyleOptionSlider>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace VqQtComponents
{
    const QString Slider::HorizontalSliderClass = QStringLiteral("HorizontalSlider");
    const QString Slider::VerticalSliderClass = QStringLiteral("VerticalSlider");
    const QString Slider::MidPointClass = QStringLiteral("MidPoint");
    QPoint Slider::s_horizontalToolTipOffset;
    QPoint Slider::s_verticalToolTipOffset;

    namespace
    {
        // A null widget counts as not gradient, so the measuring functions below can be asked
        // without a widget.
        bool isGradient(const QWidget* widget)
        {
            return widget && Style::hasClass(widget, QString::fromLatin1(GradientSlider::s_gradientSliderClass));
        }

        // A widget can carry the class without being a gradient slider; it gets no measures.
        bool isGradientSlider(const QWidget* widget)
        {
            return qobject_cast<const GradientSlider*>(widget) != nullptr;
        }

        // The step of a converted value, truncated toward zero, within the slider's steps: a value far beyond the range
        // gives a step no int holds, whose conversion would not be defined (it came out as the lowest int, putting the
        // handle at the wrong end). A value that is not a number has no step: the handle stays.
        int stepWithin(const QSlider* slider, double step)
        {
            if (std::isnan(step))
            {
                return slider->value();
            }
            // Clamped while still a double, so the cast only ever sees a number an int can hold.
            // With steps 0 to 100, 1e12 gives 100, an infinity gives the end on its side, and 42.9
            // gives 42.
            return static_cast<int>(qBound(double(slider->minimum()), std::trunc(step), double(slider->maximum())));
        }

        // Leaves the widget with one orientation class and not the other: the opposite one is
        // taken off first, so a slider that was turned does not match the rules for both
        // directions.
        void setOrientationClass(QWidget* widget, Qt::Orientation orientation)
        {
            const bool horizontal = orientation == Qt::Horizontal;
            Style::removeClass(widget, horizontal ? Slider::VerticalSliderClass : Slider::HorizontalSliderClass);
            // Each polish comes here; added again every time, the class text would grow with every restyling.
            const QString& own = horizontal ? Slider::HorizontalSliderClass : Slider::VerticalSliderClass;
            if (!Style::hasClass(widget, own))
            {
                Style::addClass(widget, own);
            }
        }

        // Takes the plain geometry of QCommonStyle. The qualified call bypasses the virtual
        // override a platform style may have, so the rectangles do not depend on that style; a
        // base style that is no QCommonStyle is asked in the ordinary virtual way.
        QRect commonSubControl(const Style* style, const QStyleOptionSlider* option, QStyle::SubControl control,
                               const QWidget* widget)
        {
            const auto* common = qobject_cast<const QCommonStyle*>(style->baseStyle());
            return common ? common->QCommonStyle::subControlRect(QStyle::CC_Slider, option, control, widget)
                          : style->baseStyle()->subControlRect(QStyle::CC_Slider, option, control, widget);
        }

        // Both corners belong to the rectangle, so its width is to.x - from.x + 1. When the handle
        // stands at an end of the track the far corner can lie before the near one: from x 6 to x
        // -3 the width is -8, and nothing is painted.
        void fill(QPainter* painter, const QPoint& from, const QPoint& to, const QColor& color)
        {
            const QRect rect(from, to);
            if (rect.width() > 0 && rect.height() > 0)
            {
                painter->fillRect(rect, color);
            }
        }
    } // namespace

    void CustomSlider::mousePressEvent(QMouseEvent* event)
    {
        // Raised first, so a click that jumps the handle already shows the value.
        Q_EMIT moveSlider(true);
        QSlider::mousePressEvent(event);
    }

    // The drag is declared over before the base class handles the release, so a value that changes
    // only on letting go no longer counts as part of the drag and brings up no tooltip.
    void CustomSlider::mouseReleaseEvent(QMouseEvent* event)
    {
        Q_EMIT moveSlider(false);
        QSlider::mouseReleaseEvent(event);
    }

    // Ends a drag whose button release will not arrive, by making up that release before the event
    // gets its normal handling. The handler is called directly because QWidget::event() drops
    // mouse events for a disabled widget, which this one may just have become.
    bool CustomSlider::event(QEvent* event)
    {
        if (Slider::losesTheRelease(this, event))
        {
            QMouseEvent release = Slider::missedRelease(this);
            mouseReleaseEvent(&release);
        }
        return QSlider::event(event);
    }

    // The release has to come before the base class, which on being disabled lifts the handle by
    // itself. If event() has already ended the drag, isSliderDown() is false here and no second
    // release is made.
    void CustomSlider::changeEvent(QEvent* event)
    {
        if (Slider::losesTheRelease(this, event))
        {
            QMouseEvent release = Slider::missedRelease(this);
            mouseReleaseEvent(&release);
        }
        QSlider::changeEvent(event);
    }

    // Tells whether this event cuts a drag short. EnabledChange is sent for switching on as well
    // as off, hence the look at isEnabled(); with the handle not held down there is nothing to
    // release.
    bool Slider::losesTheRelease(const QSlider* slider, const QEvent* event)
    {
        const bool lost = event->type() == QEvent::WindowDeactivate || (event->type() == QEvent::EnabledChange && !slider->isEnabled());
        return lost && slider->isSliderDown();
    }

    QMouseEvent Slider::missedRelease(const QSlider* slider)
    {
        // The buttons still held are given as none, since QSlider ignores a release while another
        // button is reported down and the handle would stay pressed. The position is the cursor's,
        // in the slider's own coordinates.
        return QMouseEvent(QEvent::MouseButtonRelease, QPointF(slider->mapFromGlobal(QCursor::pos())), Qt::LeftButton, Qt::NoButton,
                           Qt::NoModifier);
    }

    // Takes the wheel only while focused, so scrolling a page of sliders does not change those the
    // pointer happens to pass over.
    void CustomSlider::wheelEvent(QWheelEvent* event)
    {
        if (hasFocus())
        {
            QAbstractSlider::wheelEvent(event);
            return;
        }
        // Left to the enclosing scroll area.
        event->ignore();
    }

    // The values loadConfig() starts from before it reads the settings over them.
    Slider::Config Slider::defaultConfig()
    {
        Config config;
        config.gradientSlider = GradientSlider::defaultConfig();
        config.handle = { QColor(QStringLiteral("#0185D7")), QColor(QStringLiteral("#999999")), 12, 8, 12 };
        config.groove = { QColor(QStringLiteral("#999999")), QColor(QStringLiteral("#CCDFF5")), 2, 16 };
        config.horizontalToolTipOffset = QPoint(-8, -16);
        config.verticalToolTipOffset = QPoint(8, -24);
        return config;
    }

    // Each beginGroup() needs its endGroup(), as the open groups prefix every key: "Color" is read
    // as Slider/Handle/Color the first time and as Slider/Groove/Color the second. A missing
    // endGroup() would shift all later keys, the caller's included.
    Slider::Config Slider::loadConfig(QSettings& settings)
    {
        Config config = defaultConfig();
        settings.beginGroup(QStringLiteral("GradientSlider"));
        config.gradientSlider = GradientSlider::loadConfig(settings);
        settings.endGroup();
        settings.beginGroup(QStringLiteral("Slider"));
        settings.beginGroup(QStringLiteral("Handle"));
        readConfigValue(settings, QStringLiteral("Color"), config.handle.color);
        readConfigValue(settings, QStringLiteral("DisabledColor"), config.handle.disabledColor);
        readConfigValue(settings, QStringLiteral("Size"), config.handle.size);
        readConfigValue(settings, QStringLiteral("SizeMinusMargin"), config.handle.sizeMinusMargin);
        readConfigValue(settings, QStringLiteral("HoverSize"), config.handle.hoverSize);
        settings.endGroup();
        settings.beginGroup(QStringLiteral("Groove"));
        readConfigValue(settings, QStringLiteral("Color"), config.groove.color);
        readConfigValue(settings, QStringLiteral("ColorHovered"), config.groove.colorHovered);
        readConfigValue(settings, QStringLiteral("Width"), config.groove.width);
        readConfigValue(settings, QStringLiteral("MidMarkerHeight"), config.groove.midMarkerHeight);
        settings.endGroup();
        settings.endGroup();
        // Read after the Slider group is closed, so these two keys sit at the level the caller had
        // open and not under Slider.
        readConfigValue(settings, QStringLiteral("HorizontalToolTipOffset"), config.horizontalToolTipOffset);
        readConfigValue(settings, QStringLiteral("VerticalToolTipOffset"), config.verticalToolTipOffset);
        return config;
    }

    // Sets the offsets shared by all sliders; until then both are (0, 0). The vertical one comes
    // first, and as both are points the compiler will not notice them swapped.
    void Slider::initStaticVars(const QPoint& verticalToolTipOffset, const QPoint& horizontalToolTipOffset)
    {
        s_verticalToolTipOffset = verticalToolTipOffset;
        s_horizontalToolTipOffset = horizontalToolTipOffset;
    }

    // The outer Slider is a plain QWidget and the QSlider inside it is polished on its own, so a
    // widget matches at most one of the two casts and each of the pair gets its class in its own
    // call.
    bool Slider::polish(Style*, QWidget* widget, const Config&)
    {
        if (auto* slider = qobject_cast<Slider*>(widget))
        {
            setOrientationClass(slider, slider->orientation());
        }
        if (auto* inner = qobject_cast<QSlider*>(widget))
        {
            setOrientationClass(inner, inner->orientation());
        }
        return false;
    }

    int Slider::sliderThickness(const Style* style, const QStyleOption* option, const QWidget* widget, const Config& config)
    {
        // gradient slider
        if (isGradient(widget))
        {
            return isGradientSlider(widget) ? GradientSlider::sliderThickness(style, option, widget, config.gradientSlider) : -1;
        }
        // The same number serves as thickness here and as length in sliderLength(), which makes
        // the handle's space square. The thickness also fixes how far getVisibleGrooveRect() pulls
        // in the ends of the track.
        return config.handle.size;
    }

    int Slider::sliderLength(const Style* style, const QStyleOption* option, const QWidget* widget, const Config& config)
    {
        // gradient slider
        if (isGradient(widget))
        {
            return isGradientSlider(widget) ? GradientSlider::sliderLength(style, option, widget, config.gradientSlider) : -1;
        }
        return config.handle.size;
    }

    // Keeps the common style's length along the track, replaces the size across it with the
    // configured width, and centres the result. In a slider 12 pixels high, whose centre is row 5,
    // a groove 2 wide covers rows 5 and 6.
    QRect Slider::sliderGrooveRect(const Style* style, const QStyleOptionSlider* option, const QWidget* widget,
                                   const Config& config)
    {
        if (isGradient(widget))
        {
            // gradient slider
            return isGradientSlider(widget) ? GradientSlider::sliderGrooveRect(style, option, widget, config.gradientSlider) : QRect();
        }
        const QRect groove = commonSubControl(style, option, QStyle::SC_SliderGroove, widget);
        const QPoint centre = widget ? widget->rect().center() : option->rect.center();
        QRect result;
        if (option->orientation == Qt::Horizontal)
        {
            result = QRect(0, 0, groove.width(), config.groove.width);
        }
        else
        {
            result = QRect(0, 0, config.groove.width, groove.height());
        }
        result.moveCenter(centre);
        return result;
    }

    // Along the track the handle's centre comes from the common style, which places it by the
    // slider position; across the track it comes from the groove, so the two stay lined up.
    // Hovered, it has the common style's full size, otherwise the smaller size without margin,
    // shrunk around the same centre.
    QRect Slider::sliderHandleRect(const Style* style, const QStyleOptionSlider* option, const QWidget* widget,
                                   const Config& config, bool isHovered)
    {
        if (isGradient(widget))
        {
            // gradient slider
            return isGradientSlider(widget) ? GradientSlider::sliderHandleRect(style, option, widget, config.gradientSlider) : QRect();
        }
        const QRect groove = sliderGrooveRect(style, option, widget, config);
        const QRect handle = commonSubControl(style, option, QStyle::SC_SliderHandle, widget);
        QRect result(QPoint(0, 0), isHovered ? handle.size() : QSize(config.handle.sizeMinusMargin, config.handle.sizeMinusMargin));
        result.moveCenter(option->orientation == Qt::Horizontal ? QPoint(handle.center().x(), groove.center().y())
                                                                : QPoint(groove.center().x(), handle.center().y()));
        return result;
    }

    void Slider::drawMidPointMarker(QPainter* painter, const Config& config, Qt::Orientation orientation,
                                    const QRect& grooveRect, const QColor& color)
    {
        // The marker stands across the groove, so the two measures swap with the orientation. Half
        // of size minus one matches how QRect rounds its centre: 16 high around row 50 starts at
        // 43, ends at 58 and has its centre at 50 again.
        const int wide = orientation == Qt::Horizontal ? config.groove.width : config.groove.midMarkerHeight;
        const int high = orientation == Qt::Horizontal ? config.groove.midMarkerHeight : config.groove.width;
        const QPoint centre = grooveRect.center();
        painter->fillRect(QRect(centre.x() - (wide - 1) / 2, centre.y() - (high - 1) / 2, wide, high), color);
    }

    void Slider::drawHandle(const QStyleOption* option, QPainter* painter, const Config&, const QRect& handleRect,
                            const QColor& color)
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option->state & QStyle::State_Enabled)
        {
            painter->setPen(Qt::NoPen);
        }
        else
        {
            // A disabled handle gets an outline in the window colour, which sets it off from what
            // lies beneath. Only the pen's brush is replaced; its width and style stay the
            // painter's.
            QPen pen = painter->pen();
            pen.setBrush(option->palette.brush(option->palette.currentColorGroup(), QPalette::Window));
            painter->setPen(pen);
        }
        painter->setBrush(color);
        // A radius of 100 is more than half the handle, and Qt limits it to half, so a square
        // rectangle comes out as a circle.
        painter->drawRoundedRect(handleRect, 100, 100);
        painter->restore();
    }

    // Paints groove, filled part and handle in that order. True means the slider has been painted.
    // A QSlider that is not the direct child of a Slider gets false and no paint, since the
    // visible groove is asked of that parent.
    bool Slider::drawSlider(const Style* style, const QStyleOption* option, QPainter* painter, const QWidget* widget,
                            const Config& config)
    {
        const auto* sliderOption = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (sliderOption && isGradient(widget))
        {
            // gradient slider
            return isGradientSlider(widget) && GradientSlider::drawSlider(style, sliderOption, painter, widget, config.gradientSlider);
        }
        const auto* inner = qobject_cast<const QSlider*>(widget);
        const auto* slider = inner ? qobject_cast<const Slider*>(inner->parentWidget()) : nullptr;
        if (!slider || !sliderOption)
        {
            return false;
        }
        const QRect groove = slider->getVisibleGrooveRect();
        const QRect handle = sliderHandleRect(style, sliderOption, widget, config, false);
        const bool enabled = option->state & QStyle::State_Enabled;
        const QColor handleColor = enabled ? config.handle.color : config.handle.disabledColor;
        const bool horizontal = sliderOption->orientation == Qt::Horizontal;
        if (!enabled)
        {
            // The groove stops 5 pixels short of the handle on both sides.
            if (horizontal)
            {
                // With a handle covering x 96 to 103 the groove is painted up to 91 and again from
                // 108. Close to an end one of the two pieces has no width left, and fill() skips
                // it.
                fill(painter, groove.topLeft(), QPoint(handle.left() - 5, groove.bottom()), config.groove.color);
                fill(painter, QPoint(handle.right() + 5, groove.top()), groove.bottomRight(), config.groove.color);
            }
            else
            {
                fill(painter, groove.topLeft(), QPoint(groove.right(), handle.top() - 5), config.groove.color);
                fill(painter, QPoint(groove.left(), handle.bottom() + 5), groove.bottomRight(), config.groove.color);
            }
        }
        else
        {
            painter->fillRect(groove, config.groove.color);
            const QPoint centre = groove.center();
            if (Style::hasClass(widget, MidPointClass))
            {
                if (horizontal)
                {
                    // The coloured part runs between the centre and the handle, whichever comes
                    // first: with the centre at 100, a handle starting at 40 colours 40 to 100 and
                    // one starting at 150 colours 100 to 150. The smaller and larger bounds keep
                    // the rectangle from turning inside out.
                    painter->fillRect(QRect(QPoint(qMin(centre.x(), handle.left()), groove.top()),
                                            QPoint(qMax(centre.x(), handle.left()), groove.bottom())),
                                      handleColor);
                }
                else
                {
                    painter->fillRect(QRect(QPoint(groove.left(), qMin(centre.y(), handle.bottom())),
                                            QPoint(groove.right(), qMax(centre.y(), handle.bottom()))),
                                      handleColor);
                }
                drawMidPointMarker(painter, config, sliderOption->orientation, groove, handleColor);
            }
            else if (horizontal)
            {
                fill(painter, groove.topLeft(), QPoint(handle.left(), groove.bottom()), handleColor);
            }
            else
            {
                // A vertical slider has its minimum at the bottom, so the filled part reaches from
                // the handle down, not from the top.
                fill(painter, QPoint(groove.left(), handle.top()), groove.bottomRight(), handleColor);
            }
        }
        // Painted last, as the filled part and the midpoint marker may run underneath the handle.
        drawHandle(option, painter, config, handle, handleColor);
        return true;
    }

    // The answer for Qt's hint on absolute setting: a press on the groove with one of these
    // buttons takes the handle straight to the pointer instead of moving it by a page.
    int Slider::styleHintAbsoluteSetButtons()
    {
        return int(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
    }

    // Replaces the whole class property instead of adding to it, so call it before giving the
    // slider other classes. Both widgets get it because drawSlider() looks for it on the inner
    // one.
    void Slider::applyMidPointStyle(Slider* slider)
    {
        slider->setProperty("class", MidPointClass);
        slider->m_slider->setProperty("class", MidPointClass);
    }

    Slider::Slider(QWidget* parent)
        : Slider(Qt::Horizontal, parent)
    {
    }

    Slider::~Slider()
    {
        // Has to happen in this destructor: the base destructor deletes the children, and the
        // inner slider may still be in the middle of the input event that led here.
        ClosedInCall::releaseWithOwner(this, m_slider);
    }

    bool Slider::event(QEvent* event)
    {
        // An event that hold() claims ends here and does not reach QWidget.
        return ClosedInCall::hold(this, event) || QWidget::event(event);
    }

    // Callers take false to mean that the listener closed this slider: they must return at once,
    // without touching a member.
    bool Slider::tellValue(const std::function<void()>& tell)
    {
        // A value comes from inside the inner slider's key press, wheel or drag, and whoever hears it may close this
        // slider (an editor rebuilding its rows): the inner one outlives it until its input is done.
        return ClosedInCall::run(this, m_slider, tell);
    }

    // Connects everything the two kinds of slider share. The inner valueChanged is left to the
    // subclasses, as each hands on its own type of value.
    Slider::Slider(Qt::Orientation orientation, QWidget* parent)
        : QWidget(parent)
        , m_slider(new CustomSlider(orientation, this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_slider);
        connect(m_slider, &CustomSlider::moveSlider, this, &Slider::sliderIsInMoving);
        // Turned off mid-drag, the inner slider lets go of its handle and the button's release never comes:
        // the drag ends with the handle, or every later change of the value would show the drag's tip.
        connect(m_slider, &QSlider::sliderReleased, this, [this] { sliderIsInMoving(false); });
        m_slider->installEventFilter(this);
        // The inner slider still works with its drag after it tells a move, a release or a step, from inside its own
        // mouse or key event: whoever hears them may close this slider. The press is told last of its event.
        connect(m_slider, &QSlider::sliderPressed, this, &Slider::sliderPressed);
        // Comes after the connection that ends the drag. Qt calls slots in the order they were
        // connected, so a listener to sliderReleased already finds IsSliderBeingMoved() false.
        ClosedInCall::passOn(m_slider, &QSlider::sliderReleased, this, &Slider::sliderReleased);
        connect(m_slider, &QSlider::sliderMoved, this, [this](int position) {
            tellValue([this, position] { Q_EMIT sliderMoved(position); });
        });
        connect(m_slider, &QSlider::actionTriggered, this, [this](int action) {
            tellValue([this, action] { Q_EMIT actionTriggered(action); });
        });
        // Lets the inner slider receive mouse moves with no button held.
        m_slider->setAttribute(Qt::WA_MouseTracking);
    }

    void Slider::setOrientation(Qt::Orientation orientation)
    {
        m_slider->setOrientation(orientation);
    }

    Qt::Orientation Slider::orientation() const
    {
        return m_slider->orientation();
    }

    // With tracking off the inner slider changes its value only when the handle is let go, while
    // sliderMoved still follows the drag.
    void Slider::setTracking(bool enable)
    {
        m_slider->setTracking(enable);
    }

    bool Slider::hasTracking() const
    {
        return m_slider->hasTracking();
    }

    void Slider::setToolTipFormatting(const QString& prefix, const QString& postfix)
    {
        m_toolTipPrefix = prefix;
        m_toolTipPostfix = postfix;
    }

    // The flag does two jobs: it lets a changed value show its tooltip, and it suspends the event
    // filter's handling while the drag lasts.
    void Slider::sliderIsInMoving(bool moving)
    {
        m_moving = moving;
    }

    bool Slider::IsSliderBeingMoved() const
    {
        return m_moving;
    }

    // Takes the raw step of the inner slider; hoverValueText() of the subclass turns it into text.
    // The three parts are put in by one arg() call, so a percent sign with a digit in the prefix
    // is not mistaken for a place to fill.
    void Slider::ShowValueToolTip(int sliderValue)
    {
        const QString text = QStringLiteral("%1%2%3").arg(m_toolTipPrefix, hoverValueText(sliderValue), m_toolTipPostfix);
        const bool horizontal = orientation() == Qt::Horizontal;
        const QPoint offset = m_toolTipOffset + (horizontal ? s_horizontalToolTipOffset : s_verticalToolTipOffset);
        // pos() is relative to the parent, so the parent has to map it; a slider without one maps
        // its own corner. Both give the top left corner on the screen.
        const QPoint origin = parentWidget() ? parentWidget()->mapToGlobal(pos()) : mapToGlobal(QPoint(0, 0));
        showHoverToolTip(text, origin, m_slider, this, width(), height(), offset);
    }

    // The tip follows the cursor along the track and keeps a fixed distance across it, above a
    // horizontal slider and to the right of a vertical one. With the slider's corner at y 300,
    // height 20, cursor at x 500 and offset (-8, -16), it appears at (492, 264).
    void Slider::showHoverToolTip(const QString& text, const QPoint& globalPosition, QSlider* slider, QWidget* toolTipParent,
        int width, int height, const QPoint& toolTipOffset)
    {
        const QPoint cursor = QCursor::pos();
        const QPoint position = slider->orientation() == Qt::Horizontal
            ? QPoint(cursor.x() + toolTipOffset.x(), globalPosition.y() - height + toolTipOffset.y())
            : QPoint(globalPosition.x() + width + toolTipOffset.x(), cursor.y() + toolTipOffset.y());
        QToolTip::showText(position, text, toolTipParent);
        slider->update();
    }

    // Vertical positions are measured up from the bottom, as the minimum lies there. For 0 to 100
    // over 200 pixels, x 50 gives 25, while y 50 with the bottom at 200 gives 75. Positions beyond
    // the track give the nearer end.
    int Slider::valueFromPosition(QSlider* slider, const QPoint& pos, int width, int height, int bottom)
    {
        if (slider->orientation() == Qt::Horizontal)
        {
            return QStyle::sliderValueFromPosition(slider->minimum(), slider->maximum(), pos.x(), width, false);
        }
        return QStyle::sliderValueFromPosition(slider->minimum(), slider->maximum(), bottom - pos.y(), height, false);
    }

    // The part of the groove the handle's centre can reach: half a handle is missing at each end,
    // so a groove of 200 with thickness 12 leaves 188 pixels, from 6 to 193. The option is filled
    // by hand because QSlider's own initStyleOption() is protected.
    QRect Slider::getVisibleGrooveRect() const
    {
        QStyleOptionSlider option;
        option.initFrom(m_slider);
        option.orientation = m_slider->orientation();
        option.minimum = m_slider->minimum();
        option.maximum = m_slider->maximum();
        option.sliderPosition = m_slider->sliderPosition();
        option.sliderValue = m_slider->value();
        option.subControls = QStyle::SC_All;
        const int thickness = m_slider->style()->pixelMetric(QStyle::PM_SliderThickness, &option, m_slider);
        QRect groove = m_slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, m_slider);
        const QPoint centre = groove.center();
        if (option.orientation == Qt::Horizontal)
        {
            groove.setWidth(groove.width() - thickness);
        }
        else
        {
            groove.setHeight(groove.height() - thickness);
        }
        groove.moveCenter(centre);
        return groove;
    }

    // Has to agree with where getVisibleGrooveRect() begins: a thickness of 12 gives 6 in both.
    int Slider::getVisibleGrooveStart() const
    {
        QStyleOptionSlider option;
        option.initFrom(m_slider);
        return m_slider->style()->pixelMetric(QStyle::PM_SliderThickness, &option, m_slider) / 2;
    }

    int Slider::getVisibleGrooveLength() const
    {
        const QRect groove = getVisibleGrooveRect();
        return orientation() == Qt::Horizontal ? groove.width() : groove.height();
    }

    // Counted from the left or the top, in the slider's coordinates, and negative before the
    // groove begins.
    int Slider::getDistanceFromVisibleGrooveStart(const QPoint& point) const
    {
        return (orientation() == Qt::Horizontal ? point.x() : point.y()) - getVisibleGrooveStart();
    }

    // Looks only along the track and counts both ends in; how far the point lies to the side of
    // the groove makes no difference.
    bool Slider::isPointInVisibleGrooveArea(const QPoint& point) const
    {
        const int distance = getDistanceFromVisibleGrooveStart(point);
        return distance >= 0 && distance <= getVisibleGrooveLength();
    }

    // The distance counts from the top while a vertical minimum is at the bottom, so the scale is
    // turned over for that case. With 0 to 100 on 188 pixels starting at 6, y 6 gives 100 and y 53
    // gives 75. The result is a step of the inner slider, also for a SliderDouble.
    int Slider::valueFromPos(const QPoint& point) const
    {
        return QStyle::sliderValueFromPosition(m_slider->minimum(), m_slider->maximum(),
                                               getDistanceFromVisibleGrooveStart(point), getVisibleGrooveLength(),
                                               orientation() == Qt::Vertical);
    }

    QSize Slider::sizeHint() const
    {
        return m_slider->sizeHint();
    }

    QSize Slider::minimumSizeHint() const
    {
        return m_slider->minimumSizeHint();
    }

    // Sees the inner slider's events first. Returning true stops a tooltip request there while the
    // slider is enabled and at rest; a disabled or dragged one lets it through.
    bool Slider::eventFilter(QObject* watched, QEvent* event)
    {
        if (isEnabled() && !m_moving)
        {
            if (event->type() == QEvent::ToolTip)
            {
                return true;
            }
            if (event->type() == QEvent::Leave)
            {
                m_mousePos = QPoint();
            }
        }
        return QObject::eventFilter(watched, event);
    }

    SliderInt::SliderInt(QWidget* parent)
        : SliderInt(Qt::Horizontal, parent)
    {
    }

    SliderInt::SliderInt(Qt::Orientation orientation, QWidget* parent)
        : Slider(orientation, parent)
    {
        // Listeners are told first, and the tooltip follows only if the slider is still there
        // afterwards; reading the drag flag before that check could touch a deleted object.
        connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
            if (!tellValue([this, value] { Q_EMIT valueChanged(value); }))
            {
                return;
            }
            if (IsSliderBeingMoved())
            {
                ShowValueToolTip(value);
            }
        });
        connect(m_slider, &QSlider::rangeChanged, this, &SliderInt::rangeChanged);
    }

    // QSlider limits the value to the range and emits valueChanged only when it really changes.
    void SliderInt::setValue(int value)
    {
        m_slider->setValue(value);
    }

    int SliderInt::value() const
    {
        return m_slider->value();
    }

    // Qt keeps the range in order: a minimum of 50 over a maximum of 10 raises the maximum to 50.
    // The value is pulled into the new range, which can emit valueChanged.
    void SliderInt::setMinimum(int minimum)
    {
        m_slider->setMinimum(minimum);
    }

    int SliderInt::minimum() const
    {
        return m_slider->minimum();
    }

    // A maximum below the minimum takes the minimum down with it.
    void SliderInt::setMaximum(int maximum)
    {
        m_slider->setMaximum(maximum);
    }

    int SliderInt::maximum() const
    {
        return m_slider->maximum();
    }

    void SliderInt::setRange(int minimum, int maximum)
    {
        m_slider->setRange(minimum, maximum);
    }

    QString SliderInt::hoverValueText(int sliderValue) const
    {
        return QStringLiteral("%1").arg(sliderValue);
    }

    SliderDouble::SliderDouble(QWidget* parent)
        : SliderDouble(Qt::Horizontal, parent)
    {
    }

    SliderDouble::SliderDouble(Qt::Orientation orientation, QWidget* parent)
        : Slider(orientation, parent)
    {
        // Gives the inner slider its steps before valueChanged is connected, so setting up the
        // range tells no value.
        setRange(0.0, 1.0, 100);
        connect(m_slider, &QSlider::valueChanged, this, [this](int step) {
            if (!tellValue([this, step] { Q_EMIT valueChanged(calculateRealSliderValue(step)); }))
            {
                return;
            }
            if (IsSliderBeingMoved())
            {
                ShowValueToolTip(step);
            }
        });
    }

    // The handle keeps its step, not its real value: at step 50 of 100, going from 0..1 to 0..10
    // turns 0.5 into 5. A caller who wants the old value back has to set it again.
    void SliderDouble::setRange(double minimum, double maximum, int numSteps)
    {
        // A bound of no finite number keeps the bound there is: no step of the track maps onto an infinite span, and
        // every value of one that is not a number is not a number either, which the slider would hand on as its value.
        minimum = std::isfinite(minimum) ? minimum : m_minimum;
        maximum = std::isfinite(maximum) ? maximum : m_maximum;
        m_slider->setRange(0, numSteps);
        m_maximum = maximum;
        m_minimum = minimum;
        // The step count is a divisor in calculateRealSliderValue(), so zero is stored as 1. The
        // track then has the single step 0, which stands for the minimum.
        m_numSteps = numSteps == 0 ? 1 : numSteps;
        Q_EMIT rangeChanged(minimum, maximum, numSteps);
    }

    void SliderDouble::setMinimum(double minimum)
    {
        setRange(minimum, m_maximum, m_numSteps);
    }

    double SliderDouble::minimum() const
    {
        return m_minimum;
    }

    void SliderDouble::setMaximum(double maximum)
    {
        setRange(m_minimum, maximum, m_numSteps);
    }

    double SliderDouble::maximum() const
    {
        return m_maximum;
    }

    void SliderDouble::setNumSteps(int steps)
    {
        setRange(m_minimum, m_maximum, steps);
    }

    int SliderDouble::numSteps() const
    {
        return m_numSteps;
    }

    double SliderDouble::value() const
    {
        return calculateRealSliderValue(m_slider->value());
    }

    void SliderDouble::setValue(double value)
    {
        // Beyond the range the handle stands at the near end, also on a bent scale, whose logarithms have no answer there.
        if (!std::isnan(value))
        {
            // The bounds are sorted because the minimum may be the larger of the two, and qBound()
            // needs them in order.
            value = qBound(qMin(m_minimum, m_maximum), value, qMax(m_minimum, m_maximum));
        }
        // A value between two steps goes to the one nearer the minimum, so value() can differ from
        // what was set: on 0..1 with 100 steps, 0.509 lands on step 50 and reads back as 0.5.
        m_slider->setValue(stepWithin(m_slider, convertToSliderValue(value)));
    }

    // Bends the scale and moves the handle so that it still stands for the same value, to within a
    // step. The value must be read before the midpoint changes, as the same step means another
    // value afterwards. Only this object's signals are blocked, so listeners hear nothing while
    // the inner slider still updates.
    void SliderDouble::setCurveMidpoint(double midpoint)
    {
        const QSignalBlocker blocker(this);
        const double current = value();
        m_curveMidpoint = qBound(0.0, midpoint, 1.0);
        m_slider->setValue(stepWithin(m_slider, convertToSliderValue(current)));
    }

    // Spreads the steps evenly over the range and then applies the bend: step 25 of 100 on 0..10
    // is 2.5 on an even scale.
    double SliderDouble::calculateRealSliderValue(int step) const
    {
        const double linear = double(step) / m_numSteps * (m_maximum - m_minimum) + m_minimum;
        return convertFromSliderValue(linear);
    }

    double SliderDouble::convertToSliderValue(double value) const
    {
        return convertPowerCurveValue(value, false);
    }

    double SliderDouble::convertFromSliderValue(double linear) const
    {
        return convertPowerCurveValue(linear, true);
    }

    // Maps both ways between an even and a bent scale. The midpoint is the share of the range
    // reached at half the track, and 0.5 is the even scale. The two directions differ in units:
    // from the slider, a number within the range gives another such number; towards it, a real
    // value gives a step, which may still have a fraction.
    double SliderDouble::convertPowerCurveValue(double value, bool fromSlider) const
    {
        const double min = m_minimum;
        const double max = m_maximum;
        // On an empty range this is zero by zero, not a number. From the slider it is then not
        // used; towards the slider it becomes a step that is not a number, for which stepWithin()
        // leaves the handle alone.
        const double t = (value - min) / (max - min);
        // An empty range has one value whatever the bend, and the curve's logarithms have no answer for it.
        const bool linear = std::abs(m_curveMidpoint - 0.5) <= 0.001 || min == max;
        // A midpoint at an end would make the logarithms infinite and every value not a number: the scale
        // bends as far as a thousandth short of the end instead.
        const double midpoint = qBound(0.001, m_curveMidpoint, 0.999);
        if (fromSlider)
        {
            // At a midpoint of one half the divisor and the logarithm below both become zero, so
            // the even scale cannot go through the formula and is answered directly.
            if (linear)
            {
                return value;
            }
            if (t <= 0.0 || t >= 1.0)
            {
                return t <= 0.0 ? min : max;
            }
            // An exponential through three points: the minimum at the start, m at half the track
            // and the maximum at the end. For 0..100 with midpoint 0.25, m is 25 and the formula
            // becomes 12.5 * 9^t - 12.5, which gives 0, 25 and 100 for t of 0, 0.5 and 1.
            const double m = min + midpoint * (max - min);
            const double k = std::log((max - m) / (m - min));
            const double e = max + min - 2 * m;
            return (m - min) * (m - min) / e * std::exp(2 * k * t) + (min * max - m * m) / e;
        }
        if (linear)
        {
            return std::trunc(t * m_numSteps);
        }
        const double a = m_slider->minimum();
        const double b = m_slider->maximum();
        // The ends of the range are the ends of the track, both ways: the logarithms' rounding would leave the
        // handle a step short of them, which on a steep bend is far from the value asked for.
        if (t <= 0.0 || t >= 1.0)
        {
            return t <= 0.0 ? a : b;
        }
        // The inverse of the curve above, worked out in steps instead of values. With 100 steps
        // and midpoint 0.25, a value a quarter into the range has y 25, and ln(37.5 / 12.5) / (2
        // ln 3) * 100 comes to 50, half the track. Change one direction only together with the
        // other, or a value set would not read back.
        const double g = a + midpoint * (b - a);
        const double h = std::log((b - g) / (g - a));
        const double l = a + b - 2 * g;
        const double y = t * m_numSteps;
        return std::log((y - (a * b - g * g) / l) / ((g - a) * (g - a) / l)) / (2 * h) * (b - a) + a;
    }

    // The argument is a step, so it goes through the scale first and the tip shows the same number
    // valueChanged carries, rounded for display.
    QString SliderDouble::hoverValueText(int sliderValue) const
    {
        return QStringLiteral("%1").arg(toString(calculateRealSliderValue(sliderValue), m_decimals, locale(), false, true));
    }
} // namespace VqQtComponents
