#include <VqQtComponents/Components/Widgets/CheckBox.h>

#include <VqQtComponents/Components/Style.h>

#include <QCheckBox>

namespace VqQtComponents::CheckBox
{
    const char* const ToggleSwitchClass = "ToggleSwitch";

    void applyToggleSwitchStyle(QCheckBox* checkBox)
    {
        Style::addClass(checkBox, QString::fromLatin1(ToggleSwitchClass));
    }

    const char* const ExpanderClass = "Expander";

    void applyExpanderStyle(QCheckBox* checkBox)
    {
        Style::addClass(checkBox, QString::fromLatin1(ExpanderClass));
    }
} // namespace VqQtComponents::CheckBox
