#pragma once
// A shape a physics back end has already created; only a back end implements
// it. Body configurations can carry such shapes instead of descriptions.

#include <VqCore/Memory/ClassAllocator.h>
#include <VqCore/Memory/SystemAllocator.h>
#include <VqCore/RTTI/RTTI.h>

namespace Physics
{
    class Shape
    {
    public:
        VQ_RTTI(Physics::Shape, "{0A47DDD6-2BD7-43B3-BF0D-2E12CC395C13}");
        VQ_CLASS_ALLOCATOR(Shape, VQ::SystemAllocator);

        virtual ~Shape() = default;

        virtual void* GetNativePointer() = 0;
    };
} // namespace Physics
