/*
 * Describes two companion assets of a model, one listing its morph targets and one mapping joint
 * names to indices, and provides the creators that build them. Both derive their asset id from the
 * model's: the guid is kept and the sub id is computed from the model asset's name, so the id can
 * be worked out again from the model id and name alone. The creators follow one pattern: Begin(),
 * then the data, then End(), which marks the asset ready and passes it to the result.
 */
#include <Lumora/RPI.Reflect/Model/ModelMetaAssetCreators.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::RPI
{
    namespace
    {
        // The prefixes differ in the top byte, so the two kinds cannot collide for one model. A
        // name CRC of 0xAB123456 gives 0x30123456 for the morph target asset and 0x20123456 for
        // the skin asset.
        constexpr uint32_t MorphTargetMetaPrefix = 0x30000000u;
        constexpr uint32_t SkinMetaPrefix = 0x20000000u;

        //! The sub id of a meta asset of a model: its kind in the top byte, the low 24 bits of the case-folded name's CRC below.
        uint32_t ModelMetaAssetSubId(uint32_t prefix, const VQStd::string& modelAssetName)
        {
            // Names that differ only in case give the same sub id. The mask drops the CRC's top
            // byte to make room for the prefix, so names whose CRCs agree in the low 24 bits also
            // share one.
            const uint32_t crc = VQ::Crc32(modelAssetName.data(), modelAssetName.size(), true);
            return prefix | (crc & 0x00FFFFFFu);
        }
    } // namespace

    void MorphTargetMetaAsset::MorphTarget::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<MorphTarget>()
                ->Version(1)
                ->Field("meshNodeName", &MorphTarget::m_meshNodeName)
                ->Field("morphTargetName", &MorphTarget::m_morphTargetName)
                ->Field("startIndex", &MorphTarget::m_startIndex)
                ->Field("numVertices", &MorphTarget::m_numVertices)
                ->Field("minPositionDelta", &MorphTarget::m_minPositionDelta)
                ->Field("maxPositionDelta", &MorphTarget::m_maxPositionDelta)
                ->Field("wrinkleMask", &MorphTarget::m_wrinkleMask)
                ->Field("meshIndex", &MorphTarget::m_meshIndex);
        }
    }

    void MorphTargetMetaAsset::Reflect(VQ::ReflectContext* context)
    {
        // The element type is registered along with the asset, since the morphTargets field below
        // holds entries of it.
        MorphTarget::Reflect(context);
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<MorphTargetMetaAsset>()->Version(1)->Field("morphTargets", &MorphTargetMetaAsset::m_morphTargets);
        }
    }

    Data::AssetId MorphTargetMetaAsset::ConstructAssetId(const Data::AssetId& modelAssetId, const VQStd::string& modelAssetName)
    {
        // An empty name reports an error and yields a default-constructed id, so callers need to
        // check the result before using it.
        if (modelAssetName.empty())
        {
            VQ_Error("MorphTargetMetaAsset", false, "Cannot construct asset id for morph target meta asset. Model asset name is empty.");
            return Data::AssetId();
        }
        return Data::AssetId(modelAssetId.m_guid, ModelMetaAssetSubId(MorphTargetMetaPrefix, modelAssetName));
    }

    void SkinMetaAsset::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            // The stored name says index-to-name; the map has always been name-to-index.
            serialize->Class<SkinMetaAsset>()->Version(1)->Field("jointIndexToNameMap", &SkinMetaAsset::m_jointNameToIndexMap);
        }
    }

    Data::AssetId SkinMetaAsset::ConstructAssetId(const Data::AssetId& modelAssetId, const VQStd::string& modelAssetName)
    {
        if (modelAssetName.empty())
        {
            VQ_Error("SkinMetaAsset", false, "Cannot construct asset id for skin meta asset. Model asset name is empty.");
            return Data::AssetId();
        }
        return Data::AssetId(modelAssetId.m_guid, ModelMetaAssetSubId(SkinMetaPrefix, modelAssetName));
    }

    uint16_t SkinMetaAsset::GetJointIndexByName(const VQStd::string& jointName) const
    {
        const auto it = m_jointNameToIndexMap.find(jointName);
        // An unknown joint gives InvalidJointIndex rather than an error; callers must test for it
        // before indexing with the result.
        return it != m_jointNameToIndexMap.end() ? it->second : InvalidJointIndex;
    }

    void MorphTargetMetaAssetCreator::Begin(const Data::AssetId& assetId)
    {
        BeginCommon(assetId);
    }

    void MorphTargetMetaAssetCreator::AddMorphTarget(const MorphTargetMetaAsset::MorphTarget& morphTarget)
    {
        if (ValidateIsReady())
        {
            m_asset->AddMorphTarget(morphTarget);
        }
    }

    // An empty morph target list is not rejected here. A caller that wants no asset in that case
    // has to ask IsEmpty() before calling End().
    bool MorphTargetMetaAssetCreator::End(Data::Asset<MorphTargetMetaAsset>& result)
    {
        if (!ValidateIsReady())
        {
            return false;
        }
        m_asset->SetReady();
        return EndCommon(result);
    }

    bool MorphTargetMetaAssetCreator::IsEmpty()
    {
        // A creator that is not ready counts as empty, and the short circuit keeps m_asset from
        // being read in that state.
        return !ValidateIsReady() || m_asset->GetMorphTargets().empty();
    }

    void SkinMetaAssetCreator::Begin(const Data::AssetId& assetId)
    {
        BeginCommon(assetId);
    }

    void SkinMetaAssetCreator::SetJointNameToIndexMap(const SkinMetaAsset::JointNameToIndexMap& map)
    {
        if (ValidateIsReady())
        {
            m_asset->SetJointNameToIndexMap(map);
        }
    }

    // The joint map is not checked, so an asset whose map was never set is finished like any
    // other.
    bool SkinMetaAssetCreator::End(Data::Asset<SkinMetaAsset>& result)
    {
        if (!ValidateIsReady())
        {
            return false;
        }
        m_asset->SetReady();
        return EndCommon(result);
    }
} // namespace VQ::RPI
