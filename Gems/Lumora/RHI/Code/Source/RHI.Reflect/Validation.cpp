/*
 * Defines the validation flag, initially off, and a mode reader that always returns Disabled.
 */
#include <Lumora/RHI.Reflect/Validation.h>

namespace VQ::RHI::Validation
{
    bool s_isEnabled = false;
} // namespace VQ::RHI::Validation

namespace VQ::RHI
{
    ValidationMode ReadValidationMode()
    {
        return ValidationMode::Disabled;
    }
} // namespace VQ::RHI
