#pragma once
// Stands in for the editor's style in the docking tests: Fusion, with the dock
// bar buttons drawn and title bars polished and measured through their own
// hooks, as the editor's style does.

#include <VqQtComponents/Components/Docking/DockBarButton.h>
#include <VqQtComponents/Components/Docking/TitleBar.h>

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
        int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
        {
            if (metric == PM_TitleBarHeight)
            {
                const int height = VqQtComponents::TitleBar::titleBarHeight(this, option, widget, titleBarConfig, tabConfig);
                if (height >= 0)
                {
                    return height;
                }
            }
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
        void polish(QWidget* widget) override
        {
            QProxyStyle::polish(widget);
            VqQtComponents::TitleBar::polish(this, widget, titleBarConfig);
        }
        void unpolish(QWidget* widget) override
        {
            VqQtComponents::TitleBar::unpolish(this, widget, titleBarConfig);
            QProxyStyle::unpolish(widget);
        }
        using QProxyStyle::polish;
        using QProxyStyle::unpolish;
        VqQtComponents::TitleBar::Config titleBarConfig = VqQtComponents::TitleBar::defaultConfig();
        VqQtComponents::TabWidget::Config tabConfig = VqQtComponents::TabWidget::defaultConfig();
        VqQtComponents::DockBarButton::Config buttonConfig = VqQtComponents::DockBarButton::defaultConfig();
    };
} // namespace DockingTest
