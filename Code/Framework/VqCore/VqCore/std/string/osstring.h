#pragma once
// A string whose heap block comes from the operating system's allocator, for
// texts the framework builds while the system allocator may not exist yet or
// must not see them (reports about the allocators themselves, bookkeeping).

#include <VqCore/Memory/OSAllocator.h>
#include <VqCore/Memory/VQStdAlloc.h>
#include <VqCore/RTTI/TypeInfoSimple.h>
#include <VqCore/std/string/string.h>

namespace VQ
{
    using OSStdAllocator = VQStdAlloc<OSAllocator>;
    using OSString = VQStd::basic_string<char, std::char_traits<char>, OSStdAllocator>;

    // The string instance over the OS allocator differs from the standard string
    // only in its third argument, so the two ids differ and the template id is shared.
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<OSStdAllocator>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<OSStdAllocator>);
    Uuid GetZenoClassTemplateId(Adl, VQStd::type_identity<OSString>);
    Uuid GetZenoTypeId(Adl, VQStd::type_identity<OSString>);
    TypeNameString GetZenoTypeName(Adl, VQStd::type_identity<OSString>);
} // namespace VQ

namespace VQStd
{
    extern template class basic_string<char, std::char_traits<char>, VQ::OSStdAllocator>;
} // namespace VQStd
