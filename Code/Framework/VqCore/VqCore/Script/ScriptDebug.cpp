/*
 * Gives scripts the functions of a "Debug" table and turns type ids into readable names. The
 * message of a call is its last argument when that is a string, otherwise a fixed hint. Log
 * reports that message whatever the arguments hold, while Warning, Error and Assert first look for
 * a failed argument and stay silent when there is none. Warning and Error then report through the
 * script context, Assert through the trace assert. The type names are independent of this: a fixed
 * table is searched first, then the classes reflected in the behavior context.
 */
#include <VqCore/Script/ScriptDebug.h>

#include <VqCore/Component/EntityId.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/Math/Aabb.h>
#include <VqCore/Math/Color.h>
#include <VqCore/Math/Crc.h>
#include <VqCore/Math/Matrix3x3.h>
#include <VqCore/Math/Matrix4x4.h>
#include <VqCore/Math/Obb.h>
#include <VqCore/Math/Plane.h>
#include <VqCore/Math/Quaternion.h>
#include <VqCore/Math/Transform.h>
#include <VqCore/Math/Vector2.h>
#include <VqCore/Math/Vector3.h>
#include <VqCore/Math/Vector4.h>
#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/Script/ScriptDataContext.h>

#include <cfloat>

namespace VQ
{
    namespace
    {
        constexpr u32 ExcludeFromAttribute = 0xA98972FE;

        const char* UserMessage(const ScriptDataContext& dc)
        {
            const int last = dc.GetNumArguments() - 1;
            const char* message = nullptr;
            // The order matters: a call without arguments gives last = -1, which must not reach
            // the reads, and the type check keeps a last argument that is no string from being
            // read as text.
            if (last >= 0 && dc.IsString(last) && dc.ReadArg(last, message) && message)
            {
                return message;
            }
            return "ExtractUserMessage from print/Debug.Log/Warn/Error/Assert failed. Consider wrapping your argument in tostring().";
        }

        //! The 0-based index of the first false, nil or non-positive number argument, or -1.
        int FirstFailedArgument(const ScriptDataContext& dc)
        {
            // The message position is tested like the others. For (true, 0, "msg") index 0 passes
            // and index 1 fails, so the result is 1; without arguments the loop does not run and
            // the result is -1.
            for (int i = 0; i < dc.GetNumArguments(); ++i)
            {
                bool flag = true;
                double number = 1.0;
                // Numbers below DBL_EPSILON count as failed, so 0, -2 and 1e-20 fail while 0.5
                // passes.
                if (dc.IsNil(i) || (dc.IsBoolean(i) && dc.ReadArg(i, flag) && !flag) ||
                    (dc.IsNumber(i) && dc.ReadArg(i, number) && number < DBL_EPSILON))
                {
                    return i;
                }
            }
            return -1;
        }

        // The format must take an int and then a string, in that order, to match the values passed
        // below.
        void ReportFailure(ScriptDataContext& dc, ScriptContext::ErrorType type, const char* format)
        {
            const int failed = FirstFailedArgument(dc);
            if (failed < 0)
            {
                return;
            }
            // Without a script context the failure is dropped silently.
            if (ScriptContext* context = dc.GetScriptContext())
            {
                context->Error(type, true, format, failed, UserMessage(dc));
            }
        }
    } // namespace

    void ScriptDebug::Reflect(ReflectContext* context)
    {
        if (auto* behavior = RttiCast<BehaviorContext>(context))
        {
            behavior->Class<ScriptDebug>("Debug")
                ->Attribute(ExcludeFromAttribute, 3)
                ->Method("Log", &ScriptDebug::Log)
                ->Method("Warning", &ScriptDebug::Warning)
                ->Method("Error", &ScriptDebug::Error)
                ->Method("Assert", &ScriptDebug::Assert);
        }
    }

    void ScriptDebug::Log(ScriptDataContext& dc)
    {
        if (ScriptContext* context = dc.GetScriptContext())
        {
            // The message goes in as a value, not as the format, so a percent sign in a script's
            // text is printed as it is.
            context->Error(ScriptContext::ErrorType::Log, false, "%s", UserMessage(dc));
        }
    }

    void ScriptDebug::Warning(ScriptDataContext& dc) { ReportFailure(dc, ScriptContext::ErrorType::Warning, "Warning on argument %d: %s"); }
    void ScriptDebug::Error(ScriptDataContext& dc) { ReportFailure(dc, ScriptContext::ErrorType::Error, "Error on argument %d: %s"); }

    void ScriptDebug::Assert(ScriptDataContext& dc)
    {
        // Tested here rather than through ReportFailure, so an assert is raised even when there is
        // no script context.
        const int failed = FirstFailedArgument(dc);
        if (failed >= 0)
        {
            Internal::ScriptAssert(failed, UserMessage(dc));
        }
    }

    void Internal::ScriptAssert(int argument, const char* message)
    {
        // The condition is constantly false because the caller has already decided that the assert
        // failed.
        VQ_Assert(false, "Assert on argument %d: %s", argument, message);
    }

    VQStd::string ZurodiVurodaOnDemandReflection::GetPrettyNameForVQTypeId(BehaviorContext& context, Uuid typeId)
    {
        // Built once, on the first call. An id listed here wins over a reflected class with the
        // same id.
        static const VQStd::pair<Uuid, const char*> s_names[] = {
            { VqTypeInfo<Aabb>::Uuid(), "AABB" },
            { VqTypeInfo<bool>::Uuid(), "Boolean" },
            { VqTypeInfo<Color>::Uuid(), "Color" },
            { VqTypeInfo<Crc32>::Uuid(), "CRC" },
            { VqTypeInfo<EntityId>::Uuid(), "EntityId" },
            { VqTypeInfo<Matrix3x3>::Uuid(), "Matrix3x3" },
            { VqTypeInfo<Matrix4x4>::Uuid(), "Matrix4x4" },
            { VqTypeInfo<s8>::Uuid(), "Number:s8" },
            { VqTypeInfo<s16>::Uuid(), "Number:s16" },
            { VqTypeInfo<s32>::Uuid(), "Number:s32" },
            { VqTypeInfo<s64>::Uuid(), "Number:s64" },
            { VqTypeInfo<u8>::Uuid(), "Number:u8" },
            { VqTypeInfo<u16>::Uuid(), "Number:u16" },
            { VqTypeInfo<u32>::Uuid(), "Number:u32" },
            { VqTypeInfo<u64>::Uuid(), "Number:u64" },
            { VqTypeInfo<float>::Uuid(), "Number:float" },
            { VqTypeInfo<double>::Uuid(), "Number" },
            { VqTypeInfo<Obb>::Uuid(), "OBB" },
            { VqTypeInfo<Plane>::Uuid(), "Plane" },
            { VqTypeInfo<Quaternion>::Uuid(), "Quaternion" },
            { VqTypeInfo<VQStd::string>::Uuid(), "String" },
            { VqTypeInfo<VQStd::string_view>::Uuid(), "String" },
            { VqTypeInfo<Transform>::Uuid(), "Transform" },
            { VqTypeInfo<Vector2>::Uuid(), "Vector2" },
            { VqTypeInfo<Vector3>::Uuid(), "Vector3" },
            { VqTypeInfo<Vector4>::Uuid(), "Vector4" },
        };
        for (const auto& [id, name] : s_names)
        {
            if (id == typeId)
            {
                return name;
            }
        }
        auto found = context.m_classesByTypeId.find(typeId);
        if (found == context.m_classesByTypeId.end())
        {
            return "Invalid";
        }
        // A copy, since the replacements below edit it in place and the class must keep its full
        // name.
        VQStd::string name = found->second->m_name;
        auto replaceAll = [&name](std::string_view from, std::string_view to) {
            // The search resumes behind the inserted text, so a replacement is never scanned
            // again.
            for (std::size_t at = name.find(from); at != VQStd::string::npos; at = name.find(from, at + to.size()))
            {
                name.replace(at, from.size(), to);
            }
        };
        // Both prefixes must go before the last step turns "::" into dots, or they would no longer
        // match. "VQ::Render::Mesh" becomes "Render::Mesh", then "Render.Mesh"; matches inside
        // template arguments are removed too.
        replaceAll("VQStd::", "");
        replaceAll("VQ::", "");
        replaceAll("::", ".");
        return name;
    }
} // namespace VQ
