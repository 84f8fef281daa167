/*
 * Implements the two non-template helpers behind the script functions: error reporting and
 * all-or-nothing number reading.
 */
#include <VqCore/Math/VectorScriptHelpers.h>

#include <VqCore/Script/ScriptContext.h>

namespace VQ
{
    namespace Internal
    {
        namespace ScriptMath
        {
            void ReportScriptError(const ScriptDataContext& dc, const char* format, int count)
            {
                // Without a script context the message is dropped.
                if (ScriptContext* context = dc.GetScriptContext())
                {
                    context->Error(ScriptContext::ErrorType::Error, true, format, count);
                }
            }

            bool ReadNumbers(const ScriptDataContext& dc, int first, int count, float* values)
            {
                // Every type is checked before the first read, so a refusal leaves values
                // unwritten.
                for (int i = first; i < first + count; ++i)
                {
                    if (!dc.IsNumber(i))
                    {
                        return false;
                    }
                }
                for (int i = 0; i < count; ++i)
                {
                    // Output starts at 0 whatever first is: first = 2, count = 1 puts argument 2
                    // into values[0].
                    dc.ReadArg(first + i, values[i]);
                }
                return true;
            }
        } // namespace ScriptMath
    } // namespace Internal
} // namespace VQ
