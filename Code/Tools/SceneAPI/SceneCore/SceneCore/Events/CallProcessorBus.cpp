/*
 * Orders processors by priority for the bus and runs a stage by broadcasting its context and
 * combining the answers.
 */
#include <SceneCore/Events/CallProcessorBus.h>

#include <VqCore/Debug/Report.h>

namespace VQ::SceneAPI::Events
{
    bool CallProcessor::Compare(const CallProcessor* other) const
    {
        if (!other)
        {
            VQ_Assert(false, "Invalid argument for ProcessingEvents::Compare.");
            return true;
        }
        // Strictly less, so two processors at 128 each compare false both ways.
        return GetPriority() < other->GetPriority();
    }

    ProcessingResult Process(ICallContext& context)
    {
        ProcessingResultCombiner result;
        CallProcessorBus::BroadcastResult(result, &CallProcessor::Process, &context);
        return result.GetResult();
    }
} // namespace VQ::SceneAPI::Events
