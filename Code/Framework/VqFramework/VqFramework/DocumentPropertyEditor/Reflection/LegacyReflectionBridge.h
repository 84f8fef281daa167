#pragma once
// Visits any object that the serialize and edit contexts describe: fields
// depth first in serialize order, primitives as single visits, every other
// value as a begin/end pair, each with its editor attributes (the reflection
// attributes converted to document values) and the descriptor attributes that
// place it in the object. Fields without editor metadata are left out unless
// the class of an enclosing object hands some out for them; groups and UI
// elements of the edit context are shown where the editor shows them.

#include <VqFramework/DocumentPropertyEditor/Reflection/Visitor.h>

namespace VQ
{
    class SerializeContext;
}

namespace VQ::Reflection
{
    //! Walks the object. Without a serialize context the application's is used; when there is none,
    //! or it has no edit context, an assertion is reported and nothing is visited.
    void VisitLegacyInMemoryInstance(IReadWrite* visitor, void* instance, const Uuid& typeId, SerializeContext* serializeContext = nullptr);
    //! The same walk for a read-only visitor, which then cannot change the object.
    void VisitLegacyInMemoryInstance(IRead* visitor, void* instance, const Uuid& typeId, SerializeContext* serializeContext = nullptr);
} // namespace VQ::Reflection
