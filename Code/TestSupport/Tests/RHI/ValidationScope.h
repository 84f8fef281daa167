#pragma once
// Turns the hardware interface's validation checks on for a scope and
// restores the switch as it was.

#include <Lumora/RHI.Reflect/Validation.h>

namespace VqTest::Rhi
{
    class ValidationScope
    {
    public:
        explicit ValidationScope(bool enabled = true)
            : m_previous(VQ::RHI::Validation::s_isEnabled)
        {
            VQ::RHI::Validation::s_isEnabled = enabled;
        }
        ~ValidationScope() { VQ::RHI::Validation::s_isEnabled = m_previous; }
        ValidationScope(const ValidationScope&) = delete;
        ValidationScope& operator=(const ValidationScope&) = delete;

    private:
        bool m_previous;
    };
} // namespace VqTest::Rhi
