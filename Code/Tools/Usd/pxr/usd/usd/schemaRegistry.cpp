/*
 * Keeps one process-wide map from a schema type to its direct base, filled by RegisterTypes and
 * climbed by IsA, both under the same mutex.
 */
#include <pxr/usd/usd/schemaRegistry.h>

#include <mutex>
#include <unordered_map>

namespace pxr
{
    namespace
    {
        struct Registry
        {
            std::mutex mutex;
            std::unordered_map<TfToken, TfToken, TfToken::HashFunctor> baseOf;
        };

        Registry& GetRegistry()
        {
            // Allocated once and never deleted, so static objects destroyed at exit can still ask
            // for a type.
            static Registry* r = new Registry;
            return *r;
        }
    } // namespace

    void UsdSchemaRegistry::RegisterTypes(const std::vector<std::pair<const char*, const char*>>& table)
    {
        Registry& r = GetRegistry();
        std::lock_guard lock(r.mutex);
        for (const auto& [type, base] : table)
        {
            r.baseOf[TfToken(type)] = TfToken(base);
        }
    }

    bool UsdSchemaRegistry::IsA(const TfToken& type, const TfToken& schemaType)
    {
        if (type.IsEmpty() || schemaType.IsEmpty())
        {
            return false;
        }
        static const TfToken typed("Typed");
        // Typed is the root of all types, so a non-empty type passes even when it is unregistered
        // or its chain ends at "".
        if (schemaType == typed)
        {
            return true;
        }
        Registry& r = GetRegistry();
        std::lock_guard lock(r.mutex);
        TfToken t = type;
        // The chain is short; the bound guards against a cyclic registration.
        for (int i = 0; i < 64 && !t.IsEmpty(); ++i)
        {
            // Compared before the lookup, so an unregistered type still matches itself.
            if (t == schemaType)
            {
                return true;
            }
            auto it = r.baseOf.find(t);
            if (it == r.baseOf.end())
            {
                return false;
            }
            t = it->second;
        }
        return false;
    }
} // namespace pxr
