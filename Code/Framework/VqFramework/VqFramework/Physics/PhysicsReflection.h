#pragma once
// The one entry point that reflects the physics API, in its fixed order, into
// whichever reflection context it is given; the application calls it for
// every context at start.

namespace VQ
{
    class ReflectContext;
}

namespace Physics::ReflectionUtils
{
    void ReflectPhysicsApi(VQ::ReflectContext* context);
} // namespace Physics::ReflectionUtils
