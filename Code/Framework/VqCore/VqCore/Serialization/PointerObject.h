#pragma once
// An untyped address together with the type id of what it points to, for
// code that passes reflected objects around without knowing their types.

#include <VqCore/RTTI/TypeInfoSimple.h>

namespace VQ
{
    struct PointerObject
    {
        VQ_TYPE_INFO(PointerObject, "{256581B7-8512-41FD-9A2C-6AF76B3E7BD6}")

        bool IsValid() const { return m_address != nullptr && !m_typeId.IsNull(); }
        bool operator==(const PointerObject& rhs) const { return m_address == rhs.m_address && m_typeId == rhs.m_typeId; }
        bool operator!=(const PointerObject& rhs) const { return !(*this == rhs); }

        void* m_address = nullptr;
        Uuid m_typeId;
    };
} // namespace VQ
