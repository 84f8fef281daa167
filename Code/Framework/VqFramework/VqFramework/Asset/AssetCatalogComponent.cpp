/*
 * Ties the lifetime of the asset catalog to the component: activation builds the catalog,
 * deactivation or destruction frees it, and GetCatalog gives null in between. The static functions
 * run without an instance; they tell the component system which services are offered, excluded and
 * needed, and how stored component data is read and upgraded.
 */
#include <VqFramework/Asset/AssetCatalogComponent.h>

#include <VqFramework/Asset/LegacyAssetEventBus.h>

#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/DataElementNode.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VqFramework
{
    namespace
    {
        constexpr VQ::u32 s_catalogService = 0xC68FFC57;
        constexpr VQ::u32 s_unnamedCatalogService = 0x74E0C82C;
        constexpr VQ::u32 s_assetDatabaseService = 0x3ABF5601;
        //! The element that version 1 of the component's data carried and later versions dropped.
        constexpr VQ::u32 s_droppedElement = 0x3195232D;

        // Upgrades stored data before the fields are read. Data of version 1 loses the dropped
        // element; data of version 2 passes through untouched. Returning true in both cases
        // accepts the node.
        bool ConvertComponentData(VQ::SerializeContext&, VQ::Serialize::DataElementNode& node)
        {
            if (node.GetVersion() == 1)
            {
                node.RemoveElementByName(s_droppedElement);
            }
            return true;
        }
    } // namespace

    AssetCatalogComponent::~AssetCatalogComponent()
    {
        m_catalog.reset();
    }

    void AssetCatalogComponent::Activate()
    {
        // Once: a second activation would drop the catalog loaded at start-up and every asset registered since.
        if (!m_catalog)
        {
            m_catalog = VQStd::make_unique<AssetCatalog>();
        }
    }

    void AssetCatalogComponent::Deactivate()
    {
        // The catalog goes before the queue is cleared, so that an event queued during its
        // destruction is cleared as well.
        m_catalog.reset();
        // No queued legacy file event may outlive the catalog that queued it.
        VqFramework::LegacyAssetEventBus::ClearQueuedEvents();
    }

    void AssetCatalogComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& provided)
    {
        provided.push_back(VQ::Crc32(s_unnamedCatalogService));
        provided.push_back(VQ::Crc32(s_catalogService));
    }

    void AssetCatalogComponent::GetIncompatibleServices(VQ::ComponentDescriptor::DependencyArrayType& incompatible)
    {
        // The same two ids that are provided: listing them here keeps a second provider of either
        // off the same entity.
        incompatible.push_back(VQ::Crc32(s_unnamedCatalogService));
        incompatible.push_back(VQ::Crc32(s_catalogService));
    }

    void AssetCatalogComponent::GetRequiredServices(VQ::ComponentDescriptor::DependencyArrayType& required)
    {
        required.push_back(VQ::Crc32(s_assetDatabaseService));
    }

    void AssetCatalogComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The version is what the converter compares stored data against; a change to the
            // reflected fields needs a higher number and a matching step there.
            serialize->Class<AssetCatalogComponent, VQ::Component>()
                ->Version(3, &ConvertComponentData)
                ->Field("CatalogRegistryFile", &AssetCatalogComponent::m_catalogRegistryFile);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<AssetCatalogComponent>("Asset Catalog", "Maintains a catalog of assets")
                    ->ClassElement(VQ::Crc32("EditorData"), "")
                    ->Attribute(VQ::Crc32("Category"), "Engine");
            }
        }
    }
} // namespace VqFramework
