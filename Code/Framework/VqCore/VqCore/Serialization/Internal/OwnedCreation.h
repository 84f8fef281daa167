#pragma once
// Whether a load may create an object of a class for its holder to own and
// fill. Not through a class without factory, nor through one whose factory
// hands out an object that lives elsewhere (an application's start-up
// settings record): a document loaded into that would overwrite the live
// object, and the holder would keep what it does not own. Such a class loads
// only as the root of a load, into the object its factory names.

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::Serialize
{
    inline bool CreatesOwnedInstances(const ClassData* classData)
    {
        return classData && classData->m_factory && classData->m_factory->CreatesOwnedInstances();
    }
} // namespace VQ::Serialize
