#pragma once
// The editor's own style over Fusion for the docking tests, with its title bar, tab
// widget and dock bar button records open to the test: a test sets a record as a
// reload of the style's configuration files would, then polishes or paints again.

#include <VqQtComponents/Components/Style.h>
#include <VqQtComponents/Components/StyleData.h>

#include <QStyleFactory>

namespace DockingTest
{
    class DockingStyle : public VqQtComponents::Style
    {
    public:
        DockingStyle()
            : Style(QStyleFactory::create(QStringLiteral("Fusion")))
        {
        }
        VqQtComponents::TitleBar::Config& titleBarConfig = records().titleBar;
        VqQtComponents::TabWidget::Config& tabConfig = records().tabWidget;
        VqQtComponents::DockBarButton::Config& buttonConfig = records().dockBarButton;

    private:
        // The records are the style's own; a reload would overwrite them in place the same way.
        Data& records() { return const_cast<Data&>(data()); }
    };
} // namespace DockingTest
