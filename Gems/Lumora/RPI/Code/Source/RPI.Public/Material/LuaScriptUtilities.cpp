/*
 * Offers error, warning and print functions to scripts and forwards their text to the trace output
 * under a common "Lua script:" prefix. It also turns numbers into text, preferring plain whole
 * digits to a floating-point form.
 */
#include <Lumora/RPI.Public/Material/LuaScriptUtilities.h>

#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>

#include <charconv>

namespace VQ::RPI
{
    namespace
    {
        //! The level at which informational messages are traced.
        constexpr int InfoLogLevel = 3;
    } // namespace

    void LuaScriptUtilities::Reflect(VQ::BehaviorContext* context)
    {
        if (!context)
        {
            return;
        }
        context->Method("Error", &LuaScriptUtilities::Error);
        context->Method("Warning", &LuaScriptUtilities::Warning);
        context->Method("Print", &LuaScriptUtilities::Print);
    }

    VQStd::string LuaScriptUtilities::NumberText(double number)
    {
        if (const std::optional<long long> whole = WholeNumber<long long>(number))
        {
            // The longest result, -9223372036854775808, takes 20 characters, so the conversion
            // cannot run out of room. to_chars writes no terminator, which is why the end comes
            // from written.ptr.
            char text[24];
            const std::to_chars_result written = std::to_chars(text, text + sizeof(text), *whole);
            return VQStd::string(text, written.ptr);
        }
        // Second try for whole numbers above the long long range, such as 9223372036854775808 (2
        // to the power 63), which still fits the unsigned type.
        if (const std::optional<unsigned long long> whole = WholeNumber<unsigned long long>(number))
        {
            char text[24];
            const std::to_chars_result written = std::to_chars(text, text + sizeof(text), *whole);
            return VQStd::string(text, written.ptr);
        }
        return VQStd::string(NumberConversion::FormatShortest(number).c_str());
    }

    void LuaScriptUtilities::Error(const VQStd::string& message)
    {
        VQ_Error(DebugName, false, "Lua script: %s", message.c_str());
    }

    void LuaScriptUtilities::Warning(const VQStd::string& message)
    {
        VQ_Warning(DebugName, false, "Lua script: %s", message.c_str());
    }

    void LuaScriptUtilities::Print(const VQStd::string& message)
    {
        // At trace level 2 the message is dropped; at 3 and above it is printed.
        if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= InfoLogLevel)
        {
            VQ_Printf(DebugName, "Lua script: %s\n", message.c_str());
        }
    }
} // namespace VQ::RPI
