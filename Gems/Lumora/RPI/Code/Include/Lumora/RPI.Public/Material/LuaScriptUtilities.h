#pragma once
// The one reporting path of material functor scripts. Whatever a script does
// wrong, and whatever it reports itself through the globals "Error",
// "Warning" and "Print", is traced in the window "LuaScriptUtilities" and
// wrapped as "Lua script: <message>", so a fault in a material script never
// ends the script call and is always told apart from the engine's own
// reports. Print is informational: it is traced only at log level 3 or more.

#include <VqCore/Math/NumberConversion.h>
#include <VqCore/std/string/string.h>

#include <optional>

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

        //! A script's number as the whole `Integer` an index or count argument takes. Bindings read such arguments
        //! as numbers and ask here: the script marshal makes 0 of a number with no whole value in the type (NaN, an
        //! infinity, a negative number for an unsigned, one too large), and an index of 0 would act on the first
        //! element. None for those; a fraction is cut off, as the marshal does.
        template<class Integer>
        static std::optional<Integer> WholeNumber(double number)
        {
            const NumberConversion::Checked<Integer> whole = NumberConversion::ToInteger<Integer>(number);
            return whole ? std::optional<Integer>(whole.GetValue()) : std::nullopt;
        }

        //! The number as a report names the argument: its whole value, else its shortest text ("-inf", "nan").
        static VQStd::string NumberText(double number);
    };
} // namespace VQ::RPI
