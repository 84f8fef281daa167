#pragma once
// The request bus through which a physics back end asks a heightfield
// provider (an entity component such as a terrain) for its grid of heights and
// per-sample materials. The framework has neither providers nor callers; it
// declares the bus and shows it, with the sample record, to scripts.

#include <VqFramework/Physics/Material/MaterialAsset.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Component/EntityId.h>
#include <VqCore/EBus/EBus.h>
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/containers.h>

namespace VQ
{
    class ReflectContext;
}

namespace Physics
{
    //! One grid vertex of a heightfield: its height and the index of its material, in 8 bytes.
    struct HeightMaterialPoint
    {
        VQ_TYPE_INFO(HeightMaterialPoint, "{DF167ED4-24E6-4F7B-8AB7-42622F7DBAD3}");

        bool operator==(const HeightMaterialPoint& other) const
        {
            return m_height == other.m_height && m_materialIndex == other.m_materialIndex && m_quadMeshType == other.m_quadMeshType;
        }

        float m_height = 0.0f;
        VQ::u8 m_materialIndex = 0;
        VQ::u8 m_quadMeshType = 0; //!< how the back end splits the square this vertex starts
        VQ::u16 m_padding = 0;
    };
    static_assert(sizeof(HeightMaterialPoint) == 8 && alignof(HeightMaterialPoint) == 4);

    class HeightfieldProviderRequests : public VQ::EBusTraits
    {
    public:
        static constexpr VQ::EBusAddressPolicy AddressPolicy = VQ::EBusAddressPolicy::ById;
        static constexpr VQ::EBusHandlerPolicy HandlerPolicy = VQ::EBusHandlerPolicy::Multiple;
        using BusIdType = VQ::EntityId;

        //! Behaviour context only: the bus "HeightfieldProviderRequestsBus" and its ten script events.
        static void Reflect(VQ::ReflectContext* context);

        virtual ~HeightfieldProviderRequests() = default;

        virtual VQ::Vector2 GetHeightfieldGridSpacing() const = 0;
        //! The sizes a back end needs to cook the heightfield: columns and rows in one call.
        virtual void GetHeightfieldGridSize(VQ::u64& numColumns, VQ::u64& numRows) const = 0;
        virtual VQ::u64 GetHeightfieldGridColumns() const = 0;
        virtual VQ::u64 GetHeightfieldGridRows() const = 0;
        //! The bounds a back end needs to scale heights: lowest and highest in one call.
        virtual void GetHeightfieldHeightBounds(float& minHeightBounds, float& maxHeightBounds) const = 0;
        virtual float GetHeightfieldMinHeight() const = 0;
        virtual float GetHeightfieldMaxHeight() const = 0;
        virtual VQ::Aabb GetHeightfieldAabb() const = 0;
        virtual VQ::Transform GetHeightfieldTransform() const = 0;
        virtual VQStd::vector<VQ::Data::Asset<MaterialAsset>> GetMaterialList() const = 0;
        virtual VQStd::vector<float> GetHeights() const = 0;
        virtual VQStd::vector<HeightMaterialPoint> GetHeightsAndMaterials() const = 0;
    };

    using HeightfieldProviderRequestsBus = VQ::EBus<HeightfieldProviderRequests>;

    //! Behaviour context only: the sample record "HeightMaterialPoint".
    void ReflectPhysicsTypes(VQ::ReflectContext* context);
} // namespace Physics
