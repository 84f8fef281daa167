#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Utilities/NumberFormatting.h>

#include <QLineEdit>
#include <QProxyStyle>

namespace VqQtComponents
{
    namespace
    {
        // The one styled spin box being edited, shared by all of them.
        const QAbstractSpinBox* s_currentEditor = nullptr;
    } // namespace

    SpinBox::Config SpinBox::defaultConfig()
    {
        return Config();
    }

    SpinBox::Config SpinBox::loadConfig(QSettings& settings)
    {
        Config config = defaultConfig();
        readConfigValue(settings, QStringLiteral("LabelSize"), config.labelSize);
        return config;
    }

    QRect SpinBox::editFieldRect(const QProxyStyle* style, const QStyleOptionComplex* option, const QWidget* widget, const Config&)
    {
        const QStyle* base = style->baseStyle() ? style->baseStyle() : static_cast<const QStyle*>(style);
        return base->subControlRect(QStyle::CC_SpinBox, option, QStyle::SC_SpinBoxEditField, widget);
    }

    SpinBox::SpinBox(QWidget* parent)
        : QSpinBox(parent)
    {
    }

    void SpinBox::setValue(int value)
    {
        QSpinBox::setValue(value);
        m_lastValue = value;
    }

    int SpinBox::lastValue() const
    {
        return m_lastValue;
    }

    void SpinBox::stepBy(int steps)
    {
        Q_EMIT valueChangeBegan();
        QSpinBox::stepBy(steps);
        Q_EMIT valueChangeEnded();
    }

    DoubleSpinBox::DoubleSpinBox(QWidget* parent)
        : QDoubleSpinBox(parent)
    {
        setRange(0.0, 100.0);
        setDecimals(7);
    }

    void DoubleSpinBox::setValue(double value)
    {
        QDoubleSpinBox::setValue(value);
        m_lastValue = value;
        setToolTip(VqQtComponents::toString(value, decimals(), locale(), isGroupSeparatorShown(), true));
    }

    double DoubleSpinBox::lastValue() const
    {
        return m_lastValue;
    }

    int DoubleSpinBox::displayDecimals() const
    {
        return m_displayDecimals;
    }

    void DoubleSpinBox::setDisplayDecimals(int decimals)
    {
        m_displayDecimals = decimals;
        refreshText();
    }

    bool DoubleSpinBox::isEditing() const
    {
        return s_currentEditor == this;
    }

    QString DoubleSpinBox::textFromValue(double value) const
    {
        const int shown = isEditing() ? decimals() : m_displayDecimals;
        return VqQtComponents::toString(value, shown, locale(), isGroupSeparatorShown(), true);
    }

    void DoubleSpinBox::stepBy(int steps)
    {
        Q_EMIT valueChangeBegan();
        QDoubleSpinBox::stepBy(steps);
        Q_EMIT valueChangeEnded();
    }

    void DoubleSpinBox::focusInEvent(QFocusEvent* event)
    {
        s_currentEditor = this;
        refreshText();
        QDoubleSpinBox::focusInEvent(event);
    }

    void DoubleSpinBox::focusOutEvent(QFocusEvent* event)
    {
        QDoubleSpinBox::focusOutEvent(event);
        if (s_currentEditor == this)
        {
            s_currentEditor = nullptr;
        }
        refreshText();
    }

    void DoubleSpinBox::refreshText()
    {
        // The text depends on whether the box is edited while the value stays; setting the
        // special-value text again is the public way to have the box render its text anew.
        setSpecialValueText(specialValueText());
    }
} // namespace VqQtComponents
