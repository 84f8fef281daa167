#pragma once
// What the three slider groups (HSL, HSV, RGB) share: wiring three component rows
// so that moving one repaints the other two tracks, and setting a row from
// outside without any signal.

#include <VqQtComponents/Components/Utilities/ColorUtilities.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorComponentEdit.h>

#include <QColor>
#include <QString>

#include <array>

namespace VqQtComponents::Internal
{
    using SliderRows = std::array<ColorComponentEdit*, 3>;

    //! Each row's change repaints the other two rows' tracks; the rows' change brackets
    //! become the group's.
    template<class Group>
    void connectSliderRows(Group* group, const SliderRows& rows)
    {
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
            {
                if (i != j)
                {
                    QObject::connect(rows[i], &ColorComponentEdit::valueChanged, rows[j], &ColorComponentEdit::updateGradient);
                }
            }
            QObject::connect(rows[i], &ColorComponentEdit::valueChangeBegan, group, &Group::valueChangeBegan);
            QObject::connect(rows[i], &ColorComponentEdit::valueChangeEnded, group, &Group::valueChangeEnded);
        }
    }

    //! Sets the row's value with its signals blocked, then repaints the other rows' tracks.
    void setRowSilently(const SliderRows& rows, int row, double value);

    //! The rows of a hue-based group (hue, saturation and lightness or value) in a vertical
    //! layout on the group: hue in degrees, saturation in percent, the third component in
    //! percent up to 1250 in the box. Each track shows the colour the conversion gives for its
    //! position with the other two rows held; the hover text names the component, the
    //! position's number and the RGB of its colour.
    SliderRows makeHueBasedRows(QWidget* group, const std::array<QString, 3>& labels, const char* thirdName,
                                VQ::Color (*convert)(double hue, double saturation, double third));
} // namespace VqQtComponents::Internal
