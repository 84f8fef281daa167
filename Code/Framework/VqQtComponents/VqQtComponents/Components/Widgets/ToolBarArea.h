#pragma once
// Lets a panel carry tool bars without being a window: a main window used as
// an ordinary child widget, with one main widget in its centre and tool bars
// docked around it. The automatic window decorations leave it alone.
// GUI thread only.

#include <QMainWindow>

class QToolBar;
class QVBoxLayout;

namespace VqQtComponents
{
    class ToolBarArea : public QMainWindow
    {
    public:
        explicit ToolBarArea(QWidget* parent = nullptr);

        //! Moves the widgets of the source's layout into a new tool bar in the area: spacers
        //! narrower than 2 pixels become separators, other spacers expanding gaps. The source
        //! is hidden.
        QToolBar* CreateToolBarFromWidget(QWidget* widget, Qt::ToolBarArea area, const QString& title);
        //! Puts the widget in the centre; an earlier main widget stays a child, outside the layout.
        void SetMainWidget(QWidget* widget);

    private:
        QVBoxLayout* m_layout = nullptr;
        QWidget* m_mainWidget = nullptr;
    };
} // namespace VqQtComponents
