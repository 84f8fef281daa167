#pragma once
// The process-wide switch of the hardware interface's validation checks: off
// at start, turned on by a host or back end. Checks described as made with
// validation on are skipped while it is off.

#include <cstdint>

namespace VQ::RHI::Validation
{
    extern bool s_isEnabled;
} // namespace VQ::RHI::Validation

namespace VQ::RHI
{
    //! How much a back end's own validation layer checks. No setting selects
    //! another mode yet, so every back end starts with its layer off.
    enum class ValidationMode : uint32_t
    {
        Disabled = 0
    };

    //! The mode a back end creates its device with; reads no setting.
    ValidationMode ReadValidationMode();
} // namespace VQ::RHI
