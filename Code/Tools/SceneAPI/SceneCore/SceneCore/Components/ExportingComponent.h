#pragma once
// The base of exporting processors: their bound member functions receive the
// call-processor bus's contexts while the component is active.

#include <SceneCore/Events/CallProcessorBinder.h>

#include <VqCore/Component/Component.h>

namespace VQ::SceneAPI::SceneCore
{
    class ExportingComponent
        : public VQ::Component
        , public Events::CallProcessorBinder
    {
    public:
        VQ_COMPONENT(ExportingComponent, "{0CB2327A-EAB7-4F16-8204-861530C3A077}", VQ::Component, Events::CallProcessorBinder);

        ~ExportingComponent() override = default;

        void Activate() override;
        void Deactivate() override;

        static void Reflect(VQ::ReflectContext* context);
    };
} // namespace VQ::SceneAPI::SceneCore
