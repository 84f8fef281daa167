/*
 * Shows a short message in a frameless top-level box and takes it away again without the caller's
 * help. The constructor starts a single-shot timer; its timeout or an early press leads to
 * TimerTimeOut, which fades the icon and the label. The label's fade also drives m_opacity, so
 * paintEvent thins the background in step, and its end runs FadeOutFinished, which reports the
 * window and schedules its deletion. The running timer doubles as the sign that no fade has begun
 * yet.
 */
#include <VqToolsFramework/UI/Slice/SliceOverridesNotificationWindow.h>
#include <VqToolsFramework/Resources/ToolsFrameworkResources.h>
#include <VqToolsFramework/UI/Slice/SliceOverridesNotificationWindowForm.h>

#include <QGraphicsOpacityEffect>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QRegion>
#include <QTimer>
#include <QToolButton>

namespace VqToolsFramework
{
    SliceOverridesNotificationWindow::SliceOverridesNotificationWindow(QWidget* parent, EType type, const QString& message)
        : QWidget(parent)
        , m_ui(new SliceOverridesNotificationWindowForm())
    {
        m_ui->setupUi(this);
        m_label = m_ui->label;
        m_iconButton = m_ui->toolButton;

        // Qt::Window makes this a top-level window although it has a parent: the parent still owns
        // it, but move() takes screen coordinates.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);

        // A rule needs its selector: without one Qt refuses the whole sheet and the button keeps its frame.
        m_iconButton->setStyleSheet("QToolButton { background-color: transparent; border: none; }");
        switch (type)
        {
        case Failure:
            InitToolsFrameworkResources();
            m_iconButton->setIcon(QIcon(":/PropertyEditor/Resources/save_fail.png"));
            break;
        case Success:
            m_iconButton->setIcon(QIcon(":/PropertyEditor/Resources/save_succeed.png"));
            break;
        }
        // The button takes mouse presses itself, so they do not reach mousePressEvent and need
        // their own slot.
        connect(m_iconButton, &QToolButton::pressed, this, &SliceOverridesNotificationWindow::IconPressed);

        m_label->setTextFormat(Qt::PlainText); // the message may name slices and paths, whatever characters they hold
        m_label->setText(message);
        m_label->setAttribute(Qt::WA_TranslucentBackground);

        m_opacity = 0.9f;
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &SliceOverridesNotificationWindow::TimerTimeOut);
        m_timer->start(DisplayMilliseconds);
    }

    SliceOverridesNotificationWindow::~SliceOverridesNotificationWindow()
    {
        // Sent while the object is still a full window, because the manager asks for its height to
        // close the gap. After a normal fade this is the second report, which the manager ignores
        // as unknown.
        emit RemoveNotificationWindow(this);
        delete m_ui;
    }

    void SliceOverridesNotificationWindow::paintEvent(QPaintEvent*)
    {
        QPainter painter(this);
        painter.setPen(Qt::transparent);
        QColor background(Qt::black);
        background.setAlphaF(m_opacity);
        painter.setBrush(background);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawRoundedRect(QRect(0, 0, width(), height()), 10, 10, Qt::AbsoluteSize);
    }

    void SliceOverridesNotificationWindow::resizeEvent(QResizeEvent*)
    {
        setMask(QRegion(0, 0, width(), height()));
    }

    void SliceOverridesNotificationWindow::mousePressEvent(QMouseEvent* event)
    {
        // An inactive timer means the fade is already running; a second click must not start
        // another.
        if (m_timer->isActive() && event->button() == Qt::LeftButton)
        {
            m_timer->stop();
            TimerTimeOut();
        }
    }

    void SliceOverridesNotificationWindow::IconPressed()
    {
        if (m_timer->isActive())
        {
            m_timer->stop();
            TimerTimeOut();
        }
    }

    QPropertyAnimation* SliceOverridesNotificationWindow::FadeOut(QWidget* widget)
    {
        auto* effect = new QGraphicsOpacityEffect(this);
        widget->setGraphicsEffect(effect);
        // The animation is handed back unstarted, so the caller can connect to it first. The fade
        // is linear: from 0.9 it stands at 0.45 after 250 of the 500 milliseconds.
        auto* animation = new QPropertyAnimation(effect, "opacity");
        animation->setDuration(FadeMilliseconds);
        animation->setStartValue(m_opacity);
        animation->setEndValue(0);
        animation->setEasingCurve(QEasingCurve::Linear);
        return animation;
    }

    void SliceOverridesNotificationWindow::TimerTimeOut()
    {
        QPropertyAnimation* iconFade = FadeOut(m_iconButton);
        iconFade->start(QAbstractAnimation::DeleteWhenStopped);

        QPropertyAnimation* labelFade = FadeOut(m_label);
        connect(static_cast<QGraphicsOpacityEffect*>(labelFade->targetObject()), &QGraphicsOpacityEffect::opacityChanged, this,
            &SliceOverridesNotificationWindow::OpacityChanged);
        // Both fades last equally long, so only the label's reports the end and FadeOutFinished
        // runs once.
        connect(labelFade, &QPropertyAnimation::finished, this, &SliceOverridesNotificationWindow::FadeOutFinished);
        labelFade->start(QAbstractAnimation::DeleteWhenStopped);
    }

    void SliceOverridesNotificationWindow::OpacityChanged(qreal opacity)
    {
        m_opacity = static_cast<float>(opacity);
        update();
    }

    void SliceOverridesNotificationWindow::FadeOutFinished()
    {
        hide();
        emit RemoveNotificationWindow(this);
        // Deletion waits for the event loop, since this slot runs inside a signal of an animation
        // whose target belongs to this window.
        deleteLater();
    }
} // namespace VqToolsFramework
