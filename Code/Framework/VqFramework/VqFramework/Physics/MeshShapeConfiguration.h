#pragma once
// Shape descriptions whose geometry comes from elsewhere: the shapes of a
// physics asset, mesh data a back end already cooked, and a heightfield. The
// last two may cache the native object a back end built from them; such an
// object is handed back to the back end for release (Physics::SystemRequestBus)
// whenever it is replaced, dropped by assignment or its description is
// destroyed. Copies never share a cached object.

#include <VqFramework/Physics/HeightfieldProviderBus.h>
#include <VqFramework/Physics/ShapeConfiguration.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/std/containers.h>

#include <cstddef>
#include <cstdint>
#include <limits>

namespace Physics
{
    class PhysicsAssetShapeConfiguration : public ShapeConfiguration
    {
    public:
        VQ_RTTI(PhysicsAssetShapeConfiguration, "{1C0046D9-BC9E-4F93-9F0E-D62654FB18EA}", ShapeConfiguration);
        VQ_CLASS_ALLOCATOR(PhysicsAssetShapeConfiguration, VQ::SystemAllocator);

        static void Reflect(VQ::ReflectContext* context);

        PhysicsAssetShapeConfiguration() = default;

        ShapeType GetShapeType() const override { return ShapeType::PhysicsAsset; }
        VQStd::shared_ptr<ShapeConfiguration> Clone() const override { return CloneShape(*this); }

        VQ::Data::Asset<VQ::Data::AssetData> m_asset{ VQ::Data::AssetLoadBehavior::PreLoad };
        VQ::Vector3 m_assetScale = VQ::Vector3::CreateOne();
        bool m_useMaterialsFromAsset = true;
        VQ::u8 m_subdivisionLevel = 4;
    };

    class CookedMeshShapeConfiguration : public ShapeConfiguration
    {
    public:
        VQ_RTTI(CookedMeshShapeConfiguration, "{D9E58241-36BB-4A4F-B50C-1736EB7E841F}", ShapeConfiguration);
        VQ_CLASS_ALLOCATOR(CookedMeshShapeConfiguration, VQ::SystemAllocator);

        //! Only the back end gives the values a meaning.
        enum class MeshType : VQ::u8
        {
            TriangleMesh = 0,
            Convex,
        };

        static void Reflect(VQ::ReflectContext* context);

        CookedMeshShapeConfiguration() = default;
        //! Everything but the cached native mesh, which the copy does not hold.
        CookedMeshShapeConfiguration(const CookedMeshShapeConfiguration& other);
        CookedMeshShapeConfiguration& operator=(const CookedMeshShapeConfiguration& other);
        ~CookedMeshShapeConfiguration() override;

        ShapeType GetShapeType() const override { return ShapeType::CookedMesh; }
        VQStd::shared_ptr<ShapeConfiguration> Clone() const override { return CloneShape(*this); }

        //! Releases the cached native mesh, then takes a copy of the bytes.
        void SetCookedMeshData(const std::uint8_t* cookedData, std::size_t cookedDataSize, MeshType type);
        const VQStd::vector<std::uint8_t>& GetCookedMeshData() const { return m_cookedData; }
        MeshType GetMeshType() const { return m_type; }

        const void* GetCachedNativeMesh() const { return m_cachedNativeMesh; }
        void* GetCachedNativeMesh() { return m_cachedNativeMesh; }
        //! A different pointer releases the held one first; the same pointer changes nothing.
        void SetCachedNativeMesh(void* cachedNativeMesh);
        void ReleaseCachedNativeMesh();

    private:
        VQStd::vector<std::uint8_t> m_cookedData;
        MeshType m_type = MeshType::TriangleMesh;
        void* m_cachedNativeMesh = nullptr;
    };

    class HeightfieldShapeConfiguration : public ShapeConfiguration
    {
    public:
        VQ_RTTI(HeightfieldShapeConfiguration, "{8DF47C83-D2A9-4E7C-8620-5E173E43C0B3}", ShapeConfiguration);
        VQ_CLASS_ALLOCATOR(HeightfieldShapeConfiguration, VQ::SystemAllocator);

        //! Only the base (the scale) is stored: grid, counts, bounds and samples are run-time data.
        static void Reflect(VQ::ReflectContext* context);

        HeightfieldShapeConfiguration() = default;
        HeightfieldShapeConfiguration(const HeightfieldShapeConfiguration& other);
        HeightfieldShapeConfiguration& operator=(const HeightfieldShapeConfiguration& other);
        ~HeightfieldShapeConfiguration() override;

        ShapeType GetShapeType() const override { return ShapeType::Heightfield; }
        VQStd::shared_ptr<ShapeConfiguration> Clone() const override { return CloneShape(*this); }

        const VQ::Vector2& GetGridResolution() const { return m_gridResolution; }
        void SetGridResolution(const VQ::Vector2& gridResolution) { m_gridResolution = gridResolution; }
        std::size_t GetNumColumnVertices() const { return m_numColumns; }
        //! 1 is reported (one vertex makes no square) and stored as 0, like 0.
        void SetNumColumnVertices(std::size_t numColumns);
        std::size_t GetNumRowVertices() const { return m_numRows; }
        void SetNumRowVertices(std::size_t numRows);
        std::size_t GetNumColumnSquares() const { return m_numColumns > 0 ? m_numColumns - 1 : 0; }
        std::size_t GetNumRowSquares() const { return m_numRows > 0 ? m_numRows - 1 : 0; }

        //! Row by row: column c of row r is sample r x columns + c.
        const VQStd::vector<HeightMaterialPoint>& GetSamples() const { return m_samples; }
        void SetSamples(const VQStd::vector<HeightMaterialPoint>& samples) { m_samples = samples; }
        //! A sample outside the grid or the sample list is refused with an error.
        void ModifySample(std::size_t column, std::size_t row, const HeightMaterialPoint& point);

        float GetMinHeightBounds() const { return m_minHeightBounds; }
        void SetMinHeightBounds(float minBounds) { m_minHeightBounds = minBounds; }
        float GetMaxHeightBounds() const { return m_maxHeightBounds; }
        void SetMaxHeightBounds(float maxBounds) { m_maxHeightBounds = maxBounds; }

        const void* GetCachedNativeHeightfield() const { return m_cachedNativeHeightfield; }
        void* GetCachedNativeHeightfield() { return m_cachedNativeHeightfield; }
        void SetCachedNativeHeightfield(void* cachedNativeHeightfield);

    private:
        void ReleaseCachedNativeHeightfield();

        VQ::Vector2 m_gridResolution = VQ::Vector2(1.0f, 1.0f);
        VQ::u32 m_numColumns = 0;
        VQ::u32 m_numRows = 0;
        float m_minHeightBounds = std::numeric_limits<float>::lowest();
        float m_maxHeightBounds = std::numeric_limits<float>::max();
        VQStd::vector<HeightMaterialPoint> m_samples;
        void* m_cachedNativeHeightfield = nullptr;
    };

    // The mesh type has no type id of its own: it is stored as its unsigned 8-bit value.
    inline VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<CookedMeshShapeConfiguration::MeshType>)
    {
        return VQ::Uuid();
    }
    inline VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<CookedMeshShapeConfiguration::MeshType>)
    {
        return VQ::TypeNameString("CookedMeshShapeConfiguration::MeshType");
    }
} // namespace Physics
