// Whether Perforce can be used: the client and its server address, trust in the
// server, the login and workspace, the resulting connectivity state; and the
// client's own connection settings.

#include <VqToolsFramework/SourceControl/PerforceComponent.h>
#include <VqToolsFramework/SourceControl/PerforceMessages.h>

#include <VqCore/Component/TickBus.h>

#include <functional>
#include <memory>
#include <utility>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* UnknownName = "*unknown*";

        // An empty error result settles the question without HasTrustIssue being asked. Both look
        // at the output of the last command, so the caller holds the parse lock from running the
        // command until this has returned.
        bool TrustProblem(const PerforceCommand& command) { return !command.m_lastOutput.errorResult.empty() && command.HasTrustIssue(); }

        //! Lines of the text, cut at CR and LF, without empty ones.
        VQStd::vector<VQStd::string> Lines(const VQStd::string& text)
        {
            VQStd::vector<VQStd::string> lines;
            size_t start = 0;
            // Each cut resumes one past the break, so a CR LF pair yields an empty piece that is
            // dropped. "a\r\nb" gives "a" (0 to 1), nothing at 2, then "b" (3 to 4); start becomes
            // 5, beyond the size of 4, and the loop ends.
            while (start <= text.size())
            {
                size_t end = text.find_first_of("\r\n", start);
                if (end == VQStd::string::npos)
                {
                    end = text.size();
                }
                if (end > start)
                {
                    lines.emplace_back(text.substr(start, end - start));
                }
                start = end + 1;
            }
            return lines;
        }

        //! The client's settings, one a line: the name, "=" and the value, which is the rest of the line as the user
        //! set it (it may hold "=" or dots of its own). Returns whether any setting was read.
        bool ParseSettings(PerforceMap& record, const VQStd::string& text)
        {
            record.clear();
            for (const VQStd::string& line : Lines(text))
            {
                const size_t equals = line.find('=');
                // A line without a name before "=" is skipped rather than failing the whole read.
                if (equals == VQStd::string::npos || equals == 0)
                {
                    continue;
                }
                // The split is at the first "=", so "NAME=a=b" gives the value "a=b". A suffix
                // such as " (set)" stays in the value, because UpdateSettingInfo needs it to tell
                // where the setting comes from. For a repeated name the first line wins.
                record.emplace(line.substr(0, equals), line.substr(equals + 1));
            }
            return !record.empty();
        }

        //! A trust question on its way to the main thread. Only one the tick runs reaches the user: one the tick bus
        //! refuses (queuing switched off) or drops unrun has nobody to answer it, and `unasked` then runs where it is
        //! dropped, so the worker does not hold every request back for an answer that cannot come.
        class TrustQuestion
        {
        public:
            TrustQuestion(VQStd::string fingerprint, std::function<void()> unasked)
                : m_fingerprint(std::move(fingerprint))
                , m_unasked(std::move(unasked))
            {
            }
            // The destructor may run the callback, so a copy could report the same question as
            // unasked a second time. Sharing goes through a shared_ptr instead.
            TrustQuestion(const TrustQuestion&) = delete;
            TrustQuestion& operator=(const TrustQuestion&) = delete;
            // Runs on whichever thread lets go of the question last, so the callback must not
            // assume the main thread or the worker.
            ~TrustQuestion()
            {
                if (!m_asked && m_unasked)
                {
                    m_unasked();
                }
            }

            void Ask()
            {
                // Set before the broadcast: from here on the answer is expected through
                // EnableTrust, and the destructor must no longer end the wait.
                m_asked = true;
                SourceControlNotificationBus::Broadcast(&SourceControlNotifications::RequestTrust, m_fingerprint.c_str());
            }

        private:
            VQStd::string m_fingerprint;
            std::function<void()> m_unasked;
            bool m_asked = false;
        };

        void AnnounceState(SourceControlState state)
        {
            // The state is captured by value, so listeners hear of the change that was queued even
            // if m_state has moved on by the time the tick runs it.
            VQ::TickBus::QueueFunction([state]() { SourceControlNotificationBus::Broadcast(&SourceControlNotifications::ConnectivityStateChanged, state); });
        }
    } // namespace

    void PerforceSettingResult::UpdateSettingInfo(const VQStd::string& text)
    {
        // Only the status is set here; value and context keep what they held.
        if (text.empty())
        {
            m_settingInfo.m_status = SourceControlSettingStatus::NotSet;
            return;
        }
        if (const size_t set = text.find(" (set)"); set != VQStd::string::npos)
        {
            m_settingInfo.m_status = SourceControlSettingStatus::UserSetting;
            m_settingInfo.m_value = text.substr(0, set);
            return;
        }
        // For "host:1 (config 'p4.ini')" the value is "host:1", the text before the marker, and
        // the context is "p4.ini", the text between the quotes.
        if (const size_t config = text.find(" (config"); config != VQStd::string::npos)
        {
            m_settingInfo.m_status = SourceControlSettingStatus::ConfigFile;
            m_settingInfo.m_value = text.substr(0, config);
            const size_t open = text.find('\'', config);
            const size_t close = open == VQStd::string::npos ? VQStd::string::npos : text.find('\'', open + 1);
            // Without a closing quote the context stays unset, while the status and value still
            // stand.
            if (close != VQStd::string::npos)
            {
                m_settingInfo.m_context = text.substr(open + 1, close - open - 1);
            }
            return;
        }
        // Text with neither marker is taken whole as the value.
        m_settingInfo.m_status = SourceControlSettingStatus::Environment;
        m_settingInfo.m_value = text;
    }

    void PerforceComponent::VerifyP4PortIsSet()
    {
        CheckWorkerThread();
        if (!s_connection)
        {
            // Created before the early return below, since Command() dereferences the connection
            // and later steps of the wake-up rely on it.
            s_connection = std::make_unique<PerforceConnection>();
        }
        if (!m_wakeRetestConnection)
        {
            return;
        }
        // Two null arguments make this a pure read of the settings; nothing is written.
        if (ExecuteAndParseSet(nullptr, nullptr) && !Command().GetOutputValue("P4PORT").empty())
        {
            return;
        }
        if (Command().ApplicationFound())
        {
            VQ_PERFORCE_WARNING("Perforce - p4 executable found, but P4PORT (server address) is not set, Perforce not available!\n");
        }
        else
        {
            VQ_PERFORCE_WARNING("Perforce - p4 executable not found on path, will not use Perforce source control!\n");
        }
        // With no client or address there is nothing to test. Clearing both requests keeps a
        // following UpdateTrust or UpdateConnectivity in this wake-up from running commands, and
        // the invalid connection makes the state ConfigurationInvalid unless the switch is off.
        m_wakeRetestTrust = false;
        m_wakeRetestConnection = false;
        m_connectionValid = false;
    }

    bool PerforceComponent::UpdateTrust()
    {
        CheckWorkerThread();
        if (m_wakeRetestTrust)
        {
            TestConnectionTrust(m_promptForTrust);
        }
        // True means that requests need not wait, not that the server is trusted. Only an
        // untrusted server with a question still open gives false; untrusted with no question open
        // gives true, and UpdateConnectivity then reports ConfigurationInvalid.
        return m_serverTrusted || !m_awaitingTrustAnswer;
    }

    void PerforceComponent::TestConnectionTrust(bool attemptResolve)
    {
        CheckWorkerThread();
        VQStd::string error;
        {
            // The lock covers both the run and the copy of its error text, because EnableTrust and
            // the validity tests use the same command object from their callers' threads.
            std::lock_guard lock(Command().m_parseLock);
            Command().ExecuteInfo();
            m_serverTrusted = !TrustProblem(Command());
            error = Command().m_lastOutput.errorResult;
        }
        if (!m_serverTrusted && attemptResolve)
        {
            const auto lines = Lines(error);
            // Only a question that goes out can be answered: a warning without a fingerprint asks nothing, and
            // the worker must not hold every request back for an answer that cannot come.
            if (SourceControlNotificationBus::HasHandlers() && lines.size() > 3)
            {
                // Must be set before the question is queued. If the tick bus refuses it, the
                // callback clears this flag during the call, and setting it afterwards would leave
                // the worker waiting.
                m_awaitingTrustAnswer = true;
                // The fourth non-empty line of the error is sent as the fingerprint, hence the
                // check for more than three lines. The callback holds only a weak reference, as
                // the question can outlive the component.
                auto question = std::make_shared<TrustQuestion>(lines[3],
                    [alive = std::weak_ptr<PerforceComponent*>(m_alive)]()
                    {
                        if (const auto component = alive.lock(); component && *component)
                        {
                            (*component)->m_awaitingTrustAnswer = false;
                            (*component)->m_wakeWorker.release();
                        }
                    });
                // Moving the pointer leaves no reference behind here, so dropping the queued
                // function destroys the question and triggers its callback.
                VQ::TickBus::QueueFunction([question = std::move(question)]() { question->Ask(); });
            }
            else
            {
                m_awaitingTrustAnswer = false;
            }
        }
        m_wakeRetestTrust = false;
    }

    void PerforceComponent::EnableTrust(bool enable, VQStd::string fingerprint)
    {
        if (s_connection)
        {
            std::lock_guard lock(Command().m_parseLock);
            // The trust command's own result is not relied on: the info command that follows
            // decides whether the server now counts as trusted.
            Command().ExecuteTrust(enable, fingerprint);
            Command().ExecuteInfo();
            m_serverTrusted = !TrustProblem(Command());
        }
        m_awaitingTrustAnswer = false;
        // If the server is still untrusted after the answer, later trust tests ask nothing until
        // EnableSourceControl(true) turns prompting on again.
        m_promptForTrust = m_serverTrusted.load();
        // Released last, so that the woken worker finds the wait already ended.
        m_wakeWorker.release();
    }

    void PerforceComponent::EnableSourceControl(bool enable)
    {
        {
            // The switch and both test requests change under one lock, so a wake-up takes them as
            // a consistent set. The tests themselves are left to the worker.
            std::lock_guard lock(m_retestLock);
            // Only switching off counts: on, off, on raises it by one. A wake-up that sees a
            // different count knows its unserved requests were cancelled and must not be given
            // back.
            m_retestCancels += enable ? 0 : 1;
            m_retestTrust = enable;
            m_retestConnection = enable;
            m_workOffline = !enable;
        }
        m_promptForTrust = enable;
        m_wakeWorker.release();
    }

    void PerforceComponent::TestConnectionValid()
    {
        CheckWorkerThread();
        if (!s_connection)
        {
            s_connection = std::make_unique<PerforceConnection>();
        }
        m_connectionValid = IsConnectionValid();
        // Cleared whatever the outcome, so a failed login is not tried again until another test is
        // requested.
        m_wakeRetestConnection = false;
    }

    bool PerforceComponent::IsConnectionValid() const
    {
        if (!s_connection)
        {
            return false;
        }
        // CacheClientConfig takes this lock again on the same thread, so m_parseLock has to remain
        // a recursive lock.
        std::lock_guard lock(Command().m_parseLock);
        Command().ExecuteTicketStatus();
        // The order matters: CacheClientConfig runs further commands that replace the last output,
        // so the ticket result has to be judged first.
        return Command().ApplicationFound() && Command().m_lastOutput.errorResult.empty() && CacheClientConfig();
    }

    bool PerforceComponent::IsTrustKeyValid() const
    {
        if (!s_connection)
        {
            return false;
        }
        std::lock_guard lock(Command().m_parseLock);
        Command().ExecuteInfo();
        return !TrustProblem(Command());
    }

    bool PerforceComponent::CacheClientConfig() const
    {
        std::lock_guard lock(Command().m_parseLock);
        Command().ExecuteInfo();
        if (s_connection->CommandHasFailed())
        {
            return false;
        }
        // A reference, so parsing fills the connection's own record, which the getters below read.
        // The method is const only with regard to the component.
        PerforceMap& info = s_connection->m_infoRecord;
        if (!ParseOutput(info, Command().m_lastOutput.outputResult))
        {
            return false;
        }
        if (s_connection->GetUser() == UnknownName)
        {
            // The short form is parsed into a separate record and only the user name is copied
            // over, which keeps the other fields of the full answer.
            Command().ExecuteShortInfo();
            if (s_connection->CommandHasFailed())
            {
                return false;
            }
            PerforceMap shortInfo;
            if (!ParseOutput(shortInfo, Command().m_lastOutput.outputResult))
            {
                return false;
            }
            info["userName"] = Command().GetOutputValue("userName", &shortInfo);
        }
        // Read after the fallback above, so that a user name it supplied is the one checked and
        // logged.
        const VQStd::string user = s_connection->GetUser();
        const VQStd::string client = s_connection->GetClientName();
        if (user.empty() || client.empty())
        {
            VQ_PERFORCE_WARNING("Perforce - Your client or user is empty, Perforce not available!\n");
            return false;
        }
        if (client == UnknownName)
        {
            VQ_PERFORCE_WARNING("Perforce - client spec not found, Perforce not available!\n");
            return false;
        }
        if (s_connection->GetClientRoot().empty())
        {
            VQ_PERFORCE_WARNING("Perforce - Your workspace root is empty, Perforce not available!\n");
            return false;
        }
        if (s_connection->GetServerAddress().empty() || s_connection->GetServerUptime().empty())
        {
            VQ_PERFORCE_WARNING("Perforce - Could not get server information, Perforce not available!\n");
            return false;
        }
        VQ_PERFORCE_NOTE("Perforce - Connected, User: %s | Client: %s\n", user.c_str(), client.c_str());
        return true;
    }

    void PerforceComponent::UpdateConnectivity()
    {
        CheckWorkerThread();
        // Taken before the new state is stored, as it decides below whether there is a change to
        // announce.
        const SourceControlState previous = m_state;
        if (m_wakeRetestConnection)
        {
            TestConnectionValid();
        }
        SourceControlState state = SourceControlState::Disabled;
        // Switched off always gives Disabled, whatever the tests found. Otherwise trust and login
        // must both hold for Active; one alone gives ConfigurationInvalid.
        if (!m_wakeWorkOffline)
        {
            state = m_serverTrusted && m_connectionValid ? SourceControlState::Active : SourceControlState::ConfigurationInvalid;
        }
        m_state = state;
        // A repeated test with the same outcome is neither logged nor announced.
        if (state == previous)
        {
            return;
        }
        VQ_PERFORCE_NOTE(state == SourceControlState::Active                 ? "Perforce connected\n"
                             : state == SourceControlState::ConfigurationInvalid ? "Perforce configuration invalid\n"
                                                                                 : "Perforce disabled\n");
        AnnounceState(state);
    }

    void PerforceComponent::DropConnectivity()
    {
        CheckWorkerThread();
        if (s_connection)
        {
            // Command() must not be used after this until VerifyP4PortIsSet, TestConnectionValid
            // or SetConnection has provided a connection again.
            s_connection.reset();
            VQ_PERFORCE_NOTE("Perforce connectivity dropped\n");
        }
    }

    bool PerforceComponent::ExecuteAndParseSet(const char* key, const char* value) const
    {
        std::lock_guard lock(Command().m_parseLock);
        if (key)
        {
            // A null value is passed on as an empty string. The unique_ptr takes ownership of the
            // returned watcher.
            std::unique_ptr<VqFramework::ProcessWatcher> watcher(Command().ExecuteSet(key, value ? value : ""));
            if (watcher)
            {
                // The write runs as a separate process, so it is given time to finish before the
                // settings are read back. The wait is bounded and its result is not checked.
                watcher->WaitForProcessToExit(30);
            }
        }
        Command().ExecuteSet();
        if (s_connection->CommandHasFailed())
        {
            return false;
        }
        return ParseSettings(Command().m_record, Command().m_lastOutput.outputResult);
    }

    void PerforceComponent::GetConnectionSetting(const char* key, const SourceControlSettingCallback& respCallback)
    {
        if (!key || !respCallback)
        {
            // Without a key or a callback the request is dropped and nothing is queued.
            return;
        }
        PerforceSettingResult result;
        result.m_callback = respCallback;
        if (s_connection && ExecuteAndParseSet(nullptr, nullptr))
        {
            result.UpdateSettingInfo(Command().GetOutputValue(key));
        }
        // Queued even when the read failed, so the caller still gets an answer, with the setting
        // info left at its defaults.
        QueueSettingResponse(result);
    }

    void PerforceComponent::SetConnectionSetting(const char* key, const char* value, const SourceControlSettingCallback& respCallback)
    {
        if (!key || !respCallback)
        {
            return;
        }
        PerforceSettingResult result;
        result.m_callback = respCallback;
        if (s_connection && ExecuteAndParseSet(key, value))
        {
            // Reports what the client returns after the write rather than the value passed in, so
            // a write that did not take effect shows in the answer.
            result.UpdateSettingInfo(Command().GetOutputValue(key));
        }
        QueueSettingResponse(result);
    }
} // namespace VqToolsFramework
