/*
 * Builds the three linked rows of a hue-based slider group and sets single rows without signals.
 * Each row's track depends on the values of the other two, so a change to one row has to be
 * followed by a gradient update of the others. For a silent change this is done here by hand,
 * since the blocked signals cannot trigger it.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorSliderRows.h>

#include <QSignalBlocker>
#include <QVBoxLayout>

namespace VqQtComponents::Internal
{
    void setRowSilently(const SliderRows& rows, int row, double value)
    {
        {
            // The inner scope ends the blocking as soon as the value is set, so the row reports
            // normally again before the other tracks are updated.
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

    SliderRows makeHueBasedRows(QWidget* group, const std::array<QString, 3>& labels, const char* thirdName,
                                VQ::Color (*convert)(double hue, double saturation, double third))
    {
        constexpr int HueMaximum = 360;
        constexpr int PercentMaximum = 100;
        // Typed lightness or value may go beyond white, up to 12.5.
        constexpr int BrightSpinMaximum = 1250;

        auto* layout = new QVBoxLayout(group);
        // All three rows exist before the loop starts because each colour function reads every
        // row. The group is their parent and deletes them.
        const SliderRows rows = {
            new ColorComponentEdit(labels[0], HueMaximum, HueMaximum, group),
            new ColorComponentEdit(labels[1], PercentMaximum, PercentMaximum, group),
            new ColorComponentEdit(labels[2], PercentMaximum, BrightSpinMaximum, group),
        };
        const char* const names[] = { "Hue", "Saturation", thirdName };
        const int maxima[] = { HueMaximum, PercentMaximum, PercentMaximum };
        for (int row = 0; row < 3; ++row)
        {
            ColorComponentEdit* edit = rows[row];
            layout->addWidget(edit);
            // The row's own position replaces its component; the other two rows are held.
            edit->setColorFunction([rows, row, convert](double p) {
                double components[3] = { rows[0]->value(), rows[1]->value(), rows[2]->value() };
                components[row] = p;
                return toQColor(convert(components[0], components[1], components[2]));
            });
            // Only the pointer is captured below, so the text behind thirdName has to outlive the
            // rows; a string literal does.
            const char* name = names[row];
            const int maximum = maxima[row];
            edit->setToolTipFunction([edit, name, maximum](double p) {
                const QColor color = edit->colorAt(p);
                return QStringLiteral("%0: %1\nRGB: %2, %3, %4")
                    .arg(QString::fromLatin1(name))
                    .arg(qRound(p * maximum))
                    .arg(color.red())
                    .arg(color.green())
                    .arg(color.blue());
            });
        }
        return rows;
    }
} // namespace VqQtComponents::Internal
