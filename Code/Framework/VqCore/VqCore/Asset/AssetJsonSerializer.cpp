/*
 * Converts asset references to and from JSON objects with the members "assetId", "loadBehavior"
 * and "assetHint". Store leaves out an id field or behaviour that equals the default's, and Load
 * starts from the values already in the output reference, so the two must keep the same idea of a
 * default. While loading, the id is looked up in the asset catalog, and the reference is then
 * bound to the manager's asset or rebuilt from the id and a type. Outcomes are gathered in one
 * result that picks the final message. A SerializedAssetTracker in the context's metadata, if
 * there is one, is told of the references handled.
 */
#include <VqCore/Asset/AssetJsonSerializer.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/SerializedAssetTracker.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::Data
{
    using namespace JsonSerializationResult;

    namespace
    {
        //! The id as its reflected fields: an object with "guid" text and "subId". A field left out keeps the
        //! value `id` comes with, as a store leaves out what equals the default the value is loaded over.
        bool ReadAssetId(const rapidjson::Value& value, AssetId& id)
        {
            if (!value.IsObject())
            {
                return false;
            }
            // Works on a copy, so a refusal leaves id as it was: with a good "guid" but a "subId"
            // of "x", the new guid is not taken over either.
            AssetId read = id;
            const auto guid = value.FindMember("guid");
            if (guid != value.MemberEnd())
            {
                if (!guid->value.IsString())
                {
                    return false;
                }
                read.m_guid = Uuid::CreateStringSkipWarnings(VQStd::string_view(guid->value.GetString(), guid->value.GetStringLength()), true);
            }
            const auto subId = value.FindMember("subId");
            if (subId != value.MemberEnd())
            {
                // Refuses negative numbers, fractions and values above 4294967295.
                if (!subId->value.IsUint())
                {
                    return false;
                }
                read.m_subId = subId->value.GetUint();
            }
            id = read;
            return true;
        }

        //! A behaviour stored as its number or as one of its reflected names.
        bool ReadLoadBehavior(const rapidjson::Value& value, AssetLoadBehavior& behavior)
        {
            // The bound includes Count itself, matching the name list below. A larger or negative
            // number is no string either, so it ends in the false at the bottom.
            if (value.IsUint() && value.GetUint() <= static_cast<unsigned>(AssetLoadBehavior::Count))
            {
                behavior = static_cast<AssetLoadBehavior>(value.GetUint());
                return true;
            }
            if (value.IsString())
            {
                // Names are compared whole and by case: "PreLoad" matches, "preload" does not. On
                // no match behavior keeps the value the caller put in.
                const VQStd::string_view name(value.GetString(), value.GetStringLength());
                const std::pair<const char*, AssetLoadBehavior> names[] = { { "PreLoad", AssetLoadBehavior::PreLoad },
                    { "QueueLoad", AssetLoadBehavior::QueueLoad }, { "NoLoad", AssetLoadBehavior::NoLoad }, { "Count", AssetLoadBehavior::Count },
                    { "Default", AssetLoadBehavior::Default } };
                for (const auto& [text, named] : names)
                {
                    if (name == text)
                    {
                        behavior = named;
                        return true;
                    }
                }
            }
            return false;
        }

        SerializedAssetTracker* FindTracker(JsonBaseContext& context)
        {
            // The tracker is optional, so both callers test the result for null.
            return context.GetMetadata().Find<SerializedAssetTracker>(SerializedAssetTracker::RTTI_Type());
        }

        //! The asset type of a reference type (the T of Asset<T>), as its registration names it; any asset for
        //! the untyped reference or a type the serialize context does not know.
        AssetType HeldAssetType(const Uuid& referenceTypeId, JsonDeserializerContext& context)
        {
            const SerializeContext* serialize = context.GetSerializeContext();
            GenericClassInfo* info = serialize ? serialize->FindGenericClassInfo(referenceTypeId) : nullptr;
            // Falling back to AssetData makes the type check in LoadAsset pass for any asset,
            // since the data classes derive from it.
            return info && info->GetNumTemplatedArguments() > 0 ? info->GetTemplatedTypeId(0) : VqTypeInfo<AssetData>::Uuid();
        }
    } // namespace

    Result AssetJsonSerializer::Load(
        void* outputValue, const Uuid& outputValueTypeId, const rapidjson::Value& inputValue, JsonDeserializerContext& context)
    {
        // Anything but an object is refused, null included: it is not read as an empty reference,
        // and outputValue stays untouched.
        switch (inputValue.GetType())
        {
        case rapidjson::kObjectType:
            // The output is handled as Asset<AssetData> whatever its T is, so the real T has to
            // travel separately as the held type.
            return LoadAsset(*static_cast<Asset<AssetData>*>(outputValue), HeldAssetType(outputValueTypeId, context), inputValue, context);
        case rapidjson::kNullType:
        case rapidjson::kFalseType:
        case rapidjson::kTrueType:
        case rapidjson::kArrayType:
        case rapidjson::kStringType:
        case rapidjson::kNumberType:
            return context.Report(Tasks::ReadField, Outcomes::Unsupported, "Unsupported type. Asset<T> can only be read from an object.");
        default:
            return context.Report(Tasks::ReadField, Outcomes::Unknown, "Unknown json type encountered for Asset<T>.");
        }
    }

    // The three members are read independently: a bad or missing one adds its outcome to the
    // result and the rest are still read. The behaviour comes first because finding or rebuilding
    // the reference needs it, and the hint comes last because both of those replace the reference.
    Result AssetJsonSerializer::LoadAsset(
        Asset<AssetData>& asset, const AssetType& heldType, const rapidjson::Value& inputValue, JsonDeserializerContext& context)
    {
        ResultCode result(Tasks::ReadField);

        // A missing or unreadable member leaves this current value in force.
        AssetLoadBehavior behavior = asset.GetAutoLoadBehavior();
        const auto behaviorMember = inputValue.FindMember("loadBehavior");
        if (behaviorMember == inputValue.MemberEnd())
        {
            result.Combine(ResultCode(Tasks::ReadField, Outcomes::DefaultsUsed));
        }
        else if (ReadLoadBehavior(behaviorMember->value, behavior))
        {
            result.Combine(ResultCode(Tasks::ReadField, Outcomes::Success));
        }
        else
        {
            result.Combine(ResultCode(Tasks::ReadField, Outcomes::Invalid));
        }
        // Set here as well for the paths below that keep the existing reference, such as a missing
        // id.
        asset.SetAutoLoadBehavior(behavior);

        const auto idMember = inputValue.FindMember("assetId");
        if (idMember == inputValue.MemberEnd())
        {
            result.Combine(context.Report(Tasks::ReadField, Outcomes::DefaultsUsed,
                "The asset id is missing, so there's not enough information to create an Asset<T>."));
        }
        else
        {
            // Reports made in this block carry the member's name in their path.
            ScopedContextPath path(context, "assetId");
            // Seeded with the current id, so {"subId": 2} changes the sub id and keeps the guid,
            // which is how Store writes an id that differs from its default in the sub id alone.
            AssetId id = asset.GetId();
            if (!ReadAssetId(idMember->value, id))
            {
                result.Combine(context.Report(Tasks::ReadField, Outcomes::Invalid, "Failed to retrieve asset id for Asset<T>."));
            }
            else
            {
                result.Combine(ResultCode(Tasks::ReadField, Outcomes::Success));
                AssetInfo info;
                AssetCatalogRequestBus::BroadcastResult(info, &AssetCatalogRequests::GetAssetInfoById, id);
                // Assigning a new reference discards the behaviour set above, so it has to be put
                // back.
                auto reset = [&asset, behavior](const AssetId& newId, const AssetType& type) {
                    asset = Asset<AssetData>(newId, type);
                    asset.SetAutoLoadBehavior(behavior);
                };
                if (!info.m_assetId.IsValid())
                {
                    // Without a catalog entry there is no type to learn, so the id just read is
                    // paired with the type the reference already had.
                    reset(id, asset.GetType());
                    result.Combine(context.Report(Tasks::ReadField, Outcomes::PartialDefaults,
                        "Asset<T> created, however the Asset Info was not found in the Asset Catalog. The AssetType from the supplied output "
                        "instance will be used"));
                }
                else if (AssetManager::IsReady() && AssetManager::Instance().GetHandler(info.m_assetType))
                {
                    // From here on the id and type are the catalog's, not the ones read or
                    // supplied.
                    Asset<AssetData> found = AssetManager::Instance().FindOrCreateAsset(info.m_assetId, info.m_assetType, behavior);
                    // The reference is loaded through its untyped view, which takes data of any type: an Asset<T> given
                    // data that is no T would hand every user of it the wrong class.
                    if (found.GetData() && !found.GetData()->RTTI_IsTypeOf(heldType))
                    {
                        // Keeps the catalog's id but gives up found and its data: an entry of type
                        // A read into an Asset<B> becomes a reference with that id and type B.
                        reset(info.m_assetId, heldType);
                        result.Combine(context.Report(Tasks::ReadField, Outcomes::TypeMismatch,
                            "Asset Info was found in the Asset Catalog, but its Asset Type is not one Asset<T> can hold."));
                    }
                    else if (found.GetId().IsValid())
                    {
                        asset = found;
                        result.Combine(context.Report(result, "Successfully created and found Asset<T> with id."));
                    }
                    else
                    {
                        reset(info.m_assetId, info.m_assetType);
                        result.Combine(context.Report(result,
                            "Asset Info was found in the Asset Catalog and Asset Type for the Asset Id has an Asset Handler registered, however "
                            "the Asset cannot be found in the Asset Manager."));
                    }
                }
                else
                {
                    // No handler means the manager cannot be asked for the asset, but the
                    // reference still records which asset is meant and its type.
                    reset(info.m_assetId, info.m_assetType);
                    result.Combine(context.Report(result,
                        "Asset Info was found in the Asset Catalog, but the Asset Type does not have an Asset Handler registered that could "
                        "load the Asset."));
                }
            }
        }

        const auto hintMember = inputValue.FindMember("assetHint");
        if (hintMember == inputValue.MemberEnd())
        {
            result.Combine(
                context.Report(Tasks::ReadField, Outcomes::DefaultsUsed, "The asset hint is missing for Asset<T>, so it will be left empty."));
        }
        else if (hintMember->value.IsString())
        {
            // Must follow the id step: both reset and the assignment from found replace the whole
            // reference, and a hint set earlier would go with it.
            asset.SetHint(VQStd::string(hintMember->value.GetString(), hintMember->value.GetStringLength()));
            result.Combine(ResultCode(Tasks::ReadField, Outcomes::Success));
        }
        else
        {
            result.Combine(ResultCode(Tasks::ReadField, Outcomes::Invalid));
        }

        if (SerializedAssetTracker* tracker = FindTracker(context))
        {
            // The fix-up runs before the asset is added, so the tracker is given the reference as
            // it stands afterwards.
            tracker->FixUpAsset(asset);
            tracker->AddAsset(asset);
        }

        const Outcomes outcome = result.GetOutcome();
        // Relies on the order of Outcomes: values below DefaultsUsed get the success message, the
        // two default outcomes get the second, and the remaining ones get the last.
        if (outcome < Outcomes::DefaultsUsed)
        {
            return context.Report(result, "Successfully loaded information and created instance of Asset<T>.");
        }
        if (outcome == Outcomes::DefaultsUsed || outcome == Outcomes::PartialDefaults)
        {
            return context.Report(result, "A default id was provided for Asset<T>, so no instance could be created.");
        }
        return context.Report(result, "Not enough information was available to create an instance of Asset<T> or data was corrupted.");
    }

    // Writes what differs from the default, or the full set of members when the context keeps
    // defaults. A null defaultValue is replaced by a default-constructed id and
    // AssetLoadBehavior::Default.
    Result AssetJsonSerializer::Store(
        rapidjson::Value& outputValue, const void* inputValue, const void* defaultValue, const Uuid&, JsonSerializerContext& context)
    {
        const auto* asset = static_cast<const Asset<AssetData>*>(inputValue);
        const auto* defaultAsset = static_cast<const Asset<AssetData>*>(defaultValue);
        auto& allocator = context.GetJsonAllocator();
        ResultCode result(Tasks::WriteValue);
        // The output becomes an object once there is something to write, so a reference with
        // nothing to store leaves it as it came. The test matters on later calls, because
        // SetObject would drop the members added before.
        auto ensureObject = [&outputValue]() {
            if (!outputValue.IsObject())
            {
                outputValue.SetObject();
            }
        };

        {
            // The id's reflected fields, each left out when it equals the default id's.
            ScopedContextPath path(context, "m_assetId");
            const AssetId defaultId = defaultAsset ? defaultAsset->GetId() : AssetId();
            // With a default of the same guid and sub id 0, an asset with sub id 2 gives
            // {"assetId": {"subId": 2}}.
            rapidjson::Value idValue(rapidjson::kObjectType);
            if (asset->GetId().m_guid != defaultId.m_guid || context.ShouldKeepDefaults())
            {
                // The text comes from a temporary, so it is copied into the document's allocator;
                // a plain pointer would dangle after this statement.
                idValue.AddMember("guid", rapidjson::Value(asset->GetId().m_guid.ToFixedString().c_str(), allocator), allocator);
            }
            if (asset->GetId().m_subId != defaultId.m_subId || context.ShouldKeepDefaults())
            {
                idValue.AddMember("subId", rapidjson::Value(asset->GetId().m_subId), allocator);
            }
            if (idValue.MemberCount() != 0)
            {
                ensureObject();
                // AddMember moves idValue into the output and leaves it null, so it cannot be used
                // after this.
                outputValue.AddMember("assetId", idValue, allocator);
                result.Combine(ResultCode(Tasks::WriteValue, Outcomes::Success));
            }
            else
            {
                result.Combine(ResultCode(Tasks::WriteValue, Outcomes::DefaultsUsed));
            }
        }

        const AssetLoadBehavior defaultBehavior = defaultAsset ? defaultAsset->GetAutoLoadBehavior() : AssetLoadBehavior::Default;
        if (asset->GetAutoLoadBehavior() != defaultBehavior || context.ShouldKeepDefaults())
        {
            ensureObject();
            // Stored as a number, which ReadLoadBehavior takes back through its numeric branch.
            outputValue.AddMember("loadBehavior", rapidjson::Value(static_cast<unsigned>(asset->GetAutoLoadBehavior())), allocator);
            result.Combine(ResultCode(Tasks::WriteValue, Outcomes::Success));
        }
        else
        {
            result.Combine(ResultCode(Tasks::WriteValue, Outcomes::DefaultsUsed));
        }

        // Unlike the id and behaviour, the hint is tested for being empty and not against the
        // default's, so a hint equal to the default's is still written.
        if (!asset->GetHint().empty() || context.ShouldKeepDefaults())
        {
            ensureObject();
            // By its length: a hint read from a binary stream may hold a NUL.
            const VQStd::string& hint = asset->GetHint();
            outputValue.AddMember("assetHint", rapidjson::Value(hint.data(), static_cast<rapidjson::SizeType>(hint.size()), allocator), allocator);
            result.Combine(ResultCode(Tasks::WriteValue, Outcomes::Success));
        }
        else
        {
            result.Combine(ResultCode(Tasks::WriteValue, Outcomes::DefaultsUsed));
        }

        SerializedAssetTracker* tracker = FindTracker(context);
        // A reference equal to its default is added too, even though nothing was written for it;
        // what counts is that processing completed.
        if (tracker && result.GetProcessing() == Processing::Completed)
        {
            tracker->AddAsset(*asset);
        }

        return context.Report(result, result.GetProcessing() == Processing::Completed ? "Successfully stored Asset<T>." : "Failed to store Asset<T>.");
    }
} // namespace VQ::Data
