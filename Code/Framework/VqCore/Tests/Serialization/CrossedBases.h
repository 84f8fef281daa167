#pragma once
// Two pairs of classes whose type ids are declared crosswise: looked up by id,
// each class's base is the other class, so the reflected bases form a loop
// (reflect them as Class<CrossedClassA, CrossedBaseA>() and
// Class<CrossedClassB, CrossedBaseB>()). Every walk up the bases by id must end.

#include <VqCore/RTTI/TypeInfoSimple.h>

namespace CrossedBases
{
    struct CrossedBaseA
    {
        VQ_TYPE_INFO(CrossedBaseA, "{7E2D3C4B-5A6F-4B8C-9DAE-1F2A3B4C5D21}")
        int m_a = 0;
    };
    struct CrossedClassA : CrossedBaseA
    {
        VQ_TYPE_INFO(CrossedClassA, "{7E2D3C4B-5A6F-4B8C-9DAE-1F2A3B4C5D22}")
    };
    struct CrossedBaseB
    {
        VQ_TYPE_INFO(CrossedBaseB, "{7E2D3C4B-5A6F-4B8C-9DAE-1F2A3B4C5D22}")
        int m_b = 0;
    };
    struct CrossedClassB : CrossedBaseB
    {
        VQ_TYPE_INFO(CrossedClassB, "{7E2D3C4B-5A6F-4B8C-9DAE-1F2A3B4C5D21}")
    };
} // namespace CrossedBases
