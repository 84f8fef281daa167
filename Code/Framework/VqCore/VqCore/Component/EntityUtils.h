#pragma once
// Helpers over entities and their service lists.

#include <VqCore/Component/ComponentDescriptor.h>

namespace VQ
{
    class Entity;

    namespace EntityUtils
    {
        //! Erases the later copies of the service at `position`, warning once per
        //! copy (window "Entity"); true when anything was erased.
        bool RemoveDuplicateServicesOfAndAfterIterator(ComponentDescriptor::DependencyArrayType::iterator position,
            ComponentDescriptor::DependencyArrayType& services, const Entity* entity);
    } // namespace EntityUtils
} // namespace VQ
