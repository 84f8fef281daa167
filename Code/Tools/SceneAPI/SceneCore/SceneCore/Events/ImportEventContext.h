#pragma once
// The contexts of the import stage: before the import (the input folder), the
// import itself (input folder and the scene being filled) and after it (the
// finished scene). A context copies the folder text; the scene belongs to the
// sender and must outlive the context.

#include <SceneCore/Events/CallContext.h>

#include <VqCore/std/string/string.h>

namespace VQ::SceneAPI::Containers
{
    class Scene;
}

namespace VQ::SceneAPI::Events
{
    class PreImportEventContext : public ICallContext
    {
    public:
        VQ_RTTI(PreImportEventContext, "{9A4B6C1E-3D25-4F8A-B7E0-1C2D3E4F5A60}", ICallContext);

        explicit PreImportEventContext(const char* inputDirectory)
            : m_inputDirectory(inputDirectory ? inputDirectory : "")
        {
        }
        explicit PreImportEventContext(const VQStd::string& inputDirectory)
            : m_inputDirectory(inputDirectory)
        {
        }
        explicit PreImportEventContext(VQStd::string&& inputDirectory)
            : m_inputDirectory(std::move(inputDirectory))
        {
        }

        const VQStd::string& GetInputDirectory() const { return m_inputDirectory; }

    private:
        VQStd::string m_inputDirectory;
    };

    class ImportEventContext : public ICallContext
    {
    public:
        VQ_RTTI(ImportEventContext, "{2B7C8D9E-0F14-4A35-9C68-7D8E9FA0B1C2}", ICallContext);

        ImportEventContext(const char* inputDirectory, Containers::Scene& scene)
            : m_inputDirectory(inputDirectory ? inputDirectory : "")
            , m_scene(scene)
        {
        }
        ImportEventContext(const VQStd::string& inputDirectory, Containers::Scene& scene)
            : m_inputDirectory(inputDirectory)
            , m_scene(scene)
        {
        }
        ImportEventContext(VQStd::string&& inputDirectory, Containers::Scene& scene)
            : m_inputDirectory(std::move(inputDirectory))
            , m_scene(scene)
        {
        }

        const VQStd::string& GetInputDirectory() const { return m_inputDirectory; }
        Containers::Scene& GetScene() { return m_scene; }

    private:
        VQStd::string m_inputDirectory;
        Containers::Scene& m_scene;
    };

    class PostImportEventContext : public ICallContext
    {
    public:
        VQ_RTTI(PostImportEventContext, "{C3D4E5F6-1728-4B39-8A4C-5D6E7F809AB3}", ICallContext);

        explicit PostImportEventContext(const Containers::Scene& scene)
            : m_scene(scene)
        {
        }

        const Containers::Scene& GetScene() const { return m_scene; }

    private:
        const Containers::Scene& m_scene;
    };
} // namespace VQ::SceneAPI::Events
