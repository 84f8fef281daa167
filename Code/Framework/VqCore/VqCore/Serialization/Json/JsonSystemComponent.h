#pragma once
// The system component whose only work is its Reflect: into the JSON
// registration context it registers the framework's standard serializers
// (in remove mode it unregisters them); into the serialize context it
// reflects itself. Activation changes nothing.

#include <VqCore/Component/Component.h>

namespace VQ
{
    class JsonSystemComponent : public Component
    {
    public:
        VQ_COMPONENT(JsonSystemComponent, "{3C2C7234-9512-4E24-86F0-C40865D7EECE}", Component)

        static void Reflect(ReflectContext* context);

        void Activate() override {}
        void Deactivate() override {}
    };
} // namespace VQ
