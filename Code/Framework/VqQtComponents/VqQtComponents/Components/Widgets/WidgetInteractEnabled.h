#pragma once
// Turns a widget's interaction on or off the way editor panels show it: a
// disabled widget is also dimmed, an enabled one shown at full strength.

class QWidget;

namespace VqQtComponents
{
    //! Sets the widget's enabled state; disabling adds a dimming opacity effect, enabling removes it.
    void SetWidgetInteractEnabled(QWidget* widget, bool enabled);
} // namespace VqQtComponents
