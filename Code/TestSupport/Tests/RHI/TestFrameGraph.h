#pragma once
// The test back end's frame-graph compiler: its hooks record "Compiler.<Hook>"
// in the call log (the compile hook with the number of scopes) and fail on
// request; a failing compile hook answers the failure "Compile failed".

#include <RHI/TestCallLog.h>

#include <Lumora/RHI/FrameGraphCompiler.h>

#include <string>

namespace VqTest::Rhi
{
    class TestFrameGraphCompiler final : public VQ::RHI::FrameGraphCompiler
    {
    public:
        explicit TestFrameGraphCompiler(TestCallLog& log)
            : m_log(log)
        {
        }

    private:
        VQ::RHI::ResultCode InitInternal() override { return m_log.Record("Compiler.InitInternal"); }
        void ShutdownInternal() override { m_log.Record("Compiler.ShutdownInternal"); }
        CompileOutcome CompileInternal(const VQ::RHI::FrameGraphCompileRequest& request) override
        {
            const auto result = m_log.Record("Compiler.CompileInternal " + std::to_string(request.m_frameGraph->GetScopes().size()));
            return result == VQ::RHI::ResultCode::Success ? CompileOutcome::Success() : CompileOutcome::Failure("Compile failed");
        }

        TestCallLog& m_log;
    };
} // namespace VqTest::Rhi
