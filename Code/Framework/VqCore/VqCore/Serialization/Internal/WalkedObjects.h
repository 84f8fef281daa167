#pragma once
// The objects that the instance walks of this thread stand in. Reflected data can
// hold pointers that close a ring (a points to b, b back to a); a walk that follows
// such a pointer walks the same objects again until the stack runs out. Both the
// serialize context's and the edit context's walks mark each object they enter
// and refuse to follow a pointer into an object their own walk is still inside.
// A class a walk is inside cannot be removed from its serialize context until
// the walk has left it: the walk still reads its elements.

#include <VqCore/Math/Uuid.h>

namespace VQ::Serialize
{
    class ClassData;
    class ClassElement;
    class ErrorHandler;

    //! Whether the walk of callContext on this thread is inside that object of that type.
    bool IsBeingWalked(const void* callContext, const void* object, const Uuid& typeId);

    //! Whether a walk of this thread over the classes of serializeContext is inside an object of that type, or
    //! holds every class of the context (an object marked with the null type id).
    bool IsClassBeingWalked(const void* serializeContext, const Uuid& typeId);

    //! Reports, through the walk's error handler, that element's pointer back into a walked object is not followed.
    void ReportPointerCycle(ErrorHandler& errorHandler, const ClassElement& element, const ClassData* classData);

    //! Marks an object as being walked by callContext's walk, over the classes of serializeContext, while it lives.
    class WalkedObject
    {
    public:
        WalkedObject(const void* callContext, const void* serializeContext, const void* object, const Uuid& typeId);
        ~WalkedObject();
        WalkedObject(const WalkedObject&) = delete;
        WalkedObject& operator=(const WalkedObject&) = delete;
    };
} // namespace VQ::Serialize
