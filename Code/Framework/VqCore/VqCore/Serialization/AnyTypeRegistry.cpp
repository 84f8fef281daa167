/*
 * Keeps one mutex-guarded, process-wide map from C++ runtime type to reflection data, which
 * RegisterAnyType fills and FindAnyTypeInfo searches by the type an any currently holds.
 */
#include <VqCore/Serialization/AnyTypeRegistry.h>

#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace VQ
{
    namespace
    {
        struct Registry
        {
            std::mutex m_mutex;
            // Node-based, so a rehash caused by later registrations moves no entry.
            std::unordered_map<std::type_index, AnyTypeInfo> m_types;
        };

        Registry& GetRegistry()
        {
            static Registry s_registry;
            return s_registry;
        }
    } // namespace

    void Internal::RegisterAnyType(const std::type_info& type, const AnyTypeInfo& info)
    {
        Registry& registry = GetRegistry();
        const std::lock_guard lock(registry.m_mutex);
        // The first registration wins; overwriting would change data that callers may be reading
        // through a returned pointer without the lock.
        registry.m_types.try_emplace(std::type_index(type), info);
    }

    const AnyTypeInfo* FindAnyTypeInfo(const VQStd::any& value)
    {
        if (!value.has_value())
        {
            return nullptr;
        }
        Registry& registry = GetRegistry();
        const std::lock_guard lock(registry.m_mutex);
        const auto found = registry.m_types.find(std::type_index(value.type()));
        // Entries are never removed, so the address stays valid after the lock is gone.
        return found == registry.m_types.end() ? nullptr : &found->second;
    }
} // namespace VQ
