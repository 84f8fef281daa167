#pragma once
// The test back end's scope: its hooks record "Scope.<Hook> <id>" in the call
// log, and it keeps what the base class drops of each query pool use.

#include <RHI/TestCallLog.h>

#include <Lumora/RHI/Scope.h>

#include <string>
#include <vector>

namespace VqTest::Rhi
{
    class TestScope final : public VQ::RHI::Scope
    {
    public:
        explicit TestScope(TestCallLog& log)
            : m_log(log)
        {
        }

        //! What the scope's query pool uses were declared with, in order.
        struct QueryPoolUse
        {
            VQ::RHI::Interval m_interval;
            VQ::RHI::ScopeAttachmentAccess m_access;
        };
        std::vector<QueryPoolUse> m_queryPoolUses;

        void AddQueryPoolUse(VQ::RHI::Ptr<VQ::RHI::QueryPool> queryPool, const VQ::RHI::Interval& interval,
            VQ::RHI::ScopeAttachmentAccess access) override
        {
            m_queryPoolUses.push_back({ interval, access });
            Scope::AddQueryPoolUse(std::move(queryPool), interval, access);
        }

    private:
        void InitInternal() override { Record("InitInternal"); }
        void ActivateInternal() override { Record("ActivateInternal"); }
        void CompileInternal() override { Record("CompileInternal"); }
        void DeactivateInternal() override
        {
            Record("DeactivateInternal");
            m_queryPoolUses.clear();
        }
        void ShutdownInternal() override { Record("ShutdownInternal"); }

        void Record(const char* hook)
        {
            if (m_log.IsRecording())
            {
                m_log.Record(std::string("Scope.") + hook + " " + std::string(GetId().GetStringView()));
            }
        }

        TestCallLog& m_log;
    };
} // namespace VqTest::Rhi
