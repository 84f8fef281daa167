#include <VqToolsFramework/ToolsComponents/EditorHeldComponents.h>

#include <VqToolsFramework/ToolsComponents/EditorComponentBase.h>

#include <VqCore/Debug/Report.h>

namespace VqToolsFramework::Components::HeldComponents
{
    void DestroyAll(ComponentMap& components)
    {
        for (auto& [identifier, component] : components)
        {
            delete component;
        }
        components.clear();
    }

    void GiveEntity(const ComponentMap& components, VQ::Entity* entity)
    {
        for (const auto& [identifier, component] : components)
        {
            auto* editorComponent = VQ::RttiCast<EditorComponentBase>(component);
            if (!editorComponent)
            {
                VQ_Assert(false, "Editor component does not derive from EditorComponentBase");
                continue;
            }
            editorComponent->SetEntity(entity);
        }
    }

    void AppendTo(const ComponentMap& components, VQStd::vector<VQ::Component*>& out)
    {
        for (const auto& [identifier, component] : components)
        {
            out.push_back(component);
        }
    }

    bool Add(ComponentMap& components, VQ::Component* component)
    {
        VQStd::string identifier = component->GetSerializedIdentifier();
        return !identifier.empty() && components.emplace(std::move(identifier), component).second;
    }

    bool Remove(ComponentMap& components, const VQ::Component* component)
    {
        // Only the component held: taking out another one of the same identifier would leave it owned by nobody.
        const VQStd::string identifier = component->GetSerializedIdentifier();
        if (identifier.empty())
        {
            return false;
        }
        const auto found = components.find(identifier);
        if (found == components.end() || found->second != component)
        {
            return false;
        }
        components.erase(found);
        return true;
    }

    bool Holds(const ComponentMap& components, const VQ::Component* component)
    {
        const VQStd::string identifier = component->GetSerializedIdentifier();
        if (identifier.empty())
        {
            return false;
        }
        const auto found = components.find(identifier);
        return found != components.end() && found->second == component;
    }
} // namespace VqToolsFramework::Components::HeldComponents
