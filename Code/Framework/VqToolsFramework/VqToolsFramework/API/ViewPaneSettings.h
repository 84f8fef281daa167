#pragma once
// How the editor host first shows a view pane. Apart from the bus that adds
// panes (EditorRequestBus.h), since its rectangle is a Qt type and the bus is
// also used by the tools code that has no Qt.

#include <QRect>

namespace VqToolsFramework
{
    //! How the host first shows a view pane.
    struct ViewPaneSettings
    {
        QRect m_paneRect = QRect(50, 50, 1000, 800);
        //! Asks the host for its optional treatment of the pane; what that is is the host's.
        bool m_hostOption = false;
    };
} // namespace VqToolsFramework
