/*
 * Implements the parts of the scene that are more than plain accessors: construction, source and
 * dimension setters, the extension lookup and the script reflection. Scripts see the scene through
 * getters registered in Reflect, which read the same members the C++ setters fill. The two free
 * functions give the orientation enum its type id and name, since a reflected method returns that
 * enum.
 */
#include <SceneCore/Containers/Scene.h>

#include <VqCore/IO/Path/Path.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Script/ScriptContext.h>

namespace VQ::SceneAPI::Containers
{
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Scene::SceneOrientation>)
    {
        // Parsed from the string once, on the first call; later calls return copies of the same
        // id.
        static const VQ::Uuid s_id = VQ::Uuid::CreateString("{6C1B8E4D-2A7F-4D93-B5E0-8F3A1C7D9E26}");
        return s_id;
    }

    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Scene::SceneOrientation>)
    {
        return VQ::TypeNameString("VQ::SceneAPI::Containers::Scene::SceneOrientation");
    }

    Scene::Scene(const VQStd::string& name)
        : m_name(name)
    {
    }

    Scene::Scene(VQStd::string&& name)
        : m_name(std::move(name))
    {
    }

    // File name and guid are replaced together, so a caller changing one must supply the other as
    // well.
    void Scene::SetSource(const VQStd::string& filename, const VQ::Uuid& guid)
    {
        m_sourceFilename = filename;
        m_sourceGuid = guid;
    }

    void Scene::SetSource(VQStd::string&& filename, const VQ::Uuid& guid)
    {
        m_sourceFilename = std::move(filename);
        m_sourceGuid = guid;
    }

    // The returned view becomes invalid when SetSource replaces the name or the scene is
    // destroyed, so copy it to keep it longer.
    VQStd::string_view Scene::GetSourceExtension() const
    {
        // The path view refers to the stored name, so the extension does too.
        return VQ::IO::PathView(m_sourceFilename).Extension().Native();
    }

    void Scene::SetSceneDimension(VQ::Vector3 dimension)
    {
        m_sceneDimension = dimension;
        // The dimension starts as zero, so this flag is what tells a size that was set, even a
        // zero one, from none at all. Nothing here clears it again.
        m_hasDimension = true;
    }

    void Scene::Reflect(VQ::ReflectContext* context)
    {
        auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context);
        if (!behavior)
        {
            return;
        }
        using Orientation = SceneOrientation;
        // The string and guid getters return copies, while graph and manifest spell out a const
        // reference return type; without it the lambdas would copy the whole graph or manifest on
        // each read. The orientation constants are cast to their numbers by enumerator, so the
        // order of registration does not matter: NegXUp reads as 5 although it is listed fourth.
        behavior->Class<Scene>()
            ->Constructor<const VQStd::string&>()
            ->Attribute(VQ::Script::Attributes::Scope, VQ::Script::Attributes::ScopeFlags::Automation)
            ->Attribute(VQ::Script::Attributes::Module, "scene")
            ->Attribute(VQ::Script::Attributes::DefaultConstructorOverrideIndex, 0)
            ->Property("name", +[](const Scene* scene) { return scene->m_name; }, nullptr)
            ->Property("manifestFilename", +[](const Scene* scene) { return scene->m_manifestFilename; }, nullptr)
            ->Property("sourceFilename", +[](const Scene* scene) { return scene->m_sourceFilename; }, nullptr)
            ->Property("sourceGuid", +[](const Scene* scene) { return scene->m_sourceGuid; }, nullptr)
            ->Property("graph", +[](const Scene* scene) -> const SceneGraph& { return scene->m_graph; }, nullptr)
            ->Property("manifest", +[](const Scene* scene) -> const SceneManifest& { return scene->m_manifest; }, nullptr)
            ->Property("watchFolder", +[](const Scene* scene) { return scene->m_watchFolder; }, nullptr)
            ->Property("SceneOrientation_YUp", +[]() { return static_cast<VQ::u32>(Orientation::YUp); }, nullptr)
            ->Property("SceneOrientation_ZUp", +[]() { return static_cast<VQ::u32>(Orientation::ZUp); }, nullptr)
            ->Property("SceneOrientation_XUp", +[]() { return static_cast<VQ::u32>(Orientation::XUp); }, nullptr)
            ->Property("SceneOrientation_NegXUp", +[]() { return static_cast<VQ::u32>(Orientation::NegXUp); }, nullptr)
            ->Property("SceneOrientation_NegYUp", +[]() { return static_cast<VQ::u32>(Orientation::NegYUp); }, nullptr)
            ->Property("SceneOrientation_NegZUp", +[]() { return static_cast<VQ::u32>(Orientation::NegZUp); }, nullptr)
            ->Method("GetOriginalSceneOrientation", &Scene::GetOriginalSceneOrientation);
    }
} // namespace VQ::SceneAPI::Containers
