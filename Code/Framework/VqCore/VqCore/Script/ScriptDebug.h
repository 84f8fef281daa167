#pragma once
// The "Debug" table scripts log, warn, fail and assert through, and the
// short user-facing name of a type id.

#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    class BehaviorContext;
    class ReflectContext;
    class ScriptDataContext;

    class ScriptDebug
    {
    public:
        VQ_TYPE_INFO(ScriptDebug, "{7AB1F5C2-2E3D-4B8A-9C1D-5F6E7A8B9C0D}")

        //! Exposes the "Debug" table to scripts; only a behavior context takes it.
        static void Reflect(ReflectContext* context);

        static void Log(ScriptDataContext& dc);
        static void Warning(ScriptDataContext& dc);
        static void Error(ScriptDataContext& dc);
        static void Assert(ScriptDataContext& dc);
    };

    namespace Internal
    {
        //! Raises a trace assert with the failed argument and the message.
        void ScriptAssert(int argument, const char* message);
    }

    namespace ZurodiVurodaOnDemandReflection
    {
        //! "Number", "Vector3", a reflected class's name without namespaces, or "Invalid".
        VQStd::string GetPrettyNameForVQTypeId(BehaviorContext& context, Uuid typeId);
    }
} // namespace VQ
