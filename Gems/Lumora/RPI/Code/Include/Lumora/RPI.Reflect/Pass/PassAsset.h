#pragma once
// The "pass" product: one pass template, stored as an object stream whose root
// is this asset. The pass library registers the template it carries under the
// template's name. Its source is a JSON document of class "PassAsset" whose
// data holds the template under "PassTemplate".

#include <Lumora/RPI.Reflect/Pass/PassTemplate.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>

#include <memory>

namespace VQ::RPI
{
    class PassAsset final : public Data::AssetData
    {
    public:
        VQ_RTTI(PassAsset, "{FBAF94C2-6617-491E-8269-55DBC9845539}", Data::AssetData);
        VQ_CLASS_ALLOCATOR(PassAsset, VQ::SystemAllocator);

        static constexpr const char* DisplayName = "Pass";
        static constexpr const char* Group = "RenderingPipeline";
        static constexpr const char* Extension = "pass";

        static void Reflect(VQ::ReflectContext* context);

        PassAsset() = default;
        ~PassAsset() override = default;

        //! Null when the product carries no template.
        const std::unique_ptr<PassTemplate>& GetPassTemplate() const { return m_passTemplate; }

        //! Replaces the held template by a copy of the given one.
        void SetPassTemplateForTestingOnly(const PassTemplate& passTemplate);

    private:
        std::unique_ptr<PassTemplate> m_passTemplate;
    };
} // namespace VQ::RPI
