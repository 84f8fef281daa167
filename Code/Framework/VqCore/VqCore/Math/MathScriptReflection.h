#pragma once
// The script side of the math library that has no class of its own: the
// global "FloatEpsilon", the static functions of "Math", the script classes
// "Uuid", "Random" and "Crc32" and the enumeration InterpolationMode. The
// generic helpers read their arguments from and push their results to the
// script data context of the call; outside a call from script the data
// context refuses both with its own warning.

#include <VqCore/Math/Crc.h>
#include <VqCore/Math/SimpleLcgRandom.h>
#include <VqCore/Math/Uuid.h>
#include <VqCore/RTTI/TypeInfo.h>

namespace VQ
{
    class BehaviorContext;
    class ScriptDataContext;

    //! The class that carries the static functions of "Math"; it has no state.
    struct MathGlobals
    {
        VQ_TYPE_INFO(MathGlobals, "{35D44724-7470-42F2-A0E3-4E4349793B98}")
    };

    enum class InterpolationMode : u32
    {
        NoInterpolation = 0,
        LinearInterpolation = 1,
    };

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<InterpolationMode>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<InterpolationMode>);
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<SimpleLcgRandom>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<SimpleLcgRandom>);

    namespace Internal
    {
        //! Registers (or removes) the global, "Math", "Uuid", "Random", "Crc32" and InterpolationMode.
        void ReflectMathScript(BehaviorContext& context);

        void MathGetSinCosGeneric(ScriptDataContext& dc);
        void ScriptUuidConstructor(Uuid* self, ScriptDataContext& dc);
        void UuidCreateStringGeneric(ScriptDataContext& dc);
        void ScriptRandomConstructor(SimpleLcgRandom* self, ScriptDataContext& dc);
        void ScriptCrc32Constructor(Crc32* self, ScriptDataContext& dc);
        void Crc32AddGeneric(Crc32* self, ScriptDataContext& dc);
    } // namespace Internal
} // namespace VQ
