#include <Lumora/RPI.Public/FeatureProcessorFactory.h>
#include <Lumora/RPI.Public/Scene.h>

#include <VqCore/Component/ComponentApplicationBus.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/StringFunc/StringFunc.h>

#include <algorithm>

namespace VQ::RPI
{
    namespace
    {
        constexpr const char* Window = "FeatureProcessorFactory";

        VQ::SerializeContext* ApplicationSerializeContext()
        {
            VQ::SerializeContext* context = nullptr;
            VQ::ComponentApplicationBus::BroadcastResult(context, &VQ::ComponentApplicationRequests::GetSerializeContext);
            return context;
        }

        //! The factory hands back the object as its own class: the processor base is found through the class's
        //! type information, since it need not start the object.
        FeatureProcessorPtr CreateFromClassData(const VQ::SerializeContext::ClassData& classData)
        {
            void* object = classData.m_factory->Create("FeatureProcessor");
            return FeatureProcessorPtr(static_cast<FeatureProcessor*>(classData.m_azRtti->Cast(object, FeatureProcessor::RTTI_Type())));
        }
    } // namespace

    FeatureProcessorFactory* FeatureProcessorFactory::Get()
    {
        return VQ::Interface<FeatureProcessorFactory>::Get();
    }

    FeatureProcessorFactory::~FeatureProcessorFactory()
    {
        // A factory destroyed while registered must not leave the registry pointing at it.
        Shutdown();
    }

    void FeatureProcessorFactory::Init()
    {
        // Registering again would be refused and forget the registration this factory holds, so its Shutdown
        // would leave the registry pointing at it.
        if (m_registered)
        {
            return;
        }
        m_registered = VQ::Interface<FeatureProcessorFactory>::Register(this).IsSuccess();
    }

    void FeatureProcessorFactory::Shutdown()
    {
        if (m_registered)
        {
            VQ::Interface<FeatureProcessorFactory>::Unregister(this);
            m_registered = false;
        }
    }

    void FeatureProcessorFactory::RegisterFeatureProcessor(const FeatureProcessorEntry& entry)
    {
        m_registry.push_back(entry);
    }

    void FeatureProcessorFactory::UnregisterFeatureProcessor(const FeatureProcessorId& id)
    {
        std::erase_if(m_registry, [&id](const FeatureProcessorEntry& entry) { return entry.m_featureProcessorId == id; });
    }

    FeatureProcessorFactory::FeatureProcessorEntries::const_iterator FeatureProcessorFactory::GetEntry(const FeatureProcessorId& id) const
    {
        return std::find_if(
            m_registry.begin(), m_registry.end(), [&id](const FeatureProcessorEntry& entry) { return entry.m_featureProcessorId == id; });
    }

    VQ::Uuid FeatureProcessorFactory::GetFeatureProcessorTypeId(const FeatureProcessorId& id) const
    {
        const auto entry = GetEntry(id);
        return entry != m_registry.end() ? entry->m_typeId : VQ::Uuid();
    }

    VQ::Uuid FeatureProcessorFactory::GetFeatureProcessorInterfaceTypeId(const FeatureProcessorId& id) const
    {
        const auto entry = GetEntry(id);
        return entry != m_registry.end() ? entry->m_interfaceTypeId : VQ::Uuid();
    }

    FeatureProcessorPtr FeatureProcessorFactory::CreateFeatureProcessor(FeatureProcessorId id) const
    {
        VQ::SerializeContext* context = ApplicationSerializeContext();
        if (!context)
        {
            VQ_Warning(Window, false, "Provided type '%s' could not be created since the serialize context could not be retrieved.", id.GetCStr());
            return nullptr;
        }
        VQ::Uuid typeId;
        const auto entry = GetEntry(id);
        if (entry != m_registry.end())
        {
            typeId = entry->m_typeId;
        }
        else
        {
            const std::string_view name = id.GetStringView();
            const VQStd::vector<VQ::Uuid> classIds = context->FindClassId(VQ::Crc32(name.data(), name.size(), true));
            // Classes are indexed by a case-folded CRC of their name, which another class's name may share: the class
            // reflected under the name asked for is taken, spelled as asked before in another case. Only a class found
            // through a former name of its own (not kept with its class data) falls back to the first found.
            const auto reflectedAs = [context, &classIds, name](bool caseSensitive)
            {
                return std::find_if(classIds.begin(), classIds.end(),
                    [context, name, caseSensitive](const VQ::Uuid& candidate)
                    {
                        const VQ::SerializeContext::ClassData* candidateData = context->FindClassData(candidate);
                        return candidateData && candidateData->m_name &&
                            VQ::StringFunc::Equal(VQStd::string_view(candidateData->m_name), name, caseSensitive);
                    });
            };
            auto chosen = reflectedAs(true);
            if (chosen == classIds.end())
            {
                chosen = reflectedAs(false);
            }
            if (chosen != classIds.end())
            {
                typeId = *chosen;
            }
            else if (!classIds.empty())
            {
                typeId = classIds.front();
            }
            else
            {
                VQ_Warning(Window, false, "Provided type %s is either an invalid TypeId or does not match any class names", id.GetCStr());
            }
        }
        const VQ::SerializeContext::ClassData* classData = context->FindClassData(typeId);
        if (!classData)
        {
            VQ_Warning(Window, false,
                "Provided type '%s' could not be created since failed to get class data. Make sure it was reflected to the serialize context.",
                id.GetCStr());
            return nullptr;
        }
        if (!classData->m_azRtti || !classData->m_azRtti->IsTypeOf(FeatureProcessor::RTTI_Type()) || !classData->m_factory)
        {
            VQ_Warning(Window, false, "Provided type %s is not a Feature Processor, or could not find RTTI information.", id.GetCStr());
            return nullptr;
        }
        return CreateFromClassData(*classData);
    }

    void FeatureProcessorFactory::EnableAllForScene(Scene* scene) const
    {
        VQ::SerializeContext* context = ApplicationSerializeContext();
        if (!context)
        {
            VQ_Warning(Window, false, "Enable feature processors requires a valid SerializeContext");
            return;
        }
        // A processor activated here may enter or take out entries, which moves the registry under a walk over it:
        // the entries there at the start are walked, those taken out meanwhile skipped, those entered meanwhile
        // wait for the next call.
        const FeatureProcessorEntries walked = m_registry;
        for (const FeatureProcessorEntry& entry : walked)
        {
            const bool stillEntered = std::any_of(m_registry.begin(), m_registry.end(),
                [&entry](const FeatureProcessorEntry& registered)
                { return registered.m_featureProcessorId == entry.m_featureProcessorId && registered.m_typeId == entry.m_typeId; });
            if (!stillEntered)
            {
                continue;
            }
            const VQ::SerializeContext::ClassData* classData = context->FindClassData(entry.m_typeId);
            if (!classData || !classData->m_factory)
            {
                VQ_Warning(Window, false, "Can't create feature processor [%s] since we failed to get class data ", entry.m_featureProcessorId.GetCStr());
                continue;
            }
            // An entry may name any type id: only a feature processor may be handed to the scene as one.
            if (!classData->m_azRtti || !classData->m_azRtti->IsTypeOf(FeatureProcessor::RTTI_Type()))
            {
                VQ_Warning(Window, false, "Provided type %s is not a Feature Processor, or could not find RTTI information.",
                    entry.m_featureProcessorId.GetCStr());
                continue;
            }
            // Enabling all again picks up the entries made since: a class the scene runs already would run twice,
            // and a second implementation of an interface is refused as the scene refuses it by name.
            const FeatureProcessor* existing = nullptr;
            scene->VisitFeatureProcessor(
                [&entry, &existing](FeatureProcessor& processor)
                {
                    const bool clashes = processor.RTTI_GetType() == entry.m_typeId ||
                        (!entry.m_interfaceTypeId.IsNull() && processor.RTTI_IsTypeOf(entry.m_interfaceTypeId));
                    existing = clashes ? &processor : nullptr;
                    return !clashes;
                });
            if (existing)
            {
                if (existing->RTTI_GetType() != entry.m_typeId)
                {
                    VQ_Error(Window, false,
                        "FeatureProcessor '%s' is already enabled for this scene, which implements the same interface as %s. You cannot "
                        "have more than one implementation of the same feature processor interface in a scene.",
                        existing->RTTI_GetTypeName(), entry.m_featureProcessorId.GetCStr());
                }
                continue;
            }
            scene->AddFeatureProcessor(CreateFromClassData(*classData));
        }
    }
} // namespace VQ::RPI
