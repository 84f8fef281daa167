#pragma once
// Stands in for the editor's style in the docking tests: Fusion, with the dock
// bar buttons drawn through their own hook as the editor's style draws them.

#include <VqQtComponents/Components/Docking/DockBarButton.h>

#include <QProxyStyle>

namespace DockingTest
{
    class DockingStyle : public QProxyStyle
    {
    public:
        DockingStyle()
            : QProxyStyle("Fusion")
        {
        }
        void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                const QWidget* widget) const override
        {
            if (control == CC_ToolButton &&
                VqQtComponents::DockBarButton::drawDockBarButton(this, option, painter, widget, buttonConfig))
            {
                return;
            }
            QProxyStyle::drawComplexControl(control, option, painter, widget);
        }
        VqQtComponents::DockBarButton::Config buttonConfig = VqQtComponents::DockBarButton::defaultConfig();
    };
} // namespace DockingTest
