#include <VqToolsFramework/Prefab/Overrides/PrefabOverrideHandler.h>

#include <VqToolsFramework/Prefab/Link/Link.h>
#include <VqToolsFramework/Prefab/PrefabDomUtils.h>
#include <VqToolsFramework/Prefab/PrefabSystemComponentInterface.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Interface/Interface.h>

namespace VqToolsFramework::Prefab
{
    PrefabOverrideHandler::PrefabOverrideHandler()
        : m_prefabSystemComponentInterface(VQ::Interface<PrefabSystemComponentInterface>::Get())
    {
        VQ_Assert(m_prefabSystemComponentInterface, "PrefabOverrideHandler - PrefabSystemComponentInterface could not be found.");
    }

    PrefabOverrideHandler::~PrefabOverrideHandler()
    {
        m_prefabSystemComponentInterface = nullptr;
    }

    bool PrefabOverrideHandler::AreOverridesPresent(VQ::Dom::Path path, LinkId linkId) const
    {
        LinkReference link = m_prefabSystemComponentInterface ? m_prefabSystemComponentInterface->FindLink(linkId) : std::nullopt;
        return link && link->get().AreOverridesPresent(path, VQ::Dom::PrefixTreeTraversalFlags::ExcludeParentPaths);
    }

    std::optional<PatchType> PrefabOverrideHandler::GetPatchType(VQ::Dom::Path path, LinkId linkId) const
    {
        LinkReference link = m_prefabSystemComponentInterface ? m_prefabSystemComponentInterface->FindLink(linkId) : std::nullopt;
        if (!link)
        {
            return std::nullopt;
        }
        if (PrefabDomValueConstReference patch = link->get().GetOverridePatchAtExactPath(path))
        {
            PrefabDomValueConstReference op = PrefabDomUtils::FindPrefabDomValue(patch->get(), "op");
            if (!op || !op->get().IsString())
            {
                return std::nullopt;
            }
            const VQStd::string_view opName(op->get().GetString(), op->get().GetStringLength());
            if (opName == "remove")
            {
                return PatchType::Remove;
            }
            if (opName == "add")
            {
                return PatchType::Add;
            }
            if (opName == "replace")
            {
                return PatchType::Edit;
            }
            return std::nullopt;
        }
        if (link->get().AreOverridesPresent(path, VQ::Dom::PrefixTreeTraversalFlags::ExcludeParentPaths))
        {
            return PatchType::Edit;
        }
        return std::nullopt;
    }
} // namespace VqToolsFramework::Prefab
