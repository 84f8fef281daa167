/*
 * Builds a model instance from a model asset, one LOD instance for each LOD asset, and answers ray
 * queries against it. FindOrCreate looks an instance up by asset id; CreateInternal makes a new
 * one and fills it through Init, which UpdateData later repeats on a model already in use. Both go
 * through ResizeLods and FindOrCreateLod, so they refuse the same assets. They end by storing the
 * LOD list and the asset together and marking the upload as pending, which WaitForUpload clears.
 * The ray methods read the stored asset and not the LODs, so they fail on a model whose Init has
 * not finished.
 */
#include <Lumora/RPI.Public/Model/Model.h>

#include <Lumora/RPI.Public/RPIBudget.h>

#include <LumoraCore/Instance/InstanceDatabase.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Intersect.h>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* ModelWindow = "Model";

        //! Unlists the instance made from the asset, when the class's database exists and lists one.
        template<class T, class AssetT>
        void Orphan(const VQ::Data::Asset<AssetT>& asset)
        {
            // Checked first so that unlisting is skipped, not attempted, while the class has no
            // database, for instance around startup or shutdown.
            if (VQ::Data::InstanceDatabase<T>::IsReady())
            {
                // The typed asset is converted to the base asset type first, as FindOrCreate does,
                // so both derive the id from the same kind of reference.
                VQ::Data::InstanceDatabase<T>::Instance().OrphanInstance(
                    VQ::Data::InstanceId::CreateFromAsset(VQ::Data::Asset<VQ::Data::AssetData>(asset)));
            }
        }
    } // namespace

    VQ::Data::Instance<Model> Model::FindOrCreate(const VQ::Data::Asset<ModelAsset>& modelAsset)
    {
        // Without a database the caller gets null, the same answer as for a failed build, so
        // callers have one case to test.
        auto* database = VQ::Data::InstanceDatabase<Model>::TryInstance();
        if (!database)
        {
            return nullptr;
        }
        const VQ::Data::Asset<VQ::Data::AssetData> asset(modelAsset);
        return database->FindOrCreate(VQ::Data::InstanceId::CreateFromAsset(asset), asset);
    }

    // Builds the instance that FindOrCreate hands out. A failed Init may leave the LOD list partly
    // filled with null entries; returning null drops the last reference to that model, so no user
    // sees it in that state.
    VQ::Data::Instance<Model> Model::CreateInternal(const VQ::Data::Asset<ModelAsset>& modelAsset)
    {
        VQ_PROFILE_SCOPE(RPI, "Model: CreateInternal");
        VQ::Data::Instance<Model> model(new Model());
        if (model->Init(modelAsset) != VQ::RHI::ResultCode::Success)
        {
            return nullptr;
        }
        return model;
    }

    // Unlists the model together with everything below it: the stream and index buffers, then each
    // LOD, then the model itself. Instances still held elsewhere are not touched through their
    // holders; later lookups by the same ids are what change.
    void Model::TEMPOrphanFromDatabase(const VQ::Data::Asset<ModelAsset>& modelAsset)
    {
        if (!modelAsset)
        {
            return;
        }
        for (const VQ::Data::Asset<ModelLodAsset>& lodAsset : modelAsset->GetLodAssets())
        {
            // Walking the meshes needs the LOD's loaded data, while unlisting the LOD below needs
            // just its asset reference, so that call stays outside this check.
            if (lodAsset)
            {
                for (const ModelLodAsset::Mesh& mesh : lodAsset->GetMeshes())
                {
                    for (const ModelLodAsset::Mesh::StreamBufferInfo& stream : mesh.GetStreamBufferInfoList())
                    {
                        // Streams and meshes may share a buffer asset, so the same asset can come
                        // by several times; Orphan acts when an instance is listed.
                        Orphan<Buffer>(stream.m_bufferAssetView.GetBufferAsset());
                    }
                    Orphan<Buffer>(mesh.GetIndexBufferAssetView().GetBufferAsset());
                }
            }
            Orphan<ModelLod>(lodAsset);
        }
        Orphan<Model>(modelAsset);
    }

    Model::~Model()
    {
        m_uvNames.clear();
        m_modelAsset.Reset();
        m_lods.clear();
    }

    // First step of both Init and UpdateData: it rejects a null asset and an excessive LOD count
    // before anything is created. On false, lods is left as it was. An asset with no LODs is
    // accepted and gives an empty list.
    bool Model::ResizeLods(const VQ::Data::Asset<ModelAsset>& modelAsset, LodList& lods)
    {
        if (!modelAsset)
        {
            VQ_Error(ModelWindow, false, "A model needs a loaded model asset.");
            return false;
        }
        const std::size_t lodCount = modelAsset->GetLodAssets().size();
        if (lodCount > MaxLodCount)
        {
            VQ_Error(ModelWindow, false, "The model has %zu LODs; a model holds at most %zu.", lodCount, MaxLodCount);
            return false;
        }
        // New entries are null until the caller fills them through FindOrCreateLod.
        lods.resize(lodCount);
        return true;
    }

    // Expects what ResizeLods has established: a non-null model asset and an index below its LOD
    // count. Neither is checked again here. Null means that the LOD asset has no data or that the
    // LOD could not be built.
    VQ::Data::Instance<ModelLod> Model::FindOrCreateLod(const VQ::Data::Asset<ModelAsset>& modelAsset, std::size_t lodIndex)
    {
        const VQ::Data::Asset<ModelLodAsset>& lodAsset = modelAsset->GetLodAssets()[lodIndex];
        if (!lodAsset)
        {
            VQ_Error(ModelWindow, false, "Invalid Operation: Last ModelLod is not loaded.");
            return nullptr;
        }
        return ModelLod::FindOrCreate(lodAsset, modelAsset);
    }

    // Adds the UV streams of one LOD to the model's set of names. LODs usually repeat the same
    // names, and the set keeps one of each.
    void Model::CollectUvNames(const ModelLod& lod)
    {
        for (const ModelLod::Mesh& mesh : lod.GetMeshes())
        {
            for (const ModelLod::StreamBufferInfo& stream : mesh.m_streamInfo)
            {
                if (IsUvStreamSemantic(stream.m_semantic))
                {
                    // An unnamed stream is listed under its semantic as text.
                    // ModelLod::FindMatchingStream accepts a custom name or that text in a UV
                    // override, so a name collected here can be used as an override.
                    m_uvNames.insert(stream.m_customName.IsEmpty() ? VQ::Name(stream.m_semantic.ToString()) : stream.m_customName);
                }
            }
        }
    }

    // Fills a new model. It writes straight into m_lods, which is acceptable because
    // CreateInternal discards the model on failure; a model already in use goes through
    // UpdateData, which works on a separate list.
    VQ::RHI::ResultCode Model::Init(const VQ::Data::Asset<ModelAsset>& modelAsset)
    {
        VQ_PROFILE_SCOPE(RPI, "Model: Init");
        if (!ResizeLods(modelAsset, m_lods))
        {
            return VQ::RHI::ResultCode::Fail;
        }
        for (std::size_t lodIndex = 0; lodIndex < m_lods.size(); ++lodIndex)
        {
            VQ::Data::Instance<ModelLod> lod = FindOrCreateLod(modelAsset, lodIndex);
            if (!lod)
            {
                return VQ::RHI::ResultCode::Fail;
            }
            // Has to come before the move below, which leaves lod empty.
            CollectUvNames(*lod);
            m_lods[lodIndex] = std::move(lod);
        }
        // Stored last, so a model with an asset set is one whose LODs were all found.
        m_modelAsset = modelAsset;
        m_isUploadPending = true;
        return VQ::RHI::ResultCode::Success;
    }

    // Works in two passes. The first finds every LOD and can still return with the model
    // unchanged; the second rebuilds the LODs and cannot be undone, because a LOD instance may be
    // shared with other users.
    VQ::RHI::ResultCode Model::UpdateData(const VQ::Data::Asset<ModelAsset>& modelAsset)
    {
        VQ_PROFILE_SCOPE(RPI, "Model: Init");
        // Every LOD is found before the model changes: refused half way, the model would keep the asset it had with
        // fewer LODs than that asset, or with empty entries, which its users draw and ask for.
        LodList lods;
        if (!ResizeLods(modelAsset, lods))
        {
            return VQ::RHI::ResultCode::Fail;
        }
        for (std::size_t lodIndex = 0; lodIndex < lods.size(); ++lodIndex)
        {
            // This may return a LOD that was already built, with its old meshes, which is why the
            // second pass rebuilds each one.
            lods[lodIndex] = FindOrCreateLod(modelAsset, lodIndex);
            if (!lods[lodIndex])
            {
                return VQ::RHI::ResultCode::Fail;
            }
        }
        // With three LODs of which LOD 1 fails, LODs 0 and 2 are rebuilt, LOD 1 ends up without
        // meshes because ModelLod::Init keeps none on failure, and the result is Fail.
        VQ::RHI::ResultCode result = VQ::RHI::ResultCode::Success;
        for (std::size_t lodIndex = 0; lodIndex < lods.size(); ++lodIndex)
        {
            // The other LODs are still rebuilt, but a LOD that failed to rebuild fails the update.
            if (lods[lodIndex]->UpdateModelLod(modelAsset->GetLodAssets()[lodIndex], modelAsset) != VQ::RHI::ResultCode::Success)
            {
                result = VQ::RHI::ResultCode::Fail;
            }
            CollectUvNames(*lods[lodIndex]);
        }
        // Adopted even when a rebuild failed. A Fail returned from here therefore means that the
        // model has already moved to the new asset, unlike the Fail returns above.
        m_lods = lods;
        m_modelAsset = modelAsset;
        m_isUploadPending = true;
        return result;
    }

    // Blocks until the buffers of all LODs are uploaded. The flag makes later calls return at
    // once, until UpdateData sets it again.
    void Model::WaitForUpload()
    {
        if (!m_isUploadPending)
        {
            return;
        }
        VQ_PROFILE_SCOPE(RPI, "Model::WaitForUpload - %s", "InstanceDatabase<Model>");
        for (const VQ::Data::Instance<ModelLod>& lod : m_lods)
        {
            if (lod)
            {
                lod->WaitForUpload();
            }
        }
        m_isUploadPending = false;
    }

    // Tests a ray given in model space. The bounding box is tried first, so a ray that misses it
    // skips the costlier test against the model's geometry.
    bool Model::LocalRayIntersection(const VQ::Vector3& rayStart, const VQ::Vector3& rayDirection, float& distance, VQ::Vector3& normal) const
    {
        VQ_PROFILE_SCOPE(RPI, "Model: LocalRayIntersection");
        if (!m_modelAsset)
        {
            VQ_Assert(false, "Invalid Model - not created from a ModelAsset?");
            return false;
        }
        // Filled by the box test and then dropped: the distance reported comes from the geometry,
        // not from the box.
        float start = 0.0f;
        float end = 0.0f;
        // A zero direction component gives an infinite reciprocal, which the slab test handles.
        if (VQ::Intersect::IntersectRayAABB2(rayStart, rayDirection.GetReciprocal(), m_modelAsset->GetAabb(), start, end) == 0)
        {
            return false;
        }
        // An asset without support for ray tests reports no hit, even when the ray crosses its
        // box.
        return m_modelAsset->SupportLocalRayIntersection() &&
            m_modelAsset->LocalRayIntersectionAgainstModel(rayStart, rayDirection, false, distance, normal);
    }

    // Moves a world-space ray into model space, tests it there and turns the normal back. Points
    // go through the inverse transform first and are then divided by the scale, the reverse of
    // placing the model.
    bool Model::RayIntersection(const VQ::Transform& modelTransform, const VQ::Vector3& nonUniformScale, const VQ::Vector3& rayStart,
        const VQ::Vector3& rayDirection, float& distance, VQ::Vector3& normal) const
    {
        VQ_PROFILE_SCOPE(RPI, "Model: RayIntersection");
        // Keeps the divisions below away from zero: a scale of (0, 1, 1) becomes (MinScale, 1, 1).
        const VQ::Vector3 clampedScale = nonUniformScale.GetMax(VQ::Vector3(MinScale));
        const VQ::Transform worldToModel = modelTransform.GetInverse();
        const VQ::Vector3 localStart = worldToModel.TransformPoint(rayStart) / clampedScale;
        // The end point is transformed, not the direction, so that translation cancels out in the
        // subtraction. With a scale of 2 and a ray from 0 along (10, 0, 0), the local direction is
        // (5, 0, 0); a local hit at x = 2.5 gives 0.5, and 0.5 of the world direction is x = 5,
        // the same point placed in the world.
        const VQ::Vector3 localEnd = worldToModel.TransformPoint(rayStart + rayDirection) / clampedScale;
        // Measured against the transformed direction, the distance stays a fraction of the world direction.
        if (!LocalRayIntersection(localStart, localEnd - localStart, distance, normal))
        {
            return false;
        }
        // A normal follows the inverse transpose of the placement: divided by the scale, then turned into the world.
        normal = modelTransform.GetRotation().TransformVector(normal / clampedScale).GetNormalized();
        return true;
    }
} // namespace VQ::RPI
