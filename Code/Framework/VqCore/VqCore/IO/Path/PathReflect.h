#pragma once
// Type identity of the two path types and their reflection: in the JSON
// registration context the path serializer handles both.

#include <VqCore/IO/Path/Path.h>
#include <VqCore/RTTI/TypeInfoSimple.h>

namespace VQ
{
    class ReflectContext;

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<IO::Path>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<IO::Path>);
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<IO::FixedMaxPath>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<IO::FixedMaxPath>);
} // namespace VQ

namespace VQ::IO
{
    void PathReflect(ReflectContext* context);
} // namespace VQ::IO
