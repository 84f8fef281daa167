#pragma once
// The files an export writes, as the exporters register them: each product
// with its source id, asset type, optional sub id and LOD, dependency flags and
// the products it depends on (full records, to any depth, copied deeply).
// The list only ever appends. Bad registrations (no file name, a null id, a LOD
// above 15) are reported as assertions and the product is kept as given.
// Products are held by value in one array: a reference to one is valid only
// until the next append to the same vector.

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <optional>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::SceneAPI::Events
{
    struct ExportProduct
    {
        VQ_TYPE_INFO(SceneAPI::Events::ExportProduct, "{3C5B1E7A-9D24-4E86-B1F0-6A2C8D4E9B53}");

        ExportProduct() = default;
        ExportProduct(const VQStd::string& filename, VQ::Uuid id, VQ::Data::AssetType assetType, VQStd::optional<VQ::u8> lod,
            VQStd::optional<VQ::u32> subId, VQ::Data::ProductDependencyFlags dependencyFlags);
        ExportProduct(VQStd::string&& filename, VQ::Uuid id, VQ::Data::AssetType assetType, VQStd::optional<VQ::u8> lod,
            VQStd::optional<VQ::u32> subId, VQ::Data::ProductDependencyFlags dependencyFlags);

        VQStd::vector<VQStd::string> m_stringListA;
        VQStd::string m_filename;
        VQ::Uuid m_id;
        VQ::Data::AssetType m_assetType;
        VQStd::optional<VQ::u32> m_subId;
        VQStd::optional<VQ::u8> m_lod;
        VQ::Data::ProductDependencyFlags m_dependencyFlags;
        VQStd::vector<VQStd::string> m_stringListB;
        VQStd::vector<ExportProduct> m_productDependencies;
    };

    class ExportProductList
    {
    public:
        VQ_TYPE_INFO(SceneAPI::Events::ExportProductList, "{8E2D4A6C-1B3F-4579-A0C2-E4F6081A3B5D}");

        //! Appends a product and answers it, for the caller to go on filling.
        ExportProduct& AddProduct(VQStd::string&& filename, VQ::Uuid id, VQ::Data::AssetType assetType, VQStd::optional<VQ::u8> lod,
            VQStd::optional<VQ::u32> subId, VQ::Data::ProductDependencyFlags dependencyFlags = {});
        ExportProduct& AddProduct(const VQStd::string& filename, VQ::Uuid id, VQ::Data::AssetType assetType, VQStd::optional<VQ::u8> lod,
            VQStd::optional<VQ::u32> subId, VQ::Data::ProductDependencyFlags dependencyFlags = {});

        const VQStd::vector<ExportProduct>& GetProducts() const { return m_products; }

        //! Appends a copy of the dependency to the first top-level product whose
        //! file name has exactly these bytes; no match changes nothing, silently.
        void AddDependencyToProduct(const VQStd::string& productName, ExportProduct& dependency);

        //! Both classes (version 1, no serialized fields) to a serialize context;
        //! the script classes "ExportProduct" and "ExportProductList" (scope 2,
        //! module "scene") to a behavior context.
        static void Reflect(VQ::ReflectContext* context);

    private:
        VQStd::vector<ExportProduct> m_products;
    };
} // namespace VQ::SceneAPI::Events
