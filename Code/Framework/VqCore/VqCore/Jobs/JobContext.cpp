/*
 * Keeps one job context pointer in a named environment variable, so that code looking up the same
 * name reaches the same context. Publishing creates the variable on first use, while the lookups
 * search for it and remember the handle once it is found. The handle and the value are read and
 * written under one mutex, and the parent lookup builds on the global one, preferring the context
 * of the running job.
 */
#include <VqCore/Jobs/JobContext.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Jobs/Job.h>
#include <VqCore/Jobs/JobManager.h>
#include <VqCore/Module/Environment.h>

#include <mutex>

namespace VQ
{
    namespace
    {
        constexpr const char* GlobalContextName = "GlobalJobContext";

        // This module's handle on the shared variable; the mutex keeps the
        // handle and the value whole when threads look the context up while
        // another publishes it.
        std::mutex& GlobalContextMutex()
        {
            static std::mutex s_mutex;
            return s_mutex;
        }
        EnvironmentVariable<JobContext*>& GlobalContextHandle()
        {
            static EnvironmentVariable<JobContext*> s_handle;
            return s_handle;
        }
    } // namespace

    void JobContext::SetGlobalContext(JobContext* context)
    {
        std::lock_guard<std::mutex> lock(GlobalContextMutex());
        EnvironmentVariable<JobContext*>& handle = GlobalContextHandle();
        if (!handle.IsConstructed())
        {
            handle = Environment::CreateVariable<JobContext*>(GlobalContextName, nullptr);
        }
        else if (*handle != nullptr && context != nullptr)
        {
            // No return follows the report, so the new pointer still replaces the old one.
            // Clearing with null, or setting after a clear, raises no error.
            VQ_Error("JobContext", false,
                "JobContext::SetGlobalContext was called without first destroying the old context and setting it to nullptr");
        }
        *handle = context;
    }

    bool JobContext::IsGlobalContextSet()
    {
        std::lock_guard<std::mutex> lock(GlobalContextMutex());
        EnvironmentVariable<JobContext*>& handle = GlobalContextHandle();
        if (!handle.IsConstructed())
        {
            // Repeated on each call until the variable is found, so a context published later is
            // still picked up.
            handle = Environment::FindVariable<JobContext*>(GlobalContextName);
        }
        return handle.IsConstructed() && *handle != nullptr;
    }

    JobContext* JobContext::GetGlobalContext()
    {
        std::lock_guard<std::mutex> lock(GlobalContextMutex());
        EnvironmentVariable<JobContext*>& handle = GlobalContextHandle();
        if (!handle.IsConstructed())
        {
            handle = Environment::FindVariable<JobContext*>(GlobalContextName);
        }
        if (!handle.IsConstructed())
        {
            VQ_Assert(false, "JobContext::GetGlobalContext called before JobContext::SetGlobalContext()");
            return nullptr;
        }
        // Can be null without an assertion, since clearing the context leaves the variable in
        // place; callers have to test the result.
        return *handle;
    }

    JobContext* JobContext::GetParentContext()
    {
        JobContext* global = GetGlobalContext();
        if (global == nullptr)
        {
            VQ_Assert(false, "Unable to get a parent context unless a global context has been assigned with JobContext::SetGlobalContext");
            return nullptr;
        }
        // A job created inside another thus joins the running job's manager and cancellation
        // object.
        Job* current = global->GetJobManager().GetCurrentJob();
        return current ? current->GetContext() : global;
    }
} // namespace VQ
