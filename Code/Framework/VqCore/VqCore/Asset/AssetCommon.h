#pragma once
// The identity of an asset and the counted data behind it. An asset id is the
// guid of its source and a sub id that tells apart the products made from one
// source; it is valid when its guid is not null. `AssetData` is the base of
// every asset's data: strong and weak counts decide, together with the asset
// manager, when the data dies. `Asset<T>` is a strong reference to it.

#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/RTTI.h>
#include <VqCore/RTTI/TypeInfo.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/base.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/fixed_string.h>
#include <VqCore/std/string/string.h>

#include <atomic>
#include <bitset>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::Data
{
    class AssetHandler;
    struct LoadAssetStreamerCallback;

    struct AssetId
    {
        VQ_TYPE_INFO(AssetId, "{652ED536-3402-439B-AEBE-4A5DBC554085}");

        enum class SubIdDisplayType : u8
        {
            Hex = 0,
            Decimal = 1,
        };

        //! Braced guid, a colon and eight sub id digits.
        using FixedString = VQStd::basic_fixed_string<char, 48>;

        static void Reflect(ReflectContext* context);

        AssetId() = default;
        AssetId(const Uuid& guid, u32 subId = 0)
            : m_guid(guid)
            , m_subId(subId)
        {
        }

        bool IsValid() const { return !m_guid.IsNull(); }
        void SetInvalid() { *this = AssetId(); }

        //! "%s:%x" for hexadecimal, "%s:%u" for decimal; any other display type leaves `out` as it is.
        void ToString(VQStd::string& out, SubIdDisplayType display = SubIdDisplayType::Hex) const;
        VQStd::string ToString(SubIdDisplayType display = SubIdDisplayType::Hex) const
        {
            VQStd::string out;
            ToString(out, display);
            return out;
        }
        FixedString ToFixedString() const;

        //! Reads "guid:subid"; the sub id is always hexadecimal. Malformed text gives the invalid id.
        static AssetId CreateString(VQStd::string_view text);
        //! The whole text as a hexadecimal number of at most 32 bits (an "0x" before it allowed), as sub ids
        //! and load behaviours are stored; false, with value untouched, for anything else.
        static bool ParseHexText(VQStd::string_view text, u32& value);

        bool operator==(const AssetId& rhs) const { return m_guid == rhs.m_guid && m_subId == rhs.m_subId; }
        bool operator!=(const AssetId& rhs) const { return !(*this == rhs); }
        //! Orders by guid bytes, then sub id.
        bool operator<(const AssetId& rhs) const;

        Uuid m_guid;
        u32 m_subId = 0;
    };

    //! First 64 bits of the guid as stored, exclusive-or the sub id.
    u64 HashAssetId(const AssetId& id);
} // namespace VQ::Data

template<>
struct std::hash<VQ::Data::AssetId>
{
    std::size_t operator()(const VQ::Data::AssetId& id) const { return static_cast<std::size_t>(VQ::Data::HashAssetId(id)); }
};

namespace VQ::Data
{
    //! The type id of an asset class.
    using AssetType = Uuid;

    enum class AssetLoadBehavior : u8
    {
        PreLoad = 0,
        QueueLoad = 1,
        NoLoad = 2,
        Count,
        Default = QueueLoad,
    };

    inline Uuid GetZenoTypeId(Adl, VQStd::type_identity<AssetLoadBehavior>)
    {
        static const Uuid s_id = Uuid::CreateString("{DAF9ECED-FEF3-4D7A-A220-8CFD6A5E6DA1}");
        return s_id;
    }
    inline TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<AssetLoadBehavior>)
    {
        return TypeNameString("AssetLoadBehavior");
    }

    enum AssetStatus : s32
    {
        NotLoaded = 0,
        Queued = 1,
        StreamComplete = 2,
        Loading = 3,
        LoadedAwaitingReady = 4,
        ReadyNotifyPending = 5,
        Ready = 6,
        Error = 7,
    };

    //! What the catalog records of one product.
    struct AssetInfo
    {
        VQ_TYPE_INFO(AssetInfo, "{E6D8372B-8419-4287-B478-1353709A972F}");

        static void Reflect(ReflectContext* context);

        AssetId m_assetId;
        AssetType m_assetType; //!< null: the asset has no type
        u64 m_sizeBytes = 0;
        VQStd::string m_relativePath; //!< relative to the cache root, as given
    };

    //! Bits 0 and 1 hold the dependency's load behaviour.
    using ProductDependencyFlags = VQStd::bitset<64>;

    struct ProductDependency
    {
        VQ_TYPE_INFO(ProductDependency, "{5B9A8F1C-407A-4D2B-88F4-A79584684CC4}");

        static void Reflect(ReflectContext* context);

        ProductDependency() = default;
        ProductDependency(const AssetId& assetId, const ProductDependencyFlags& flags)
            : m_assetId(assetId)
            , m_flags(flags)
        {
        }

        AssetId m_assetId;
        ProductDependencyFlags m_flags;
    };

    namespace ProductDependencyInfo
    {
        AssetLoadBehavior LoadBehaviorFromFlags(const ProductDependencyFlags& flags);
        ProductDependencyFlags CreateFlags(AssetLoadBehavior behavior);
    } // namespace ProductDependencyInfo

    //! Per asset id, the ids of the assets to load before it.
    using PreloadAssetListType = VQStd::unordered_map<AssetId, VQStd::unordered_set<AssetId>>;

    //! Where an asset's bytes are; valid when the stream name is not empty.
    struct AssetStreamInfo
    {
        bool IsValid() const { return !m_streamName.empty(); }

        VQStd::string m_streamName;
        u32 m_streamFlags = 0;
        u64 m_dataLen = 0;
        u64 m_dataOffset = 0;
    };

    class AssetData
    {
    public:
        VQ_RTTI(AssetData, "{AF3F7D32-1536-422A-89F3-A11E1F5B5A9C}");

        static void Reflect(ReflectContext* context);

        explicit AssetData(const AssetId& assetId = AssetId(), AssetStatus status = AssetStatus::NotLoaded)
            : m_status(status)
            , m_assetId(assetId)
        {
        }
        virtual ~AssetData();

        AssetData(const AssetData&) = delete;
        AssetData& operator=(const AssetData&) = delete;

        //! Whether the manager keeps the data in its table, so later requests share it.
        virtual bool IsSharedInDatabase() const { return true; }
        //! Whether an automatic reload may replace this data.
        virtual bool HandleAutoReload() const { return true; }

        void Acquire();
        void AcquireWeak();
        void Release();
        void ReleaseWeak();

        const AssetId& GetId() const { return m_assetId; }
        AssetStatus GetStatus() const { return static_cast<AssetStatus>(m_status.load()); }
        bool IsReady() const
        {
            const s32 status = m_status.load();
            return status == AssetStatus::Ready || status == AssetStatus::ReadyNotifyPending;
        }
        bool IsError() const { return m_status.load() == AssetStatus::Error; }
        bool IsLoading(bool includeQueued = true) const;
        s32 GetUseCount() const { return m_useCount.load(); }
        s32 GetWeakUseCount() const { return m_weakUseCount.load(); }
        s32 GetCreationToken() const { return m_creationToken; }
        AssetHandler* GetRegisteredHandler() const { return m_registeredHandler; }

        void RegisterWithHandler(AssetHandler* handler);
        void UnregisterWithHandler() { m_registeredHandler = nullptr; }

        bool GetFlag(u32 flag) const;
        void SetFlag(u32 flag, bool value);
        bool GetRequeue() const { return m_flags.test(RequeueFlag); }
        void SetRequeue(bool value) { m_flags.set(RequeueFlag, value); }

    protected:
        //! For data that installs its own content outside a load: one indivisible swap of the status.
        AssetStatus ExchangeStatus(AssetStatus status) { return static_cast<AssetStatus>(m_status.exchange(status)); }

    private:
        friend class AssetManager;
        friend struct LoadAssetStreamerCallback;
        template<class T>
        friend class Asset;
        static constexpr u32 RequeueFlag = 0;

        std::atomic<s32> m_useCount{ 0 };
        std::atomic<s32> m_weakUseCount{ 0 };
        std::atomic<s32> m_status{ AssetStatus::NotLoaded };
        AssetId m_assetId;
        AssetHandler* m_registeredHandler = nullptr;
        //! Renewed under the manager's asset lock when the data is (re)entered in its table; -1 once
        //! a reload has put other data there in its place.
        std::atomic<s32> m_creationToken{ -1 };
        VQStd::bitset<32> m_flags;
    };

    namespace AssetInternal
    {
        //! Reports a data pointer that is not of the reference's type; see `Asset::SetData`.
        void ReportTypeMismatch(const AssetData* data, const char* typeName, const Uuid& typeId);
        //! A reference calls this after it takes an id; asset-info upgrading is off, so nothing changes.
        inline void UpdateAssetInfo(AssetId&, VQStd::string&) {}
    } // namespace AssetInternal

    //! A strong reference to asset data of type T (T = AssetData: untyped).
    template<class T = AssetData>
    class Asset
    {
    public:
        VQ_TYPE_INFO_TEMPLATE(Asset, "{C891BF19-B60C-45E2-BFD0-027D15DDC939}", T);

        Asset(AssetLoadBehavior behavior = AssetLoadBehavior::Default)
            : m_assetType(VqTypeInfo<T>::Uuid())
            , m_loadBehavior(behavior)
        {
        }
        Asset(AssetData* data, AssetLoadBehavior behavior)
            : m_assetType(VqTypeInfo<T>::Uuid())
            , m_loadBehavior(behavior)
        {
            SetData(data);
        }
        //! Data that has no id yet takes `id`; data with an id keeps its own.
        Asset(const AssetId& id, AssetData* data, AssetLoadBehavior behavior)
            : m_assetId(id)
            , m_assetType(VqTypeInfo<T>::Uuid())
            , m_loadBehavior(behavior)
        {
            if (data && !data->GetId().IsValid())
            {
                data->m_assetId = id;
            }
            if (!SetData(data))
            {
                m_assetId = AssetId(); // refused data names no asset for this reference
            }
        }
        Asset(const AssetId& id, const AssetType& type, const VQStd::string& hint = VQStd::string())
            : m_assetId(id)
            , m_assetType(type)
            , m_assetHint(hint)
        {
            AssetInternal::UpdateAssetInfo(m_assetId, m_assetHint);
        }
        Asset(const Asset& rhs) { CopyFrom(rhs); }
        template<class U>
        Asset(const Asset<U>& rhs)
        {
            CopyFrom(rhs);
        }
        Asset(Asset&& rhs) noexcept
            : m_assetId(rhs.m_assetId)
            , m_assetType(rhs.m_assetType)
            , m_assetData(rhs.m_assetData)
            , m_loadBehavior(rhs.m_loadBehavior)
            , m_assetHint(std::move(rhs.m_assetHint))
        {
            rhs.m_assetData = nullptr;
        }
        ~Asset() { Reset(); }

        Asset& operator=(const Asset& rhs)
        {
            if (this != &rhs)
            {
                CopyFrom(rhs);
            }
            return *this;
        }
        template<class U>
        Asset& operator=(const Asset<U>& rhs)
        {
            CopyFrom(rhs);
            return *this;
        }
        Asset& operator=(Asset&& rhs) noexcept
        {
            if (this != &rhs)
            {
                AssetData* old = m_assetData;
                m_assetId = rhs.m_assetId;
                m_assetType = rhs.m_assetType;
                m_assetData = rhs.m_assetData;
                m_loadBehavior = rhs.m_loadBehavior;
                m_assetHint = std::move(rhs.m_assetHint);
                rhs.m_assetData = nullptr;
                if (old)
                {
                    old->Release();
                }
            }
            return *this;
        }

        //! Takes `data` when it is a T; otherwise reports and leaves the reference as it was.
        bool SetData(AssetData* data)
        {
            if (data && !data->RTTI_IsTypeOf(VqTypeInfo<T>::Uuid()))
            {
                // Refused whole: an id, type or hint cleared beside data still held would describe nothing it holds,
                // and a copy or a store of the reference would lose the data it keeps alive.
                AssetInternal::ReportTypeMismatch(data, VqTypeInfo<T>::Name(), VqTypeInfo<T>::Uuid());
                return false;
            }
            AssetData* old = m_assetData;
            if (data)
            {
                data->Acquire();
                m_assetId = data->GetId();
                m_assetType = data->RTTI_GetType();
            }
            m_assetData = data;
            if (old)
            {
                old->Release();
            }
            return true;
        }
        //! Drops the data; id, type and hint stay.
        void Release() { SetData(nullptr); }
        //! Drops the data and forgets id and hint.
        void Reset()
        {
            SetData(nullptr);
            m_assetId = AssetId();
            m_assetHint.clear();
        }

        T* Get() const { return static_cast<T*>(m_assetData); }
        T* GetAs() const { return Get(); }
        AssetData* GetData() const { return m_assetData; }
        T* operator->() const { return Get(); }
        explicit operator bool() const { return m_assetData != nullptr; }

        const AssetId& GetId() const { return m_assetId; }
        const AssetType& GetType() const { return m_assetType; }
        void SetType(const AssetType& type) { m_assetType = type; }
        const VQStd::string& GetHint() const { return m_assetHint; }
        void SetHint(const VQStd::string& hint) { m_assetHint = hint; }
        AssetLoadBehavior GetAutoLoadBehavior() const { return m_loadBehavior; }
        void SetAutoLoadBehavior(AssetLoadBehavior behavior) { m_loadBehavior = behavior; }
        AssetStatus GetStatus() const { return m_assetData ? m_assetData->GetStatus() : AssetStatus::NotLoaded; }
        bool IsReady() const { return m_assetData && m_assetData->IsReady(); }
        bool IsError() const { return m_assetData && m_assetData->IsError(); }
        bool IsLoading() const { return m_assetData && m_assetData->IsLoading(); }

        //! "['hint' AssetId=... Type=...]", without the hint part when it is empty.
        VQStd::string ToString() const;

        AssetId m_assetId;
        AssetType m_assetType;

    private:
        template<class U>
        friend class Asset;

        template<class U>
        void CopyFrom(const Asset<U>& rhs)
        {
            // rhs may live inside the data this reference lets go of (a reference walking a chain of assets),
            // and that release can destroy it: everything is read from rhs before.
            const AssetId assetId = rhs.m_assetId;
            const AssetType assetType = rhs.m_assetType;
            const AssetLoadBehavior loadBehavior = rhs.m_loadBehavior;
            VQStd::string assetHint = rhs.m_assetHint;
            if (!SetData(rhs.m_assetData))
            {
                return;
            }
            m_assetId = assetId;
            m_assetType = assetType;
            m_loadBehavior = loadBehavior;
            m_assetHint = std::move(assetHint);
        }

        AssetData* m_assetData = nullptr;
        AssetLoadBehavior m_loadBehavior = AssetLoadBehavior::Default;
        VQStd::string m_assetHint;
    };

    VQStd::string AssetReferenceText(const VQStd::string& hint, const AssetId& id, const AssetType& type);

    template<class T>
    VQStd::string Asset<T>::ToString() const
    {
        return AssetReferenceText(m_assetHint, m_assetId, m_assetType);
    }

    //! What a load filter sees of one asset.
    struct AssetFilterInfo
    {
        AssetFilterInfo(const AssetId& id, const AssetType& type, AssetLoadBehavior behavior)
            : m_assetId(id)
            , m_assetType(type)
            , m_loadBehavior(behavior)
        {
        }
        template<class T>
        explicit AssetFilterInfo(const Asset<T>& asset)
            : m_assetId(asset.GetId())
            , m_assetType(asset.GetType())
            , m_loadBehavior(asset.GetAutoLoadBehavior())
        {
        }

        AssetId m_assetId;
        AssetType m_assetType;
        AssetLoadBehavior m_loadBehavior;
    };

    using AssetFilterCB = VQStd::function<bool(const AssetFilterInfo&)>;

    //! Refuses every asset: read data with references without loading any of them.
    bool AssetFilterNoAssetLoading(const AssetFilterInfo& filterInfo);

    //! How one request wants its asset loaded.
    struct AssetLoadParameters
    {
        enum DependencyRules : s32
        {
            UseLoadBehavior = 0,
            LoadAll = 1,
        };

        AssetLoadParameters() = default;
        explicit AssetLoadParameters(const AssetFilterCB& filter)
            : m_assetLoadFilterCB(filter)
        {
        }

        AssetFilterCB m_assetLoadFilterCB;
        std::optional<std::chrono::duration<s64, std::micro>> m_deadline;
        std::optional<u8> m_priority;
        s32 m_dependencyRules = UseLoadBehavior;
        bool m_reloadMissingDependencies = false;
        bool m_substituteMissingAsset = true;
    };

    //! Holds one strong count on data while a read or a job for it is in flight.
    class AssetLoadTracker
    {
    public:
        AssetLoadTracker() = default;
        template<class T>
        explicit AssetLoadTracker(const Asset<T>& asset)
            : m_assetId(asset.GetId())
            , m_data(asset.GetData())
            , m_loadBehavior(asset.GetAutoLoadBehavior())
        {
            if (m_data)
            {
                m_data->Acquire();
            }
        }
        AssetLoadTracker(const AssetLoadTracker& rhs)
            : m_assetId(rhs.m_assetId)
            , m_data(rhs.m_data)
            , m_loadBehavior(rhs.m_loadBehavior)
        {
            if (m_data)
            {
                m_data->Acquire();
            }
        }
        AssetLoadTracker& operator=(const AssetLoadTracker&) = delete;
        ~AssetLoadTracker() { Reset(); }

        void Reset()
        {
            if (m_data)
            {
                AssetData* data = m_data;
                m_data = nullptr;
                data->Release();
            }
        }
        //! A strong reference while the data lives; otherwise only the id.
        Asset<AssetData> GetStrongReference() const;
        const AssetId& GetId() const { return m_assetId; }

    private:
        AssetId m_assetId;
        AssetData* m_data = nullptr;
        AssetLoadBehavior m_loadBehavior = AssetLoadBehavior::Default;
    };
} // namespace VQ::Data

namespace VQ
{
    class GenericClassInfo;
    template<class T>
    struct SerializeGenericTypeInfo;

    namespace Internal
    {
        //! The one class record of a reference type in this module, made on first request (AssetSerializer.cpp).
        GenericClassInfo* AssetReferenceClassInfo(const Uuid& referenceTypeId, const char* referenceTypeName, const Uuid& assetTypeId);
    } // namespace Internal

    //! Every reference type a field is declared with is stored by value through the asset serializer,
    //! as id, type, hint and load behaviour; the reflection of the field registers it.
    template<class T>
    struct SerializeGenericTypeInfo<Data::Asset<T>>
    {
        static GenericClassInfo* GetGenericInfo()
        {
            return Internal::AssetReferenceClassInfo(VqTypeInfo<Data::Asset<T>>::Uuid(), VqTypeInfo<Data::Asset<T>>::Name(), VqTypeInfo<T>::Uuid());
        }
        static Uuid GetClassTypeId() { return VqTypeInfo<Data::Asset<T>>::Uuid(); }
    };
} // namespace VQ
