#pragma once
// The setting in which components check their requirements while editor
// entities become runtime entities: the entities being converted and the
// tags of the target platform. A failed check comes back as one message that
// names the editor component, or the runtime component a wrapper carries.

#include <VqCore/Component/Component.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/expected.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    class ComponentRequirementsValidator
    {
    public:
        VQ_CLASS_ALLOCATOR(ComponentRequirementsValidator, VQ::SystemAllocator);
        VQ_RTTI(VqToolsFramework::Prefab::PrefabConversionUtils::ComponentRequirementsValidator, "{1E9CD55D-FFEA-4E71-A316-731E25E6C981}");

        using ValidationResult = VQStd::expected<void, VQStd::string>;

        virtual ~ComponentRequirementsValidator() = default;

        void SetPlatformTags(VQStd::unordered_set<VQ::Crc32> platformTags);
        void SetEntities(const VQStd::vector<VQ::Entity*>& entities);

        ValidationResult Validate(const VQ::Component* component);

    private:
        VQStd::vector<VQ::Entity*> m_entities;
        VQStd::unordered_set<VQ::Crc32> m_platformTags;
    };
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
