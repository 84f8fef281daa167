#pragma once
// The way a walk up a class's reflected base classes has come. Bases are found by
// type id, and ids declared twice or crosswise (a copied id) can make them lead
// back to a class the walk is already inside: a walk that goes on there goes
// round until the stack runs out. A recursive walk over class data alone carries
// its way in steps on its own stack and ends a way at a class already on it.
// (Walks over an instance mark the objects they stand in instead: WalkedObjects.h.)

#include <VqCore/Math/Uuid.h>

namespace VQ::Serialize
{
    //! One class on the way from the class a walk began at up to the base it is looking at.
    struct BaseWalkStep
    {
        const Uuid& m_typeId;
        const BaseWalkStep* m_below = nullptr;
    };

    //! Whether the class of that id is on the way that ends at top (top included).
    inline bool IsOnTheWay(const BaseWalkStep* top, const Uuid& typeId)
    {
        for (const BaseWalkStep* step = top; step; step = step->m_below)
        {
            if (step->m_typeId == typeId)
            {
                return true;
            }
        }
        return false;
    }
} // namespace VQ::Serialize
