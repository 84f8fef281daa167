/*
 * Builds three component rows and ties them together, so that a row's gradient shows what moving
 * its slider would give while the other two stay put. The rows themselves hold the values: the
 * getters read them and the setters write to them, with no second copy to keep in step.
 * Construction creates the rows first, then sets their functions and connections, and updates the
 * gradients last, when the functions they depend on are in place.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/RGBSliders.h>

#include <VqQtComponents/Components/Utilities/ColorUtilities.h>

#include <QVBoxLayout>

namespace VqQtComponents
{
    namespace
    {
        // The values index both m_rows and the names array, so the order here must match those two
        // lists.
        enum Row
        {
            RedRow,
            GreenRow,
            BlueRow,
        };
        constexpr int SliderMaximum = 255;
        // 3187 / 255 is just under 12.5, the brightest component the picker takes.
        constexpr int SpinMaximum = 3187;
    } // namespace

    RGBSliders::RGBSliders(QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        m_rows = {
            new ColorComponentEdit(tr("R"), SliderMaximum, SpinMaximum, this),
            new ColorComponentEdit(tr("G"), SliderMaximum, SpinMaximum, this),
            new ColorComponentEdit(tr("B"), SliderMaximum, SpinMaximum, this),
        };
        for (ColorComponentEdit* row : m_rows)
        {
            layout->addWidget(row);
        }
        const auto colorOf = [](double r, double g, double b) {
            return toQColor(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0f);
        };
        // The other two components are read when the function runs, not captured here, so a later
        // change of green or blue shows in red's next gradient.
        m_rows[RedRow]->setColorFunction([this, colorOf](double p) { return colorOf(p, green(), blue()); });
        m_rows[GreenRow]->setColorFunction([this, colorOf](double p) { return colorOf(red(), p, blue()); });
        m_rows[BlueRow]->setColorFunction([this, colorOf](double p) { return colorOf(red(), green(), p); });
        const char* const names[] = { "Red", "Green", "Blue" };
        for (int row = 0; row < 3; ++row)
        {
            const char* name = names[row];
            // Captures the pointer to the string literal by value, so it stays valid after the
            // local array is gone. On the red row a position of 0.5 gives 127.5, rounded to "Red:
            // 128".
            m_rows[row]->setToolTipFunction([name](double p) {
                return QStringLiteral("%0: %1").arg(QString::fromLatin1(name)).arg(qRound(p * SliderMaximum));
            });
        }

        connect(m_rows[RedRow], &ColorComponentEdit::valueChanged, this, &RGBSliders::redChanged);
        connect(m_rows[GreenRow], &ColorComponentEdit::valueChanged, this, &RGBSliders::greenChanged);
        connect(m_rows[BlueRow], &ColorComponentEdit::valueChanged, this, &RGBSliders::blueChanged);
        Internal::connectSliderRows(this, m_rows);
        for (ColorComponentEdit* row : m_rows)
        {
            row->updateGradient();
        }
    }

    double RGBSliders::red() const { return m_rows[RedRow]->value(); }
    double RGBSliders::green() const { return m_rows[GreenRow]->value(); }
    double RGBSliders::blue() const { return m_rows[BlueRow]->value(); }

    void RGBSliders::setRed(double red) { Internal::setRowSilently(m_rows, RedRow, red); }
    void RGBSliders::setGreen(double green) { Internal::setRowSilently(m_rows, GreenRow, green); }
    void RGBSliders::setBlue(double blue) { Internal::setRowSilently(m_rows, BlueRow, blue); }
} // namespace VqQtComponents
