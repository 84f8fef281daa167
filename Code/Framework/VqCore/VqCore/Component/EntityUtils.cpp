#include <VqCore/Component/Entity.h>
#include <VqCore/Component/EntityUtils.h>

#include <cstdio>

namespace VQ::EntityUtils
{
    bool RemoveDuplicateServicesOfAndAfterIterator(ComponentDescriptor::DependencyArrayType::iterator position,
        ComponentDescriptor::DependencyArrayType& services, const Entity* entity)
    {
        if (position == services.end() || position + 1 == services.end())
        {
            return false;
        }
        const std::ptrdiff_t index = position - services.begin();
        bool erased = false;
        for (std::size_t i = static_cast<std::size_t>(index) + 1; i < services.size();)
        {
            const ComponentServiceType service = services[static_cast<std::size_t>(index)];
            if (services[i] != service)
            {
                ++i;
                continue;
            }
            char idText[32] = "";
            if (entity != nullptr)
            {
                std::snprintf(idText, sizeof(idText), "[%llu]", static_cast<unsigned long long>(static_cast<u64>(entity->GetId())));
            }
            VQ_Warning("Entity", false, "Duplicate service %d found on entity %s [%s]", static_cast<int>(static_cast<u32>(service)),
                entity ? entity->GetName().c_str() : "Entity not provided", idText);
            services.erase(services.begin() + static_cast<std::ptrdiff_t>(i));
            erased = true;
        }
        return erased;
    }
} // namespace VQ::EntityUtils
