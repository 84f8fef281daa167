#include <Lumora/RPI.Reflect/Model/ModelAsset.h>

#include <Lumora/RPI.Reflect/Model/ModelKdTree.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Jobs/JobContext.h>
#include <VqCore/Jobs/JobFunction.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Intersect.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <limits>

namespace VQ::RPI
{
    namespace
    {
        constexpr float NoHit = std::numeric_limits<float>::max();
        std::atomic<bool> s_stillCreatingWarned{ false };
    } // namespace

    void ModelAsset::Reflect(VQ::ReflectContext* context)
    {
        ModelMaterialSlot::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<ModelAsset, Data::AssetData>()
                ->Version(1)
                ->Field("Name", &ModelAsset::m_name)
                ->Field("Aabb", &ModelAsset::m_aabb)
                ->Field("MaterialSlots", &ModelAsset::m_materialSlots)
                ->Field("LodAssets", &ModelAsset::m_lodAssets)
                ->Field("Tags", &ModelAsset::m_tags);
            if (VQ::EditContext* edit = serialize->GetEditContext())
            {
                edit->Class<ModelAsset>("Model Asset", "")->ClassElement(VQ::Crc32("EditorData"), "");
            }
        }
    }

    ModelAsset::ModelAsset() = default;

    ModelAsset::~ModelAsset()
    {
        DeleteKdTree();
    }

    void ModelAsset::DeleteKdTree()
    {
        StoreKdTree(nullptr);
    }

    std::shared_ptr<ModelKdTree> ModelAsset::LoadKdTree() const
    {
        std::lock_guard<std::mutex> lock(m_kdTreePointerLock);
        return m_kdTree;
    }

    void ModelAsset::StoreKdTree(std::shared_ptr<ModelKdTree> tree) const
    {
        {
            std::lock_guard<std::mutex> lock(m_kdTreePointerLock);
            m_kdTree.swap(tree);
        }
        // tree now holds the one replaced, which may be the last reference.
    }

    void ModelAsset::DropKdTreeIfStill(const std::shared_ptr<ModelKdTree>& tree) const
    {
        std::shared_ptr<ModelKdTree> dropped;
        std::lock_guard<std::mutex> lock(m_kdTreePointerLock);
        if (m_kdTree == tree)
        {
            dropped.swap(m_kdTree);
        }
    }

    const ModelMaterialSlot& ModelAsset::FindMaterialSlot(uint32_t stableId) const
    {
        const auto it = m_materialSlots.find(stableId);
        return it != m_materialSlots.end() ? it->second : m_fallbackSlot;
    }

    void ModelAsset::LoadBufferAssets()
    {
        for (Data::Asset<ModelLodAsset>& lod : m_lodAssets)
        {
            if (ModelLodAsset* data = lod.Get())
            {
                data->LoadBufferAssets();
            }
        }
    }

    void ModelAsset::ReleaseBufferAssets()
    {
        for (Data::Asset<ModelLodAsset>& lod : m_lodAssets)
        {
            if (ModelLodAsset* data = lod.Get())
            {
                data->ReleaseBufferAssets();
            }
        }
    }

    void ModelAsset::AddRefBufferAssets()
    {
        // The count is tested and changed under the lock: a user that saw another one and skipped the load could
        // otherwise be counted just after that other one, the last, released the data; and a first user's load could
        // run while the last one's release still drops the same references.
        std::lock_guard<std::recursive_mutex> lock(m_bufferReferenceLock);
        if (m_bufferReferenceCount.load() == 0)
        {
            LoadBufferAssets();
        }
        ++m_bufferReferenceCount;
    }

    void ModelAsset::ReleaseRefBufferAssets()
    {
        std::lock_guard<std::recursive_mutex> lock(m_bufferReferenceLock);
        const uint64_t count = m_bufferReferenceCount.load();
        if (count == 0)
        {
            return;
        }
        m_bufferReferenceCount.store(count - 1);
        if (count == 1)
        {
            // The tree and the cached count point into or describe the data about to go; a later
            // load may bring other data, so both are made anew from it.
            DropSpatialData();
            // The next first user loads the data again: what no load could bring back (generated
            // buffers) is kept.
            for (Data::Asset<ModelLodAsset>& lod : m_lodAssets)
            {
                if (ModelLodAsset* data = lod.Get())
                {
                    data->ReleaseReloadableBufferAssets();
                }
            }
        }
    }

    void ModelAsset::DropSpatialData()
    {
        {
            std::unique_lock<std::mutex> lock(m_kdTreeLock);
            // A build in flight reads the buffers: it finishes before they are released.
            m_kdTreeDone.wait(lock, [this] { return !m_isKdTreeCalculationRunning; });
            DeleteKdTree();
        }
        std::lock_guard<std::mutex> lock(m_triangleCountLock);
        m_triangleCount.reset();
    }

    ModelAsset::LodDataKey ModelAsset::CurrentDataKey() const
    {
        LodDataKey key;
        const ModelLodAsset* lod = FirstLod();
        if (!lod)
        {
            return key;
        }
        key.m_meshes = lod->GetMeshes().data();
        key.m_meshCount = lod->GetMeshes().size();
        for (const ModelLodAsset::Mesh& mesh : lod->GetMeshes())
        {
            if (const BufferAsset* indices = mesh.GetIndexBufferAssetView().GetBufferAsset().Get())
            {
                key.m_revision += indices->GetDataRevision();
            }
            if (const BufferAssetView* positions = mesh.GetSemanticBufferAssetView(m_positionStreamName))
            {
                if (const BufferAsset* buffer = positions->GetBufferAsset().Get())
                {
                    key.m_revision += buffer->GetDataRevision();
                }
            }
        }
        return key;
    }

    const ModelLodAsset* ModelAsset::FirstLod() const
    {
        return m_lodAssets.empty() ? nullptr : m_lodAssets[0].Get();
    }

    uint64_t ModelAsset::CalculateTriangleCount() const
    {
        const ModelLodAsset* lod = FirstLod();
        if (!lod)
        {
            return 0;
        }
        uint64_t triangles = 0;
        for (const ModelLodAsset::Mesh& mesh : lod->GetMeshes())
        {
            if (const BufferAssetView* positions = mesh.GetSemanticBufferAssetView(m_positionStreamName))
            {
                triangles += positions->GetBufferViewDescriptor().m_elementCount / 3;
            }
        }
        if (triangles >= SpatialTriangleWarningLimit)
        {
            VQ_Warning("Model", false, "Model has too many vertices for the spatial optimization. Currently only up to 16,777,216 is supported");
        }
        return triangles;
    }

    bool ModelAsset::LocalRayIntersectionAgainstModel(
        const VQ::Vector3& rayStart, const VQ::Vector3& rayDirection, bool allowBruteForce, float& distance, VQ::Vector3& normal) const
    {
        // The tree and the brute-force test read the buffers in place; without a user they may be gone.
        if (!SupportLocalRayIntersection())
        {
            return false;
        }
        // A mesh's data replaced since the count was taken (UpdateMeshData, UpdateIndexData) makes it count anew:
        // the choice between brute force and the tree follows the triangles there are now.
        const LodDataKey data = CurrentDataKey();
        uint64_t triangleCount = 0;
        {
            std::lock_guard<std::mutex> lock(m_triangleCountLock);
            if (!m_triangleCount || !(m_countedData == data))
            {
                m_triangleCount = CalculateTriangleCount();
                m_countedData = data;
            }
            triangleCount = *m_triangleCount;
        }
        std::shared_ptr<ModelKdTree> tree = LoadKdTree();
        if (triangleCount <= BruteForceTriangleLimit)
        {
            // A tree of data that has since been replaced would only ever test every triangle: it goes, unless
            // another query installed a new one meanwhile.
            if (tree && !tree->DescribesCurrentData())
            {
                DropKdTreeIfStill(tree);
            }
            return BruteForceRayIntersect(rayStart, rayDirection, distance, normal);
        }
        if (tree)
        {
            // The old tree answers from the meshes' new data (every triangle tested) while a tree of it is built.
            if (!tree->DescribesCurrentData())
            {
                BuildKdTree();
            }
            return tree->RayIntersection(rayStart, rayDirection, distance, normal);
        }
        BuildKdTree();
        if (!s_stillCreatingWarned.exchange(true))
        {
            VQ_Warning("Model", false, "ray intersection against a model that is still creating spatial information");
        }
        return allowBruteForce && BruteForceRayIntersect(rayStart, rayDirection, distance, normal);
    }

    bool ModelAsset::BruteForceRayIntersect(const VQ::Vector3& rayStart, const VQ::Vector3& rayDirection, float& distance, VQ::Vector3& normal) const
    {
        const ModelLodAsset* lod = FirstLod();
        if (!lod)
        {
            return false;
        }
        float best = NoHit;
        bool hit = false;
        for (const ModelLodAsset::Mesh& mesh : lod->GetMeshes())
        {
            float meshDistance = NoHit;
            VQ::Vector3 meshNormal;
            if (LocalRayIntersectionAgainstMesh(mesh, rayStart, rayDirection, meshDistance, meshNormal) && meshDistance < best)
            {
                best = meshDistance;
                normal = meshNormal;
                hit = true;
            }
        }
        if (hit)
        {
            distance = best;
        }
        return hit;
    }

    bool ModelAsset::LocalRayIntersectionAgainstMesh(const ModelLodAsset::Mesh& mesh, const VQ::Vector3& rayStart, const VQ::Vector3& rayDirection,
        float& distance, VQ::Vector3& normal) const
    {
        const BufferAssetView* positionView = mesh.GetSemanticBufferAssetView(m_positionStreamName);
        if (!positionView)
        {
            return false;
        }
        const BufferAssetView& indexView = mesh.GetIndexBufferAssetView();
        if (!positionView->GetBufferAsset().Get() || !indexView.GetBufferAsset().Get())
        {
            return false;
        }
        if (positionView->GetBufferViewDescriptor().m_elementSize != 3 * sizeof(float))
        {
            VQ_Warning("ModelAsset", false, "unsupported mesh posiiton format, only full 3 floats per vertex are supported at the moment");
            return false;
        }

        const VQ::Intersect::SegmentTriangleHitTester tester(rayStart, rayStart + rayDirection);
        // Both views are read only as far as their buffers reach: a view that claims more than its buffer holds gives nothing.
        const std::span<const float> positions = mesh.GetBufferTyped<float>(*positionView);
        // An index buffer holds 16- or 32-bit indices, as its view says; the model is drawn with either.
        const bool shortIndices = indexView.GetBufferViewDescriptor().m_elementSize == sizeof(uint16_t);
        const std::span<const uint16_t> shorts = shortIndices ? mesh.GetBufferTyped<uint16_t>(indexView) : std::span<const uint16_t>();
        const std::span<const uint32_t> longs = shortIndices ? std::span<const uint32_t>() : mesh.GetBufferTyped<uint32_t>(indexView);
        const auto indexAt = [&](std::size_t position) -> uint32_t { return shortIndices ? shorts[position] : longs[position]; };
        const uint64_t vertexCount = std::min<uint64_t>(positionView->GetBufferViewDescriptor().m_elementCount, positions.size() / 3);
        const std::size_t indexCount = std::min<std::size_t>(mesh.GetIndexCount(), shortIndices ? shorts.size() : longs.size());
        if (indexCount == 0)
        {
            return false;
        }

        float best = NoHit;
        bool hit = false;
        for (std::size_t i = 0; i + 2 < indexCount; i += 3)
        {
            VQ::Vector3 corners[3];
            for (int corner = 0; corner < 3; ++corner)
            {
                const uint32_t index = indexAt(i + corner);
                if (index >= vertexCount)
                {
                    VQ_Warning("ModelAsset", false, "mesh has a bad vertex index");
                    return false;
                }
                const std::size_t base = static_cast<std::size_t>(index) * 3;
                corners[corner] = VQ::Vector3(positions[base], positions[base + 1], positions[base + 2]);
            }
            VQ::Vector3 hitNormal;
            float hitDistance = 0.0f;
            if (tester.Intersect<true>(corners[0], corners[1], corners[2], hitNormal, hitDistance) && hitDistance < best)
            {
                best = hitDistance;
                normal = hitNormal;
                hit = true;
            }
        }
        if (hit)
        {
            distance = best;
        }
        return hit;
    }

    void ModelAsset::BuildKdTree() const
    {
        std::lock_guard<std::mutex> lock(m_kdTreeLock);
        // Without a user of the buffer data there is nothing to build from.
        if (m_isKdTreeCalculationRunning || !SupportLocalRayIntersection())
        {
            return;
        }
        if (const std::shared_ptr<ModelKdTree> installed = LoadKdTree(); installed && installed->DescribesCurrentData())
        {
            return;
        }
        m_isKdTreeCalculationRunning = true;

        // The job's reference keeps the asset alive until the tree is installed.
        Data::Asset<ModelAsset> self(const_cast<ModelAsset*>(this), Data::AssetLoadBehavior::Default);
        auto build = [self]() mutable
        {
            ModelAsset* model = self.Get();
            auto tree = std::make_shared<ModelKdTree>();
            tree->Build(model);
            {
                std::lock_guard<std::mutex> done(model->m_kdTreeLock);
                model->m_isKdTreeCalculationRunning = false;
                // A query still on the tree this one replaces keeps it until it returns.
                model->StoreKdTree(std::move(tree));
            }
            model->m_kdTreeDone.notify_all();
            self.Reset();
        };
        auto* job = new VQ::JobFunction<decltype(build)>(std::move(build), true, nullptr);
        job->Start();
    }

    void ModelAsset::WaitForKdTree() const
    {
        std::unique_lock<std::mutex> lock(m_kdTreeLock);
        m_kdTreeDone.wait(lock, [this] { return !m_isKdTreeCalculationRunning; });
    }

    void ModelAsset::InitData(const VQ::Name& name, std::span<const Data::Asset<ModelLodAsset>> lodAssets, const ModelMaterialSlotMap& materialSlots,
        const ModelMaterialSlot& fallbackSlot, std::span<const VQ::Name> tags)
    {
        bool running = false;
        {
            std::lock_guard<std::mutex> lock(m_kdTreeLock);
            running = m_isKdTreeCalculationRunning;
        }
        if (running)
        {
            VQ_Assert(false, "Overwriting a ModelAsset while it is calculating its kd tree.");
            // The job reads the LOD data being replaced: let it finish first.
            WaitForKdTree();
        }

        // The LODs and tags may be this model's own (its getters' views): emptied below, they would be read after
        // being destroyed, so they are copied first.
        const VQStd::vector<Data::Asset<ModelLodAsset>> givenLods(lodAssets.begin(), lodAssets.end());
        const VQStd::vector<VQ::Name> givenTags(tags.begin(), tags.end());
        lodAssets = givenLods;
        tags = givenTags;
        // The fallback may be one of this model's slots (what FindMaterialSlot hands out): the new map replaces it.
        const ModelMaterialSlot givenFallback = fallbackSlot;

        m_aabb = VQ::Aabb::CreateNull();
        m_name = name;
        m_materialSlots = materialSlots;
        m_fallbackSlot = givenFallback;
        {
            std::lock_guard<std::mutex> lock(m_kdTreeLock);
            DeleteKdTree();
            m_isKdTreeCalculationRunning = false;
        }
        {
            std::lock_guard<std::mutex> lock(m_triangleCountLock);
            m_triangleCount.reset();
        }
        m_lodAssets.clear();
        m_tags.clear();

        if (lodAssets.size() > MaxLodCount)
        {
            VQ_Error("ModelAsset", false, "A model holds at most %zu LODs; %zu were given, the last %zu are dropped", MaxLodCount, lodAssets.size(),
                lodAssets.size() - MaxLodCount);
        }
        for (const Data::Asset<ModelLodAsset>& lod : lodAssets.first(std::min(lodAssets.size(), MaxLodCount)))
        {
            m_lodAssets.push_back(lod);
            if (lod.Get() && (lod.GetStatus() == Data::AssetStatus::ReadyNotifyPending || lod.GetStatus() == Data::AssetStatus::Ready))
            {
                m_aabb.AddAabb(lod->GetAabb());
            }
        }
        m_tags = givenTags;
    }
} // namespace VQ::RPI
