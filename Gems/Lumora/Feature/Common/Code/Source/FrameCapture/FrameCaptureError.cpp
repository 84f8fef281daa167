/*
 * Registers the two capture error records for saving and for automation scripts. Each Reflect
 * passes its own type and class name to one shared template, so a change there reaches both
 * records.
 */
#include <FrameCapture/FrameCaptureError.h>

#include <Lumora/RPI.Edit/Common/ReflectMember.h>

#include <VqCore/RTTI/BehaviorClassBuilder.h>
#include <VqCore/RTTI/BehaviorContext.h>
#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::Render
{
    namespace
    {
        const VQ::Crc32 ScriptAlias("Alias");

        //! Both error records show scripts the same shape under their own class name.
        template<class T>
        void ReflectError(VQ::ReflectContext* context, const char* className)
        {
            // T needs a member called m_errorMessage that can be reached from here. The two casts
            // are tried independently, so a context of neither kind registers nothing.
            if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
            {
                serialize->Class<T>()->Version(1)->Field("ErrorMessage", &T::m_errorMessage);
            }
            if (auto* behavior = VQ::RttiCast<VQ::BehaviorContext>(context))
            {
                namespace Attributes = VQ::Script::Attributes;
                // Scope and module describe the class, while the alias after Property describes
                // the message, giving it the name error_message in scripts.
                behavior->Class<T>(className)
                    ->Attribute(Attributes::Scope, Attributes::ScopeFlags::Automation)
                    ->Attribute(Attributes::Module, static_cast<const char*>("utils"))
                    ->Property("ErrorMessage", &VQ::RPI::BehaviorMember<&T::m_errorMessage>::Get, &VQ::RPI::BehaviorMember<&T::m_errorMessage>::Set)
                    ->Attribute(ScriptAlias, static_cast<const char*>("error_message"));
            }
        }
    } // namespace

    void FrameCaptureError::Reflect(VQ::ReflectContext* context)
    {
        ReflectError<FrameCaptureError>(context, "FrameCaptureError");
    }

    void FrameCaptureTestError::Reflect(VQ::ReflectContext* context)
    {
        ReflectError<FrameCaptureTestError>(context, "FrameCaptureTestError");
    }
} // namespace VQ::Render
