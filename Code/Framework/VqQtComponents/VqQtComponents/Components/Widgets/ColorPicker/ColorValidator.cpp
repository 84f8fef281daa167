/*
 * Implements two colour rules, one holding alpha at 1 and one holding the HSV value at a given
 * default. In both, adjust sets the very number that isValid compares with, so the two must be
 * changed together, and warn only emits a message without touching the colour.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorValidator.h>

#include <VqQtComponents/Components/Widgets/ColorPicker/ColorController.h>

#include <QtGlobal>

namespace VqQtComponents
{
    bool RGBColorValidator::isValid(Internal::ColorController* controller)
    {
        // The tolerance is about one part in 100000, so rounding noise passes, but an alpha of
        // 254/255 (about 0.996) does not.
        return qFuzzyCompare(controller->alpha(), 1.0f);
    }

    void RGBColorValidator::adjust(Internal::ColorController* controller)
    {
        controller->setAlpha(1.0f);
    }

    void RGBColorValidator::warn()
    {
        Q_EMIT colorWarning(tr("The selected color has an alpha setting other than 255/1.0 and will be used with the "
                               "alpha channel set to 255/1.0"));
    }

    HueSaturationValidator::HueSaturationValidator(float defaultValue, QObject* parent)
        : ColorValidator(parent)
        , m_defaultValue(defaultValue)
    {
    }

    bool HueSaturationValidator::isValid(Internal::ColorController* controller)
    {
        // The comparison is relative, so a default of 0 would accept only an exact 0.
        return qFuzzyCompare(controller->value(), m_defaultValue);
    }

    void HueSaturationValidator::adjust(Internal::ColorController* controller)
    {
        controller->setValue(m_defaultValue);
    }

    void HueSaturationValidator::warn()
    {
        Q_EMIT colorWarning(
            tr("The selected color has an invalid 'value' channel. It will be clamped to the default value of %1")
                .arg(static_cast<double>(m_defaultValue)));
    }
} // namespace VqQtComponents
