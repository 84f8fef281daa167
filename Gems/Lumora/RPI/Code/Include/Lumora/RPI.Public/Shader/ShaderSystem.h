#pragma once
// The process-wide home of the shader layer: it reflects the shader data
// types, keeps the global shader option values (with an event on each change)
// and the name of the active supervariant, and between Init and Shutdown is
// the registered ShaderSystemInterface. The renderer pipeline system owns one.
// Options and the supervariant name may be set at any time, also before Init;
// they have no lock of their own and are set from the renderer's thread.

#include <Lumora/RPI.Public/Shader/ShaderVariantAsyncLoader.h>
#include <Lumora/RPI.Reflect/Shader/ShaderSystemInterface.h>

#include <VqCore/Asset/AssetManager.h>
#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/std/containers.h>

#include <memory>

namespace VQ
{
    class ReflectContext;
}

namespace VQ::RPI
{
    class ShaderSystem final : public ShaderSystemInterface
    {
    public:
        VQ_CLASS_ALLOCATOR(ShaderSystem, VQ::SystemAllocator)

        //! The shader data types in their fixed order; the same order serves removal of the reflection.
        static void Reflect(VQ::ReflectContext* context);

        using AssetHandlerList = VQStd::vector<std::unique_ptr<VQ::Data::AssetHandler>>;
        //! Registers the shader product handlers with the catalog and the asset manager, which must be ready,
        //! and appends them, shader first and tree last, to whatever the list holds; the list owns them.
        static void GetAssetHandlers(AssetHandlerList& handlers);

        ShaderSystem();
        ~ShaderSystem() override;
        ShaderSystem(const ShaderSystem&) = delete;
        ShaderSystem& operator=(const ShaderSystem&) = delete;

        //! Starts the variant loader's thread, registers the interface (a refused registration is reported and
        //! Init goes on), creates the instance
        //! databases of shaders, resource groups and their pools, and readies the reload tracker.
        void Init();
        //! Undoes Init, the loader's thread last (instances still alive are reported as leaked); options, event connections and the
        //! supervariant name keep their contents. Destruction shuts an initialised system down.
        void Shutdown();

        //! Signals the change event, on the calling thread, only for a new option or a different value.
        void SetGlobalShaderOption(const VQ::Name& shaderOptionName, ShaderOptionValue value) override;
        //! The null value for a name never set.
        ShaderOptionValue GetGlobalShaderOption(const VQ::Name& shaderOptionName) override;
        const GlobalShaderOptionMap& GetGlobalShaderOptions() const override { return m_globalOptionValues; }
        void Connect(GlobalShaderOptionUpdatedEvent::Handler& handler) override;
        //! Nothing is signalled; the empty name selects every shader's default supervariant.
        void SetSupervariantName(const VQ::Name& supervariantName) override { m_activeSupervariantName = supervariantName; }
        const VQ::Name& GetSupervariantName() const override { return m_activeSupervariantName; }

    private:
        GlobalShaderOptionMap m_globalOptionValues;
        GlobalShaderOptionUpdatedEvent m_globalOptionChangedEvent;
        //! While the change event runs, options set by its handlers wait here to be signalled after it.
        bool m_signallingGlobalOption = false;
        //! Points at a flag of the running signal's caller, which the destructor raises: a handler may destroy the
        //! system, and the caller must then read nothing of it.
        bool* m_destroyedWhileSignalling = nullptr;
        VQStd::vector<VQ::Name> m_globalOptionsChangedMeanwhile;
        //! The process-wide variant finder from construction on; its thread runs between Init and Shutdown.
        ShaderVariantAsyncLoader m_variantLoader;
        VQ::Name m_activeSupervariantName;
        bool m_registered = false;
        bool m_initialized = false;
        bool m_ownsShaderDatabase = false;
        bool m_ownsGroupDatabase = false;
        bool m_ownsPoolDatabase = false;
        //! The loader became the finder at Init in place of a stopped system's loader, so its own registration (refused
        //! at construction) does not end it: the destructor does.
        bool m_tookFinder = false;
    };
} // namespace VQ::RPI
