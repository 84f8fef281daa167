#pragma once
// One shader specialisation value of a pipeline-state descriptor: its name,
// its id in the shader, the value and the kind of value. Descriptors compare
// and hash their constants through it.

#include <VqCore/Name/Name.h>
#include <VqCore/Utils/TypeHash.h>

#include <cstdint>

namespace VQ::RHI
{
    struct SpecializationConstant
    {
        bool operator==(const SpecializationConstant& other) const;
        bool operator!=(const SpecializationConstant& other) const { return !(*this == other); }

        //! The value, then the name's hash, then the id, then the kind, each seeded with the hash before.
        HashValue64 GetHash() const;

        VQ::Name m_name;
        uint32_t m_id = 0;
        uint32_t m_value = 0xFFFFFFFFu;
        //! The renderer sets 0 or 1 from the kind of its shader option; 2 until then.
        uint32_t m_type = 2;
    };
} // namespace VQ::RHI
