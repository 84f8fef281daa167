#include <VqQtComponents/Components/TitleBar.h>

#include <QPainter>
#include <QVector>

namespace VqQtComponents
{
    TitleBar::TitleBar(QWidget* parent)
        : QFrame(parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFixedHeight(DefaultHeight);
        setMouseTracking(true);
    }

    void TitleBar::setDragEnabled(bool enabled)
    {
        m_dragEnabled = enabled;
    }

    bool TitleBar::dragEnabled() const
    {
        return m_dragEnabled;
    }

    void TitleBar::setButtons(const QList<DockBarButton::WindowDecorationButton>& buttons)
    {
        if (buttons == m_buttons)
        {
            return;
        }
        m_buttons = buttons;
        m_buttonEnabled = QVector<bool>(buttons.size(), true).toList();
        update();
    }

    void TitleBar::enableButton(DockBarButton::WindowDecorationButton button)
    {
        const int index = m_buttons.indexOf(button);
        if (index >= 0)
        {
            m_buttonEnabled[index] = true;
        }
    }

    void TitleBar::disableButton(DockBarButton::WindowDecorationButton button)
    {
        const int index = m_buttons.indexOf(button);
        if (index >= 0)
        {
            m_buttonEnabled[index] = false;
        }
    }

    bool TitleBar::buttonIsEnabled(DockBarButton::WindowDecorationButton button) const
    {
        const int index = m_buttons.indexOf(button);
        return index >= 0 && m_buttonEnabled[index];
    }

    QList<DockBarButton::WindowDecorationButton> TitleBar::buttons() const
    {
        return m_buttons;
    }

    void TitleBar::setWindowTitleOverride(const QString& title)
    {
        if (title == m_windowTitleOverride)
        {
            return;
        }
        m_windowTitleOverride = title;
        update();
        Q_EMIT windowTitleOverrideChanged(title);
    }

    QString TitleBar::windowTitleOverride() const
    {
        return m_windowTitleOverride;
    }

    QSize TitleBar::sizeHint() const
    {
        return QSize(QFrame::sizeHint().width(), DefaultHeight);
    }

    void TitleBar::paintEvent(QPaintEvent* event)
    {
        QFrame::paintEvent(event);
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, m_windowTitleOverride);
    }
} // namespace VqQtComponents
