#include <VqQtComponents/Components/Utilities/NumberFormatting.h>

#include <cmath>

namespace VqQtComponents
{
    QString toString(double value, int numDecimals, const QLocale& locale, bool showGroupSeparator, bool roundValue)
    {
        const QChar decimalPoint = locale.decimalPoint();
        const QChar zeroDigit = locale.zeroDigit();
        // Formatting with many more digits than wanted and cutting keeps the value
        // from being rounded up when rounding is not asked for.
        const int manyDecimals = qMax(numDecimals, 20);
        const int precision = roundValue ? qMax(numDecimals, 0) : (numDecimals < 1 ? 0 : manyDecimals);
        QString text = locale.toString(value, 'f', precision);

        if (numDecimals > 0)
        {
            const int point = text.lastIndexOf(decimalPoint);
            if (point > 0 && text.size() - point - 1 == manyDecimals)
            {
                text.truncate(point + 1 + numDecimals);
            }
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
