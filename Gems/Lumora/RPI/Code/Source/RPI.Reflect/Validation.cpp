/*
 * Keeps one process-wide validation switch, off until SetEnabled changes it.
 */
#include <Lumora/RPI.Reflect/Validation.h>

namespace VQ::RPI::Validation
{
    bool s_isEnabled = false;

    void SetEnabled(bool enabled)
    {
        s_isEnabled = enabled;
    }
} // namespace VQ::RPI::Validation
