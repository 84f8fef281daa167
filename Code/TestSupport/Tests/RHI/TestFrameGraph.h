#pragma once
// The test back end's frame-graph compiler and executer. The compiler's hooks
// record "Compiler.<Hook>" in the call log (the compile hook with the number
// of scopes) and fail on request; a failing compile hook answers the failure
// "Compile failed". The executer makes one group per scope, in the
// frame graph's order, splitting the scope's estimated item count over
// m_commandListsPerScope command lists (one unless set) under m_groupJobPolicy,
// and records "Executer.SubmitGroupInternal <scope id>" per submission.

#include <RHI/TestCallLog.h>

#include <RHI/TestQuery.h>

#include <Lumora/RHI/FrameGraphCompiler.h>
#include <Lumora/RHI/FrameGraphExecuter.h>

#include <memory>
#include <vector>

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

        //! Keeps only these bits of every view cache key: with few left, views of different resources and
        //! descriptors share keys, as the full keys may by chance.
        void SetViewCacheKeyMask(uint64_t mask) { m_viewCacheKeyMask = mask; }

    private:
        uint64_t GetViewCacheKey(uint64_t hash) const override { return hash & m_viewCacheKeyMask; }
        VQ::RHI::ResultCode InitInternal() override { return m_log.Record("Compiler.InitInternal"); }
        void ShutdownInternal() override { m_log.Record("Compiler.ShutdownInternal"); }
        CompileOutcome CompileInternal(const VQ::RHI::FrameGraphCompileRequest& request) override
        {
            const auto result = m_log.Record("Compiler.CompileInternal " + std::to_string(request.m_frameGraph->GetScopes().size()));
            return result == VQ::RHI::ResultCode::Success ? CompileOutcome::Success() : CompileOutcome::Failure("Compile failed");
        }

        TestCallLog& m_log;
        uint64_t m_viewCacheKeyMask = ~uint64_t(0);
    };

    class TestFrameGraphExecuter final : public VQ::RHI::FrameGraphExecuter
    {
    public:
        explicit TestFrameGraphExecuter(TestCallLog& log)
            : m_log(log)
        {
        }

        //! How BeginInternal splits each scope: over this many command lists, with this policy.
        uint32_t m_commandListsPerScope = 1;
        VQ::RHI::JobPolicy m_groupJobPolicy = VQ::RHI::JobPolicy::Serial;

        //! Adds a group of the given scope entries merged into one command list.
        VQ::RHI::FrameGraphExecuteGroup& AddMergedGroup(const VQ::RHI::FrameGraphExecuteGroup::InitMergedRequest& request)
        {
            auto& group = AddGroup<Group>();
            group.m_log = &m_log;
            group.Init(request);
            return group;
        }

        //! Adds a group of one scope over the given command lists.
        VQ::RHI::FrameGraphExecuteGroup& AddSplitGroup(const VQ::RHI::FrameGraphExecuteGroup::InitRequest& request)
        {
            auto& group = AddGroup<Group>();
            group.m_log = &m_log;
            group.Init(request);
            return group;
        }

    private:
        //! Records "Group.BeginInternal <scope id>" when the executer begins it,
        //! "Group.BeginContextInternal <scope id> <index>" when a context begins, and
        //! "Group.EndInternal <scope id>" when the executer ends it.
        class Group final : public VQ::RHI::FrameGraphExecuteGroup
        {
        public:
            TestCallLog* m_log = nullptr;

        private:
            void BeginContextInternal(VQ::RHI::FrameGraphExecuteContext& context, uint32_t index) override
            {
                m_log->Record("Group.BeginContextInternal " + std::string(context.GetScopeId().GetStringView()) + " " + std::to_string(index));
            }
            void BeginInternal() override { m_log->Record("Group.BeginInternal " + ScopeIdOfFirst()); }
            void EndInternal() override { m_log->Record("Group.EndInternal " + ScopeIdOfFirst()); }
            std::string ScopeIdOfFirst() const
            {
                return GetContextCount() != 0 ? std::string(GetContext(0).GetScopeId().GetStringView()) : "";
            }
        };

        VQ::RHI::ResultCode InitInternal(const VQ::RHI::FrameGraphExecuterDescriptor&) override { return m_log.Record("Executer.InitInternal"); }
        void ShutdownInternal() override { m_log.Record("Executer.ShutdownInternal"); }
        void BeginInternal(const VQ::RHI::FrameGraph& frameGraph) override
        {
            m_commandLists.clear();
            for (const VQ::RHI::Scope* scope : frameGraph.GetScopes())
            {
                std::vector<VQ::RHI::CommandList*> lists;
                for (uint32_t index = 0; index < m_commandListsPerScope; ++index)
                {
                    m_commandLists.push_back(std::make_unique<TestCommandList>());
                    lists.push_back(m_commandLists.back().get());
                }
                VQ::RHI::FrameGraphExecuteGroup::InitRequest request;
                request.m_scopeId = scope->GetId();
                request.m_deviceIndex = scope->GetDeviceIndex();
                request.m_submitCount = scope->GetEstimatedItemCount();
                request.m_commandLists = lists.data();
                request.m_commandListCount = m_commandListsPerScope;
                request.m_jobPolicy = m_groupJobPolicy;
                AddSplitGroup(request);
            }
        }
        void SubmitGroupInternal(VQ::RHI::FrameGraphExecuteGroup& group) override
        {
            const std::string scopeId = group.GetContextCount() != 0 ? std::string(group.GetContext(0).GetScopeId().GetStringView()) : "";
            m_log.Record("Executer.SubmitGroupInternal " + scopeId);
        }
        void EndInternal() override { m_log.Record("Executer.EndInternal"); }

        TestCallLog& m_log;
        std::vector<std::unique_ptr<TestCommandList>> m_commandLists;
    };
} // namespace VqTest::Rhi
