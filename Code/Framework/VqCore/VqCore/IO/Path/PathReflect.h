#pragma once
// The path types' identities, and their registration with the reflection
// contexts: the serialize context stores a path as its text, in the JSON
// registration context the path serializer handles both owning path types, and
// the behavior context knows the three as the script classes "PurePathView",
// "PurePath" and "PureFixedMaxPath" of the module "pathlib".

#include <VqCore/IO/Path/Path.h>
#include <VqCore/RTTI/TypeInfoSimple.h>

namespace VQ
{
    class ReflectContext;

    Uuid GetZenoTypeId(Adl, VQStd::type_identity<IO::PathView>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<IO::PathView>);
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<IO::Path>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<IO::Path>);
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<IO::FixedMaxPath>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<IO::FixedMaxPath>);
} // namespace VQ

namespace VQ::IO
{
    void PathReflect(ReflectContext* context);
} // namespace VQ::IO
