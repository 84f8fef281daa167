/*
 * Looks up, patches, stores and loads prefab documents. Whole-instance stores run through
 * Internal::StoreInstance and loads through Internal::LoadInstanceHelper; both put the entity id
 * mapper, asset tracker and option markers into the serializer's metadata, run the JSON
 * serializer, then read results back from that metadata. Where JsonIssueReporter is installed, it
 * turns halting results into skipped values, so a call can succeed with fields missing. The
 * settings, mapper and scratch buffer belong to a single call and have to outlive the serializer
 * run that refers to them.
 */
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>

#include <VqToolsFramework/Prefab/Instance/Instance.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityIdMapper.h>
#include <VqToolsFramework/Prefab/Instance/InstanceEntityScrubber.h>

#include <VqCore/Asset/AssetCatalogBus.h>
#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Asset/SerializedAssetTracker.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/JsonDeepCopy.h>
#include <VqCore/Serialization/Json/JsonNumericConversion.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>


#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace VqToolsFramework::Prefab::PrefabDomUtils
{
    namespace JSR = VQ::JsonSerializationResult;

    // Shares the const overload's rules; casting const away is sound because the caller passed a
    // mutable parent.
    PrefabDomValueReference FindPrefabDomValue(PrefabDomValue& parentValue, const char* valueName)
    {
        // The cast selects the const overload. Without it this function would call itself without
        // end.
        PrefabDomValueConstReference found = FindPrefabDomValue(static_cast<const PrefabDomValue&>(parentValue), valueName);
        if (!found)
        {
            return std::nullopt;
        }
        return const_cast<PrefabDomValue&>(found->get());
    }

    // The object test comes first because RapidJSON's FindMember may be called only on an object.
    // The returned reference points into parentValue, and adding members to that object later can
    // move them and leave the reference dangling.
    PrefabDomValueConstReference FindPrefabDomValue(const PrefabDomValue& parentValue, const char* valueName)
    {
        if (!parentValue.IsObject())
        {
            return std::nullopt;
        }
        auto member = parentValue.FindMember(valueName);
        if (member == parentValue.MemberEnd())
        {
            return std::nullopt;
        }
        return member->value;
    }

    PrefabDomValueReference GetInstancesValue(PrefabDomValue& prefabDom)
    {
        PrefabDomValueConstReference instances = GetInstancesValue(static_cast<const PrefabDomValue&>(prefabDom));
        if (!instances)
        {
            return std::nullopt;
        }
        return const_cast<PrefabDomValue&>(instances->get());
    }

    // An "Instances" member of another type counts as absent, so callers can iterate the result as
    // an object without testing it again.
    PrefabDomValueConstReference GetInstancesValue(const PrefabDomValue& prefabDom)
    {
        PrefabDomValueConstReference instances = FindPrefabDomValue(prefabDom, InstancesName);
        if (!instances || !instances->get().IsObject())
        {
            return std::nullopt;
        }
        return instances;
    }

    void GetTemplateSourcePaths(const PrefabDomValue& prefabDom, VQStd::unordered_set<VQ::IO::Path>& templateSourcePaths)
    {
        PrefabDomValueConstReference source = FindPrefabDomValue(prefabDom, SourceName);
        if (!source || !source->get().IsString() || source->get().GetStringLength() == 0)
        {
            VQ_Assert(false, "PrefabDomUtils::GetDependentTemplatePath - Source value of prefab in the provided DOM is not a valid string.");
            return;
        }
        // The set drops duplicates, so a prefab nested several times is listed once.
        templateSourcePaths.emplace(VQStd::string_view(source->get().GetString(), source->get().GetStringLength()));

        PrefabDomValueConstReference instances = GetInstancesValue(prefabDom);
        if (!instances)
        {
            return;
        }
        for (const auto& nested : instances->get().GetObject())
        {
            // The alias is not needed: each nested value carries its own "Source". A null value,
            // as AddNestedInstance stores when given no document, has none and triggers the assert
            // above.
            GetTemplateSourcePaths(nested.value, templateSourcePaths);
        }
    }

    // Values added by the patch are allocated from allocator, so it has to live as long as target.
    // Because the callback turns halts into skips, callers should look at the outcome in the
    // returned code and not just at whether processing halted.
    VQ::JsonSerializationResult::ResultCode ApplyPatches(PrefabDomValue& target, PrefabDomAllocator& allocator, const PrefabDomValue& patches)
    {
        VQStd::string scratchBuffer;
        VQ::JsonApplyPatchSettings settings;
        settings.m_issueCallback = [&scratchBuffer](VQStd::string_view message, JSR::ResultCode result, VQStd::string_view path)
        {
            return Internal::JsonIssueReporter(scratchBuffer, message, result, path);
        };
        return VQ::JsonSerialization::ApplyPatch(target, allocator, patches, VQ::JsonMergeApproach::JsonPatch, settings);
    }

    void AddNestedInstance(PrefabDom& prefabDom, const InstanceAlias& instanceAlias, PrefabDomValueConstReference instanceDom)
    {
        // Uses the plain lookup instead of GetInstancesValue so that an "Instances" member of the
        // wrong type is found and converted below. Taking it as absent would add a second member
        // of that name, as AddMember does not look for duplicates.
        PrefabDomValueReference instances = FindPrefabDomValue(prefabDom, InstancesName);
        if (!instances)
        {
            if (!prefabDom.IsObject())
            {
                // Discards whatever non-object value the document held; AddMember needs an object.
                prefabDom.SetObject();
            }
            // The name is referenced without a copy, which is fine for a constant with static
            // lifetime.
            prefabDom.AddMember(rapidjson::StringRef(InstancesName), PrefabDomValue(), prefabDom.GetAllocator());
            // Looked up again to get a reference to the member now stored in the document.
            instances = FindPrefabDomValue(prefabDom, InstancesName);
        }
        PrefabDomValue& instancesValue = instances->get();
        if (!instancesValue.IsObject())
        {
            instancesValue.SetObject();
        }
        // Borrows the caller's string, which is enough for a lookup. The key that is stored
        // further down is copied instead, since it must outlive instanceAlias.
        const PrefabDomValue aliasName(rapidjson::StringRef(instanceAlias.c_str(), instanceAlias.size()));
        if (instancesValue.HasMember(aliasName))
        {
            VQ_Assert(false, "PrefabDomUtils::AddNestedInstance - Nested instance already exists in prefab DOM.");
            return;
        }
        PrefabDomValue nestedDom;
        if (instanceDom)
        {
            // Copied with prefabDom's allocator so that the nested value does not depend on the
            // lifetime of the document it came from.
            VQ::JsonDeepCopy(nestedDom, instanceDom->get(), prefabDom.GetAllocator());
        }
        instancesValue.AddMember(PrefabDomValue(instanceAlias.c_str(), static_cast<rapidjson::SizeType>(instanceAlias.size()), prefabDom.GetAllocator()),
            std::move(nestedDom), prefabDom.GetAllocator());
    }

    // The inverse of the unescaping in the patch analysis. With pointer "/Instances" and token
    // "a/b~c" the result is "/Instances/a~1b~0c". Going character by character keeps the '~' of a
    // written "~1" from being escaped again.
    void AppendPointerToken(VQStd::string& pointer, VQStd::string_view token)
    {
        pointer += '/';
        for (const char ch : token)
        {
            if (ch == '~')
            {
                pointer += "~0";
            }
            else if (ch == '/')
            {
                pointer += "~1";
            }
            else
            {
                pointer += ch;
            }
        }
    }

    VQStd::string PrefabDomValueToString(const PrefabDomValue& prefabDomValue)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        prefabDomValue.Accept(writer);
        return VQStd::string(buffer.GetString(), buffer.GetSize());
    }

    void PrintPrefabDomValue(VQStd::string_view message, const PrefabDomValue& prefabDomValue)
    {
        const VQStd::string text = PrefabDomValueToString(prefabDomValue);
        VQ_Printf("Prefab", "%.*s\n%s\n", static_cast<int>(message.size()), message.data(), text.c_str());
    }
} // namespace VqToolsFramework::Prefab::PrefabDomUtils

namespace VqToolsFramework::Prefab::PrefabDomUtils
{
    using namespace VQ::JsonSerializationResult;
} // namespace VqToolsFramework::Prefab::PrefabDomUtils

namespace VqToolsFramework::Prefab::PrefabDomUtils::Internal
{
    // Only Processing::Halted is handled here. The buffer belongs to the caller and is reused from
    // one issue to the next, so it must be empty on entry and is cleared before returning;
    // otherwise the next warning would repeat this text.
    ResultCode JsonIssueReporter(VQStd::string& scratchBuffer, VQStd::string_view message, ResultCode result, VQStd::string_view path)
    {
        if (result.GetProcessing() != Processing::Halted)
        {
            return result;
        }
        scratchBuffer.append(message.data(), message.size());
        scratchBuffer.append("\n    Reason: ");
        result.AppendToString(scratchBuffer, path);
        scratchBuffer.append(".");
        VQ_Warning("Prefab Serialization", false, "%s", scratchBuffer.c_str());
        scratchBuffer.clear();
        // The task is kept and only the outcome is replaced, so the serializer carries on with the
        // next value and the final result still shows that something was skipped.
        return ResultCode(result.GetTask(), Outcomes::Skipped);
    }

    namespace
    {
        // The callback keeps a reference to scratchBuffer, so the buffer must live until the
        // settings holding the callback are last used.
        JsonIssueCallback MakeIssueReporter(VQStd::string& scratchBuffer)
        {
            return [&scratchBuffer](VQStd::string_view message, ResultCode result, VQStd::string_view path)
            {
                return JsonIssueReporter(scratchBuffer, message, result, path);
            };
        }

        // A null referencedAssets turns asset tracking off. On failure the list is left untouched,
        // while prefabDom may already hold a partly or wholly written document that must not be
        // used.
        bool StoreInstance(const Instance& instance, PrefabDom& prefabDom, AssetList* referencedAssets, StoreFlags flags)
        {
            InstanceEntityIdMapper mapper;
            mapper.SetStoringInstance(instance);

            VQ::JsonSerializerSettings settings;
            // One mapper is registered under two types, so it can be found both as the general
            // entity id mapper and as InstanceEntityIdMapper. The metadata holds its address, so
            // it has to stay alive until Store returns.
            VQ::JsonEntityIdSerializer::JsonEntityIdMapper::Add(settings.m_metadata, &mapper);
            settings.m_metadata.Add(InstanceEntityIdMapper::RTTI_Type(), &mapper);
            if (referencedAssets)
            {
                // The metadata owns this tracker; the assets are therefore read back from there
                // after the store.
                settings.m_metadata.Add(VQ::Data::SerializedAssetTracker::RTTI_Type(), VQ::Data::SerializedAssetTracker());
            }
            // The sense is inverted: defaults are kept unless OmitDefaults is given.
            settings.m_keepDefaults = !HasFlag(flags, StoreFlags::OmitDefaults);
            if (!HasFlag(flags, StoreFlags::OmitLinkIds))
            {
                // Acts as a marker: its presence asks for link ids to be written.
                settings.m_metadata.Add(LinkIdMetadata::RTTI_Type(), LinkIdMetadata());
            }
            VQStd::string scratchBuffer;
            // A field that fails is skipped and the store goes on, but a number JSON has no form for fails the
            // whole store: skipped, it would leave a prefab that loads the default in its place, saved as a success.
            bool numberLost = false;
            // The message is checked before JsonIssueReporter turns the result into a skip, after
            // which the cause could no longer be told. The "or" keeps the flag set through later
            // issues. Detection relies on the serializer passing exactly this message text.
            settings.m_issueCallback = [&scratchBuffer, &numberLost](VQStd::string_view message, ResultCode result, VQStd::string_view path)
            {
                numberLost = numberLost || message == VQ::SerializerInternal::NotFiniteNumberMessage;
                return JsonIssueReporter(scratchBuffer, message, result, path);
            };

            const ResultCode result = VQ::JsonSerialization::Store(
                prefabDom, prefabDom.GetAllocator(), &instance, nullptr, VQ::VqTypeInfo<Instance>::Uuid(), settings);
            // With numberLost the store has run to its end and not halted, so the flag must be
            // tested separately.
            if (result.GetProcessing() == Processing::Halted || numberLost)
            {
                VQ_Error("Prefab", false, "Failed to serialize prefab instance with source path %s. Unable to proceed.",
                    instance.GetTemplateSourcePath().c_str());
                return false;
            }
            if (referencedAssets)
            {
                // Needs no null test, because the tracker was added above under the same
                // condition.
                auto* tracker = settings.m_metadata.Find<VQ::Data::SerializedAssetTracker>(VQ::Data::SerializedAssetTracker::RTTI_Type());
                const auto& assets = tracker->GetTrackedAssets();
                referencedAssets->insert(referencedAssets->end(), assets.begin(), assets.end());
            }
            return true;
        }

        //! Pairs one suspension of asset release with one resumption on every way out.
        class ScopedAssetReleaseSuspension
        {
        public:
            // Remembers whether release was really suspended, so the destructor does not resume a
            // manager that was not ready at construction.
            ScopedAssetReleaseSuspension()
                : m_suspended(VQ::Data::AssetManager::IsReady())
            {
                if (m_suspended)
                {
                    VQ::Data::AssetManager::Instance().SuspendAssetRelease();
                }
            }
            ~ScopedAssetReleaseSuspension()
            {
                if (m_suspended)
                {
                    VQ::Data::AssetManager::Instance().ResumeAssetRelease();
                }
            }
            // A copy would resume a second time for a single suspension.
            ScopedAssetReleaseSuspension(const ScopedAssetReleaseSuspension&) = delete;
            ScopedAssetReleaseSuspension& operator=(const ScopedAssetReleaseSuspension&) = delete;

        private:
            bool m_suspended;
        };
    } // namespace

    // The settings must be fresh for each call: on return their metadata still holds the address
    // of the local mapper, which is gone by then. When false is returned, instance may be partly
    // loaded and referencedAssets has not been extended.
    bool LoadInstanceHelper(Instance& instance, const PrefabDomValue& prefabDom, LoadFlags flags, VQ::JsonDeserializerSettings& settings,
        AssetList* referencedAssets, VQStd::vector<VQ::Entity*>* newlyAddedEntities)
    {
        // Declared first and so destroyed last: asset release stays suspended through the whole
        // load and the copying of tracked assets.
        ScopedAssetReleaseSuspension suspension;

        InstanceEntityIdMapper mapper;
        mapper.SetLoadingInstance(instance);
        if (HasFlag(flags, LoadFlags::RandomEntityIds))
        {
            mapper.SetEntityIdGenerationApproach(InstanceEntityIdMapper::EntityIdGenerationApproach::Random);
        }

        VQ::Data::SerializedAssetTracker tracker;
        // The fix-up has to be set before the tracker is moved into the metadata. From then on the
        // local object is spent, and the loaded assets are found through settings.
        tracker.SetAssetFixUp(&FixUpAssetReference);

        VQ::JsonEntityIdSerializer::JsonEntityIdMapper::Add(settings.m_metadata, &mapper);
        settings.m_metadata.Add(InstanceEntityIdMapper::RTTI_Type(), &mapper);
        settings.m_metadata.Add(VQ::Data::SerializedAssetTracker::RTTI_Type(), std::move(tracker));
        if (HasFlag(flags, LoadFlags::SelectiveLoading))
        {
            settings.m_metadata.Add(InstanceDomMetadata::RTTI_Type(), InstanceDomMetadata());
        }
        if (newlyAddedEntities)
        {
            settings.m_metadata.Add(InstanceEntityScrubber::RTTI_Type(), InstanceEntityScrubber(*newlyAddedEntities));
        }
        const VQ::Uuid deprecatedComponentsType = VQ::VqTypeInfo<VQ::DeprecatedComponentMetadata>::Uuid();
        const bool reportDeprecatedComponents = HasFlag(flags, LoadFlags::ReportRemovedComponents);
        if (reportDeprecatedComponents)
        {
            VQ::DeprecatedComponentMetadata deprecatedComponents;
            // The predicate limits tracking to the top instance's own entities and is set before
            // the object moves into the metadata.
            deprecatedComponents.SetEnableDeprecationTrackingCallback(MakeDeprecationTrackingPredicate(instance, mapper));
            settings.m_metadata.Add(deprecatedComponentsType, std::move(deprecatedComponents));
        }

        // All metadata must be in place before this call, since the load consults it while it
        // runs.
        const ResultCode result = VQ::JsonSerialization::Load(&instance, VQ::VqTypeInfo<Instance>::Uuid(), prefabDom, settings);
        if (result.GetProcessing() == Processing::Halted)
        {
            VQ_Error("Prefab", false, "Failed to de-serialize Prefab Instance from Prefab DOM. Unable to proceed.");
            return false;
        }
        // Reported after the load, when the names have been collected. For a source path
        // "Props/Door.prefab" the warning names "Door.prefab" as the altered data and gives the
        // full path as the file to save.
        if (const auto* deprecatedComponents =
                reportDeprecatedComponents ? settings.m_metadata.Find<VQ::DeprecatedComponentMetadata>(deprecatedComponentsType) : nullptr)
        {
            const VQ::IO::Path& sourcePath = instance.GetTemplateSourcePath();
            const VQStd::string fileName(sourcePath.Filename().Native());
            for (const VQStd::string& componentName : deprecatedComponents->GetComponentNames())
            {
                VQ_Warning("JSON Serialization", false,
                    "[INFORMATION] %s data has been altered to remove component '%s'. Please edit and save %s to persist the change.",
                    fileName.c_str(), componentName.c_str(), sourcePath.c_str());
            }
        }
        if (referencedAssets)
        {
            auto* loadedTracker = settings.m_metadata.Find<VQ::Data::SerializedAssetTracker>(VQ::Data::SerializedAssetTracker::RTTI_Type());
            const auto& assets = loadedTracker->GetTrackedAssets();
            // Appends, so assets already in the caller's list are kept.
            referencedAssets->insert(referencedAssets->end(), assets.begin(), assets.end());
        }
        return true;
    }
} // namespace VqToolsFramework::Prefab::PrefabDomUtils::Internal

namespace VqToolsFramework::Prefab::PrefabDomUtils
{
    bool StoreInstanceInPrefabDom(const Instance& instance, PrefabDom& prefabDom, StoreFlags flags)
    {
        return Internal::StoreInstance(instance, prefabDom, nullptr, flags);
    }

    bool StoreInstanceInPrefabDom(const Instance& instance, PrefabDom& prefabDom, AssetList& referencedAssets, StoreFlags flags)
    {
        return Internal::StoreInstance(instance, prefabDom, &referencedAssets, flags);
    }

    // Registers the mapper only as the general entity id mapper and tracks neither assets nor link
    // ids.
    bool StoreEntityInPrefabDomFormat(const VQ::Entity& entity, const Instance& owningInstance, PrefabDom& prefabDom, StoreFlags flags)
    {
        InstanceEntityIdMapper mapper;
        mapper.SetStoringInstance(owningInstance);

        VQ::JsonSerializerSettings settings;
        VQ::JsonEntityIdSerializer::JsonEntityIdMapper::Add(settings.m_metadata, &mapper);
        settings.m_keepDefaults = !HasFlag(flags, StoreFlags::OmitDefaults);
        VQStd::string scratchBuffer;
        settings.m_issueCallback = Internal::MakeIssueReporter(scratchBuffer);

        const ResultCode result =
            VQ::JsonSerialization::Store(prefabDom, prefabDom.GetAllocator(), &entity, nullptr, VQ::VqTypeInfo<VQ::Entity>::Uuid(), settings);
        // Stricter than the instance store: a field that JsonIssueReporter skipped is enough to
        // return false, although processing did not halt.
        return result.GetOutcome() == Outcomes::Success;
    }

    bool LoadInstanceFromPrefabDom(Instance& instance, const PrefabDomValue& prefabDom, LoadFlags flags)
    {
        VQ::JsonDeserializerSettings settings;
        VQStd::string scratchBuffer;
        settings.m_issueCallback = Internal::MakeIssueReporter(scratchBuffer);
        return Internal::LoadInstanceHelper(instance, prefabDom, flags, settings, nullptr, nullptr);
    }

    // Installs no callback, so JsonIssueReporter's change of halts into skips does not apply to
    // this overload.
    bool LoadInstanceFromPrefabDom(Instance& instance, const PrefabDomValue& prefabDom, AssetList& referencedAssets, LoadFlags flags)
    {
        VQ::JsonDeserializerSettings settings;
        return Internal::LoadInstanceHelper(instance, prefabDom, flags, settings, &referencedAssets, nullptr);
    }

    // The entity list comes before the document here, while the asset list of the other overload
    // comes after it.
    bool LoadInstanceFromPrefabDom(
        Instance& instance, VQStd::vector<VQ::Entity*>& newlyAddedEntities, const PrefabDomValue& prefabDom, LoadFlags flags)
    {
        VQ::JsonDeserializerSettings settings;
        VQStd::string scratchBuffer;
        settings.m_issueCallback = Internal::MakeIssueReporter(scratchBuffer);
        return Internal::LoadInstanceHelper(instance, prefabDom, flags, settings, nullptr, &newlyAddedEntities);
    }
} // namespace VqToolsFramework::Prefab::PrefabDomUtils
