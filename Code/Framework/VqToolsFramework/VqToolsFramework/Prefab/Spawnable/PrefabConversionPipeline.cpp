#include <VqToolsFramework/Prefab/Spawnable/PrefabConversionPipeline.h>

#include <VqToolsFramework/Debug/TraceContextBus.h>
#include <VqToolsFramework/Prefab/Spawnable/PrefabProcessorContext.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Settings/ConfigurableStackReflection.h>
#include <VqCore/Settings/SettingsRegistry.h>

#include <cstring>
#include <VqCore/Interface/Interface.h>
#include <VqCore/std/parallel/thread.h>

namespace VqToolsFramework::Prefab::PrefabConversionUtils
{
    namespace
    {
        constexpr const char* StackProfileKey = "/Vantor/Tools/Prefab/Processing/Stack/";

        VQ::u64 HashCombine(VQ::u64 hash, VQ::u64 value)
        {
            return hash ^ (value + static_cast<VQ::u64>(0x9E3779B9u) + (hash << 6) + (hash >> 2));
        }

        void ClearStack(PrefabProcessorStack& stack)
        {
            stack = PrefabProcessorStack();
        }
    } // namespace

    bool PrefabConversionPipeline::LoadStackProfile(VQStd::string_view stackProfile)
    {
        ClearStack(m_processors);

        VQStd::string key(StackProfileKey);
        key.append(stackProfile.data(), stackProfile.size());

        VQ::SettingsRegistryInterface* registry = VQ::Interface<VQ::SettingsRegistryInterface>::Get();
        VQ_Assert(registry, "PrefabConversionPipeline is created before the Settings Registry is available.");
        if (registry == nullptr)
        {
            return false;
        }

        // The stack's loader refuses any other kind of value without halting the read, which then
        // counts as done: such a profile holds no stack and is no more loaded than a missing one.
        const VQ::SettingsRegistryInterface::Type type = registry->GetType(key).m_type;
        const bool result = (type == VQ::SettingsRegistryInterface::Type::Array || type == VQ::SettingsRegistryInterface::Type::Object)
            && registry->GetObject(&m_processors, VQ::VqTypeInfo<PrefabProcessorStack>::Uuid(), key);
        if (!result)
        {
            ClearStack(m_processors);
        }

        VQ::SerializeContext* serializeContext = nullptr;
        VQ::ComponentApplicationBus::BroadcastResult(serializeContext, &VQ::ComponentApplicationRequests::GetSerializeContext);
        if (serializeContext)
        {
            m_fingerprint = CalculateProcessorFingerprint(serializeContext);
        }
        else
        {
            VQ_Error("PrefabConversionPipeline", false, "Failed to get serialization context");
        }
        return result;
    }

    void PrefabConversionPipeline::ProcessPrefab(PrefabProcessorContext& context)
    {
        const VQStd::thread_id threadId = VQStd::this_thread::get_id();
        // A processor may load another profile into this pipeline, which empties the stack under the walk and
        // destroys the processor that is running. The run goes over the stack as it was when it began, holding
        // each processor for its turn; a profile loaded meanwhile is used by the next run.
        const PrefabProcessorStack stack = m_processors;
        for (const auto& [name, processor] : stack)
        {
            if (!processor)
            {
                // An entry whose value did not load holds no processor to run.
                continue;
            }
            Debug::TraceContextBus::Broadcast(&Debug::TraceContext::PushStringEntry, threadId, "Processor", name.c_str());
            processor->Process(context);
            Debug::TraceContextBus::Broadcast(&Debug::TraceContext::PopEntry, threadId);
        }
        context.ResolveLinks();
    }

    PrefabConversionPipeline::FingerprintType PrefabConversionPipeline::CalculateProcessorFingerprint(VQ::SerializeContext* context) const
    {
        FingerprintType fingerprint = 0;
        for (const auto& [name, processor] : m_processors)
        {
            if (!processor)
            {
                continue;
            }
            const VQ::Uuid typeId = processor->RTTI_GetType();
            const VQ::SerializeContext::ClassData* classData = context->FindClassData(typeId);
            if (classData == nullptr)
            {
                VQ_Warning("PrefabConversionPipeline", false, "Class data for processor type %s not found.  Cannot get version for fingerprinting",
                    typeId.ToString<VQStd::string>().c_str());
                continue;
            }
            VQ::u64 typeBits = 0;
            std::memcpy(&typeBits, typeId.m_data, sizeof(typeBits));
            fingerprint = HashCombine(fingerprint, typeBits);
            fingerprint = HashCombine(fingerprint, static_cast<VQ::u64>(classData->m_version));
        }
        return fingerprint;
    }

    void PrefabConversionPipeline::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<PrefabProcessor>()->Version(1);
            VQ::SerializeGenericTypeInfo<PrefabProcessorStack>::GetGenericInfo()->Reflect(serialize);
        }
    }
} // namespace VqToolsFramework::Prefab::PrefabConversionUtils
