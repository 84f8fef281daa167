#pragma once
// Remembers which procedural prefab product each loaded procedural template
// came from, so the template follows changes of the product.

#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::Prefab
{
    class ProceduralPrefabSystemComponentInterface
    {
    public:
        VQ_RTTI(ProceduralPrefabSystemComponentInterface, "{2ECCB3A0-8C28-4D27-A1F2-8D5C6E1B8F43}");
        virtual ~ProceduralPrefabSystemComponentInterface() = default;

        virtual void RegisterProceduralPrefab(const VQStd::string& prefabFilePath, TemplateId templateId) = 0;
    };
} // namespace VqToolsFramework::Prefab
