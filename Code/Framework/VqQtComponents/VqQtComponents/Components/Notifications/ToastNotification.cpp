/*
 * Runs a toast's life as a chain of events. Showing it starts a fade-in, the end of that fade
 * calls StartTimer, the timer's timeout calls FadeOut, and the end of the second fade accepts the
 * dialog, which hides it. Both fades share the one pointer m_fadeAnimation, and hideEvent stops
 * the fade and the timer wherever the chain has got to, so the toast can be shown again. The
 * hidden signal is held back by a flag and a depth count until the outermost hiding call has
 * finished with the object.
 */
#include <VqQtComponents/Components/Notifications/ToastNotification.h>

#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/Utilities/ButtonInClick.h>

#include <QCursor>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace VqQtComponents
{
    namespace
    {
        //! The timer and the animation count milliseconds in an int: a longer time is held
        //! at the longest they can count instead of wrapping to a short or negative one.
        int timerMilliseconds(std::chrono::milliseconds time)
        {
            // The template argument is spelled out because the count and the two int bounds differ
            // in type. A time of -5 becomes 0, and 30 days (2,592,000,000 ms) becomes
            // 2,147,483,647 ms, a little under 25 days.
            return int(std::clamp<std::chrono::milliseconds::rep>(time.count(), 0, std::numeric_limits<int>::max()));
        }

        //! A screen coordinate in whole pixels, truncated; none for one that is no finite number. A place beyond
        //! the farthest a widget can be is held there: converted as it is, it would be undefined.
        std::optional<int> pixelCoordinate(double coordinate)
        {
            // This test has to come before the clamp: NaN compares false with both bounds, so it
            // would pass through unchanged and make the conversion to int undefined.
            if (!std::isfinite(coordinate))
            {
                return std::nullopt;
            }
            // Truncation goes towards zero, so 10.9 becomes 10 and -10.9 becomes -10.
            return int(std::clamp(coordinate, -double(QWIDGETSIZE_MAX), double(QWIDGETSIZE_MAX)));
        }
    } // namespace

    // buildForm has to run before the icon, the texts and the connections are set, because it
    // creates the labels and the button they use. The configuration is kept as a copy for
    // IsDuplicate to compare with later.
    ToastNotification::ToastNotification(QWidget* parent, const ToastConfiguration& configuration)
        : QDialog(parent, Qt::FramelessWindowHint)
        , m_configuration(configuration)
        , m_closeOnClick(configuration.m_dismissOnClick)
        , m_borderRadius(configuration.m_cornerRadius)
        , m_fadeDuration(configuration.m_fadeTime)
    {
        setProperty("HasNoWindowDecorations", true);
        setAttribute(Qt::WA_ShowWithoutActivating);
        if (m_borderRadius != 0)
        {
            setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
            // Lets the desktop show through the corners that paintEvent leaves unpainted outside
            // the rounded rectangle.
            setAttribute(Qt::WA_TranslucentBackground);
        }

        buildForm();
        Style::initializeResources();
        QIcon icon;
        switch (configuration.m_type)
        {
        case ToastType::Information:
            icon = QIcon(QStringLiteral(":/stylesheet/img/logging/information.svg"));
            break;
        case ToastType::Warning:
            icon = QIcon(QStringLiteral(":/stylesheet/img/logging/warning.svg"));
            break;
        case ToastType::Error:
            icon = QIcon(QStringLiteral(":/stylesheet/img/logging/error.svg"));
            break;
        case ToastType::CustomIcon:
            icon = QIcon(configuration.m_iconPath);
            break;
        }
        // Asked for at 64 by 64, while the label is at most 32 by 32 and scales its contents, so a
        // full-size icon is drawn at half size.
        m_iconLabel->setPixmap(icon.pixmap(64, 64, QIcon::Normal, QIcon::Off));
        // Titles and descriptions carry outside text (file and asset names, messages read from files or sent by
        // peers): read as mark-up, an <img> naming a FIFO would make the label open it and hold the GUI thread.
        m_titleLabel->setTextFormat(Qt::PlainText);
        m_mainLabel->setTextFormat(Qt::PlainText);
        m_titleLabel->setText(configuration.m_titleText);
        m_mainLabel->setText(configuration.m_descriptionText);
        if (configuration.m_descriptionText.isEmpty())
        {
            m_mainLabel->hide();
            // Taking the label out of the layout does not delete it: it remains a child of the
            // text frame, so mainLabel() still returns a valid pointer.
            m_mainLabel->parentWidget()->layout()->removeWidget(m_mainLabel);
        }

        // A display time of 0 or less gives an interval of 0, which StartTimer takes to mean that
        // the toast stays until dismissed.
        m_lifeSpan.setInterval(timerMilliseconds(configuration.m_displayTime));
        // One span on screen: a repeating timer would restart the fade-out while it runs,
        // and a display time shorter than the fade would then never close the toast.
        m_lifeSpan.setSingleShot(true);
        // The button follows the same setting as a click on the toast itself, so with it off
        // neither of them closes the toast.
        m_closeButton->setVisible(m_closeOnClick);
        // Whoever hears the toast close may close the window it is in, while the button is still in its click.
        connect(m_closeButton, &QToolButton::clicked, this,
            [this] { ButtonInClick::run(m_buttonInClick, m_closeButton, this, [this] { accept(); }); });
        connect(&m_lifeSpan, &QTimer::timeout, this, &ToastNotification::FadeOut);
    }

    ToastNotification::~ToastNotification()
    {
        ButtonInClick::releaseWithOwner(m_buttonInClick, this);
        // Deleted here rather than with the other children, which the base class destroys only
        // after this class's members are gone. With no fade the pointer is null and the delete
        // does nothing.
        delete m_fadeAnimation.data();
    }

    // Lays out an icon strip on the left and a text column on the right, the title row above the
    // description. The icon and both texts set here are placeholders that the constructor
    // overwrites.
    void ToastNotification::buildForm()
    {
        if (objectName().isEmpty())
        {
            setObjectName(QStringLiteral("ToastNotification"));
        }
        resize(225, 48);
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        setMinimumSize(225, 0);
        auto* layout = new QHBoxLayout(this);
        layout->setObjectName(QStringLiteral("horizontalLayout"));
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout's minimum size becomes the toast's, so a long title or description makes the
        // window larger instead of being cut off.
        layout->setSizeConstraint(QLayout::SetMinimumSize);

        auto* iconFrame = new QFrame(this);
        iconFrame->setObjectName(QStringLiteral("icon_frame"));
        iconFrame->setFrameShape(QFrame::NoFrame);
        iconFrame->setFrameShadow(QFrame::Raised);
        iconFrame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        iconFrame->setAutoFillBackground(false);
        iconFrame->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 20);"));
        auto* iconLayout = new QVBoxLayout(iconFrame);
        iconLayout->setObjectName(QStringLiteral("verticalLayout_2"));
        iconLayout->setSpacing(0);
        iconLayout->setContentsMargins(5, 0, 5, 0);
        m_iconLabel = new QLabel(iconFrame);
        m_iconLabel->setObjectName(QStringLiteral("iconLabel"));
        m_iconLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        m_iconLabel->setMaximumSize(32, 32);
        // The frame's style sheet has no selector and so reaches its children too. Without this
        // fully transparent background the tint would be painted a second time behind the icon.
        m_iconLabel->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 0);"));
        m_iconLabel->setScaledContents(true);
        m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/stylesheet/img/logging/information.svg")));
        iconLayout->addWidget(m_iconLabel);
        layout->addWidget(iconFrame);

        auto* textFrame = new QFrame(this);
        textFrame->setObjectName(QStringLiteral("text_frame"));
        textFrame->setFrameShape(QFrame::NoFrame);
        textFrame->setFrameShadow(QFrame::Raised);
        textFrame->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        auto* textLayout = new QVBoxLayout(textFrame);
        textLayout->setObjectName(QStringLiteral("verticalLayout"));
        textLayout->setSpacing(3);
        textLayout->setContentsMargins(10, 5, 5, 5);

        auto* titleFrame = new QFrame(textFrame);
        titleFrame->setObjectName(QStringLiteral("titleFrame"));
        titleFrame->setFrameShape(QFrame::NoFrame);
        titleFrame->setFrameShadow(QFrame::Raised);
        titleFrame->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        auto* titleLayout = new QHBoxLayout(titleFrame);
        titleLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
        titleLayout->setSpacing(5);
        titleLayout->setContentsMargins(0, 0, 0, 0);
        m_titleLabel = new QLabel(tr("Invalid Connection"), titleFrame);
        m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
        m_titleLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        titleLayout->addWidget(m_titleLabel);
        // Takes up the spare width, which keeps the close button at the right edge however short
        // the title is.
        titleLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        m_closeButton = new QToolButton(titleFrame);
        m_closeButton->setObjectName(QStringLiteral("closeButton"));
        m_closeButton->setIcon(QIcon(QStringLiteral(":/stylesheet/img/close_x.svg")));
        m_closeButton->setText(tr("..."));
        titleLayout->addWidget(m_closeButton);
        textLayout->addWidget(titleFrame);

        m_mainLabel = new QLabel(tr("Types are not a match."), textFrame);
        m_mainLabel->setObjectName(QStringLiteral("mainLabel"));
        m_mainLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
        textLayout->addWidget(m_mainLabel);
        layout->addWidget(textFrame);
    }

    // Callers connect to finished only after this returns, so the duration must be above 0: an
    // animation of zero length would finish inside start(), before anyone listens. Both callers
    // deal with that case first.
    void ToastNotification::startFade(qreal from, qreal to)
    {
        // A fade asked for while another runs (a fade-out in the middle of the fade-in, a second fade-out)
        // replaces it; the one replaced would otherwise be left behind, stopped and owned by nobody.
        if (m_fadeAnimation)
        {
            // An animation stopped before its end does not emit finished, so a replaced fade-in
            // does not start the timer and a replaced fade-out does not close the toast.
            m_fadeAnimation->stop();
            m_fadeAnimation->deleteLater();
        }
        m_fadeAnimation = new QPropertyAnimation(this, "windowOpacity", this);
        m_fadeAnimation->setDuration(timerMilliseconds(m_fadeDuration));
        m_fadeAnimation->setStartValue(from);
        m_fadeAnimation->setEndValue(to);
        m_fadeAnimation->start();
    }

    void ToastNotification::showEvent(QShowEvent* event)
    {
        QDialog::showEvent(event);
        // A toast shown again after an earlier fade-out counts as fresh.
        m_fadingOut = false;
        if (m_fadeDuration.count() <= 0)
        {
            StartTimer();
            return;
        }
        startFade(0.0, 1.0);
        connect(m_fadeAnimation, &QPropertyAnimation::finished, this, &ToastNotification::StartTimer);
    }

    void ToastNotification::StartTimer()
    {
        if (m_fadeAnimation)
        {
            // This slot can be running inside the animation's own finished signal, so the sender
            // may only be deleted later. Clearing the pointer makes isFading() false at once.
            m_fadeAnimation->deleteLater();
            m_fadeAnimation = nullptr;
        }
        // A QTimer with interval 0 would fire on the next pass of the event loop and close a toast
        // that is meant to stay.
        if (m_lifeSpan.interval() != 0)
        {
            m_lifeSpan.start();
        }
    }

    void ToastNotification::FadeOut()
    {
        if (m_fadeDuration.count() <= 0)
        {
            accept();
            return;
        }
        m_fadingOut = true;
        // Starts from the present opacity: a fade-in interrupted at 0.4 goes from 0.4 down to 0
        // instead of jumping to full first.
        startFade(windowOpacity(), 0.0);
        connect(m_fadeAnimation, &QPropertyAnimation::finished, this, &QDialog::accept);
    }

    void ToastNotification::hideEvent(QHideEvent* event)
    {
        QDialog::hideEvent(event);
        m_fadingOut = false;
        m_lifeSpan.stop();
        if (m_fadeAnimation)
        {
            m_fadeAnimation->stop();
            m_fadeAnimation->deleteLater();
            m_fadeAnimation = nullptr;
        }
        // Only noted here. With a depth above 0, setVisible or done is still on the stack and will
        // announce it on the way out.
        m_hiddenToAnnounce = true;
        if (m_hidingDepth == 0)
        {
            // Hidden by Qt itself (no call of ours around it): heard at once, as before.
            announceHidden();
        }
    }

    void ToastNotification::setVisible(bool visible)
    {
        if (visible)
        {
            QDialog::setVisible(visible);
            return;
        }
        const QPointer<ToastNotification> self(this);
        ++m_hidingDepth;
        QDialog::setVisible(false);
        // The order of the test matters: if the toast was deleted during the hiding, the short
        // circuit keeps the counter, a member of a dead object, from being touched.
        if (self && --m_hidingDepth == 0)
        {
            announceHidden();
        }
    }

    // QDialog::done hides the dialog through setVisible, so the depth goes 0, 1, 2, back to 1
    // without an announcement, and to 0 here. Listeners therefore hear of the hiding after the
    // dialog's own accepted or rejected and finished signals.
    void ToastNotification::done(int result)
    {
        const QPointer<ToastNotification> self(this);
        ++m_hidingDepth;
        QDialog::done(result);
        if (self && --m_hidingDepth == 0)
        {
            announceHidden();
        }
    }

    void ToastNotification::announceHidden()
    {
        if (m_hiddenToAnnounce)
        {
            // Cleared before the signal, since a listener may show and hide the toast again or
            // delete it; nothing of the object is used after the emit. Hiding a toast that is
            // already hidden brings no hide event, so the flag stays false and no signal is sent.
            m_hiddenToAnnounce = false;
            Q_EMIT ToastNotificationHidden();
        }
    }

    void ToastNotification::mousePressEvent(QMouseEvent* event)
    {
        if (!m_closeOnClick)
        {
            event->ignore();
            return;
        }
        // Whoever hears of the click may delete the toast; one that is gone has nothing left to close.
        QPointer<ToastNotification> self(this);
        Q_EMIT ToastNotificationInteraction();
        if (self)
        {
            accept();
        }
    }

    bool ToastNotification::eventFilter(QObject* watched, QEvent* event)
    {
        // The type is tested first because the cast is valid only for a mouse event.
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        {
            accept();
        }
        return QDialog::eventFilter(watched, event);
    }

    void ToastNotification::paintEvent(QPaintEvent* event)
    {
        if (m_borderRadius == 0)
        {
            QDialog::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(Qt::black, Qt::SolidPattern));
        painter.drawRoundedRect(QRect(0, 0, width(), height()), m_borderRadius, m_borderRadius);
    }

    void ToastNotification::ShowToastAtCursor()
    {
        // Read before showing, so that the place is where the pointer was at the call.
        const QPoint pointer = QCursor::pos();
        show();
        // The height is read after show(), once the layout has sized the window. With the pointer
        // at (100, 200) and a height of 48 the toast goes to (116, 176).
        move(pointer.x() + 16, pointer.y() - height() / 2);
    }

    void ToastNotification::ShowToastAtPoint(const QPoint& point, const QPointF& anchorPoint)
    {
        // Shown first because UpdatePosition multiplies the anchor by the toast's actual size.
        show();
        UpdatePosition(point, anchorPoint);
    }

    void ToastNotification::UpdatePosition(const QPoint& point, const QPointF& anchorPoint)
    {
        // For a toast of 225 by 60, the point (500, 300) and the anchor (1, 1) give (275, 240),
        // which puts the bottom right corner on the point. The anchor (0, 0) puts the top left
        // corner there.
        const std::optional<int> x = pixelCoordinate(point.x() - anchorPoint.x() * width());
        const std::optional<int> y = pixelCoordinate(point.y() - anchorPoint.y() * height());
        // One bad coordinate cancels the whole move, so the toast never shifts along a single
        // axis.
        if (!x || !y)
        {
            return; // an anchor that names no place leaves the toast where it is
        }
        move(*x, *y);
    }

    bool ToastNotification::IsDuplicate(const ToastConfiguration& configuration) const
    {
        // Compares with the texts given at construction, not with what the labels show now, and
        // the comparison is case-sensitive.
        return configuration.m_titleText == m_configuration.m_titleText && configuration.m_descriptionText == m_configuration.m_descriptionText;
    }
} // namespace VqQtComponents
