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

        //! The appearance class that style sheets draw as an expand/collapse arrow.
        extern const char* const ExpanderClass;

        //! Gives the check box the look of an expander arrow.
        void applyExpanderStyle(QCheckBox* checkBox);
    } // namespace CheckBox
} // namespace VqQtComponents
