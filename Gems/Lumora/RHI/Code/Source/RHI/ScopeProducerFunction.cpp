#include <Lumora/RHI/ScopeProducerFunction.h>

#include <utility>

namespace VQ::RHI
{
    ScopeProducerFunctionNoData::ScopeProducerFunctionNoData(const ScopeId& scopeId, PrepareFunction&& prepareFunction,
        CompileFunction&& compileFunction, ExecuteFunction&& executeFunction, HardwareQueueClass hardwareQueueClass, int deviceIndex)
        : ScopeProducer(scopeId, deviceIndex)
        , m_prepareFunction(std::exchange(prepareFunction, {}))
        , m_compileFunction(std::exchange(compileFunction, {}))
        , m_executeFunction(std::exchange(executeFunction, {}))
    {
        InitScope(scopeId, hardwareQueueClass, deviceIndex);
    }

    // The members go in reverse order (execute, compile, prepare), then the base releases the scope.
    ScopeProducerFunctionNoData::~ScopeProducerFunctionNoData() = default;

    template<class Function, class Argument>
    void ScopeProducerFunctionNoData::RunPhase(const Function& function, const Argument& argument)
    {
        if (!function)
        {
            return;
        }
        // Held for the call: the function may release the last reference to this producer, which would destroy
        // the function while it still runs. Called in place, so that what a function keeps in itself lasts.
        const std::shared_ptr<ScopeProducerFunctionNoData> self = weak_from_this().lock();
        function(argument);
    }

    void ScopeProducerFunctionNoData::SetupFrameGraphDependencies(FrameGraphInterface frameGraph)
    {
        RunPhase(m_prepareFunction, frameGraph);
    }

    void ScopeProducerFunctionNoData::CompileResources(const FrameGraphCompileContext& context)
    {
        RunPhase(m_compileFunction, context);
    }

    void ScopeProducerFunctionNoData::BuildCommandList(const FrameGraphExecuteContext& context)
    {
        RunPhase(m_executeFunction, context);
    }
} // namespace VQ::RHI
