/*
 * Hosts tool bars around a central widget inside an ordinary panel. CreateToolBarFromWidget
 * empties another widget's layout into a new bar, and SetMainWidget fills the centre through a
 * container made on first use.
 */
#include <VqQtComponents/Components/Widgets/ToolBarArea.h>

#include <QAction>
#include <QLayout>
#include <QToolBar>
#include <QVBoxLayout>

namespace VqQtComponents
{
    ToolBarArea::ToolBarArea(QWidget* parent)
        : QMainWindow(parent)
    {
        setProperty("HasNoWindowDecorations", true);
        // QMainWindow sets the window flag even when it has a parent; without clearing it the area
        // would open as a separate window.
        setWindowFlags(windowFlags() & ~Qt::Window);
    }

    QToolBar* ToolBarArea::CreateToolBarFromWidget(QWidget* widget, Qt::ToolBarArea area, const QString& title)
    {
        auto* toolBar = new QToolBar(title, this);
        addToolBar(area, toolBar);
        if (QLayout* layout = widget->layout())
        {
            while (QLayoutItem* item = layout->takeAt(0))
            {
                if (QWidget* content = item->widget())
                {
                    // The tool bar wraps the widget in an action, which takes the widget's name so
                    // that it can be found by it.
                    toolBar->addWidget(content)->setObjectName(content->objectName());
                }
                else if (item->spacerItem())
                {
                    // A spacer 1 wide becomes a separator, one 2 wide a gap.
                    if (item->sizeHint().width() < 2)
                    {
                        toolBar->addSeparator();
                    }
                    else
                    {
                        auto* gap = new QWidget();
                        gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
                        toolBar->addWidget(gap);
                    }
                }
                // takeAt hands over the item; deleting it leaves its widget alive.
                delete item;
            }
        }
        widget->hide();
        return toolBar;
    }

    void ToolBarArea::SetMainWidget(QWidget* widget)
    {
        if (!m_layout)
        {
            auto* container = new QWidget(this);
            m_layout = new QVBoxLayout(container);
            m_layout->setContentsMargins(0, 0, 0, 0);
            setCentralWidget(container);
        }
        else
        {
            while (QLayoutItem* item = m_layout->takeAt(0))
            {
                delete item;
            }
        }
        m_layout->addWidget(widget);
        m_mainWidget = widget;
    }
} // namespace VqQtComponents
