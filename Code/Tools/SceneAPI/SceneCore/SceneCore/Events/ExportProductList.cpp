/*
 * Collects the files an export produces and opens that list to serialization and to automation
 * scripts. Exporters register files through AddProduct, whose two overloads end in one place that
 * checks the arguments and appends the entry. AddDependencyToProduct then finds an entry by file
 * name and attaches a copy of another product to it, so the product that depends on others must be
 * registered first. Scripts work on the same list through the methods bound in Reflect.
 */
#include <SceneCore/Events/ExportProductList.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::SceneAPI::Events
{
    // Stores the values unchecked; the file name, id and lod are checked only when a product goes
    // through AddProduct.
    ExportProduct::ExportProduct(const VQStd::string& filename, VQ::Uuid id, VQ::Data::AssetType assetType, VQStd::optional<VQ::u8> lod,
        VQStd::optional<VQ::u32> subId, VQ::Data::ProductDependencyFlags dependencyFlags)
        : m_filename(filename)
        , m_id(id)
        , m_assetType(assetType)
        , m_subId(subId)
        , m_lod(lod)
        , m_dependencyFlags(dependencyFlags)
    {
    }

    ExportProduct::ExportProduct(VQStd::string&& filename, VQ::Uuid id, VQ::Data::AssetType assetType, VQStd::optional<VQ::u8> lod,
        VQStd::optional<VQ::u32> subId, VQ::Data::ProductDependencyFlags dependencyFlags)
        : m_filename(std::move(filename))
        , m_id(id)
        , m_assetType(assetType)
        , m_subId(subId)
        , m_lod(lod)
        , m_dependencyFlags(dependencyFlags)
    {
    }

    ExportProduct& ExportProductList::AddProduct(VQStd::string&& filename, VQ::Uuid id, VQ::Data::AssetType assetType,
        VQStd::optional<VQ::u8> lod, VQStd::optional<VQ::u32> subId, VQ::Data::ProductDependencyFlags dependencyFlags)
    {
        VQ_Assert(!filename.empty(), "A filename is required to register a product.");
        VQ_Assert(!id.IsNull(), "Provided guid is not valid");
        // The mask allows the low four bits only: 15 (0x0F) passes and 16 (0x10) does not. An
        // unset lod skips the test.
        VQ_Assert(!lod || (*lod & 0xF0) == 0, "Lod value has to be between 0 and 15 or disabled.");
        // Nothing looks for an existing entry, so registering the same file name twice gives two
        // entries. The caller gets a reference to the new entry and can complete it in place.
        return m_products.emplace_back(std::move(filename), id, assetType, lod, subId, dependencyFlags);
    }

    ExportProduct& ExportProductList::AddProduct(const VQStd::string& filename, VQ::Uuid id, VQ::Data::AssetType assetType,
        VQStd::optional<VQ::u8> lod, VQStd::optional<VQ::u32> subId, VQ::Data::ProductDependencyFlags dependencyFlags)
    {
        // The temporary copy selects the overload above, which keeps the checks in one place and
        // the caller's string intact.
        return AddProduct(VQStd::string(filename), id, assetType, lod, subId, dependencyFlags);
    }

    // The name must match exactly, including case and any folder part. With duplicates the first
    // entry registered gets the dependency; when none matches, the call changes nothing and
    // reports nothing.
    void ExportProductList::AddDependencyToProduct(const VQStd::string& productName, ExportProduct& dependency)
    {
        for (ExportProduct& product : m_products)
        {
            if (product.m_filename == productName)
            {
                // Stores a copy, so later changes to the dependency, including dependencies added
                // to it, do not show up here.
                product.m_productDependencies.push_back(dependency);
                return;
            }
        }
    }

    void ExportProductList::Reflect(VQ::ReflectContext* context)
    {
        // One call serves one kind of context, so Reflect has to be called for each; other kinds
        // are passed over.
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ExportProduct>()->Version(1);
            serialize->Class<ExportProductList>()->Version(1);
        }
        else if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
        {
            // The getters return copies. A script that appends to productDependencies must assign
            // the whole list back for the product to change. An unset subId reads as 0, the same
            // as a subId of 0, while assigning any value, even 0, makes it set.
            behavior->Class<ExportProduct>("ExportProduct")
                ->Attribute(VQ::Script::Attributes::Scope, VQ::Script::Attributes::ScopeFlags::Automation)
                ->Attribute(VQ::Script::Attributes::Module, "scene")
                ->Property(
                    "filename", +[](const ExportProduct* product) { return product->m_filename; },
                    +[](ExportProduct* product, const VQStd::string& filename) { product->m_filename = filename; })
                ->Property(
                    "sourceId", +[](const ExportProduct* product) { return product->m_id; },
                    +[](ExportProduct* product, const VQ::Uuid& id) { product->m_id = id; })
                ->Property(
                    "assetType", +[](const ExportProduct* product) { return product->m_assetType; },
                    +[](ExportProduct* product, const VQ::Data::AssetType& type) { product->m_assetType = type; })
                ->Property(
                    "productDependencies", +[](const ExportProduct* product) { return product->m_productDependencies; },
                    +[](ExportProduct* product, const VQStd::vector<ExportProduct>& dependencies)
                    { product->m_productDependencies = dependencies; })
                ->Property(
                    "subId", +[](const ExportProduct* product) { return product->m_subId.value_or(0u); },
                    +[](ExportProduct* product, VQ::u32 subId) { product->m_subId = subId; });

            behavior->Class<ExportProductList>("ExportProductList")
                ->Attribute(VQ::Script::Attributes::Scope, VQ::Script::Attributes::ScopeFlags::Automation)
                ->Attribute(VQ::Script::Attributes::Module, "scene")
                ->Method(
                    "AddProduct",
                    +[](ExportProductList* list, ExportProduct& product)
                    {
                        // The file name is an lvalue here, so the copying overload runs and the
                        // script's product keeps its name. The list gets a new entry, separate
                        // from the script's object.
                        list->AddProduct(
                            product.m_filename, product.m_id, product.m_assetType, product.m_lod, product.m_subId, product.m_dependencyFlags);
                    })
                ->Method("GetProducts", &ExportProductList::GetProducts)
                ->Method("AddDependencyToProduct", &ExportProductList::AddDependencyToProduct);
        }
    }
} // namespace VQ::SceneAPI::Events
