#pragma once
// The product of a model: a name, a bounding box, the material slots its
// meshes refer to, up to ten LOD assets (LOD 0 the most detailed) and tags.
//
// Rays are segments from a start to start + direction; a reported distance is
// the hit's fraction of that segment. Ray queries use LOD 0 only: small models
// (at most BruteForceTriangleLimit triangles) are tested triangle by
// triangle, larger ones through a kd-tree that the first query starts building
// on a job and that later queries use once it is installed. Both the count and
// the tree follow LOD 0's data: after a mesh's data is replaced the count is
// taken anew, and a tree of the old data answers (testing every triangle)
// only until the one a query starts on the new data is installed, or is
// dropped when the new count is small. Queries read the
// LOD buffers in place, so they answer false while no user holds the buffer
// data (SupportLocalRayIntersection).

#include <Lumora/RPI.Reflect/Model/ModelLodAsset.h>
#include <Lumora/RPI.Reflect/Model/ModelMaterialSlot.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Name/Name.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/containers/fixed_vector.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace VQ::RPI
{
    class ModelKdTree;

    class ModelAsset : public Data::AssetData
    {
        friend class ModelAssetCreator;

    public:
        VQ_RTTI(ModelAsset, "{2C7477B6-69C5-45BE-8163-BCD6A275B6D8}", Data::AssetData);
        VQ_CLASS_ALLOCATOR(ModelAsset, VQ::SystemAllocator);

        static constexpr const char* DisplayName = "ModelAsset";
        static constexpr const char* Group = "Model";
        static constexpr const char* Extension = "vqmodel";

        static constexpr std::size_t MaxLodCount = 10;
        //! Models of at most this many triangles are always tested by brute force.
        static constexpr uint64_t BruteForceTriangleLimit = 100;
        //! From this many triangles on, the kd-tree's vertex indices may not address every vertex.
        static constexpr uint64_t SpatialTriangleWarningLimit = 5592405;

        static void Reflect(VQ::ReflectContext* context);

        ModelAsset();
        ~ModelAsset() override;

        const VQ::Name& GetName() const { return m_name; }
        const VQ::Aabb& GetAabb() const { return m_aabb; }
        void SetAabb(const VQ::Aabb& aabb) { m_aabb = aabb; }
        const ModelMaterialSlotMap& GetMaterialSlots() const { return m_materialSlots; }
        //! The slot with that id, else the fallback slot (stable id invalid unless the creator set another).
        const ModelMaterialSlot& FindMaterialSlot(uint32_t stableId) const;
        std::size_t GetLodCount() const { return m_lodAssets.size(); }
        std::span<const Data::Asset<ModelLodAsset>> GetLodAssets() const { return { m_lodAssets.data(), m_lodAssets.size() }; }
        const VQStd::vector<VQ::Name>& GetTags() const { return m_tags; }

        void LoadBufferAssets();
        void ReleaseBufferAssets();
        //! Counts a user of the LOD buffers, loading them for the first one.
        void AddRefBufferAssets();
        //! Uncounts a user, releasing the buffers a later load can find again when the last one goes; nothing happens at 0.
        void ReleaseRefBufferAssets();
        bool SupportLocalRayIntersection() const { return m_bufferReferenceCount.load() != 0; }

        //! Nearest hit against LOD 0; see the header comment for when it builds or uses the kd-tree.
        virtual bool LocalRayIntersectionAgainstModel(
            const VQ::Vector3& rayStart, const VQ::Vector3& rayDirection, bool allowBruteForce, float& distance, VQ::Vector3& normal) const;
        //! Tests every mesh of LOD 0; of equal distances the earlier mesh wins.
        bool BruteForceRayIntersect(const VQ::Vector3& rayStart, const VQ::Vector3& rayDirection, float& distance, VQ::Vector3& normal) const;
        //! Tests every front-facing triangle of the mesh; false for a mesh whose positions are not three floats or whose indices leave it.
        bool LocalRayIntersectionAgainstMesh(const ModelLodAsset::Mesh& mesh, const VQ::Vector3& rayStart, const VQ::Vector3& rayDirection,
            float& distance, VQ::Vector3& normal) const;

        //! The triangles of LOD 0's meshes, counted through their position streams.
        uint64_t CalculateTriangleCount() const;
        //! Starts the kd-tree job unless a tree of the current data exists or one is being built.
        void BuildKdTree() const;
        //! True once a kd-tree is installed.
        bool HasKdTree() const { return LoadKdTree() != nullptr; }
        //! Waits until no kd-tree build is running.
        void WaitForKdTree() const;

        //! Replaces the whole content. At most MaxLodCount LODs are kept; the rest are refused with an error.
        void InitData(const VQ::Name& name, std::span<const Data::Asset<ModelLodAsset>> lodAssets, const ModelMaterialSlotMap& materialSlots,
            const ModelMaterialSlot& fallbackSlot, std::span<const VQ::Name> tags);

        void SetReady() { ExchangeStatus(Data::AssetStatus::Ready); }

        bool HandleAutoReload() const override { return false; }

    private:
        //! What LOD 0's triangle count was taken from: its mesh list and the sum of the meshes' data revisions
        //! (which only grow, so the sum changes whenever a mesh's positions or indices are replaced).
        struct LodDataKey
        {
            const void* m_meshes = nullptr;
            std::size_t m_meshCount = 0;
            uint64_t m_revision = 0;
            bool operator==(const LodDataKey&) const = default;
        };
        LodDataKey CurrentDataKey() const;

        const ModelLodAsset* FirstLod() const;
        void DeleteKdTree();
        //! Drops the kd-tree (after any build in flight) and the cached triangle count, before the buffer data goes.
        void DropSpatialData();

        VQ::Name m_name;
        VQ::Aabb m_aabb = VQ::Aabb::CreateNull();
        VQStd::fixed_vector<Data::Asset<ModelLodAsset>, MaxLodCount> m_lodAssets;
        VQ::Name m_positionStreamName{ "POSITION" };

        //! The tree installed, under its own short lock (not the build's mutex); a query holds its own reference,
        //! so a tree replaced (after its data was) or dropped goes only once the last query on it returns.
        std::shared_ptr<ModelKdTree> LoadKdTree() const;
        //! Installs the tree; the one it replaces goes outside the lock.
        void StoreKdTree(std::shared_ptr<ModelKdTree> tree) const;
        //! Drops the tree if it is still the one given.
        void DropKdTreeIfStill(const std::shared_ptr<ModelKdTree>& tree) const;

        // A plain pointer under a lock of its own rather than std::atomic<std::shared_ptr>: the standard library's
        // form here gives its inner lock back with relaxed order after a load, which leaves that load's read of the
        // pointer unordered against the next store's write.
        mutable std::mutex m_kdTreePointerLock;
        mutable std::shared_ptr<ModelKdTree> m_kdTree;
        mutable bool m_isKdTreeCalculationRunning = false;
        mutable std::mutex m_kdTreeLock;
        mutable std::condition_variable m_kdTreeDone;
        mutable std::optional<uint64_t> m_triangleCount;
        mutable LodDataKey m_countedData;
        mutable std::mutex m_triangleCountLock;

        std::atomic<uint64_t> m_bufferReferenceCount{ 1 };
        //! Held while the count is tested and changed, and through the load or release that goes with it; recursive,
        //! so a callback of the load or release that counts a user again does not wait for itself.
        std::recursive_mutex m_bufferReferenceLock;

        ModelMaterialSlotMap m_materialSlots;
        ModelMaterialSlot m_fallbackSlot;
        VQStd::vector<VQ::Name> m_tags;
    };
} // namespace VQ::RPI
