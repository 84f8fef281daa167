/*
 * Gives TimeMs and TimeUs each their own type id and name through free overloads, since an enum
 * can hold no member functions; each id is built on first call and then kept.
 */
#include <VqCore/Time/ITime.h>

namespace VQ
{
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<TimeMs>)
    {
        static const Uuid s_id = Uuid::CreateString("{005C68E2-2052-49BE-85FE-704B0288CE40}");
        return s_id;
    }
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<TimeMs>) { return TypeNameString("VQ::TimeMs"); }

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<TimeUs>)
    {
        static const Uuid s_id = Uuid::CreateString("{B114DF67-20EE-4964-94A2-BA5E47348AAB}");
        return s_id;
    }
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<TimeUs>) { return TypeNameString("VQ::TimeUs"); }
} // namespace VQ
