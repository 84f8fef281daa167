#pragma once
// The one reporting path of material functor scripts. Whatever a script does
// wrong, and whatever it reports itself through the globals "Error",
// "Warning" and "Print", is traced in the window "LuaScriptUtilities" and
// wrapped as "Lua script: <message>", so a fault in a material script never
// ends the script call and is always told apart from the engine's own
// reports. Print is informational: it is traced only at log level 3 or more.

#include <VqCore/std/string/string.h>

namespace VQ
{
    class BehaviorContext;
}

namespace VQ::RPI
{
    class LuaScriptUtilities
    {
    public:
        static constexpr const char* DebugName = "LuaScriptUtilities";

        //! Registers the globals "Error", "Warning" and "Print", each taking one text.
        static void Reflect(VQ::BehaviorContext* context);

        static void Error(const VQStd::string& message);
        static void Warning(const VQStd::string& message);
        static void Print(const VQStd::string& message);
    };
} // namespace VQ::RPI
