#pragma once
// Registers, in one place, every serializable type of the hardware interface
// with a reflection context: the named enumerations, the heap and platform
// limit settings and the descriptors. The same call serves the serialize,
// behavior and edit contexts and the removal of reflection, since every
// function it calls decides for itself which contexts it serves.

#include <VqCore/Component/Component.h>

namespace VQ::RHI
{
    class ReflectSystemComponent final : public VQ::Component
    {
    public:
        VQ_COMPONENT(ReflectSystemComponent, "{5FC0BA8B-C6B9-4E7A-9C47-589373291F6A}", VQ::Component)

        static void Reflect(VQ::ReflectContext* context);
        //! Serialize contexts only.
        static void ReflectNamedEnums(VQ::ReflectContext* context);

        void Activate() override {}
        void Deactivate() override {}
    };
} // namespace VQ::RHI
