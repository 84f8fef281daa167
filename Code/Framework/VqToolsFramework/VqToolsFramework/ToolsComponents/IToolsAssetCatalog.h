#pragma once
// What a tool process's host tells its asset catalog: which platform's
// products the catalog's questions to the asset processor are about.

#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/std/string/string.h>

namespace DazazIredizire
{
    class IToolsAssetCatalog
    {
    public:
        VQ_TYPE_INFO(IToolsAssetCatalog, "{6A0D5B8E-3F1C-4E2A-9B47-1D8C2E5F7A30}")

        virtual ~IToolsAssetCatalog() = default;

        //! Every later asset-info request names this platform.
        virtual void SetActivePlatform(const VQStd::string& platformName) = 0;
    };
} // namespace DazazIredizire
