#pragma once
// A model at run time: the shared LOD instances of a model asset (LOD 0 the
// most detailed), the UV names its meshes offer to materials, and ray tests
// against the asset in model and world space.
//
// A model is the one shared instance of its model asset, kept in the Model
// instance database that the model system creates; FindOrCreate answers null
// when the asset does not load or Init fails (reported, window "Model"). Its
// LODs are shared with every model that uses the same LOD assets.
//
// Threads: Init, UpdateData and WaitForUpload take no lock of the model's own;
// WaitForUpload relies on each LOD's upload mutex. UpdateData must not run
// while other threads read the model's LODs.

#include <Lumora/RPI.Public/Model/ModelLod.h>
#include <Lumora/RPI.Reflect/Model/ModelAsset.h>

#include <LumoraCore/Instance/InstanceData.h>

#include <Lumora/RHI.Reflect/ResultCode.h>

#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/Name/Name.h>
#include <VqCore/Name/NameHash.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/containers/fixed_vector.h>

#include <cstddef>
#include <span>

namespace VQ::RPI
{
    class Model final : public VQ::Data::InstanceData
    {
    public:
        VQ_RTTI(Model, "{C30F5522-B381-4B38-BBAF-6E0B1885C8B9}");
        VQ_CLASS_ALLOCATOR(Model, VQ::SystemAllocator);

        static constexpr std::size_t MaxLodCount = ModelAsset::MaxLodCount;
        //! The smallest scale a world-space ray test divides by, so that a flattened model still answers.
        static constexpr float MinScale = 0.0001f;

        using LodList = VQStd::fixed_vector<VQ::Data::Instance<ModelLod>, MaxLodCount>;

        //! The shared model of the asset (loaded first when it is not); null when it does not load or Init fails.
        static VQ::Data::Instance<Model> FindOrCreate(const VQ::Data::Asset<ModelAsset>& modelAsset);
        //! A new model initialised from the asset; null when Init does not succeed. The database's create function.
        static VQ::Data::Instance<Model> CreateInternal(const VQ::Data::Asset<ModelAsset>& modelAsset);
        //! Unlists the model, its LODs and their buffers from their databases: references already held stay valid,
        //! and the next FindOrCreate of the asset builds them anew. Assets that have no instances are skipped.
        static void TEMPOrphanFromDatabase(const VQ::Data::Asset<ModelAsset>& modelAsset);

        ~Model() override;

        //! Finds or creates one LOD instance per LOD asset. Fail (reported) when a LOD asset holds no data, when a
        //! LOD cannot be made, or when the asset has more LODs than a model holds; the entries from the failing one
        //! on stay null and the asset is not stored.
        VQ::RHI::ResultCode Init(const VQ::Data::Asset<ModelAsset>& modelAsset);
        //! Rebuilds every LOD from the changed asset, in place in the shared LOD instances. The UV names of the
        //! rebuilt meshes are added to the ones already known.
        VQ::RHI::ResultCode UpdateData(const VQ::Data::Asset<ModelAsset>& modelAsset);

        std::size_t GetLodCount() const { return m_lods.size(); }
        std::span<const VQ::Data::Instance<ModelLod>> GetLods() const { return { m_lods.data(), m_lods.size() }; }
        const VQ::Data::Asset<ModelAsset>& GetModelAsset() const { return m_modelAsset; }
        const VQStd::unordered_set<VQ::Name, VQ::NameHash>& GetUvNames() const { return m_uvNames; }
        bool IsUploadPending() const { return m_isUploadPending; }

        //! Waits, once after each Init or UpdateData, for the uploads of every LOD.
        void WaitForUpload();

        //! The nearest hit of the ray (start, start + direction) in model space: distance as a fraction of the
        //! direction, and the surface normal. False for a ray that misses the bounding box, an asset that cannot
        //! answer triangle tests yet, and a model made from no asset (asserted).
        bool LocalRayIntersection(const VQ::Vector3& rayStart, const VQ::Vector3& rayDirection, float& distance, VQ::Vector3& normal) const;
        //! The same for a world-space ray against the model placed by the transform and the non-uniform scale
        //! (each component at least MinScale). The distance is in units of the world direction; the normal is the
        //! surface's unit normal in the world.
        bool RayIntersection(const VQ::Transform& modelTransform, const VQ::Vector3& nonUniformScale, const VQ::Vector3& rayStart,
            const VQ::Vector3& rayDirection, float& distance, VQ::Vector3& normal) const;

    private:
        Model() = default;

        //! Adds the UV stream names of the LOD's meshes: the custom name, else the semantic's text.
        void CollectUvNames(const ModelLod& lod);
        //! Sizes the LOD list given to the asset's LOD count; false (reported) without asset data or when they do not fit.
        bool ResizeLods(const VQ::Data::Asset<ModelAsset>& modelAsset, LodList& lods);
        //! The shared instance of the asset's LOD; null when its asset holds no data (reported) or it cannot be made.
        static VQ::Data::Instance<ModelLod> FindOrCreateLod(const VQ::Data::Asset<ModelAsset>& modelAsset, std::size_t lodIndex);

        LodList m_lods;
        VQ::Data::Asset<ModelAsset> m_modelAsset;
        VQStd::unordered_set<VQ::Name, VQ::NameHash> m_uvNames;
        bool m_isUploadPending = false;
    };
} // namespace VQ::RPI
