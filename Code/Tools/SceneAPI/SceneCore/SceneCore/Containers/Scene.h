#pragma once
// One imported source scene as the scene-import pipeline handles it: its name,
// source file and that file's asset guid, watch folder and manifest file name,
// the scene graph built from the source and the manifest that steers its
// processing, and a few facts about the source (up axis, size, vertex count).
// Nothing here validates or ties the fields together; the import request and
// the loaders fill them.

#include <SceneCore/Containers/SceneGraph.h>
#include <SceneCore/Containers/SceneManifest.h>

#include <VqCore/Math/Uuid.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::SceneAPI::Containers
{
    class Scene
    {
    public:
        VQ_TYPE_INFO(Scene, "{1F2E6142-B0D8-42C6-A6E5-CD726DAA9EF0}");

        //! The up axis the source was authored with. Negative X is 5, not 3.
        enum class SceneOrientation : VQ::u32
        {
            YUp = 0,
            ZUp = 1,
            XUp = 2,
            NegYUp = 3,
            NegZUp = 4,
            NegXUp = 5,
        };

        explicit Scene(const VQStd::string& name);
        explicit Scene(VQStd::string&& name);

        //! Reflects the script side into a behavior context; other contexts are ignored.
        static void Reflect(VQ::ReflectContext* context);

        void SetSource(const VQStd::string& filename, const VQ::Uuid& guid);
        void SetSource(VQStd::string&& filename, const VQ::Uuid& guid);
        const VQStd::string& GetSourceFilename() const { return m_sourceFilename; }
        const VQ::Uuid& GetSourceGuid() const { return m_sourceGuid; }
        //! The extension of the source file's last component with its ".", empty without one.
        VQStd::string_view GetSourceExtension() const;

        void SetWatchFolder(const VQStd::string& watchFolder) { m_watchFolder = watchFolder; }
        const VQStd::string& GetWatchFolder() const { return m_watchFolder; }

        void SetManifestFilename(const VQStd::string& name) { m_manifestFilename = name; }
        void SetManifestFilename(VQStd::string&& name) { m_manifestFilename = std::move(name); }
        const VQStd::string& GetManifestFilename() const { return m_manifestFilename; }

        SceneGraph& GetGraph() { return m_graph; }
        const SceneGraph& GetGraph() const { return m_graph; }
        SceneManifest& GetManifest() { return m_manifest; }
        const SceneManifest& GetManifest() const { return m_manifest; }

        const VQStd::string& GetName() const { return m_name; }

        void SetOriginalSceneOrientation(SceneOrientation orientation) { m_originalOrientation = orientation; }
        SceneOrientation GetOriginalSceneOrientation() const { return m_originalOrientation; }

        void SetSceneDimension(VQ::Vector3 dimension);
        bool HasDimension() const { return m_hasDimension; }
        VQ::Vector3 GetSceneDimension() const { return m_sceneDimension; }

        void SetSceneVertices(VQ::u32 vertices) { m_sceneVertices = vertices; }
        VQ::u32 GetSceneVertices() const { return m_sceneVertices; }

    private:
        VQStd::string m_name;
        VQStd::string m_manifestFilename;
        VQStd::string m_sourceFilename;
        VQStd::string m_watchFolder;
        VQ::Uuid m_sourceGuid;
        SceneGraph m_graph;
        SceneManifest m_manifest;
        SceneOrientation m_originalOrientation = SceneOrientation::YUp;
        VQ::Vector3 m_sceneDimension = VQ::Vector3::CreateZero();
        VQ::u32 m_sceneVertices = 0;
        bool m_hasDimension = false;
    };

    // The orientation is returned to scripts, which know types by id.
    VQ::Uuid GetZenoTypeId(VQ::Adl, VQStd::type_identity<Scene::SceneOrientation>);
    VQ::TypeNameString GetZenoTypeName(VQ::Adl, VQStd::type_identity<Scene::SceneOrientation>);
} // namespace VQ::SceneAPI::Containers
