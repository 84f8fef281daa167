#pragma once
// A vector of any number of single-precision elements, stored in four-lane
// blocks: block k holds elements 4k to 4k+3. There are (count + 3) / 4
// blocks and the lanes of the last block beyond the count are zero.

#include <VqCore/Math/Vector4.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class ReflectContext;

    class VectorN
    {
    public:
        VQ_TYPE_INFO(VectorN, "{3C5A461A-3412-4D97-9CBC-856EE737B6DB}")
        //! Registers the type with the serialize context (version 1, its count and blocks), its
        //! element count with the editor and, for scripts, its two constructors.
        static void Reflect(ReflectContext* context);

        VectorN() = default;
        //! count elements, all zero.
        explicit VectorN(u64 numElements);
        //! count elements, all set to value.
        VectorN(u64 numElements, float value);

        //! Brings the blocks in line with m_numElements: resizes them (new blocks are
        //! zero) and clears the lanes of the last block beyond the count. The editor
        //! calls it after writing m_numElements.
        void ApplyElementCount();

        // Serialized fields, written directly by the serializer and the editor.
        u64 m_numElements = 0;
        VQStd::vector<Vector4> m_values;
    };
} // namespace VQ
