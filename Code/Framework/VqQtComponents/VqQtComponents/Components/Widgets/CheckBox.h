#pragma once
// Looks of the styled check box.

class QCheckBox;

namespace VqQtComponents
{
    namespace CheckBox
    {
        //! The appearance class that style sheets draw as a toggle switch.
        extern const char* const ToggleSwitchClass;

        //! Gives the check box the look of a toggle switch.
        void applyToggleSwitchStyle(QCheckBox* checkBox);
    } // namespace CheckBox
} // namespace VqQtComponents
