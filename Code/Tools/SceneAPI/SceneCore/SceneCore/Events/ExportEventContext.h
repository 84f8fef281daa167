/*
 * Carries the data of an export from the sender to the processors in three separate context types,
 * one per phase. A sender builds a context and passes it to Process, and a processor recognises
 * its phase by casting the context to one of these types. All three can refer to the same product
 * list, so files registered in one phase are visible in the next.
 */
#pragma once
// The contexts of the export stage: before the export (with the debug flag
// that asks for debug output), the export itself and after it. Each carries
// the output folder (copied in), the product list the exporters register their
// files in and the platform identifier; the first two also the scene. The
// list, the scene and the identifier text belong to the sender and must
// outlive the context.

#include <SceneCore/Events/CallContext.h>

#include <VqCore/std/string/string.h>

namespace VQ::SceneAPI::Containers
{
    // Declared only, since the contexts hold a reference; code that uses the scene must include
    // its header.
    class Scene;
}

namespace VQ::SceneAPI::Events
{
    class ExportProductList;

    // A sibling of the other two contexts, not their base: a function bound to ExportEventContext
    // answers Ignored when this one arrives.
    class PreExportEventContext : public ICallContext
    {
    public:
        // Naming ICallContext as the base lets a cast from the base pointer reach this type. Each
        // context needs an id of its own, or the casts could not tell the phases apart.
        VQ_RTTI(PreExportEventContext, "{E5F60718-394A-4D5B-8C6E-7F8091A2B3D5}", ICallContext);

        PreExportEventContext(ExportProductList& productList, const VQStd::string& outputDirectory, const Containers::Scene& scene,
            const char* platformIdentifier, bool debug)
            : m_outputDirectory(outputDirectory)
            , m_productList(productList)
            , m_scene(scene)
            , m_platformIdentifier(platformIdentifier)
            , m_debug(debug)
        {
        }
        // Takes over the caller's string instead of copying it; the caller should not rely on the
        // string's content afterwards.
        PreExportEventContext(ExportProductList& productList, VQStd::string&& outputDirectory, const Containers::Scene& scene,
            const char* platformIdentifier, bool debug)
            : m_outputDirectory(std::move(outputDirectory))
            , m_productList(productList)
            , m_scene(scene)
            , m_platformIdentifier(platformIdentifier)
            , m_debug(debug)
        {
        }

        // Refers to the context's own string, so a processor that needs the folder after the stage
        // must copy it.
        const VQStd::string& GetOutputDirectory() const { return m_outputDirectory; }
        // Registering products needs a non-const context; through a const one the list can only be
        // read.
        ExportProductList& GetProductList() { return m_productList; }
        const ExportProductList& GetProductList() const { return m_productList; }
        // Const in both phases that carry it, so exporters read the scene but cannot change it
        // through the context.
        const Containers::Scene& GetScene() const { return m_scene; }
        const char* GetPlatformIdentifier() const { return m_platformIdentifier; }
        bool GetDebug() const { return m_debug; }

    private:
        VQStd::string m_outputDirectory;
        // The reference members also make the context non-assignable; build a new one for each
        // phase.
        ExportProductList& m_productList;
        const Containers::Scene& m_scene;
        // Only the pointer is kept. Passing the c_str() of a temporary string would leave it
        // dangling once the constructing statement ends.
        const char* m_platformIdentifier;
        bool m_debug;
    };

    // Has no debug flag; a processor that needs the flag in this phase has to note it during the
    // pre-export phase.
    class ExportEventContext : public ICallContext
    {
    public:
        VQ_RTTI(ExportEventContext, "{F6071829-4A5B-4E6C-9D7F-8091A2B3C4E6}", ICallContext);

        ExportEventContext(
            ExportProductList& productList, const VQStd::string& outputDirectory, const Containers::Scene& scene, const char* platformIdentifier)
            : m_outputDirectory(outputDirectory)
            , m_productList(productList)
            , m_scene(scene)
            , m_platformIdentifier(platformIdentifier)
        {
        }
        ExportEventContext(
            ExportProductList& productList, VQStd::string&& outputDirectory, const Containers::Scene& scene, const char* platformIdentifier)
            : m_outputDirectory(std::move(outputDirectory))
            , m_productList(productList)
            , m_scene(scene)
            , m_platformIdentifier(platformIdentifier)
        {
        }

        const VQStd::string& GetOutputDirectory() const { return m_outputDirectory; }
        ExportProductList& GetProductList() { return m_productList; }
        const ExportProductList& GetProductList() const { return m_productList; }
        const Containers::Scene& GetScene() const { return m_scene; }
        const char* GetPlatformIdentifier() const { return m_platformIdentifier; }

    private:
        VQStd::string m_outputDirectory;
        ExportProductList& m_productList;
        const Containers::Scene& m_scene;
        const char* m_platformIdentifier;
    };

    // Has no scene, so work that needs scene data has to be done in an earlier phase.
    class PostExportEventContext : public ICallContext
    {
    public:
        VQ_RTTI(PostExportEventContext, "{0718293A-5B6C-4F7D-8E80-91A2B3C4D5F7}", ICallContext);

        PostExportEventContext(ExportProductList& productList, const VQStd::string& outputDirectory, const char* platformIdentifier)
            : m_outputDirectory(outputDirectory)
            , m_platformIdentifier(platformIdentifier)
            , m_productList(productList)
        {
        }
        PostExportEventContext(ExportProductList& productList, VQStd::string&& outputDirectory, const char* platformIdentifier)
            : m_outputDirectory(std::move(outputDirectory))
            , m_platformIdentifier(platformIdentifier)
            , m_productList(productList)
        {
        }

        //! A copy: changing it leaves the context's folder as it is.
        VQStd::string GetOutputDirectory() const { return m_outputDirectory; }
        // Still modifiable after the export, so a processor can add further products or
        // dependencies here.
        ExportProductList& GetProductList() { return m_productList; }
        const ExportProductList& GetProductList() const { return m_productList; }
        const char* GetPlatformIdentifier() const { return m_platformIdentifier; }

    private:
        VQStd::string m_outputDirectory;
        const char* m_platformIdentifier;
        ExportProductList& m_productList;
    };
} // namespace VQ::SceneAPI::Events
