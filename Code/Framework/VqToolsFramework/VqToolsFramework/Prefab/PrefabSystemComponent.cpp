#include <VqToolsFramework/Prefab/PrefabSystemComponent.h>

#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/PrefabPublicNotificationBus.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <utility>

namespace VqToolsFramework::Prefab
{
    namespace
    {
        unsigned long long AsNumber(std::uint64_t id)
        {
            return static_cast<unsigned long long>(id);
        }
    } // namespace

    void PrefabSystemComponent::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<PrefabSystemComponent, VQ::Component>()->Version(1);
        }
    }

    void PrefabSystemComponent::GetProvidedServices(VQ::ComponentDescriptor::DependencyArrayType& services)
    {
        services.push_back(VQ::Crc32(0x9981D672u));
    }

    void PrefabSystemComponent::Activate()
    {
        // The prefab services register themselves and do not inspect the result.
        VQ::Interface<PrefabSystemComponentInterface>::Register(this);
    }

    void PrefabSystemComponent::Deactivate()
    {
        VQ::Interface<PrefabSystemComponentInterface>::Unregister(this);
    }

    TemplateReference PrefabSystemComponent::FindTemplate(TemplateId id)
    {
        auto found = m_templateIdMap.find(id);
        if (found == m_templateIdMap.end())
        {
            return std::nullopt;
        }
        return found->second;
    }

    TemplateId PrefabSystemComponent::AddTemplate(const VQ::IO::Path& filePath, PrefabDom prefabDom)
    {
        const TemplateId newTemplateId = CreateUniqueTemplateId();
        Template& newTemplate = m_templateIdMap.emplace(newTemplateId, Template(filePath, std::move(prefabDom))).first->second;
        if (!newTemplate.IsValid())
        {
            VQ_Assert(false, "Prefab - PrefabSystemComponent::AddTemplate - Can't add this new Template on file path '%s' since it is invalid.",
                filePath.c_str());
            m_templateIdMap.erase(newTemplateId);
            return InvalidTemplateId;
        }
        // An earlier template on the same path keeps the path; callers look it up first.
        m_templateFilePathToIdMap.emplace(filePath, newTemplateId);
        return newTemplateId;
    }

    void PrefabSystemComponent::UpdateTemplateFilePath(TemplateId templateId, const VQ::IO::PathView& filePath)
    {
        auto found = m_templateIdMap.find(templateId);
        if (found == m_templateIdMap.end())
        {
            VQ_Error("Prefab", false, "Template associated by given Id '%llu' doesn't exist in PrefabSystemComponent.", AsNumber(templateId));
            return;
        }
        const int length = static_cast<int>(filePath.Native().size());
        if (filePath.IsAbsolute())
        {
            VQ_Error("Prefab", false, "Provided filePath '%.*s' must be relative.", length, filePath.Native().data());
            return;
        }
        Template& prefabTemplate = found->second;
        if (prefabTemplate.GetFilePath() == filePath)
        {
            return;
        }
        const VQ::IO::Path newPath(filePath);
        if (m_templateFilePathToIdMap.count(newPath) != 0)
        {
            VQ_Error("Prefab", false, "Provided filePath '%.*s' already exists.", length, filePath.Native().data());
            return;
        }
        m_templateFilePathToIdMap.erase(prefabTemplate.GetFilePath());
        m_templateFilePathToIdMap.emplace(newPath, templateId);

        PrefabDom& prefabDom = prefabTemplate.GetPrefabDom();
        if (PrefabDomValueReference source = PrefabDomUtils::FindPrefabDomValue(prefabDom, PrefabDomUtils::SourceName))
        {
            source->get().SetString(newPath.c_str(), static_cast<rapidjson::SizeType>(newPath.Native().size()), prefabDom.GetAllocator());
        }
        prefabTemplate.SetFilePath(filePath);
    }

    void PrefabSystemComponent::RemoveTemplate(TemplateId templateId)
    {
        auto found = m_templateIdMap.find(templateId);
        if (found == m_templateIdMap.end())
        {
            VQ_Warning("Prefab", false,
                "PrefabSystemComponent::RemoveTemplate - Template associated by given Id '%llu' doesn't exist in PrefabSystemComponent.",
                AsNumber(templateId));
            return;
        }
        Template& prefabTemplate = found->second;
        // A copy: the template's path is still reported after its entry is gone.
        const VQ::IO::Path filePath = prefabTemplate.GetFilePath();

        if (m_templateFilePathToIdMap.erase(filePath) == 0)
        {
            VQ_Assert(false,
                "Prefab - PrefabSystemComponent::RemoveTemplate - Failed to remove Template with Id '%llu' on file path '%s' from Template File Path To Id Map.",
                AsNumber(templateId), filePath.c_str());
        }
        if (m_templateIdMap.erase(templateId) == 0)
        {
            VQ_Assert(false, "Prefab - PrefabSystemComponent::RemoveTemplate - Failed to remove Template with Id '%llu' on file path '%s' from Template Id Map.",
                AsNumber(templateId), filePath.c_str());
        }
        if (!m_removingAllTemplates)
        {
            PrefabPublicNotificationBus::Broadcast(&PrefabPublicNotifications::OnTemplateRemoved, templateId);
        }
    }

    void PrefabSystemComponent::RemoveAllTemplates()
    {
        VQStd::vector<TemplateId> templateIds;
        templateIds.reserve(m_templateIdMap.size());
        for (const auto& entry : m_templateIdMap)
        {
            templateIds.push_back(entry.first);
        }
        m_removingAllTemplates = true;
        for (TemplateId templateId : templateIds)
        {
            RemoveTemplate(templateId);
        }
        m_removingAllTemplates = false;
        PrefabPublicNotificationBus::Broadcast(&PrefabPublicNotifications::OnAllTemplatesRemoved);
    }

    TemplateId PrefabSystemComponent::GetTemplateIdFromFilePath(VQ::IO::PathView filePath) const
    {
        VQ_Assert(!filePath.IsAbsolute(),
            "Prefab - GetTemplateIdFromFilePath was passed an absolute path. Prefabs use paths relative to the project folder.");
        auto found = m_templateFilePathToIdMap.find(VQ::IO::Path(filePath));
        return found != m_templateFilePathToIdMap.end() ? found->second : InvalidTemplateId;
    }

    PrefabDom& PrefabSystemComponent::FindTemplateDom(TemplateId templateId)
    {
        auto found = m_templateIdMap.find(templateId);
        if (found == m_templateIdMap.end())
        {
            VQ_Assert(false, "PrefabSystemComponent::FindTemplateDom - Unable to retrieve Prefab template with id: '%llu'. Template could not be found",
                AsNumber(templateId));
            m_emptyDom.SetNull();
            return m_emptyDom;
        }
        if (!found->second.IsValid())
        {
            VQ_Assert(false, "PrefabSystemComponent::FindTemplateDom - Unable to retrieve Prefab template with id: '%llu'. Template is invalid",
                AsNumber(templateId));
        }
        return found->second.GetPrefabDom();
    }
} // namespace VqToolsFramework::Prefab
