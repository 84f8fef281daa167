/*
 * Stores asset references in binary and text form and, after a load, ties them to live assets. The
 * binary element is an id record, a type id, a length-prefixed hint and one load behaviour byte;
 * Save writes it, Load reads it back, and the two text conversions go through the same layout.
 * Every function views its reference as Asset<AssetData>, whatever the field's declared type, so
 * the actual type is checked only once data has been attached. LoadWithFilter runs Load first and
 * then resolution, which may consult the catalog, ask the manager for the asset and wait for it.
 * The class infos built here give each reference type this one shared serializer.
 */
#include <VqCore/Asset/AssetSerializer.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/IO/GenericStreams.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <cstring>
#include <limits>

namespace VQ
{
    AssetSerializer AssetSerializer::s_serializer;

    // Identifies the generic asset class, as opposed to one concrete reference type. The id is
    // built on the first call, so code running during static initialisation can already use it.
    Uuid GetAssetClassId()
    {
        static const Uuid s_id = Uuid::CreateString("{77A19D40-8731-4D3C-9041-1B43047366A4}");
        return s_id;
    }

    namespace
    {
        using Data::Asset;
        using Data::AssetData;

        // Swapping is its own inverse, so the same helper serves writing and reading. Only the sub
        // id and the hint length pass through it; guid and type are byte arrays and keep their
        // order.
        u32 SwapIf(u32 value, bool swap)
        {
            return swap ? __builtin_bswap32(value) : value;
        }
        u64 SwapIf(u64 value, bool swap)
        {
            return swap ? __builtin_bswap64(value) : value;
        }

        //! The id record as it lies in the stream: guid, sub id, padding.
        struct IdRecord
        {
            u8 m_guid[16] = {};
            u32 m_subId = 0;
            // Zeroed explicitly, because the record is written as raw memory and these bytes reach
            // the stream.
            u8 m_padding[12] = {};
        };
        // The record is read and written as one block, so its size is part of the stored format:
        // 16 + 4 + 12 = 32 bytes. A new or reordered field would make existing data unreadable.
        static_assert(sizeof(IdRecord) == AssetSerializer::IdRecordSize);

        //! Everything but the data of one stored reference.
        struct StoredReference
        {
            IdRecord m_id;
            Uuid m_type;
            VQStd::string m_hint;
            u8 m_loadBehavior = static_cast<u8>(Data::AssetLoadBehavior::Default);
        };

        // Writes from the start of the stream and returns the bytes written. With a 5-character
        // hint that is 32 for the id, 16 for the type, 8 for the length, 5 for the hint and 1 for
        // the behaviour, 62 in all. The hint has no terminator; only its length marks its end.
        std::size_t WriteReference(const StoredReference& stored, IO::GenericStream& stream, bool bigEndian)
        {
            // A copy, so that swapping the sub id leaves the caller's record alone.
            IdRecord id = stored.m_id;
            id.m_subId = SwapIf(id.m_subId, bigEndian);
            const u64 hintLength = SwapIf(static_cast<u64>(stored.m_hint.size()), bigEndian);
            stream.Seek(0, IO::GenericStream::SeekMode::Begin);
            std::size_t written = stream.Write(sizeof(id), &id);
            written += stream.Write(sizeof(stored.m_type.m_data), stored.m_type.m_data);
            written += stream.Write(sizeof(hintLength), &hintLength);
            written += stream.Write(stored.m_hint.size(), stored.m_hint.data());
            written += stream.Write(1, &stored.m_loadBehavior);
            return written;
        }

        //! References are fields stored by value; nothing may ask for one on the heap.
        class RefusingAssetFactory : public Serialize::IObjectFactory
        {
        public:
            explicit RefusingAssetFactory(const char* className)
                : m_className(className)
            {
            }
            void* Create(const char*) override
            {
                VQ_Assert(false, "Asset<T> %s should be stored by value!", m_className);
                return nullptr;
            }
            // Nothing to free, since Create never hands out an object.
            void Destroy(void*) override {}

        private:
            // The pointer is kept, not the text, so the name must outlive the factory.
            const char* m_className;
        };

        //! All reference types share one layout, so a stored reference of any of them, or of the generic
        //! asset class, reads into the field as it is.
        class AssetReferenceConverter : public Serialize::IDataConverter
        {
        public:
            // Accepts the field's own type, the generic asset class and the untyped reference. A
            // reference to another concrete asset type is refused here.
            bool CanConvertFromType(const Uuid& convertibleTypeId, const Serialize::ClassData& classData, SerializeContext&) override
            {
                return convertibleTypeId == classData.m_typeId || convertibleTypeId == GetAssetClassId() ||
                    convertibleTypeId == VqTypeInfo<Asset<AssetData>>::Uuid();
            }
            bool ConvertFromType(void*& convertibleTypePtr, const Uuid& classId, void* classPtr, const Serialize::ClassData& classData,
                SerializeContext& context) override
            {
                if (!CanConvertFromType(classId, classData, context))
                {
                    return false;
                }
                // No new object is made: the caller gets the field's own address and the stored
                // element is read straight into it.
                convertibleTypePtr = classPtr;
                return true;
            }
        };

        // Class description of one reference type. The class data points at the factory and
        // converter held inside this object, so the object must stay at its address for as long as
        // the class data is used.
        class AssetReferenceGenericClassInfo : public Internal::GenericClassInfoBase
        {
        public:
            AssetReferenceGenericClassInfo(const Uuid& referenceTypeId, const char* referenceTypeName, const Uuid& assetTypeId)
                : m_factory(referenceTypeName)
            {
                Init(Identity{ referenceTypeName, referenceTypeId, referenceTypeId, GetAssetClassId(), referenceTypeId, {}, nullptr, {} },
                    nullptr, { assetTypeId });
                m_classData.m_factory = &m_factory;
                // Load distinguishes only versions 0, 1 and 2 or later, so an element of version 3
                // is read exactly as one of version 2. A layout change needs a higher number here
                // and a matching branch in Load.
                m_classData.m_version = 3;
                // The serializer is a static object shared by all these class infos, hence the
                // deleter that deletes nothing.
                m_classData.m_serializer = Serialize::IDataSerializerPtr(&AssetSerializer::s_serializer, Serialize::IDataSerializer::CreateNoDeleteDeleter());
                m_classData.m_dataConverter = &m_converter;
                if (referenceTypeId == VqTypeInfo<Asset<AssetData>>::Uuid())
                {
                    // Data patches carry untyped references in any values.
                    m_anyCreator = Internal::GetAnyCreator<Asset<AssetData>>();
                }
            }

        private:
            RefusingAssetFactory m_factory;
            AssetReferenceConverter m_converter;
        };
    } // namespace

    // Returns the one class info registered for a reference type, creating it on first request.
    // The lookup must come first, or each request would register another object under the same id.
    GenericClassInfo* Internal::AssetReferenceClassInfo(const Uuid& referenceTypeId, const char* referenceTypeName, const Uuid& assetTypeId)
    {
        Serialize::GlobalGenericClassInfo& module = GetGlobalSerializeContextModule();
        if (GenericClassInfo* found = module.FindGenericClassInfo(referenceTypeId))
        {
            return found;
        }
        GenericClassInfo* info = new AssetReferenceGenericClassInfo(referenceTypeId, referenceTypeName, assetTypeId);
        module.AddGenericClassInfo(info);
        return info;
    }

    // The cast relies on all reference types sharing one layout. Only id, type, hint and load
    // behaviour are stored, never the asset data itself.
    std::size_t AssetSerializer::Save(const void* classPtr, IO::GenericStream& stream, bool isDataBigEndian)
    {
        const auto* asset = static_cast<const Asset<AssetData>*>(classPtr);
        VQ_Assert(!asset->GetData() || asset->GetType() != VqTypeInfo<AssetData>::Uuid(), "Asset contains data, but does not have a valid asset type.");
        StoredReference stored;
        std::memcpy(stored.m_id.m_guid, asset->GetId().m_guid.m_data, sizeof(stored.m_id.m_guid));
        stored.m_id.m_subId = asset->GetId().m_subId;
        stored.m_type = asset->GetType();
        stored.m_hint = asset->GetHint();
        stored.m_loadBehavior = static_cast<u8>(asset->GetAutoLoadBehavior());
        return WriteReference(stored, stream, isDataBigEndian);
    }

    // Reads everything into locals and touches the field only after the byte count has been
    // checked, so a false return leaves the reference as it was.
    bool AssetSerializer::Load(void* classPtr, IO::GenericStream& stream, unsigned int version, bool isDataBigEndian)
    {
        VQ_Assert(classPtr != nullptr, "AssetSerializer::Load received invalid data pointer.");
        if (!classPtr)
        {
            return false;
        }
        // The least an element of this version can hold: the hint length adds 8 bytes from version
        // 1, the load behaviour 1 byte from version 2. The hint's own length is added once it is
        // known.
        std::size_t expected = MinimumSize + (version >= 1 ? 8 : 0) + (version >= 2 ? 1 : 0);
        if (stream.GetLength() < expected)
        {
            return false;
        }
        stream.Seek(0, IO::GenericStream::SeekMode::Begin);
        IdRecord id;
        std::size_t read = stream.Read(sizeof(id), &id);
        id.m_subId = SwapIf(id.m_subId, isDataBigEndian);
        Uuid type;
        read += stream.Read(sizeof(type.m_data), type.m_data);
        VQStd::string hint;
        bool hintCut = false;
        if (version >= 1)
        {
            u64 length = 0;
            read += stream.Read(sizeof(length), &length);
            length = SwapIf(length, isDataBigEndian);
            if (length >= MaxHintLength)
            {
                VQ_Warning("Asset", false, "Invalid asset hint, will be truncated");
                // A hint of exactly the maximum length loses nothing, so the behaviour byte still
                // follows it directly and no skip is needed.
                hintCut = length > MaxHintLength;
                length = MaxHintLength;
            }
            hint.resize(static_cast<std::size_t>(length));
            read += stream.Read(length, hint.data());
            // Counts the bounded length, not the stored one. If a hint exceeds the limit by 10,
            // those 10 bytes are skipped by the seek below and appear in neither total, so the
            // comparison still holds.
            expected += static_cast<std::size_t>(length);
        }
        u8 behavior = 0;
        if (version >= 2)
        {
            // The rest of a cut hint is skipped: the behaviour is the element's last byte, not the hint's next one.
            if (hintCut && stream.GetLength() > stream.GetCurPos())
            {
                stream.Seek(static_cast<IO::OffsetType>(stream.GetLength() - 1), IO::GenericStream::SeekMode::Begin);
            }
            read += stream.Read(1, &behavior);
        }
        if (read != expected)
        {
            // A hint length claiming more than the element holds: what was read is not the saved reference.
            VQ_Assert(false, "Invalid asset type/read");
            return false;
        }

        auto* asset = static_cast<Asset<AssetData>*>(classPtr);
        Uuid guid;
        std::memcpy(guid.m_data, id.m_guid, sizeof(id.m_guid));
        // Must run before the new id is written, since it compares the held data with the id just
        // read. Data that already belongs to that id is kept, which spares a second lookup.
        if (asset->GetData() && asset->GetData()->GetId() != Data::AssetId(guid, id.m_subId))
        {
            // A field loaded in place may hold another asset: kept under the id read, it would stand for the
            // wrong asset, and resolution, finding data, would never ask for the stored one.
            asset->Release();
        }
        std::memcpy(asset->m_assetId.m_guid.m_data, id.m_guid, sizeof(id.m_guid));
        asset->m_assetId.m_subId = id.m_subId;
        asset->m_assetType = type;
        if (version >= 1)
        {
            // An element older than the hint holds none: the reference keeps the one it has.
            asset->SetHint(hint);
        }
        // As with the hint, an element too old to hold a behaviour leaves the one the field was
        // given.
        if (version >= 2)
        {
            asset->SetAutoLoadBehavior(static_cast<Data::AssetLoadBehavior>(behavior));
        }
        // A null guid is an empty reference, for which there is no asset information to update.
        if (!asset->m_assetId.m_guid.IsNull())
        {
            VQStd::string updatedHint = asset->GetHint();
            Data::AssetInternal::UpdateAssetInfo(asset->m_assetId, updatedHint);
        }
        return true;
    }

    // Produces "id=...,type={...},hint={...},loadBehavior=N", the shape TextToData searches by its
    // braces, colon, commas and equals sign. No version is passed in, so the fields after the type
    // start from defaults in case the stream ends before them. Returns 0 for an element too short
    // to hold id and type.
    std::size_t AssetSerializer::DataToText(IO::GenericStream& in, IO::GenericStream& out, bool isDataBigEndian)
    {
        VQ_Assert(in.GetLength() >= MinimumSize, "Invalid data in stream");
        if (in.GetLength() < MinimumSize)
        {
            return 0;
        }
        in.Seek(0, IO::GenericStream::SeekMode::Begin);
        IdRecord id;
        in.Read(sizeof(id), &id);
        id.m_subId = SwapIf(id.m_subId, isDataBigEndian);
        Uuid type;
        in.Read(sizeof(type.m_data), type.m_data);
        u64 length = 0;
        in.Read(sizeof(length), &length);
        // The stored length is bounded as a load bounds it, so a damaged length cannot ask for a huge buffer.
        const u64 storedLength = SwapIf(length, isDataBigEndian);
        length = std::min<u64>(storedLength, MaxHintLength);
        VQStd::string hint(static_cast<std::size_t>(length), '\0');
        // Shrinks the hint to the bytes really read, so a stream that ends early does not leave
        // trailing zeros in the text.
        hint.resize(static_cast<std::size_t>(in.Read(length, hint.data())));
        u8 behavior = static_cast<u8>(Data::AssetLoadBehavior::Default);
        if (storedLength > MaxHintLength && in.GetLength() > in.GetCurPos())
        {
            // As a load does: the behaviour is the element's last byte, past the rest of the cut hint.
            in.Seek(static_cast<IO::OffsetType>(in.GetLength() - 1), IO::GenericStream::SeekMode::Begin);
        }
        in.Read(1, &behavior);

        Uuid guid;
        std::memcpy(guid.m_data, id.m_guid, sizeof(id.m_guid));
        const VQStd::string idText = Data::AssetId(guid, id.m_subId).ToString();
        VQStd::string text = "id=" + idText + ",type=" + VQStd::string(type.ToFixedString().c_str()) + ",hint={" + hint +
            "},loadBehavior=" + VQStd::string(std::to_string(static_cast<unsigned>(behavior)).c_str());
        return static_cast<std::size_t>(out.Write(text.size(), text.data()));
    }

    // Parses by moving forward from one delimiter to the next, each search starting at the
    // previous hit, so the order id, type, hint, load behaviour is fixed. Any missing piece
    // returns 0 before anything is written to the stream.
    std::size_t AssetSerializer::TextToData(const char* text, unsigned int textVersion, IO::GenericStream& stream, bool isDataBigEndian)
    {
        const char* guidStart = std::strchr(text, '{');
        if (!guidStart)
        {
            VQ_Assert(false, "Invalid asset guid data! %s", text);
            return 0;
        }
        const char* colon = std::strchr(guidStart, ':');
        if (!colon)
        {
            VQ_Assert(false, "Invalid asset guid data! %s", guidStart);
            return 0;
        }
        const char* comma = std::strchr(colon + 1, ',');
        if (!comma)
        {
            VQ_Assert(false, "Invalid asset subId data! %s", colon + 1);
            return 0;
        }
        const char* typeStart = std::strchr(comma, '{');
        const char* typeEnd = typeStart ? std::strchr(typeStart, '}') : nullptr;
        if (!typeEnd)
        {
            VQ_Assert(false, "Invalid asset type data! %s", comma);
            return 0;
        }
        Asset<AssetData> asset;
        VQStd::string hint;
        // Stands for text older than version 2, which carries no load behaviour.
        u8 behavior = static_cast<u8>(Data::AssetLoadBehavior::QueueLoad);
        if (textVersion >= 1)
        {
            // The hint is written as it is and may hold braces itself; nothing after it has one.
            const char* hintStart = std::strchr(typeEnd + 1, '{');
            // Searching from the end finds the brace that closes the field: for "hint={a{b}.png}"
            // the hint is "a{b}.png", where a forward search would stop after "a{b".
            const char* hintEnd = hintStart ? std::strrchr(hintStart, '}') : nullptr;
            if (!hintEnd)
            {
                VQ_Assert(false, "Invalid asset hint data! %s", typeEnd + 1);
                return 0;
            }
            hint.assign(hintStart + 1, hintEnd);
            if (textVersion >= 2)
            {
                // Starts behind the hint, so an equals sign within the hint is not mistaken for
                // this one.
                const char* equals = std::strchr(hintEnd, '=');
                if (!equals)
                {
                    VQ_Assert(false, "Invalid asset load behavior data! %s", hintEnd);
                    return 0;
                }
                u32 parsed = 0;
                // The behaviour is stored in one byte; a value such as 256 is rejected rather than
                // silently becoming 0 in the cast.
                if (!Data::AssetId::ParseHexText(equals + 1, parsed) || parsed > std::numeric_limits<u8>::max())
                {
                    VQ_Assert(false, "Invalid asset load behavior data! %s", hintEnd);
                    return 0;
                }
                behavior = static_cast<u8>(parsed);
            }
        }
        // A damaged sub id would name another product of the same source.
        u32 subId = 0;
        // The view covers just the characters between colon and comma, so the rest of the line is
        // not taken as part of the number.
        if (!Data::AssetId::ParseHexText(VQStd::string_view(colon + 1, static_cast<std::size_t>(comma - colon - 1)), subId))
        {
            VQ_Assert(false, "Invalid asset subId data! %s", colon + 1);
            return 0;
        }
        // The view ends before the colon and so already includes the guid's closing brace. The
        // type view below ends at its brace and needs the extra 1 to include it.
        const Uuid guid = Uuid::CreateStringSkipWarnings(VQStd::string_view(guidStart, static_cast<std::size_t>(colon - guidStart)), true);
        asset.m_assetId = Data::AssetId(guid, subId);
        asset.m_assetType = Uuid::CreateStringSkipWarnings(VQStd::string_view(typeStart, static_cast<std::size_t>(typeEnd - typeStart + 1)), true);
        asset.SetHint(hint);
        asset.SetAutoLoadBehavior(static_cast<Data::AssetLoadBehavior>(behavior));
        // Going through Save keeps one writer for the layout. Older text therefore also yields a
        // full element, with an empty hint of length 0 where it had none.
        return Save(&asset, stream, isDataBigEndian);
    }

    // Identity alone decides: references to the same asset compare equal even when their type,
    // hint or load behaviour differ.
    bool AssetSerializer::CompareValueData(const void* lhs, const void* rhs)
    {
        return static_cast<const Asset<AssetData>*>(lhs)->GetId() == static_cast<const Asset<AssetData>*>(rhs)->GetId();
    }

    // Copies by assignment rather than byte by byte, so the reference type's own copy rules apply.
    // The assertions do not end the call, hence the second test for null.
    void AssetSerializer::Clone(const void* sourcePtr, void* destPtr)
    {
        VQ_Assert(sourcePtr != nullptr, "AssetSerializer::Clone received invalid source pointer.");
        VQ_Assert(destPtr != nullptr, "AssetSerializer::Clone received invalid destination pointer.");
        if (sourcePtr && destPtr)
        {
            *static_cast<Asset<AssetData>*>(destPtr) = *static_cast<const Asset<AssetData>*>(sourcePtr);
        }
    }

    // Resolves only what was read completely. The held type is the asset type the field is
    // declared for, which the untyped view can no longer tell.
    bool AssetSerializer::LoadWithFilter(void* classPtr, IO::GenericStream& stream, unsigned int version,
        const Data::AssetFilterCB& assetFilterCallback, bool isDataBigEndian, const Data::AssetType& heldType)
    {
        if (!Load(classPtr, stream, version, isDataBigEndian))
        {
            return false;
        }
        return PostSerializeAssetReference(*static_cast<Asset<AssetData>*>(classPtr), assetFilterCallback, heldType);
    }

    // The type check follows every outcome of resolution, including data the field already held. A
    // mismatch makes the result false even when resolution itself succeeded.
    bool AssetSerializer::PostSerializeAssetReference(
        Asset<AssetData>& asset, const Data::AssetFilterCB& assetFilterCallback, const Data::AssetType& heldType)
    {
        const bool resolved = ResolveReference(asset, assetFilterCallback);
        // A reference is resolved through its untyped view, which takes data of any type: an Asset<T> given data
        // that is no T (its stored type names another kind of asset) would hand every user of it the wrong class.
        if (asset.GetData() && !asset.GetData()->RTTI_IsTypeOf(heldType))
        {
            VQ_Error("Serialization", false, "Dependent asset (%s) is a %s, which its reference cannot hold.", asset.GetId().ToString().c_str(),
                asset.GetData()->RTTI_GetTypeName());
            // Saved first because the next line replaces the whole reference, and the constructor
            // used there takes only id, type and hint. The field ends up without data but still
            // names the stored asset, now under the type it can hold.
            const Data::AssetLoadBehavior behavior = asset.GetAutoLoadBehavior();
            asset = Asset<AssetData>(asset.GetId(), heldType, asset.GetHint());
            asset.SetAutoLoadBehavior(behavior);
            return false;
        }
        return resolved;
    }

    // Returns false only when the asset could not be obtained or a preload ended in error. An
    // empty reference, a filtered one and one that is not to be loaded all count as resolved.
    bool AssetSerializer::ResolveReference(Asset<AssetData>& asset, const Data::AssetFilterCB& assetFilterCallback)
    {
        if (asset.GetId().m_guid.IsNull())
        {
            return true;
        }
        // The filter is shown the id as stored, before any remapping.
        if (assetFilterCallback && !assetFilterCallback(Data::AssetFilterInfo(asset)))
        {
            if (asset.GetType().IsNull() || !Data::AssetManager::IsReady())
            {
                return true;
            }
            // A refused reference requests no load through GetAsset, but it is still attached if
            // the manager finds the asset. Otherwise it stays as read, which is not an error.
            Asset<AssetData> found = Data::AssetManager::Instance().FindAsset(asset.GetId(), asset.GetAutoLoadBehavior());
            if (found)
            {
                asset = found;
            }
            return true;
        }
        // Comes before the early return below, so references that are never loaded also get their
        // current id and hint.
        RemapLegacyIds(asset);
        if (asset.GetData() || asset.GetAutoLoadBehavior() == Data::AssetLoadBehavior::NoLoad)
        {
            return true;
        }
        if (!Data::AssetManager::IsReady())
        {
            // Nothing to resolve against: the reference keeps what was read.
            return true;
        }
        // Kept because the assignment below overwrites the reference, and a failed request may
        // leave no id to name in the error message.
        const Data::AssetId requested = asset.GetId();
        Data::AssetLoadParameters params;
        params.m_assetLoadFilterCB = assetFilterCallback;
        // Saved for the same reason: the reference that comes back may have no hint, and the
        // stored one is then put back.
        const VQStd::string hint = asset.GetHint();
        asset = Data::AssetManager::Instance().GetAsset(requested, asset.GetType(), asset.GetAutoLoadBehavior(), params);
        if (asset.GetHint().empty())
        {
            asset.SetHint(hint);
        }
        if (asset.GetId().m_guid.IsNull())
        {
            VQ_Error("Serialization", false, "Dependent asset (%s) could not be loaded.", requested.ToString().c_str());
            return false;
        }
        // Only this behaviour waits here. For the others the function returns without checking for
        // a load error, so their users must check the state themselves.
        if (asset.GetAutoLoadBehavior() == Data::AssetLoadBehavior::PreLoad)
        {
            Data::AssetInternal::BlockUntilLoadComplete(asset);
            if (asset.GetData() && asset.IsError())
            {
                VQ_Error("Serialization", false, "Dependent asset (%s:%s) could not be loaded.", asset.GetId().ToString().c_str(),
                    asset.GetHint().c_str());
                return false;
            }
        }
        return true;
    }

    // Replaces the id with the one the catalog gives for it, and the hint with the catalog's path,
    // so the two stay in step. Without a valid id in the answer the reference is left unchanged.
    void AssetSerializer::RemapLegacyIds(Asset<AssetData>& asset)
    {
        Data::AssetInfo info;
        Data::AssetCatalogRequestBus::BroadcastResult(info, &Data::AssetCatalogRequests::GetAssetInfoById, asset.GetId());
        if (info.m_assetId.IsValid())
        {
            asset.m_assetId = info.m_assetId;
            asset.SetHint(info.m_relativePath);
        }
    }
} // namespace VQ
