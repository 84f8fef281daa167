/*
 * Turns asset ids into text and back, registers the asset types for serialization and scripting,
 * and runs the reference counts that decide when asset data dies. An id read from text passes
 * strict checks on its guid and its sub id, and any failure gives the invalid id. Each strong
 * reference also holds a weak count, so releasing one goes through Release and then ReleaseWeak.
 * The final weak release is passed to the AssetManager while it is ready. Without a manager,
 * shared data is deleted here only if it was first entered in the orphan set, which a mutex
 * guards.
 */
#include <VqCore/Asset/AssetCommon.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/AssetOrphans.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/RTTI/BehaviorContextUtilities.h>
#include <VqCore/Script/ScriptContext.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_set>

namespace VQ::Data
{
    // The hexadecimal form is not padded, so sub id 10 is written as ":a" here but as ":0000000a"
    // by ToFixedString; CreateString reads both back to 10. The decimal form does not read back to
    // the same id: sub id 16 is written as ":16", which CreateString takes as 0x16, or 22.
    void AssetId::ToString(VQStd::string& out, SubIdDisplayType display) const
    {
        const char* format = nullptr;
        switch (display)
        {
        case SubIdDisplayType::Hex:
            format = "%s:%x";
            break;
        case SubIdDisplayType::Decimal:
            format = "%s:%u";
            break;
        default:
            return;
        }
        // A braced guid takes 38 characters, the colon 1 and a decimal sub id at most 10, so 49
        // characters and the terminator fit.
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), format, m_guid.ToFixedString().c_str(), m_subId);
        out = buffer;
    }

    AssetId::FixedString AssetId::ToFixedString() const
    {
        char buffer[64];
        // Padding the sub id to eight digits makes every result 47 characters long, within the 48
        // that FixedString holds.
        std::snprintf(buffer, sizeof(buffer), "%s:%08x", m_guid.ToFixedString().c_str(), m_subId);
        return FixedString(buffer);
    }

    namespace
    {
        bool IsHexDigit(char c)
        {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        }

        //! One of the four forms a guid is written in: 32 digits, with or without dashes after the 8th, 12th,
        //! 16th and 20th, with or without braces around them, and nothing else.
        bool IsGuidText(VQStd::string_view text)
        {
            // An opening brace demands a closing one. A closing brace alone needs no test here: it
            // fails the length or the digit check below.
            if (!text.empty() && text.front() == '{')
            {
                if (text.size() < 2 || text.back() != '}')
                {
                    return false;
                }
                text = text.substr(1, text.size() - 2);
            }
            // After the braces are gone only the length tells the two forms apart: 32 digits, or
            // 32 digits and 4 dashes.
            const bool dashed = text.size() == 36;
            if (!dashed && text.size() != 32)
            {
                return false;
            }
            for (std::size_t at = 0; at < text.size(); ++at)
            {
                // Each earlier dash moves the later ones by one place, so the dashes after digits
                // 8, 12, 16 and 20 stand at indexes 8, 13, 18 and 23. A dash anywhere else fails
                // as a non-digit.
                const bool dashPlace = dashed && (at == 8 || at == 13 || at == 18 || at == 23);
                if (dashPlace ? text[at] != '-' : !IsHexDigit(text[at]))
                {
                    return false;
                }
            }
            return true;
        }
    } // namespace

    AssetId AssetId::CreateString(VQStd::string_view text)
    {
        // A guid holds no colon, so the first one ends it. A second colon ends up in the sub id
        // text, where ParseHexText refuses it.
        const std::size_t colon = text.find(':');
        if (colon == VQStd::string_view::npos)
        {
            return AssetId();
        }
        // The uuid parser takes any character for some digit and ignores what follows the 32nd: text that only
        // has a guid's length would name an asset nobody made, or the one its first 32 characters name.
        if (!IsGuidText(text.substr(0, colon)))
        {
            return AssetId();
        }
        const Uuid guid = Uuid::CreateStringSkipWarnings(text.substr(0, colon), true);
        // A well-formed but null guid also gives the plain invalid id, so no id comes back that is
        // invalid and yet carries a sub id that makes it differ from AssetId().
        if (guid.IsNull())
        {
            return AssetId();
        }
        // The sub id is read as hexadecimal whatever wrote it.
        u32 subId = 0;
        if (!ParseHexText(text.substr(colon + 1), subId))
        {
            return AssetId();
        }
        return AssetId(guid, subId);
    }

    bool AssetId::ParseHexText(VQStd::string_view text, u32& value)
    {
        // from_chars does not accept a "0x" prefix, so it is removed first. A bare "0x" is too
        // short to be stripped: parsing then reads the 0, stops at the x and fails the end check.
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        {
            text.remove_prefix(2);
        }
        // No digits, or anything after them, would name product 0 or another one; so would a number cut to
        // its low 32 bits.
        u32 parsed = 0;
        // For an unsigned type from_chars takes no sign, and it reports overflow through ec. "1ff"
        // gives 511, "-1" has no valid digits, "100000000" needs 33 bits and is out of range, and
        // "12g" stops before the end of the text.
        const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), parsed, 16);
        if (text.empty() || read.ec != std::errc() || read.ptr != text.data() + text.size())
        {
            return false;
        }
        value = parsed;
        return true;
    }

    // Compares the guids as raw bytes, so the products of one source sort next to each other, by
    // sub id. Two ids are equivalent in this order exactly when operator== holds, as ordered
    // containers need.
    bool AssetId::operator<(const AssetId& rhs) const
    {
        const int order = std::memcmp(m_guid.m_data, rhs.m_guid.m_data, sizeof(m_guid.m_data));
        return order < 0 || (order == 0 && m_subId < rhs.m_subId);
    }

    // Equal ids hash alike, and two products of the same source never share a hash, because their
    // guid parts are the same and their sub ids differ.
    u64 HashAssetId(const AssetId& id)
    {
        return id.m_guid.GetHash() ^ static_cast<u64>(id.m_subId);
    }

    namespace
    {
        // Script attribute ids: CRC-32 of the lower-case names.
        constexpr u32 ScopeAttribute = 0x00AF55D3;
        constexpr u32 AliasAttribute = 0xE16C6B94;

        // A template because each reflected class has its own builder type. It is called right
        // after the class is made and before any method is added, since an attribute belongs to
        // the element added last.
        template<class Builder>
        void AttachAssetCategory(Builder& builder)
        {
            builder->Attribute(ScopeAttribute, Script::Attributes::ScopeFlags::Common)
                ->Attribute(Script::Attributes::Category, "Asset")
                ->Attribute(Script::Attributes::Module, "asset");
        }

        // A free function gives the binding one fixed signature, where AssetId::ToString is
        // overloaded. It uses the default hexadecimal form, which CreateString can read back.
        VQStd::string AssetIdText(const AssetId* id)
        {
            return id->ToString();
        }
        bool AssetIdEqual(const AssetId* id, const AssetId& other)
        {
            return *id == other;
        }
    } // namespace

    // The casts pick out the kind of context passed in, and a context of another kind is left
    // alone. The script binding of AssetInfo is made here too; AssetInfo::Reflect covers only
    // serialization.
    void AssetId::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<AssetId>()->Version(1)->Field("guid", &AssetId::m_guid)->Field("subId", &AssetId::m_subId);
        }
        if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            auto idClass = behavior->Class<AssetId>();
            AttachAssetCategory(idClass);
            idClass->Constructor()
                ->template Constructor<const Uuid&, u32>()
                // Scripts pass their strings as C strings; a view parameter would not be callable from them.
                ->Method("CreateString", +[](const char* text) { return AssetId::CreateString(text ? text : ""); })
                ->Method("IsValid", &AssetId::IsValid)
                ->Attribute(AliasAttribute, "is_valid")
                ->Method("ToString", &AssetIdText)
                ->Attribute(AliasAttribute, "to_string")
                ->Attribute(Script::Attributes::Operator, Script::Attributes::OperatorType::ToString)
                ->Method("__repr__", &AssetIdText)
                ->Method("IsEqual", &AssetIdEqual)
                ->Attribute(AliasAttribute, "is_equal")
                ->Attribute(Script::Attributes::Operator, Script::Attributes::OperatorType::Equal);

            auto infoClass = behavior->Class<AssetInfo>();
            AttachAssetCategory(infoClass);
            // The getters return by value, so a script gets copies that do not depend on the
            // record's lifetime. The null in place of a setter makes each property read-only.
            infoClass->Property("assetId", +[](const AssetInfo* info) { return info->m_assetId; }, nullptr)
                ->Property("assetType", +[](const AssetInfo* info) { return info->m_assetType; }, nullptr)
                ->Property("sizeBytes", +[](const AssetInfo* info) { return info->m_sizeBytes; }, nullptr)
                ->Property("relativePath", +[](const AssetInfo* info) { return info->m_relativePath; }, nullptr);
        }
    }

    void ProductDependency::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<ProductDependency>()
                ->Version(1)
                ->Field("assetId", &ProductDependency::m_assetId)
                ->Field("flags", &ProductDependency::m_flags);
        }
    }

    void AssetInfo::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            serialize->Class<AssetInfo>()
                ->Version(2)
                ->Field("assetId", &AssetInfo::m_assetId)
                ->Field("relativePath", &AssetInfo::m_relativePath)
                ->Field("sizeBytes", &AssetInfo::m_sizeBytes)
                ->Field("assetType", &AssetInfo::m_assetType);
        }
    }

    void AssetData::Reflect(ReflectContext* context)
    {
        if (auto* serialize = RttiCast<SerializeContext>(context))
        {
            // No fields are registered: the id, counts, status and flags of the base are run-time
            // state and are not part of what is serialized.
            serialize->Class<AssetData>()->Version(1);
        }
        if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            auto dataClass = behavior->Class<AssetData>("AssetData");
            AttachAssetCategory(dataClass);
            // IsLoading is bound with queued data included, so a script sees an asset that is
            // still waiting in the queue as loading. GetUseCount gives the strong count only.
            dataClass->Method("IsReady", +[](const AssetData* data) { return data->IsReady(); })
                ->Attribute(AliasAttribute, "is_ready")
                ->Method("IsError", +[](const AssetData* data) { return data->IsError(); })
                ->Attribute(AliasAttribute, "is_error")
                ->Method("IsLoading", +[](const AssetData* data) { return data->IsLoading(true); })
                ->Attribute(AliasAttribute, "is_loading")
                ->Method("GetId", +[](const AssetData* data) { return data->GetId(); })
                ->Attribute(AliasAttribute, "get_id")
                ->Method("GetUseCount", +[](const AssetData* data) { return data->GetUseCount(); })
                ->Attribute(AliasAttribute, "get_use_count");
        }
    }

    namespace ProductDependencyInfo
    {
        // Rebuilds the number from its two low bits: with bit 1 set and bit 0 clear, 0 | 2 gives
        // 2, which is NoLoad. Both bits set give 3, the value of Count, which is not a load
        // behaviour. The other 62 bits are ignored.
        AssetLoadBehavior LoadBehaviorFromFlags(const ProductDependencyFlags& flags)
        {
            return static_cast<AssetLoadBehavior>((flags.test(0) ? 1 : 0) | (flags.test(1) ? 2 : 0));
        }

        // The inverse of LoadBehaviorFromFlags for the three real behaviours. The mask keeps the
        // value from reaching any bit above the first two.
        ProductDependencyFlags CreateFlags(AssetLoadBehavior behavior)
        {
            return ProductDependencyFlags(static_cast<u64>(behavior) & 3u);
        }
    } // namespace ProductDependencyInfo

    bool AssetFilterNoAssetLoading(const AssetFilterInfo&)
    {
        return false;
    }

    AssetData::~AssetData()
    {
        UnregisterWithHandler();
    }

    // A strong reference counts in both counters, so two strong and one weak reference give a use
    // count of 2 and a weak count of 3. The weak count rises first, so the strong count is never
    // visible without the weak one that keeps the object alive. A use count of 0 is allowed, as
    // new data starts there.
    void AssetData::Acquire()
    {
        VQ_Assert(m_useCount.load() >= 0, "AssetData has been deleted");
        m_weakUseCount.fetch_add(1);
        m_useCount.fetch_add(1);
    }

    void AssetData::AcquireWeak()
    {
        VQ_Assert(m_useCount.load() >= 0, "AssetData has been deleted");
        m_weakUseCount.fetch_add(1);
    }

    void AssetData::Release()
    {
        VQ_Assert(m_useCount.load() > 0, "Usecount is already 0!");
        // fetch_sub returns the value before the decrement, so 1 means that this call dropped the
        // last strong reference. The weak count of this reference is still held while
        // OnAssetUnused runs; it goes only in ReleaseWeak below, after which this object may no
        // longer exist.
        if (m_useCount.fetch_sub(1) == 1)
        {
            if (AssetManager::IsReady())
            {
                AssetManager::Instance().OnAssetUnused(this);
            }
            else
            {
                VQ_Assert(false, "Attempting to release asset after AssetManager has been destroyed!");
            }
        }
        ReleaseWeak();
    }

    void AssetData::ReleaseWeak()
    {
        VQ_Assert(m_weakUseCount.load() > 0, "WeakUseCount is already 0");
        if (IsSharedInDatabase())
        {
            // All but the last reference go without the manager. The last goes under its asset
            // lock, where a lookup may take a new reference and a reload may replace the data in
            // the table: deciding there, against the table as it is, frees the data exactly once.
            s32 count = m_weakUseCount.load();
            // A plain fetch_sub could take the last reference outside the lock. The exchange
            // lowers the count only if it is still the value that was tested, and on failure loads
            // the current one into count for another test. From 3 it goes to 2 and returns; at 1
            // the loop ends with the count unchanged, so ReleaseSharedData is called with this
            // reference still counted.
            while (count > 1)
            {
                if (m_weakUseCount.compare_exchange_weak(count, count - 1))
                {
                    return;
                }
            }
            if (AssetManager::IsReady())
            {
                AssetManager::Instance().ReleaseSharedData(this);
            }
            else
            {
                VQ_Assert(false, "Attempting to release asset after AssetManager has been destroyed!");
                // The count drops in either case, but the data is deleted only if it was in the
                // orphan set. TakeOrphan removes the entry, so it cannot grant the same adoption
                // twice.
                if (m_weakUseCount.fetch_sub(1) == 1 && AssetInternal::TakeOrphan(this))
                {
                    delete this;
                }
            }
            return;
        }
        // Never in the table, so nothing can take a new reference once the count is 0.
        // Read before the decrement: afterwards another thread may destroy the data.
        const AssetId assetId = m_assetId;
        const AssetType assetType = RTTI_GetType();
        if (m_weakUseCount.fetch_sub(1) == 1)
        {
            if (AssetManager::IsReady())
            {
                AssetManager::Instance().ReleaseAsset(this, assetId, assetType, false);
            }
            else
            {
                VQ_Assert(false, "Attempting to release asset after AssetManager has been destroyed!");
            }
        }
    }

    bool AssetData::IsLoading(bool includeQueued) const
    {
        // The status is read once, since another thread may advance it between comparisons. With
        // separate reads, a move from Queued to StreamComplete midway could match none of the
        // tests. ReadyNotifyPending is left out because IsReady already counts it as ready.
        const s32 status = m_status.load();
        return status == AssetStatus::StreamComplete || status == AssetStatus::Loading || status == AssetStatus::LoadedAwaitingReady ||
            (includeQueued && status == AssetStatus::Queued);
    }

    // Stores a pointer that this object does not own. A null handler is reported and the one
    // registered before stays.
    void AssetData::RegisterWithHandler(AssetHandler* handler)
    {
        if (!handler)
        {
            VQ_Error("AssetData", false, "No handler to register with");
            return;
        }
        m_registeredHandler = handler;
    }

    bool AssetData::GetFlag(u32 flag) const
    {
        if (flag >= m_flags.size())
        {
            VQ_Assert(false, "Invalid position %d (%d)", static_cast<int>(flag), static_cast<int>(m_flags.size()));
            return false;
        }
        return m_flags.test(flag);
    }

    // Valid positions are 0 to 31; any other is reported and changes nothing. Position 0 is the
    // bit behind GetRequeue and SetRequeue, so writing it here changes the requeue state as well.
    void AssetData::SetFlag(u32 flag, bool value)
    {
        if (flag >= m_flags.size())
        {
            VQ_Assert(false, "Invalid position %d (%d)", static_cast<int>(flag), static_cast<int>(m_flags.size()));
            return;
        }
        m_flags.set(flag, value);
    }

    namespace AssetInternal
    {
        namespace
        {
            // The pointers serve only as keys and are not dereferenced here; the mutex must be
            // held for every access to the set.
            struct Orphans
            {
                std::mutex m_mutex;
                std::unordered_set<AssetData*> m_data;
            };
            // Never destroyed: a reference in a static object may be released after this file's statics.
            Orphans& TheOrphans()
            {
                static Orphans* orphans = new Orphans();
                return *orphans;
            }
        } // namespace

        // Adopting the same data twice leaves one entry, so only one later TakeOrphan succeeds for
        // it.
        void AdoptOrphan(AssetData* data)
        {
            Orphans& orphans = TheOrphans();
            std::lock_guard<std::mutex> lock(orphans.m_mutex);
            orphans.m_data.insert(data);
        }

        // Lookup and removal are one step under the lock, so of two threads asking for the same
        // data only one gets true. That caller then has the duty to delete it.
        bool TakeOrphan(AssetData* data)
        {
            Orphans& orphans = TheOrphans();
            std::lock_guard<std::mutex> lock(orphans.m_mutex);
            return orphans.m_data.erase(data) == 1;
        }

        // Needs non-null data, which Asset::SetData ensures by testing the pointer before the
        // type.
        void ReportTypeMismatch(const AssetData* data, const char* typeName, const Uuid& typeId)
        {
            VQ_Error("AssetDatabase", false, "Asset: %s TypeId: %s, is not related to Type: %s (%s)!", data->GetId().ToFixedString().c_str(),
                data->RTTI_GetType().ToFixedString().c_str(), typeName, typeId.ToFixedString().c_str());
        }
    } // namespace AssetInternal

    VQStd::string AssetReferenceText(const VQStd::string& hint, const AssetId& id, const AssetType& type)
    {
        // snprintf keeps at most 1199 characters and always terminates the text, so a longer
        // result is cut at its end.
        char buffer[1200];
        if (hint.empty())
        {
            std::snprintf(buffer, sizeof(buffer), "[AssetId=%s Type=%s]", id.ToString().c_str(), type.ToFixedString().c_str());
        }
        else
        {
            std::snprintf(
                buffer, sizeof(buffer), "['%s' AssetId=%s Type=%s]", hint.c_str(), id.ToString().c_str(), type.ToFixedString().c_str());
        }
        return buffer;
    }

    Asset<AssetData> AssetLoadTracker::GetStrongReference() const
    {
        // The tracker holds a strong count of its own while m_data is set, and Reset clears the
        // pointer. The returned reference takes another count, so it stays good after the tracker
        // is gone, and it takes its id and type from the data.
        if (m_data && m_data->GetUseCount() > 0)
        {
            return Asset<AssetData>(m_data, m_loadBehavior);
        }
        // With no data the result carries the id alone: its type is null and its load behaviour is
        // the default, not the tracker's.
        Asset<AssetData> empty(m_assetId, AssetType());
        return empty;
    }
} // namespace VQ::Data
