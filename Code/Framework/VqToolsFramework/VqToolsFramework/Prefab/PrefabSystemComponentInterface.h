#pragma once
// The registry of prefab templates and links, as the rest of the prefab system
// reaches it through the interface registry. References handed out stay valid
// until that template or link is removed.

#include <VqToolsFramework/Prefab/PrefabDomTypes.h>
#include <VqToolsFramework/Prefab/PrefabIdTypes.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/RTTI/RTTI.h>

#include <functional>
#include <optional>

namespace VqToolsFramework::Prefab
{
    class Template;
    using TemplateReference = std::optional<std::reference_wrapper<Template>>;

    class PrefabSystemComponentInterface
    {
    public:
        VQ_RTTI(PrefabSystemComponentInterface, "{8E95A029-67F9-4F74-895F-DDBFE29516A0}");
        virtual ~PrefabSystemComponentInterface() = default;

        virtual TemplateReference FindTemplate(TemplateId id) = 0;

        //! Registers a template under a new id; an invalid template is refused
        //! (its id is lost). A path already mapped keeps its earlier id.
        virtual TemplateId AddTemplate(const VQ::IO::Path& filePath, PrefabDom prefabDom) = 0;
        //! Moves the template to a new relative path and rewrites its "Source".
        virtual void UpdateTemplateFilePath(TemplateId templateId, const VQ::IO::PathView& filePath) = 0;
        virtual void RemoveTemplate(TemplateId templateId) = 0;
        virtual void RemoveAllTemplates() = 0;

        //! The id mapped to the project-relative path, or InvalidTemplateId.
        virtual TemplateId GetTemplateIdFromFilePath(VQ::IO::PathView filePath) const = 0;

        //! The document of a registered, valid template.
        virtual PrefabDom& FindTemplateDom(TemplateId templateId) = 0;
    };
} // namespace VqToolsFramework::Prefab
