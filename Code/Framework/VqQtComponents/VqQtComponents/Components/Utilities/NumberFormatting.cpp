#include <VqQtComponents/Components/Utilities/NumberFormatting.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace VqQtComponents
{
    QString toString(double value, int numDecimals, const QLocale& locale, bool showGroupSeparator, bool roundValue)
    {
        // Qt sizes its text buffer from the precision: a count far beyond a double's digits overflows it and aborts.
        // The bound is the one Qt's own spin box holds its decimals to, so that a slider and its box show alike.
        constexpr int MaxDecimals = DBL_MAX_10_EXP + DBL_DIG;
        numDecimals = std::min(numDecimals, MaxDecimals);
        const QChar decimalPoint = locale.decimalPoint();
        const QChar zeroDigit = locale.zeroDigit();
        QString text;
        if (roundValue || numDecimals < 1)
        {
            text = locale.toString(value, 'f', qMax(numDecimals, 0));
        }
        else
        {
            // Cut, not rounded: the value's shortest decimal text (the one that reads back as the same
            // double) cut after numDecimals. Cutting its full binary expansion instead would show 12.34
            // as 12.33, since the double nearest 12.34 is 12.3399999…
            text = locale.toString(value, 'f', QLocale::FloatingPointShortest);
            const int point = text.lastIndexOf(decimalPoint);
            if (point > 0 && text.size() - point - 1 > numDecimals)
            {
                text.truncate(point + 1 + numDecimals);
            }
            else if (point < 0 && std::isfinite(value))
            {
                text.append(decimalPoint);
            }
        }

        if (numDecimals > 0 && text.lastIndexOf(decimalPoint) > 0)
        {
            int end = text.size();
            while (end > 0 && text.at(end - 1) == zeroDigit)
            {
                --end;
            }
            text.truncate(end);
            if (text.endsWith(decimalPoint))
            {
                text.append(zeroDigit);
            }
        }

        if (!showGroupSeparator && std::fabs(value) >= 1000)
        {
            text.remove(locale.groupSeparator());
        }
        return text;
    }
} // namespace VqQtComponents
