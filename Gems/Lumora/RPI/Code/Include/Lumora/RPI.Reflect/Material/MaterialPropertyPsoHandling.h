#pragma once
// What a material functor does with a property change that would alter a
// pipeline state object (render states, enabled shaders): while a material
// initialises everything is allowed; afterwards the material's own setting
// decides, so late changes that force new pipeline states can be flagged.

#include <cstdint>

namespace VQ::RPI
{
    enum class MaterialPropertyPsoHandling : uint32_t
    {
        //! Refused, with an error.
        Error = 0,
        //! Allowed, with a warning.
        Warning = 1,
        //! Allowed silently.
        Allowed = 2,
    };
} // namespace VQ::RPI
