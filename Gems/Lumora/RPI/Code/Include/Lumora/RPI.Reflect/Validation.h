#pragma once
// The renderer pipeline's switch for its extra checks (index and type tests
// of typed reads and the like): off when the process starts, turned on by a
// host that wants the checks.

namespace VQ::RPI::Validation
{
    extern bool s_isEnabled;

    void SetEnabled(bool enabled);
} // namespace VQ::RPI::Validation
