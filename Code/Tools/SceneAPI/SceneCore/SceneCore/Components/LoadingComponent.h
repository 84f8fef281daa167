#pragma once
// The base of loading processors: their bound member functions receive the
// call-processor bus's contexts while the component is active.

#include <SceneCore/Events/CallProcessorBinder.h>

#include <VqCore/Component/Component.h>

namespace VQ::SceneAPI::SceneCore
{
    class LoadingComponent
        : public VQ::Component
        , public Events::CallProcessorBinder
    {
    public:
        VQ_COMPONENT(LoadingComponent, "{335A696D-38DA-4A4F-B3F3-DBAD1FE86888}", VQ::Component, Events::CallProcessorBinder);

        ~LoadingComponent() override = default;

        void Activate() override;
        void Deactivate() override;

        static void Reflect(VQ::ReflectContext* context);
    };
} // namespace VQ::SceneAPI::SceneCore
