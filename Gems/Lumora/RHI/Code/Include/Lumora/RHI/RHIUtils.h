#pragma once
// Small services of the hardware interface for the rest of the renderer.

#include <VqCore/std/string/string.h>

namespace VQ::RHI
{
    //! The last value given on the application's command line for the switch;
    //! empty when the switch is absent or has no value, or no application answers.
    VQStd::string GetCommandLineValue(const VQStd::string& commandLineValueName);
} // namespace VQ::RHI
