#pragma once
// What scripts and automation may ask of the prefab system: new prefab
// templates made from existing entities. The prefab system component answers.

#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::Prefab
{
    class PrefabSystemScriptingEbusTraits : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Single;
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::Single;
        virtual ~PrefabSystemScriptingEbusTraits() = default;

        //! A template of the entities under a new container entity, registered
        //! under the file path; InvalidTemplateId when it could not be made.
        virtual TemplateId CreatePrefabTemplate(const VQStd::vector<VQ::EntityId>& entityIds, const VQStd::string& filePath) = 0;
        //! The same, with the caller's entity aliases.
        virtual TemplateId CreatePrefabTemplateWithCustomEntityAliases(
            const VQStd::unordered_map<VQ::EntityId, VQStd::string>& entityIdToAliasMap, const VQStd::string& filePath) = 0;
    };
    using PrefabSystemScriptingBus = VQ::EBus<PrefabSystemScriptingEbusTraits>;
} // namespace VqToolsFramework::Prefab
