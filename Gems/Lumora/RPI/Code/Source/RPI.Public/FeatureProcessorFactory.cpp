#include <Lumora/RPI.Public/FeatureProcessorFactory.h>
#include <Lumora/RPI.Public/Scene.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VQ::RPI
{
    FeatureProcessorFactory* FeatureProcessorFactory::Get()
    {
        return VQ::Interface<FeatureProcessorFactory>::Get();
    }

    void FeatureProcessorFactory::Init()
    {
        const auto outcome = VQ::Interface<FeatureProcessorFactory>::Register(this);
        VQ_Assert(outcome.IsSuccess(), "%s", outcome.IsSuccess() ? "" : outcome.GetError().c_str());
        m_registered = outcome.IsSuccess();
    }

    void FeatureProcessorFactory::Shutdown()
    {
        if (m_registered)
        {
            VQ::Interface<FeatureProcessorFactory>::Unregister(this);
            m_registered = false;
        }
        m_entries.clear();
    }

    void FeatureProcessorFactory::RegisterFeatureProcessor(const FeatureProcessorId& id, const VQ::Uuid& interfaceTypeId, CreateFunction create)
    {
        for (Entry& entry : m_entries)
        {
            if (entry.m_id == id)
            {
                entry.m_interfaceTypeId = interfaceTypeId;
                entry.m_create = std::move(create);
                return;
            }
        }
        m_entries.push_back({ id, interfaceTypeId, std::move(create) });
    }

    void FeatureProcessorFactory::UnregisterFeatureProcessor(const FeatureProcessorId& id)
    {
        std::erase_if(m_entries, [&id](const Entry& entry) { return entry.m_id == id; });
    }

    const FeatureProcessorFactory::Entry* FeatureProcessorFactory::Find(const FeatureProcessorId& id) const
    {
        for (const Entry& entry : m_entries)
        {
            if (entry.m_id == id)
            {
                return &entry;
            }
        }
        return nullptr;
    }

    VQ::Uuid FeatureProcessorFactory::GetFeatureProcessorInterfaceTypeId(const FeatureProcessorId& id) const
    {
        const Entry* entry = Find(id);
        return entry ? entry->m_interfaceTypeId : VQ::Uuid();
    }

    std::unique_ptr<FeatureProcessor> FeatureProcessorFactory::CreateFeatureProcessor(const FeatureProcessorId& id) const
    {
        const Entry* entry = Find(id);
        if (!entry || !entry->m_create)
        {
            VQ_Warning("FeatureProcessorFactory", false,
                "Provided type '%s' could not be created since failed to get class data. Make sure it was reflected to the serialize context.",
                id.GetCStr());
            return nullptr;
        }
        return entry->m_create();
    }

    void FeatureProcessorFactory::EnableAllForScene(Scene* scene) const
    {
        for (const Entry& entry : m_entries)
        {
            if (std::unique_ptr<FeatureProcessor> processor = entry.m_create ? entry.m_create() : nullptr)
            {
                scene->AddFeatureProcessor(std::move(processor));
            }
        }
    }
} // namespace VQ::RPI
