#pragma once
// One prefab under conversion: its name, its document and a live instance
// loaded from that document. Processors work on either form; every mutable
// access to the instance marks the document, and the next read of the
// document writes the instance back. Moved between owners, never copied.

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/PrefabDomTypes.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/IO/Path/Path.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

#include <cstdint>
#include <memory>

namespace VQ
{
    class Crc32;
    class Entity;
} // namespace VQ

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    enum class EntityAliasType : std::uint8_t;
    enum class EntityAliasSpawnableLoadBehavior : std::uint8_t;
    class PrefabProcessorContext;

    class PrefabDocument
    {
    public:
        using AssetList = VQStd::vector<VQ::Data::Asset<VQ::Data::AssetData>>;

        explicit PrefabDocument(VQStd::string name);
        PrefabDocument(VQStd::string name, VQStd::string instanceAlias);
        PrefabDocument(PrefabDocument&&) = default;
        PrefabDocument& operator=(PrefabDocument&&) = default;
        PrefabDocument(const PrefabDocument&) = delete;
        PrefabDocument& operator=(const PrefabDocument&) = delete;

        //! Loads the instance from the document; on failure the document kept
        //! so far stays.
        bool SetPrefabDom(const PrefabDom& prefab);
        bool SetPrefabDom(PrefabDom&& prefab);

        const VQStd::string& GetName() const { return m_name; }
        const PrefabDom& GetDom() const;
        //! Leaves the document with an empty instance and an emptied DOM.
        PrefabDom&& TakeDom();

        //! Marks the document: the instance may differ from the DOM from now on.
        Instance& GetInstance();
        const Instance& GetInstance() const { return *m_instance; }

        AssetList& GetReferencedAssets();
        const AssetList& GetReferencedAssets() const;

        //! The alias paths, relative to the document's instance, of entities
        //! with a component of the type; the callback answers false to stop.
        void ListEntitiesWithComponentType(const VQ::Uuid& type, const VQStd::function<bool(VQ::IO::Path&&)>& callback) const;

        //! Adds to this document an alias of the entity at the path in the source
        //! document and registers it with the context; the alias entity, owned by
        //! this document's instance, or null (without a report) when the path
        //! addresses no entity. The path stays relative to the source document's
        //! instance, also for entities of nested instances, which is where the
        //! alias is looked up again once the source has become a spawnable.
        VQ::Entity* CreateEntityAlias(PrefabDocument& source, VQ::IO::PathView entity, EntityAliasType aliasType,
            EntityAliasSpawnableLoadBehavior loadBehavior, const VQ::Crc32& tag, PrefabProcessorContext& context);

    private:
        void RefreshPrefabDom() const;
        void ReleaseReferencedAssets() const;
        bool ConstructInstanceFromPrefabDom(const PrefabDom& prefab);
        bool ReplaceInstance(const PrefabDom& prefab);
        VQ::IO::Path InMemoryPath() const;

        mutable PrefabDom m_dom;
        std::unique_ptr<Instance> m_instance;
        VQStd::string m_name;
        mutable AssetList m_referencedAssets;
        mutable bool m_isDirty = false;
        //! TakeDom handed the DOM out to be moved from, pool and all.
        mutable bool m_domTaken = false;
    };
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
