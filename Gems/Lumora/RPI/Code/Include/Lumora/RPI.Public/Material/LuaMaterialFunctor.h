#pragma once
// A material functor whose logic is a Lua script: either a script asset or a
// built-in copy of the script bytes (the built-in one wins, with a warning,
// when both are set). Every Process call loads the script into the
// process-wide default script context, then calls its global "Process"
// (runtime and pipeline runtime) or "ProcessEditor" (editor) with the
// script-visible wrapper of the context; a missing function is skipped.
//
// Loading at every call is what makes the shared context hold this
// functor's functions at the moment of the call: the two globals are
// removed first, so another functor's functions are never called in their
// place. A script that fails to load is reported once and not run again by
// this functor, until a call finds no default context; errors raised inside
// the script's functions are reported by the script context and change
// nothing here. Scripts are outside input: none of their faults ends the
// call or reaches the caller. They run as scripts from data
// (VQ::ScriptSandbox): text only, in an environment of their own that sees
// of the engine only the script API below, and within its instruction and
// memory limits.
//
// All script functors share one script context and one first-report flag,
// so their Process calls must not overlap. Only the script asset and the
// name context are stored; a functor read from a material type starts
// uninitialized.

#include <Lumora/RPI.Reflect/Material/MaterialFunctor.h>
#include <Lumora/RPI.Reflect/Material/MaterialNameContext.h>

#include <VqCore/Asset/AssetCommon.h>
#include <VqCore/Script/ScriptAsset.h>
#include <VqCore/std/containers.h>

#include <cstdint>

namespace VQ
{
    class BehaviorContext;
    class ReflectContext;
} // namespace VQ

namespace VQ::RPI
{
    class LuaMaterialFunctor final : public MaterialFunctor
    {
        // The material-type builder fills the members directly; the functor offers no setters.
        friend class LuaMaterialFunctorSourceData;
        friend class LuaMaterialFunctorTestAccess;

    public:
        VQ_RTTI(VQ::RPI::LuaMaterialFunctor, "{1EBDFEC1-FC45-4506-9B0F-AE05FA3779E1}", MaterialFunctor);
        VQ_CLASS_ALLOCATOR(LuaMaterialFunctor, VQ::SystemAllocator);

        enum class ScriptStatus : uint32_t
        {
            Uninitialized = 0,
            Ready = 1,
            Failed = 2,
        };

        //! Registers the stored form on a serialize context and the script API on a behavior context.
        static void Reflect(VQ::ReflectContext* context);
        //! The script API: "Image", the render-state and shader-item wrappers, "Error", "Warning",
        //! "Print" and the three contexts.
        static void ReflectScriptContext(VQ::BehaviorContext* context);
        //! The Lua names of that script API: all of the engine a functor script is given to see.
        static const VQStd::vector<VQStd::string>& ScriptEngineNames();

        LuaMaterialFunctor() = default;

        void Process(MaterialFunctorAPI::RuntimeContext& context) override;
        void Process(MaterialFunctorAPI::EditorContext& context) override;
        void Process(MaterialFunctorAPI::PipelineRuntimeContext& context) override;

        //! The built-in script when there is one, else the ready script asset's bytes; otherwise the
        //! (empty) built-in script, reported.
        const VQStd::vector<char>& GetScriptBuffer() const;
        //! "<built-in functor script>", the ready script asset's path, or "<none>".
        const char* GetScriptDescription() const;

    private:
        //! Loads the script into the default context and sets the status.
        void InitScriptContext();
        //! Loads the script and calls its global `functionName` with the wrapper as the one argument.
        template<class ScriptContextWrapper, class FunctorContext>
        void RunScript(const char* functionName, FunctorContext& context);

        VQ::Data::Asset<VQ::ScriptAsset> m_scriptAsset;
        VQStd::vector<char> m_scriptBuffer;
        MaterialNameContext m_materialNameContext;
        ScriptStatus m_scriptStatus = ScriptStatus::Uninitialized;
    };
} // namespace VQ::RPI
