#pragma once
// Where the asset database file lives is known to the host that knows the cache
// folder; the database connection asks it through this bus.

#include <VqCore/EBus/EBus.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::AssetDatabase
{
    class AssetDatabaseRequests : public VQ::EBusTraits
    {
    public:
        virtual ~AssetDatabaseRequests() = default;

        //! Writes the full path of the database file into location; true when it did.
        virtual bool GetAssetDatabaseLocation(VQStd::string& location) = 0;
    };
    using AssetDatabaseRequestsBus = VQ::EBus<AssetDatabaseRequests>;
} // namespace VqToolsFramework::AssetDatabase
