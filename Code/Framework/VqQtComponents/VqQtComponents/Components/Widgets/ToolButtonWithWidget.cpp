/*
 * Places a QToolButton and a companion widget side by side and derives their heights and the
 * overall width from one icon size. Setting an icon, arriving in a tool bar and a change of that
 * tool bar's icon size all end in setIconSize. A change of parent moves the signal connection to
 * the new tool bar, or drops it when the new parent is none. The two subclasses only choose the
 * companion and give typed access to it.
 */
#include <VqQtComponents/Components/Widgets/ToolButtonWithWidget.h>

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

namespace VqQtComponents
{
    ToolButtonWithWidget::ToolButtonWithWidget(QWidget* companion, QWidget* parent)
        : QWidget(parent)
        , m_button(new QToolButton(this))
        , m_widget(companion)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setSpacing(0);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_button);
        // The companion may come without a parent, as from the subclasses; the layout makes it a
        // child of this widget, which then owns it.
        layout->addWidget(m_widget);
        layout->addSpacing(4);

        m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFixedWidth(3 * m_iconSize.height());

        connect(m_button, &QToolButton::clicked, this, &ToolButtonWithWidget::clicked);
        // While the base constructor runs, event() of this class cannot be reached yet, so a tool
        // bar passed as parent is picked up here.
        connectToParentToolBar();
    }

    void ToolButtonWithWidget::setIcon(const QIcon& icon)
    {
        m_button->setIcon(icon);
        setIconSize(m_iconSize);
    }

    void ToolButtonWithWidget::setIconSize(const QSize& size)
    {
        if (size.width() < 0 || size.height() < 0)
        {
            return;
        }
        m_iconSize = size.height() < 16 ? QSize(20, 20) : size;
        // For a 16 x 16 icon h is 20: the button becomes 20 x 20 and the whole widget 60 x 20.
        const int h = m_iconSize.height() + 4;
        setFixedHeight(h);
        m_widget->setMinimumHeight(h);
        m_button->setFixedSize(h, h);
        m_button->setIconSize(m_iconSize);
        setFixedWidth(3 * h);
    }

    QSize ToolButtonWithWidget::sizeHint() const
    {
        return QSize(120, m_iconSize.height() + 4);
    }

    bool ToolButtonWithWidget::event(QEvent* event)
    {
        if (event->type() == QEvent::ParentChange)
        {
            connectToParentToolBar();
        }
        return QWidget::event(event);
    }

    void ToolButtonWithWidget::connectToParentToolBar()
    {
        auto* toolBar = qobject_cast<QToolBar*>(parentWidget());
        if (!toolBar)
        {
            disconnect(m_toolBarConnection);
            return;
        }
        // For a tool bar already followed, the unique connection comes back invalid and the stored
        // one stays in force.
        const QMetaObject::Connection connection =
            connect(toolBar, &QToolBar::iconSizeChanged, this, &ToolButtonWithWidget::setIconSize, Qt::UniqueConnection);
        if (connection)
        {
            // A new tool bar: the one left behind must not resize this widget any more.
            disconnect(m_toolBarConnection);
            m_toolBarConnection = connection;
        }
        // The signal reports later changes only, so the current size is fetched here.
        setIconSize(toolBar->iconSize());
    }

    ToolButtonComboBox::ToolButtonComboBox(QWidget* parent)
        : ToolButtonWithWidget(new QComboBox, parent)
    {
        comboBox()->setEditable(true);
    }

    QComboBox* ToolButtonComboBox::comboBox() const
    {
        // The cast holds because the constructor passes a QComboBox as the companion.
        return static_cast<QComboBox*>(widget());
    }

    ToolButtonLineEdit::ToolButtonLineEdit(QWidget* parent)
        : ToolButtonWithWidget(new QLineEdit, parent)
    {
        lineEdit()->setProperty("class", QStringLiteral("ToolButtonLineEdit"));
    }

    QLineEdit* ToolButtonLineEdit::lineEdit() const
    {
        return static_cast<QLineEdit*>(widget());
    }

    QString ToolButtonLineEdit::text() const
    {
        return lineEdit()->text();
    }

    void ToolButtonLineEdit::setText(const QString& text)
    {
        lineEdit()->setText(text);
    }

    void ToolButtonLineEdit::setPlaceholderText(const QString& text)
    {
        lineEdit()->setPlaceholderText(text);
    }

    void ToolButtonLineEdit::clear()
    {
        lineEdit()->clear();
    }
} // namespace VqQtComponents
