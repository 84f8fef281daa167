/*
 * Checks a template document from the top down and repairs empty transform parents in place. A gap
 * in the top-level members ends the check at once, since the entity pass needs the container's id
 * and the source text for its messages. A gap within one entity only turns the result false, and
 * the pass goes on with the next, so a single run reports the gaps of all entities.
 */
#include <VqToolsFramework/Prefab/PrefabDomParentRepair.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/std/containers.h>
#include <VqCore/std/string/string.h>

namespace VqToolsFramework::Prefab::PrefabDomUtils
{
    namespace
    {
        constexpr const char* UnknownText = "[unknown]";

        // The returned pointer refers to text inside the document or to the fallback; it is not a
        // copy and must not outlive either.
        const char* StringMemberOr(const PrefabDomValue& object, const char* name, const char* fallback)
        {
            auto member = object.FindMember(name);
            return member != object.MemberEnd() && member->value.IsString() ? member->value.GetString() : fallback;
        }
    } // namespace

    bool SubstituteInvalidParentsInEntities(PrefabDom& templateDom)
    {
        // Both spellings of the type are accepted, with and without the type id in front; the
        // comparison is exact.
        const VQStd::unordered_set<VQStd::string> transformTypes{ "{27F1E1A1-8D9D-4C3B-BD3A-AFB9762449C0} TransformComponent",
                                                                  "TransformComponent" };
        // Has to come first, because rapidjson's FindMember may only be called on an object.
        if (!templateDom.IsObject())
        {
            VQ_Warning("Prefab", false, "lacks a 'Source' container.");
            return false;
        }

        auto source = templateDom.FindMember("Source");
        if (source == templateDom.MemberEnd() || !source->value.IsString())
        {
            VQ_Warning("Prefab", false, "lacks a 'Source' container.");
            return false;
        }
        const VQStd::string sourceText(source->value.GetString(), source->value.GetStringLength());

        auto container = templateDom.FindMember("ContainerEntity");
        if (container == templateDom.MemberEnd() || !container->value.IsObject())
        {
            VQ_Warning("Prefab", false, "'%s' lacks a 'ContainerEntity' container.", sourceText.c_str());
            return false;
        }
        auto containerId = container->value.FindMember("Id");
        if (containerId == container->value.MemberEnd() || !containerId->value.IsString())
        {
            VQ_Error("Prefab", false, "'%s' lacks 'Id' object for ContainerEntity.", sourceText.c_str());
            return false;
        }
        // This text becomes the new parent of every entity whose parent is empty, so it has to be
        // known before the entities are visited.
        const VQStd::string containerIdText(containerId->value.GetString(), containerId->value.GetStringLength());

        auto entities = templateDom.FindMember("Entities");
        if (entities == templateDom.MemberEnd() || !entities->value.IsObject())
        {
            VQ_Error("Prefab", false, "'%s' lacks 'Entities' container.", sourceText.c_str());
            return false;
        }

        // Starts out true and is only ever lowered, so a later intact entity cannot hide an
        // earlier gap.
        bool result = true;
        for (auto& entity : entities->value.GetObject())
        {
            if (!entity.value.IsObject())
            {
                VQ_Error("Prefab", false, "'%s' lacks 'Components' container in Entity (%s, '%s').", sourceText.c_str(), UnknownText, UnknownText);
                result = false;
                continue;
            }
            // Id and name serve the messages only; an entity without them is still checked and
            // repaired.
            const char* idText = StringMemberOr(entity.value, "Id", UnknownText);
            const char* nameText = StringMemberOr(entity.value, "Name", UnknownText);
            auto components = entity.value.FindMember("Components");
            if (components == entity.value.MemberEnd() || !components->value.IsObject())
            {
                VQ_Error("Prefab", false, "'%s' lacks 'Components' container in Entity (%s, '%s').", sourceText.c_str(), idText, nameText);
                result = false;
                continue;
            }

            for (auto& component : components->value.GetObject())
            {
                if (!component.value.IsObject())
                {
                    VQ_Error("Prefab", false, "'%s' lacks '$type' sub-object in a component object of Entity (%s, '%s').", sourceText.c_str(),
                        idText, nameText);
                    result = false;
                    // Skips just this component, as the transform may still follow among the
                    // others.
                    continue;
                }
                auto type = component.value.FindMember("$type");
                if (type == component.value.MemberEnd() || !type->value.IsString())
                {
                    VQ_Error("Prefab", false, "'%s' lacks '$type' sub-object in a component object of Entity (%s, '%s').", sourceText.c_str(),
                        idText, nameText);
                    result = false;
                    continue;
                }
                if (transformTypes.count(VQStd::string(type->value.GetString(), type->value.GetStringLength())) == 0)
                {
                    continue;
                }

                // A missing or non-string parent is reported but not filled in; only a string that
                // is present and empty gets repaired.
                auto parent = component.value.FindMember("Parent Entity");
                if (parent == component.value.MemberEnd() || !parent->value.IsString())
                {
                    VQ_Error("Prefab", false, "'%s' lacks 'Parent Entity' object in TransformComponent of Entity (%s, '%s').", sourceText.c_str(),
                        idText, nameText);
                    result = false;
                }
                else if (parent->value.GetStringLength() == 0)
                {
                    // Passing the allocator makes rapidjson copy the text into the document.
                    // Without it the value would point into containerIdText, which is gone after
                    // the return. With a container id of "Root", a parent of "" becomes "Root",
                    // and a parent of "Entity_1" is left as it is.
                    parent->value.SetString(containerIdText.c_str(), static_cast<rapidjson::SizeType>(containerIdText.size()),
                        templateDom.GetAllocator());
                    VQ_Error("Prefab", false,
                        "'%s' lacks 'Parent Entity' value in TransformComponent of Entity (%s, '%s')\nEntity re-linked under the root container '%s'.",
                        sourceText.c_str(), idText, nameText, containerIdText.c_str());
                    // A repaired entity also makes the result false, so false can mean a document
                    // that was changed, not just one with missing members.
                    result = false;
                }
                // The search ends at the first transform, whether it was intact, repaired or
                // reported; later components of this entity are not looked at.
                break;
            }
        }
        return result;
    }
} // namespace VqToolsFramework::Prefab::PrefabDomUtils
