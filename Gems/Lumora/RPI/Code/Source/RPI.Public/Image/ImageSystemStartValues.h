#pragma once
// Where the system streaming pool's two console variables start from: the
// settings, which come from files that users edit. A value a variable cannot
// hold starts it from 0, as a missing one does, with a warning that names the
// key and what it holds; cutting it to the variable's width would give a
// value nobody wrote (40000 would become -25536).

#include <cstdint>

namespace VQ
{
    class SettingsRegistryInterface;
}

namespace VQ::RPI::ImageSystemStart
{
    //! The budget in megabytes, from the bytes the pool size key holds; 0 without settings.
    uint64_t PoolBudgetMb(const VQ::SettingsRegistryInterface* settings);

    //! The mip bias the mip bias key holds; 0 without settings.
    int16_t MipBias(const VQ::SettingsRegistryInterface* settings);
} // namespace VQ::RPI::ImageSystemStart
