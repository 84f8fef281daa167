#include <SceneCore/Events/CallProcessorBinder.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::SceneAPI::Events
{
    CallProcessorBinder::~CallProcessorBinder()
    {
        DeactivateBindings();
    }

    void CallProcessorBinder::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<CallProcessorBinder>()->Version(1);
        }
    }

    ProcessingResult CallProcessorBinder::Process(ICallContext* context)
    {
        ProcessingResultCombiner result;
        if (!context)
        {
            return result.GetResult();
        }
        for (const Binding& binding : m_bindings)
        {
            if (context->RTTI_IsTypeOf(binding.m_contextType))
            {
                result = binding.m_call(*context);
            }
        }
        return result.GetResult();
    }

    void CallProcessorBinder::ActivateBindings()
    {
        BusConnect();
    }

    void CallProcessorBinder::DeactivateBindings()
    {
        if (BusIsConnected())
        {
            BusDisconnect();
        }
    }
} // namespace VQ::SceneAPI::Events
