#include <VqQtComponents/Components/Widgets/CardHeader.h>

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace VqQtComponents
{
    CardHeader::CardHeader(QWidget* parent)
        : QFrame(parent)
        , m_expander(new QToolButton(this))
        , m_title(new QLabel(this))
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_expander);
        layout->addWidget(m_title, 1);

        m_expander->setObjectName(QStringLiteral("Expander"));
        m_expander->setCheckable(true);
        m_expander->setChecked(true);
        m_expander->setArrowType(Qt::DownArrow);
        m_expander->setAutoRaise(true);
        m_expander->hide();
        connect(m_expander, &QToolButton::toggled, this, [this](bool expanded) {
            m_expander->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
            Q_EMIT expanderChanged(expanded);
        });
    }

    void CardHeader::setExpandable(bool expandable)
    {
        m_expander->setVisible(expandable);
    }

    bool CardHeader::isExpandable() const
    {
        return !m_expander->isHidden();
    }

    void CardHeader::setExpanded(bool expanded)
    {
        m_expander->setChecked(expanded);
    }

    bool CardHeader::isExpanded() const
    {
        return m_expander->isChecked();
    }

    void CardHeader::setTitle(const QString& title)
    {
        m_title->setText(title);
    }

    QString CardHeader::title() const
    {
        return m_title->text();
    }

    void CardHeader::contextMenuEvent(QContextMenuEvent* event)
    {
        Q_EMIT contextMenuRequested(event->globalPos());
        event->accept();
    }
} // namespace VqQtComponents
