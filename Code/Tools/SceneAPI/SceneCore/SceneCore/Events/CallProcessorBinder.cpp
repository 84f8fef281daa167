#include <SceneCore/Events/CallProcessorBinder.h>

#include <VqCore/Serialization/SerializeContext.h>

namespace VQ::SceneAPI::Events
{
    CallProcessorBinder::~CallProcessorBinder()
    {
        if (m_destroyedWhileProcessing)
        {
            *m_destroyedWhileProcessing = true;
        }
        DeactivateBindings();
        ClearBindings();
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
        // A binding may destroy this binder (its entity goes): the walk then ends without touching it,
        // and a Process it runs inside hears of it too.
        bool destroyed = false;
        bool* const outer = m_destroyedWhileProcessing;
        m_destroyedWhileProcessing = &destroyed;
        // By position, not by iterator: a binding may add bindings or clear the list while it
        // runs. Bindings added meanwhile wait for the next context; after a clear the positions
        // name those, so the walk ends there.
        const std::size_t count = m_bindings.size();
        const std::size_t clears = m_clears;
        for (std::size_t index = 0; index < count && clears == m_clears; ++index)
        {
            result += m_bindings[index]->Process(this, context);
            if (destroyed)
            {
                if (outer)
                {
                    *outer = true;
                }
                return result.GetResult();
            }
        }
        m_destroyedWhileProcessing = outer;
        return result.GetResult();
    }

    void CallProcessorBinder::AddBinding(std::unique_ptr<Binding> binding)
    {
        if (binding)
        {
            m_bindings.push_back(std::move(binding));
        }
    }

    void CallProcessorBinder::ActivateBindings()
    {
        if (!BusIsConnected())
        {
            BusConnect();
        }
    }

    void CallProcessorBinder::DeactivateBindings()
    {
        if (BusIsConnected())
        {
            BusDisconnect();
        }
    }

    void CallProcessorBinder::ClearBindings()
    {
        ++m_clears;
        m_bindings.clear();
    }
} // namespace VQ::SceneAPI::Events
