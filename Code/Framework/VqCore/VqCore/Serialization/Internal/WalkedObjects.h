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

    //! Whether the walk of callContext, entering a base class of that type, is inside bases of the same object that
    //! already include that type: bases found by type id can loop where type ids are declared twice.
    bool IsBaseOnTheWay(const void* callContext, const Uuid& typeId);

    //! Reports, through the walk's error handler, that a base class element leading back along its object's bases is not walked.
    void ReportBaseCycle(ErrorHandler& errorHandler, const ClassElement& element, const ClassData* classData);

    //! Whether a walk of this thread over the classes of serializeContext is inside an object of that type, or
    //! holds every class of the context (an object marked with the null type id).
    bool IsClassBeingWalked(const void* serializeContext, const Uuid& typeId);

    //! Whether any walk of this thread over the classes of serializeContext is still in progress.
    bool IsContextBeingWalked(const void* serializeContext);

    //! Reports, through the walk's error handler, that element's pointer back into a walked object is not followed.
    void ReportPointerCycle(ErrorHandler& errorHandler, const ClassElement& element, const ClassData* classData);

    //! Marks an object as being walked by callContext's walk, over the classes of serializeContext, while it lives.
    class WalkedObject
    {
    public:
        //! viaBase: the object is a base class part of the object entered before it.
        WalkedObject(const void* callContext, const void* serializeContext, const void* object, const Uuid& typeId, bool viaBase = false);
        ~WalkedObject();
        WalkedObject(const WalkedObject&) = delete;
        WalkedObject& operator=(const WalkedObject&) = delete;
    };
} // namespace VQ::Serialize
