#pragma once
// The conversion step that strips, from every entity of every prefab
// document, the components whose type a project excludes for one of the
// platforms the products are built for. The exclusions come from the step's
// settings in the processing stack, per platform name; a name matches a
// platform tag of the context regardless of letter case. A removal that leaves
// another component without a service it requires fails the conversion (the
// components stay removed) with a message that points at those settings.

#include <VqToolsFramework/Prefab/Spawnable/PrefabProcessor.h>

#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    class AssetPlatformComponentRemover : public PrefabProcessor
    {
    public:
        VQ_CLASS_ALLOCATOR(AssetPlatformComponentRemover, VQ::SystemAllocator);
        VQ_RTTI(VqToolsFramework::Prefab::PrefabConversionUtils::AssetPlatformComponentRemover, "{25D9A8A6-908F-4B26-A752-EBAF7DC074F8}",
            PrefabProcessor);

        //! Platform name to the component types that must not reach that platform.
        using PlatformExcludedComponents = VQStd::map<VQStd::string, VQStd::set<VQ::Uuid>>;

        ~AssetPlatformComponentRemover() override = default;

        //! Leaves every document untouched when no listed platform is among the context's tags.
        void Process(PrefabProcessorContext& context) override;

        static void Reflect(VQ::ReflectContext* context);

        PlatformExcludedComponents m_platformExcludedComponents;
    };
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
