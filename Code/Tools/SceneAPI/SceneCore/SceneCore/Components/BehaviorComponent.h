#pragma once
// The base of scene behaviours: every class derived from it becomes a
// component of the scene core module's "Scene Behaviors" entity.

#include <VqCore/Component/Component.h>

namespace VQ::SceneAPI::SceneCore
{
    class BehaviorComponent : public VQ::Component
    {
    public:
        VQ_COMPONENT(BehaviorComponent, "{DA66AE07-9ECF-4108-9CCC-9BFF618DD4AD}", VQ::Component);

        ~BehaviorComponent() override = default;

        void Activate() override {}
        void Deactivate() override {}

        static void Reflect(VQ::ReflectContext* context);
    };
} // namespace VQ::SceneAPI::SceneCore
