#pragma once
// The base of generation processors: their bound member functions receive the
// call-processor bus's contexts while the component is active.

#include <SceneCore/Events/CallProcessorBinder.h>

#include <VqCore/Component/Component.h>

namespace VQ::SceneAPI::SceneCore
{
    class GenerationComponent
        : public VQ::Component
        , public Events::CallProcessorBinder
    {
    public:
        VQ_COMPONENT(GenerationComponent, "{3DBA42C1-894E-4437-B046-BC399E34366B}", VQ::Component, Events::CallProcessorBinder);

        ~GenerationComponent() override = default;

        void Activate() override;
        void Deactivate() override;

        static void Reflect(VQ::ReflectContext* context);
    };
} // namespace VQ::SceneAPI::SceneCore
