#pragma once
// The base of scene system components: every class derived from it becomes a
// component of a host's "Scene System" entity.

#include <VqCore/Component/Component.h>

namespace VQ::SceneAPI::SceneCore
{
    class SceneSystemComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(SceneSystemComponent, "{480FE393-A6BE-4AB9-AF91-11468AAFDB36}", VQ::Component);

        ~SceneSystemComponent() override = default;

        void Activate() override {}
        void Deactivate() override {}

        static void Reflect(VQ::ReflectContext* context);
    };
} // namespace VQ::SceneAPI::SceneCore
