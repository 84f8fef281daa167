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
} // namespace VQ::RHI
