/*
 * Implements shape configurations for a physics asset, a cooked mesh and a heightfield. The last
 * two also hold an opaque native object that the back end built, and each is the sole owner of the
 * one it holds: copying takes the description but never the pointer. Replacing, assigning over or
 * destroying a configuration sends the old object back through ReleaseNative, which broadcasts on
 * the system bus. Each such path first detaches the pointer with std::exchange and releases as its
 * last step.
 */
#include <VqFramework/Physics/MeshShapeConfiguration.h>
#include <VqFramework/Physics/PhysicsEditAttributes.h>
#include <VqFramework/Physics/SystemBus.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/EditContext.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <limits>
#include <utility>

namespace Physics
{
    namespace
    {
        // Registers the shared pointer to a shape beside the shape itself, so that fields of that
        // pointer type can be serialized.
        template<class Shape>
        void ReflectSharedPointer(VQ::SerializeContext& serialize)
        {
            VQ::SerializeGenericTypeInfo<VQStd::shared_ptr<Shape>>::GetGenericInfo()->Reflect(&serialize);
        }

        //! The object is no longer held when the back end hears of it: a back end that calls back into the
        //! configuration from its release (hands it another object, lets go again, destroys it) finds it settled,
        //! and nothing of the configuration is touched after the release.
        void ReleaseNative(void (System::*release)(void*), void* nativeObject)
        {
            // Callers pass on whatever they held without testing it, so null is an ordinary case
            // and broadcasts nothing.
            if (nativeObject)
            {
                SystemRequestBus::Broadcast(release, nativeObject);
            }
        }

        //! Counts are kept in 32 bits: a count that does not fit would wrap, so it empties the grid like a count of 1.
        VQ::u32 StoredVertexCount(std::size_t count)
        {
            // The range test comes before the cast: 4294967298 would wrap to 2 and pass for a real
            // count, but gives 0 here. Inputs 0 and 1 give 0 as well, and 2 is the smallest count
            // kept.
            return count >= 2 && count <= std::numeric_limits<VQ::u32>::max() ? static_cast<VQ::u32>(count) : 0u;
        }
    } // namespace

    void PhysicsAssetShapeConfiguration::Reflect(VQ::ReflectContext* context)
    {
        auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context);
        if (!serialize)
        {
            return;
        }
        ReflectSharedPointer<PhysicsAssetShapeConfiguration>(*serialize);
        using P = PhysicsAssetShapeConfiguration;
        // All four fields are stored, but only the scale and the materials flag get an edit
        // element below. The minimum of 0 is an attribute of the editor field, not a check on
        // scales set from code.
        serialize->Class<P, ShapeConfiguration>()
            ->Version(3)
            ->Field("PhysicsAsset", &P::m_asset)
            ->Field("AssetScale", &P::m_assetScale)
            ->Field("UseMaterialsFromAsset", &P::m_useMaterialsFromAsset)
            ->Field("SubdivisionLevel", &P::m_subdivisionLevel);
        if (VQ::EditContext* edit = serialize->GetEditContext())
        {
            edit->Class<P>("PhysicsAssetShapeConfiguration", "Configuration for asset shape collider")
                ->ClassElement(Edit::EditorData, "")
                ->Attribute(Edit::AutoExpand, true)
                ->Attribute(Edit::Visibility, VQ::Crc32(Edit::PropertyVisibility_ShowChildrenOnly))
                ->DataElement(Edit::DefaultHandler, &P::m_assetScale, "Asset Scale", "The scale of the asset shape")
                ->Attribute(Edit::Min, 0.0f)
                ->Attribute(Edit::Step, 0.01f)
                ->DataElement(Edit::DefaultHandler, &P::m_useMaterialsFromAsset, "Physics materials from asset",
                    "Auto-set physics materials using asset's physics material names");
        }
    }

    // The cached native mesh is left out on purpose: each configuration releases what it holds, so
    // a shared pointer would be released twice.
    CookedMeshShapeConfiguration::CookedMeshShapeConfiguration(const CookedMeshShapeConfiguration& other)
        : ShapeConfiguration(other)
        , m_cookedData(other.m_cookedData)
        , m_type(other.m_type)
    {
    }

    CookedMeshShapeConfiguration& CookedMeshShapeConfiguration::operator=(const CookedMeshShapeConfiguration& other)
    {
        // Without this test, assigning a configuration to itself would give its native mesh back
        // although nothing had changed.
        if (this != &other)
        {
            // The held native mesh would be lost with its pointer: it goes back to the back end, last, since the
            // back end may destroy this configuration from inside the release.
            void* const released = std::exchange(m_cachedNativeMesh, nullptr);
            ShapeConfiguration::operator=(other);
            m_cookedData = other.m_cookedData;
            m_type = other.m_type;
            ReleaseNative(&System::ReleaseNativeMesh, released);
        }
        return *this;
    }

    CookedMeshShapeConfiguration::~CookedMeshShapeConfiguration()
    {
        ReleaseCachedNativeMesh();
    }

    void CookedMeshShapeConfiguration::SetCookedMeshData(const std::uint8_t* cookedData, std::size_t cookedDataSize, MeshType type)
    {
        // The mesh built from the old bytes goes back to the back end once the new ones are in: from inside the
        // release the back end may destroy this configuration, which is then not touched again.
        void* const released = std::exchange(m_cachedNativeMesh, nullptr);
        // The bytes are copied, so the caller keeps its buffer. For a null pointer the size is
        // ignored: null with size 100 makes an empty range and clears the data.
        m_cookedData.assign(cookedData, cookedData + (cookedData ? cookedDataSize : 0));
        m_type = type;
        ReleaseNative(&System::ReleaseNativeMesh, released);
    }

    void CookedMeshShapeConfiguration::SetCachedNativeMesh(void* cachedNativeMesh)
    {
        // Setting the mesh already held must do nothing, or it would be released while still in
        // use here. Any other value, null included, takes its place and sends the old one back.
        if (cachedNativeMesh != m_cachedNativeMesh)
        {
            // The exchange is evaluated as an argument, so the new pointer is in place before the
            // back end is called.
            ReleaseNative(&System::ReleaseNativeMesh, std::exchange(m_cachedNativeMesh, cachedNativeMesh));
        }
    }

    void CookedMeshShapeConfiguration::ReleaseCachedNativeMesh()
    {
        // The pointer is null afterwards, so a second call, or the destructor after an explicit
        // release, does nothing.
        ReleaseNative(&System::ReleaseNativeMesh, std::exchange(m_cachedNativeMesh, nullptr));
    }

    void CookedMeshShapeConfiguration::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            ReflectSharedPointer<CookedMeshShapeConfiguration>(*serialize);
            // The native mesh is not among the fields: a pointer has no meaning in a file, while
            // the cooked bytes and their type do.
            serialize->Class<CookedMeshShapeConfiguration, ShapeConfiguration>()
                ->Version(1)
                ->Field("CookedData", &CookedMeshShapeConfiguration::m_cookedData)
                ->Field("Type", &CookedMeshShapeConfiguration::m_type);
        }
    }

    // As with the cooked mesh, the copy takes the grid and its samples but not the native
    // heightfield, which has one owner.
    HeightfieldShapeConfiguration::HeightfieldShapeConfiguration(const HeightfieldShapeConfiguration& other)
        : ShapeConfiguration(other)
        , m_gridResolution(other.m_gridResolution)
        , m_numColumns(other.m_numColumns)
        , m_numRows(other.m_numRows)
        , m_minHeightBounds(other.m_minHeightBounds)
        , m_maxHeightBounds(other.m_maxHeightBounds)
        , m_samples(other.m_samples)
    {
    }

    HeightfieldShapeConfiguration& HeightfieldShapeConfiguration::operator=(const HeightfieldShapeConfiguration& other)
    {
        if (this != &other)
        {
            // Released last, as for the cooked mesh: the back end may destroy this configuration from inside.
            void* const released = std::exchange(m_cachedNativeHeightfield, nullptr);
            // The whole description is replaced before the release, so a back end that calls back
            // in sees the new grid complete, never a mix of old and new.
            ShapeConfiguration::operator=(other);
            m_gridResolution = other.m_gridResolution;
            m_numColumns = other.m_numColumns;
            m_numRows = other.m_numRows;
            m_minHeightBounds = other.m_minHeightBounds;
            m_maxHeightBounds = other.m_maxHeightBounds;
            m_samples = other.m_samples;
            ReleaseNative(&System::ReleaseNativeHeightfield, released);
        }
        return *this;
    }

    HeightfieldShapeConfiguration::~HeightfieldShapeConfiguration()
    {
        ReleaseCachedNativeHeightfield();
    }

    void HeightfieldShapeConfiguration::SetNumColumnVertices(std::size_t numColumns)
    {
        // A count of 0 passes both assertions and means an empty grid. Where assertions do not
        // stop the program, 1 and oversized counts go on to StoredVertexCount and are stored as 0.
        VQ_Assert(numColumns != 1, "A non-empty heightfield must have at least 2 column vertices to define 1 square. Num columns provided: %d",
            static_cast<int>(numColumns));
        VQ_Assert(numColumns <= std::numeric_limits<VQ::u32>::max(), "A heightfield holds at most 4294967295 column vertices. Num columns provided: %llu",
            static_cast<unsigned long long>(numColumns));
        // Only the count changes. The samples are not resized to match, which is why ModifySample
        // also checks against their number.
        m_numColumns = StoredVertexCount(numColumns);
    }

    void HeightfieldShapeConfiguration::SetNumRowVertices(std::size_t numRows)
    {
        VQ_Assert(numRows != 1, "A non-empty heightfield must have at least 2 row vertices to define 1 square. Num rows provided: %d",
            static_cast<int>(numRows));
        VQ_Assert(numRows <= std::numeric_limits<VQ::u32>::max(), "A heightfield holds at most 4294967295 row vertices. Num rows provided: %llu",
            static_cast<unsigned long long>(numRows));
        // Rows and columns are set by separate calls, so between the two the grid can have its new
        // width and its old height.
        m_numRows = StoredVertexCount(numRows);
    }

    void HeightfieldShapeConfiguration::ModifySample(std::size_t column, std::size_t row, const HeightMaterialPoint& point)
    {
        // Samples lie row by row: with 4 columns, row 2 and column 1 give 2 * 4 + 1 = 9.
        const std::size_t index = row * m_numColumns + column;
        // The column needs its own test: in a grid 4 wide, row 0 and column 5 give index 5, which
        // exists but belongs to row 1, column 1. The last test covers a sample array shorter than
        // the counts promise.
        if (row < m_numRows && column < m_numColumns && index < m_samples.size())
        {
            // Only the stored sample changes; a cached native heightfield stays held as it is.
            m_samples[index] = point;
            return;
        }
        VQ_Error("HeightfieldShapeConfiguration", false, "Trying to modify a sample out of range. Row: %llu, Col: %llu, NumColumns: %u, NumRows: %u",
            static_cast<unsigned long long>(row), static_cast<unsigned long long>(column), m_numColumns, m_numRows);
    }

    void HeightfieldShapeConfiguration::SetCachedNativeHeightfield(void* cachedNativeHeightfield)
    {
        // The same pointer again is ignored, so the heightfield in use is not released under its
        // holder.
        if (cachedNativeHeightfield != m_cachedNativeHeightfield)
        {
            ReleaseNative(&System::ReleaseNativeHeightfield, std::exchange(m_cachedNativeHeightfield, cachedNativeHeightfield));
        }
    }

    void HeightfieldShapeConfiguration::ReleaseCachedNativeHeightfield()
    {
        ReleaseNative(&System::ReleaseNativeHeightfield, std::exchange(m_cachedNativeHeightfield, nullptr));
    }

    void HeightfieldShapeConfiguration::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            ReflectSharedPointer<HeightfieldShapeConfiguration>(*serialize);
            // Registered without fields of its own, so resolution, counts, bounds and samples are
            // not serialized through this class and must be set again after a load.
            serialize->Class<HeightfieldShapeConfiguration, ShapeConfiguration>()->Version(1);
        }
    }
} // namespace Physics
