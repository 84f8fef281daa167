#pragma once
// A scope producer whose three phases are function objects, so that an object
// which is not itself a scope producer (an attachment readback, a copy pass)
// can contribute a scope with its own member functions. A phase without a
// function does nothing. The functions run wherever the frame graph runs the
// phases of its producers, so they must tolerate that, and one may release the
// last reference to its producer (its owner rebuilding itself) and go on.
// Shared through shared pointers.

#include <Lumora/RHI/ScopeProducer.h>

#include <VqCore/std/containers.h>

#include <memory>

namespace VQ::RHI
{
    class ScopeProducerFunctionNoData final
        : public ScopeProducer
        , public std::enable_shared_from_this<ScopeProducerFunctionNoData>
    {
    public:
        using PrepareFunction = VQStd::function<void(FrameGraphInterface)>;
        using CompileFunction = VQStd::function<void(const FrameGraphCompileContext&)>;
        using ExecuteFunction = VQStd::function<void(const FrameGraphExecuteContext&)>;

        //! Takes the functions over and initialises the scope with the id, queue class and device index.
        ScopeProducerFunctionNoData(const ScopeId& scopeId, PrepareFunction&& prepareFunction, CompileFunction&& compileFunction,
            ExecuteFunction&& executeFunction, HardwareQueueClass hardwareQueueClass = HardwareQueueClass::Graphics, int deviceIndex = -1);
        ~ScopeProducerFunctionNoData() override;

        void SetupFrameGraphDependencies(FrameGraphInterface frameGraph) override;
        void CompileResources(const FrameGraphCompileContext& context) override;
        void BuildCommandList(const FrameGraphExecuteContext& context) override;

    private:
        template<class Function, class Argument>
        void RunPhase(const Function& function, const Argument& argument);

        PrepareFunction m_prepareFunction;
        CompileFunction m_compileFunction;
        ExecuteFunction m_executeFunction;
    };
} // namespace VQ::RHI
