#include <VqQtComponents/Components/Widgets/ColorPicker/ColorSliderRows.h>

#include <QSignalBlocker>

namespace VqQtComponents::Internal
{
    void setRowSilently(const SliderRows& rows, int row, double value)
    {
        {
            const QSignalBlocker blocker(rows[row]);
            rows[row]->setValue(value);
        }
        for (int other = 0; other < 3; ++other)
        {
            if (other != row)
            {
                rows[other]->updateGradient();
            }
        }
    }

    QString hueBasedToolTip(const char* name, int position, const QColor& color)
    {
        return QStringLiteral("%0: %1\nRGB: %2, %3, %4")
            .arg(QString::fromLatin1(name))
            .arg(position)
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue());
    }
} // namespace VqQtComponents::Internal
