#include <VqToolsFramework/Prefab/PrefabDomUtils.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/Json/JsonDeepCopy.h>
#include <VqCore/Serialization/Json/JsonSerialization.h>

#include <QDebug>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

namespace VqToolsFramework::Prefab::PrefabDomUtils
{
    namespace JSR = VQ::JsonSerializationResult;

    PrefabDomValueReference FindPrefabDomValue(PrefabDomValue& parentValue, const char* valueName)
    {
        PrefabDomValueConstReference found = FindPrefabDomValue(static_cast<const PrefabDomValue&>(parentValue), valueName);
        if (!found)
        {
            return std::nullopt;
        }
        return const_cast<PrefabDomValue&>(found->get());
    }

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
        templateSourcePaths.emplace(VQStd::string_view(source->get().GetString(), source->get().GetStringLength()));

        PrefabDomValueConstReference instances = GetInstancesValue(prefabDom);
        if (!instances)
        {
            return;
        }
        for (const auto& nested : instances->get().GetObject())
        {
            GetTemplateSourcePaths(nested.value, templateSourcePaths);
        }
    }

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
        PrefabDomValueReference instances = FindPrefabDomValue(prefabDom, InstancesName);
        if (!instances)
        {
            if (!prefabDom.IsObject())
            {
                prefabDom.SetObject();
            }
            prefabDom.AddMember(rapidjson::StringRef(InstancesName), PrefabDomValue(), prefabDom.GetAllocator());
            instances = FindPrefabDomValue(prefabDom, InstancesName);
        }
        PrefabDomValue& instancesValue = instances->get();
        if (!instancesValue.IsObject())
        {
            instancesValue.SetObject();
        }
        const PrefabDomValue aliasName(rapidjson::StringRef(instanceAlias.c_str(), instanceAlias.size()));
        if (instancesValue.HasMember(aliasName))
        {
            VQ_Assert(false, "PrefabDomUtils::AddNestedInstance - Nested instance already exists in prefab DOM.");
            return;
        }
        PrefabDomValue nestedDom;
        if (instanceDom)
        {
            VQ::JsonDeepCopy(nestedDom, instanceDom->get(), prefabDom.GetAllocator());
        }
        instancesValue.AddMember(PrefabDomValue(instanceAlias.c_str(), static_cast<rapidjson::SizeType>(instanceAlias.size()), prefabDom.GetAllocator()),
            std::move(nestedDom), prefabDom.GetAllocator());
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
        qDebug() << QString::fromUtf8(message.data(), static_cast<int>(message.size())) << "\n" << text.c_str();
    }

    namespace Internal
    {
        JSR::ResultCode JsonIssueReporter(VQStd::string& scratchBuffer, VQStd::string_view message, JSR::ResultCode result, VQStd::string_view path)
        {
            if (result.GetProcessing() != JSR::Processing::Halted)
            {
                return result;
            }
            scratchBuffer.append(message.data(), message.size());
            scratchBuffer.append("\n    Reason: ");
            result.AppendToString(scratchBuffer, path);
            scratchBuffer.append(".");
            VQ_Warning("Prefab Serialization", false, "%s", scratchBuffer.c_str());
            scratchBuffer.clear();
            return JSR::ResultCode(result.GetTask(), JSR::Outcomes::Skipped);
        }
    } // namespace Internal
} // namespace VqToolsFramework::Prefab::PrefabDomUtils
