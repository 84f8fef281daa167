#pragma once
// The number text of the spin boxes, sliders and colour tooltips.

#include <QLocale>
#include <QString>

namespace VqQtComponents
{
    //! The value in fixed notation in the locale, with at most numDecimals decimals and no
    //! trailing zeros beyond the first decimal (2 with 3 decimals gives "2.0"; 0 decimals
    //! gives an integer). roundValue rounds to numDecimals; otherwise the further decimals
    //! of the value's shortest decimal text are cut off (12.346 and 12.34 both give 12.34).
    //! Group separators stay only when showGroupSeparator is set.
    QString toString(double value, int numDecimals, const QLocale& locale, bool showGroupSeparator = false,
                     bool roundValue = false);
} // namespace VqQtComponents
