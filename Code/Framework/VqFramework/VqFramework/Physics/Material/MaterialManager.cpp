#include <VqFramework/Physics/Material/MaterialManager.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>

namespace Physics
{
    namespace
    {
        constexpr const char* LeakWindow = "PhysX Material Manager";

        bool SameAsset(const VQ::Data::Asset<MaterialAsset>& lhs, const VQ::Data::Asset<MaterialAsset>& rhs)
        {
            return lhs.GetId().m_guid == rhs.GetId().m_guid && lhs.GetId().m_subId == rhs.GetId().m_subId;
        }

        void LoadBlocking(const VQ::Data::Asset<MaterialAsset>& materialAsset)
        {
            VQ::Data::Asset<MaterialAsset> asset = materialAsset;
            const VQ::Data::AssetStatus status = asset.GetStatus();
            if (asset.GetData() && (status == VQ::Data::AssetStatus::Ready || status == VQ::Data::AssetStatus::ReadyNotifyPending))
            {
                return;
            }
            if (!VQ::Data::AssetManager::IsReady())
            {
                return;
            }
            VQ::Data::AssetManager& manager = VQ::Data::AssetManager::Instance();
            const VQ::Data::Asset<VQ::Data::AssetData> queued =
                manager.GetAsset(asset.GetId(), asset.GetType(), asset.GetAutoLoadBehavior(), VQ::Data::AssetLoadParameters{});
            // An asset that could not be queued (the manager has said why) has no load to wait for.
            if (queued.GetData())
            {
                manager.BlockUntilLoadComplete(queued);
            }
        }
    } // namespace

    MaterialManager::~MaterialManager()
    {
        const MaterialId defaultId = m_defaultMaterial ? m_defaultMaterial->GetId() : MaterialId();
        for (const auto& [id, material] : m_materials)
        {
            if (id != defaultId && material && material.use_count() >= 2)
            {
                VQ_Warning(LeakWindow, false, "Leak: Material '%s' (from asset '%s') is still being referenced by %ld objects.", id.ToString().c_str(),
                    material->GetMaterialAsset().GetHint().c_str(), static_cast<long>(material.use_count() - 1));
            }
        }
        DropTable();
        if (m_defaultMaterial && m_defaultMaterial.use_count() >= 2)
        {
            VQ_Warning(LeakWindow, false, "Leak: Default material '%s' is still being referenced by %ld objects.", defaultId.ToString().c_str(),
                static_cast<long>(m_defaultMaterial.use_count() - 1));
        }
        m_defaultMaterial.reset();
    }

    void MaterialManager::Init()
    {
        // A second Init replaces the default material: the table must not go on serving the one it replaces.
        if (m_defaultMaterial)
        {
            const auto listed = m_materials.find(m_defaultMaterial->GetId());
            if (listed != m_materials.end() && listed->second == m_defaultMaterial)
            {
                m_materials.erase(listed);
            }
        }
        m_defaultMaterial = MakeDefaultMaterial();
        VQ_Assert(m_defaultMaterial, "Failed to create default material");
        if (!m_defaultMaterial)
        {
            // Without a default material there is nothing to enter; lookups of other materials still work.
            return;
        }
        VQ_Assert(m_defaultMaterial->GetId().IsValid(), "Default material created with invalid id");
        m_materials.insert_or_assign(m_defaultMaterial->GetId(), m_defaultMaterial);
    }

    VQStd::shared_ptr<Material> MaterialManager::FindOrCreateMaterial(const MaterialId& id, const VQ::Data::Asset<MaterialAsset>& materialAsset)
    {
        if (!id.IsValid() || materialAsset.GetId().m_guid.IsNull())
        {
            return {};
        }
        if (VQStd::shared_ptr<Material> found = GetMaterial(id))
        {
            VQ_Error("MaterialManager", SameAsset(found->GetMaterialAsset(), materialAsset),
                "MaterialManager::FindOrCreateMaterial found the requested material, but a different asset was used to create it. "
                "Materials of a specific id should be acquired using the same asset. Either make sure the material id is actually "
                "unique, or that you are using the same asset each time for that particular id.");
            return found;
        }
        VQStd::shared_ptr<Material> created = MakeMaterial(id, materialAsset);
        if (created)
        {
            // The engine may have given the material an id of its own.
            m_materials.emplace(created->GetId(), created);
        }
        LoadBlocking(materialAsset);
        return created;
    }

    VQStd::shared_ptr<Material> MaterialManager::GetMaterial(const MaterialId& id) const
    {
        if (!id.IsValid())
        {
            return {};
        }
        const auto found = m_materials.find(id);
        return found != m_materials.end() ? found->second : VQStd::shared_ptr<Material>();
    }

    void MaterialManager::DeleteMaterial(const MaterialId& id)
    {
        if (!id.IsValid() || (m_defaultMaterial && id == m_defaultMaterial->GetId()))
        {
            return;
        }
        // The entry leaves the table before its material can be destroyed, so a destructor that calls back in
        // finds a consistent table that no longer lists it.
        const auto dropped = m_materials.extract(id);
    }

    void MaterialManager::DeleteAllMaterials()
    {
        Materials dropped = DropTable();
        if (m_defaultMaterial)
        {
            m_materials.emplace(m_defaultMaterial->GetId(), m_defaultMaterial);
        }
        dropped.clear();
    }

    MaterialManager::Materials MaterialManager::DropTable()
    {
        // The entries move out before any material is released: a material destroyed here may call back into the
        // manager (to unregister itself, or to look itself up) and must find an empty table, not one being cleared.
        Materials dropped = std::move(m_materials);
        m_materials = Materials();
        return dropped;
    }
} // namespace Physics
