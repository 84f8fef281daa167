#pragma once
// The base of a physics engine's material manager: it keeps the engine's
// default material and every material handed out, keyed by material id, and
// creates missing ones through the engine's two factory operations. An engine
// derives from it, registers its instance with VQ::Interface<MaterialManager>
// and calls Init once before use. Nothing here locks: an engine that uses the
// manager from several threads serialises the calls itself.

#include <VqFramework/Physics/Material/Material.h>

#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>

namespace Physics
{
    class MaterialManager
    {
    public:
        VQ_RTTI(Physics::MaterialManager, "{39EF1222-BE2E-461D-B517-0395CF82C156}");

        MaterialManager() = default;
        MaterialManager(const MaterialManager&) = delete;
        MaterialManager& operator=(const MaterialManager&) = delete;
        //! Warns about every material still held elsewhere, then drops the table's references.
        virtual ~MaterialManager();

        //! Makes the default material and enters it in the table.
        void Init();

        //! The table's material of that id, else a new one made from the asset (which is then loaded, blocking);
        //! empty for an invalid id, an asset without id, or when the engine made none.
        VQStd::shared_ptr<Material> FindOrCreateMaterial(const MaterialId& id, const VQ::Data::Asset<MaterialAsset>& materialAsset);
        VQStd::shared_ptr<Material> GetMaterial(const MaterialId& id) const;
        //! Drops the table's reference; holders keep theirs. The default material stays.
        void DeleteMaterial(const MaterialId& id);
        //! Leaves only the default material in the table.
        void DeleteAllMaterials();
        VQStd::shared_ptr<Material> GetDefaultMaterial() const { return m_defaultMaterial; }

    protected:
        virtual VQStd::shared_ptr<Material> MakeDefaultMaterial() = 0;
        virtual VQStd::shared_ptr<Material> MakeMaterial(const MaterialId& id, const VQ::Data::Asset<MaterialAsset>& materialAsset) = 0;

    private:
        using Materials = VQStd::unordered_map<MaterialId, VQStd::shared_ptr<Material>>;
        //! Empties the table and hands its former entries to the caller, who releases them.
        Materials DropTable();

        VQStd::shared_ptr<Material> m_defaultMaterial;
        Materials m_materials;
    };
} // namespace Physics
