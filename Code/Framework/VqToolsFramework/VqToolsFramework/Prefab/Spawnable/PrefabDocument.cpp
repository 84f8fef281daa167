#include <VqToolsFramework/Prefab/Spawnable/PrefabDocument.h>

#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/Spawnable/SpawnableEntityAliases.h>

#include <VqCore/Component/Entity.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/JsonDeepCopy.h>

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    PrefabDocument::PrefabDocument(VQStd::string name)
        : PrefabDocument(std::move(name), VQStd::string("DummyAlias"))
    {
    }

    // The instance never registers with the process-wide entity mapper: the
    // conversion keeps many copies of one prefab alive side by side.
    PrefabDocument::PrefabDocument(VQStd::string name, VQStd::string instanceAlias)
        : m_instance(std::make_unique<Instance>(InstanceAlias(std::move(instanceAlias)), EntityIdInstanceRelationship::Shared))
        , m_name(std::move(name))
    {
        m_instance->SetTemplateSourcePath(InMemoryPath());
    }

    VQ::IO::Path PrefabDocument::InMemoryPath() const
    {
        VQ::IO::Path path("InMemory", VQ::IO::PosixPathSeparator);
        path /= m_name;
        return path;
    }

    bool PrefabDocument::SetPrefabDom(const PrefabDom& prefab)
    {
        if (!ReplaceInstance(prefab))
        {
            return false;
        }
        // A fresh pool, and every string copied, so the caller may free its
        // document (and any constant text it pointed at) right away. Copied
        // before the old DOM goes: the given DOM may be this document's own.
        PrefabDom copy;
        VQ::JsonDeepCopy(copy, prefab, copy.GetAllocator());
        m_dom = std::move(copy);
        m_domTaken = false;
        return true;
    }

    bool PrefabDocument::SetPrefabDom(PrefabDom&& prefab)
    {
        if (!ReplaceInstance(prefab))
        {
            return false;
        }
        // What TakeDom handed out may come straight back: a document moved onto
        // itself frees its own pool and keeps nothing.
        if (&prefab != &m_dom)
        {
            m_dom = std::move(prefab);
        }
        m_domTaken = false;
        return true;
    }

    const PrefabDom& PrefabDocument::GetDom() const
    {
        RefreshPrefabDom();
        return m_dom;
    }

    PrefabDom&& PrefabDocument::TakeDom()
    {
        RefreshPrefabDom();
        m_instance->Reset(true);
        m_instance->SetTemplateSourcePath(InMemoryPath());
        m_domTaken = true;
        return std::move(m_dom);
    }

    Instance& PrefabDocument::GetInstance()
    {
        m_isDirty = true;
        return *m_instance;
    }

    PrefabDocument::AssetList& PrefabDocument::GetReferencedAssets()
    {
        RefreshPrefabDom();
        return m_referencedAssets;
    }

    const PrefabDocument::AssetList& PrefabDocument::GetReferencedAssets() const
    {
        RefreshPrefabDom();
        return m_referencedAssets;
    }

    void PrefabDocument::ListEntitiesWithComponentType(const VQ::Uuid& type, const VQStd::function<bool(VQ::IO::Path&&)>& callback) const
    {
        const Instance& instance = *m_instance;
        instance.GetAllEntitiesInHierarchyConst(
            [&](const VQ::Entity& entity)
            {
                if (!entity.FindComponent(type))
                {
                    return true;
                }
                return callback(instance.GetAliasPathRelativeToInstance(entity.GetId()));
            });
    }

    VQ::Entity* PrefabDocument::CreateEntityAlias(PrefabDocument& source, VQ::IO::PathView entity, EntityAliasType aliasType,
        EntityAliasSpawnableLoadBehavior loadBehavior, const VQ::Crc32& tag, PrefabProcessorContext& context)
    {
        const auto [owner, entityId] = static_cast<const PrefabDocument&>(source).GetInstance().GetInstanceAndEntityIdFromAliasPath(entity);
        if (!owner || !entityId.IsValid())
        {
            return nullptr;
        }
        // Both instances may change: a moved entity leaves a placeholder in the source.
        Instance& sourceInstance = source.GetInstance();
        Instance& targetInstance = GetInstance();
        return SpawnableUtils::CreateEntityAlias(
            source.GetName(), sourceInstance, GetName(), targetInstance, targetInstance, entityId, aliasType, loadBehavior, tag, context);
    }

    // The list holds what the last load or store met, never a mix of both.
    void PrefabDocument::ReleaseReferencedAssets() const
    {
        for (VQ::Data::Asset<VQ::Data::AssetData>& asset : m_referencedAssets)
        {
            asset.Release();
        }
        m_referencedAssets.clear();
    }

    void PrefabDocument::RefreshPrefabDom() const
    {
        if (!m_isDirty)
        {
            return;
        }
        ReleaseReferencedAssets();
        if (m_domTaken)
        {
            // A DOM moved out through TakeDom leaves this one without an allocator to store into.
            m_dom = PrefabDom();
            m_domTaken = false;
        }
        if (PrefabDomUtils::StoreInstanceInPrefabDom(*m_instance, m_dom, m_referencedAssets, PrefabDomUtils::StoreFlags::None))
        {
            m_isDirty = false;
        }
        else
        {
            VQ_Assert(false, "Failed to store Instance '%s' to PrefabDom.", m_name.c_str());
        }
    }

    // A DOM that cannot load leaves the document as it was: the instance is
    // rebuilt from the kept DOM, which first takes any change not yet stored.
    bool PrefabDocument::ReplaceInstance(const PrefabDom& prefab)
    {
        RefreshPrefabDom();
        if (ConstructInstanceFromPrefabDom(prefab))
        {
            return true;
        }
        if (!m_dom.IsObject() || !ConstructInstanceFromPrefabDom(m_dom))
        {
            m_instance->Reset(true);
            m_instance->SetTemplateSourcePath(InMemoryPath());
            ReleaseReferencedAssets();
        }
        m_isDirty = false;
        return false;
    }

    bool PrefabDocument::ConstructInstanceFromPrefabDom(const PrefabDom& prefab)
    {
        m_instance->Reset(true);
        ReleaseReferencedAssets();
        if (PrefabDomUtils::LoadInstanceFromPrefabDom(*m_instance, prefab, m_referencedAssets, PrefabDomUtils::LoadFlags::None))
        {
            return true;
        }
        VQStd::string_view source = m_name;
        if (prefab.IsObject())
        {
            const auto member = prefab.FindMember("Source");
            if (member != prefab.MemberEnd() && member->value.IsString() && member->value.GetStringLength() > 0)
            {
                source = VQStd::string_view(member->value.GetString(), member->value.GetStringLength());
            }
        }
        VQ_Error("PrefabDocument", false, "Failed to construct Prefab instance from given PrefabDOM '%.*s'.", static_cast<int>(source.size()),
            source.data());
        return false;
    }
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
