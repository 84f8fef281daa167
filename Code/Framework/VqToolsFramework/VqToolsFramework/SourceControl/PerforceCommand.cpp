/*
 * Builds the argument list of one p4 call, starts the child process and reads meaning out of the
 * text it printed or the records parsed from it. Each command function passes its words through
 * SetArguments and then picks a runner: tagged and waiting, plain and waiting, or plain with a
 * watcher handed back. The waiting runners replace m_lastOutput, while m_record and m_recordList
 * hold whatever the caller parsed, so the query functions are only as fresh as that parse.
 * PerforceConnection judges success from the same m_lastOutput, so its check belongs directly
 * after the run.
 */
#include <VqToolsFramework/SourceControl/PerforceCommand.h>

#include <VqCore/Debug/ITrace.h>
#include <VqCore/Debug/Report.h>
#include <VqCore/StringFunc/AsciiCase.h>

#include <cstdio>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* Program = "p4";
        // Treated like an empty user name: the changelist query and the changelist form both leave
        // the user out.
        constexpr const char* UnknownUser = "*unknown*";
        // Settings whose values are secrets: the readable command text shows them masked.
        constexpr const char* SecretKeys[] = { "P4PASSWD", "P4TICKETS" };

        bool Equals(const VQStd::string& text, const char* expected) { return text == expected; }

        bool Contains(const VQStd::string& text, VQStd::string_view what) { return text.find(what) != VQStd::string::npos; }

        // Compares without regard to letter case by raising the key to capitals, so the entries of
        // SecretKeys must themselves be in capitals. The key "p4passwd" matches "P4PASSWD", while
        // "P4PASS" fails on length alone, 6 against 8.
        bool IsSecretKey(const VQStd::string& key)
        {
            for (const char* secret : SecretKeys)
            {
                // Equal length is required first, so the index below cannot run past the end of
                // the secret.
                if (key.size() == std::char_traits<char>::length(secret))
                {
                    bool same = true;
                    for (size_t index = 0; index < key.size() && same; ++index)
                    {
                        same = VQ::StringFunc::Ascii::ToUpper(key[index]) == secret[index];
                    }
                    if (same)
                    {
                        return true;
                    }
                }
            }
            return false;
        }

        VQStd::string Number(VQ::s32 value) { return std::to_string(value); }
    } // namespace

    // Keeps the two forms of a command in step. The flags may be fewer than the items, and an item
    // without a flag counts as unquoted, so {} means no quotes at all. Items revert and a b.txt
    // with flags false, true give the text revert "a b.txt", while the child receives a b.txt
    // without the quotes.
    void PerforceCommand::SetArguments(VQStd::vector<VQStd::string> items, const VQStd::vector<bool>& quoted)
    {
        m_argumentText.clear();
        for (size_t index = 0; index < items.size(); ++index)
        {
            const bool isQuoted = index < quoted.size() && quoted[index];
            if (index > 0)
            {
                m_argumentText.push_back(' ');
            }
            if (isQuoted)
            {
                m_argumentText.append("\"").append(items[index]).append("\"");
            }
            else
            {
                m_argumentText.append(items[index]);
            }
        }
        // The move comes last because the loop above still reads the items.
        m_arguments = std::move(items);
    }

    // The program name takes the first argv place and -ztag the second, ahead of the command word,
    // because p4 accepts its global options only there. The items are copied, so m_arguments still
    // describes the command after the launch.
    VqFramework::ProcessLauncher::ProcessLaunchInfo PerforceCommand::MakeLaunchInfo(bool tagged) const
    {
        VqFramework::ProcessLauncher::ProcessLaunchInfo info;
        VQStd::vector<VQStd::string> argv;
        argv.reserve(m_arguments.size() + 2);
        argv.push_back(Program);
        if (tagged)
        {
            argv.push_back("-ztag");
        }
        argv.insert(argv.end(), m_arguments.begin(), m_arguments.end());
        info.m_commandlineParameters = std::move(argv);
        info.m_showWindow = false;
        info.m_tetherLifetime = false;
        info.m_processPriority = VqFramework::ProcessLauncher::PROCESSPRIORITY_NORMAL;
        return info;
    }

    void PerforceCommand::RunAndWait(bool tagged)
    {
        // Without this, a child that fails to start would leave the previous command's text to be
        // taken for its own answer; cleared, it reads as no output, which CommandHasFailed counts
        // as a failure.
        m_lastOutput.Clear();
        const auto info = MakeLaunchInfo(tagged);
        VqFramework::ProcessWatcher::LaunchProcessAndRetrieveOutput(info, VqFramework::COMMUNICATOR_TYPE_STDINOUT, m_lastOutput);
        // The launch reports through info itself, so the result can be read only after the call.
        m_programFound = info.m_launchResult != VqFramework::ProcessLauncher::PLR_MissingFile;
    }

    void PerforceCommand::ExecuteCommand() { RunAndWait(true); }

    void PerforceCommand::ExecuteRawCommand() { RunAndWait(false); }

    // Leaves m_lastOutput alone: until the next waiting run it still holds the text of an earlier
    // command, not of this child.
    VqFramework::ProcessWatcher* PerforceCommand::ExecuteIOCommand()
    {
        const auto info = MakeLaunchInfo(false);
        VqFramework::ProcessWatcher* watcher = VqFramework::ProcessWatcher::LaunchProcess(info, VqFramework::COMMUNICATOR_TYPE_STDINOUT);
        m_programFound = info.m_launchResult != VqFramework::ProcessLauncher::PLR_MissingFile;
        return watcher;
    }

    void PerforceCommand::ExecuteAdd(VQ::s32 changelist, const VQStd::string& filePath)
    {
        SetArguments({ "add", "-c", Number(changelist), filePath }, { false, false, false, true });
        ExecuteCommand();
    }

    // One p4 call covers the whole set, with the paths in the set's own unspecified order. An
    // empty set still runs the command, just without a path.
    void PerforceCommand::ExecuteAdd(VQ::s32 changelist, const VQStd::unordered_set<VQStd::string>& filePaths)
    {
        VQStd::vector<VQStd::string> items{ "add", "-c", Number(changelist) };
        items.insert(items.end(), filePaths.begin(), filePaths.end());
        // Sized while items is still filled, before the move below. Two paths make five items, and
        // clearing the first three flags leaves false, false, false, true, true.
        VQStd::vector<bool> quoted(items.size(), true);
        quoted[0] = quoted[1] = quoted[2] = false;
        SetArguments(std::move(items), quoted);
        ExecuteCommand();
    }

    void PerforceCommand::ExecuteEdit(VQ::s32 changelist, const VQStd::string& filePath)
    {
        SetArguments({ "edit", "-c", Number(changelist), filePath }, { false, false, false, true });
        ExecuteCommand();
    }

    void PerforceCommand::ExecuteEdit(VQ::s32 changelist, const VQStd::unordered_set<VQStd::string>& filePaths)
    {
        VQStd::vector<VQStd::string> items{ "edit", "-c", Number(changelist) };
        items.insert(items.end(), filePaths.begin(), filePaths.end());
        VQStd::vector<bool> quoted(items.size(), true);
        quoted[0] = quoted[1] = quoted[2] = false;
        SetArguments(std::move(items), quoted);
        ExecuteCommand();
    }

    void PerforceCommand::ExecuteDelete(VQ::s32 changelist, const VQStd::string& filePath)
    {
        SetArguments({ "delete", "-c", Number(changelist), filePath }, { false, false, false, true });
        ExecuteCommand();
    }

    // Moves a file that is already open into the given changelist; NeedsReopening recognises the
    // message in which p4 asks for this.
    void PerforceCommand::ExecuteClaimChangedFile(const VQStd::string& filePath, VQ::s32 changelist)
    {
        SetArguments({ "reopen", "-c", Number(changelist), filePath }, { false, false, false, true });
        ExecuteCommand();
    }

    void PerforceCommand::ExecuteMove(VQ::s32 changelist, const VQStd::string& sourcePath, const VQStd::string& targetPath)
    {
        SetArguments({ "move", "-c", Number(changelist), sourcePath, targetPath }, { false, false, false, true, true });
        ExecuteCommand();
    }

    // The -f makes p4 write the file again even if the client is already recorded as having that
    // revision.
    void PerforceCommand::ExecuteSync(const VQStd::string& filePath)
    {
        SetArguments({ "sync", "-f", filePath }, { false, false, true });
        ExecuteCommand();
    }

    void PerforceCommand::ExecuteRevert(const VQStd::string& filePath)
    {
        SetArguments({ "revert", filePath }, { false, true });
        ExecuteCommand();
    }

    void PerforceCommand::ExecuteFstat(const VQStd::string& filePath)
    {
        SetArguments({ "fstat", filePath }, { false, true });
        ExecuteCommand();
    }

    // There is no changelist among the items, so only the command word loses its quote flag; the
    // paths start at index 1.
    void PerforceCommand::ExecuteFstat(const VQStd::unordered_set<VQStd::string>& filePaths)
    {
        VQStd::vector<VQStd::string> items{ "fstat" };
        items.insert(items.end(), filePaths.begin(), filePaths.end());
        VQStd::vector<bool> quoted(items.size(), true);
        quoted[0] = false;
        SetArguments(std::move(items), quoted);
        ExecuteCommand();
    }

    void PerforceCommand::ExecuteInfo()
    {
        SetArguments({ "info" }, {});
        ExecuteCommand();
    }

    void PerforceCommand::ExecuteShortInfo()
    {
        SetArguments({ "info", "-s" }, {});
        ExecuteCommand();
    }

    // With -s, p4 reports the state of the login ticket and does not ask for a password.
    void PerforceCommand::ExecuteTicketStatus()
    {
        SetArguments({ "login", "-s" }, {});
        ExecuteCommand();
    }

    // -i installs the given fingerprint as trusted, -d removes the trust again.
    void PerforceCommand::ExecuteTrust(bool enable, const VQStd::string& fingerprint)
    {
        SetArguments({ "trust", enable ? "-i" : "-d", fingerprint }, {});
        ExecuteCommand();
    }

    VqFramework::ProcessWatcher* PerforceCommand::ExecuteSet(const VQStd::string& key, const VQStd::string& value)
    {
        SetArguments({ "set", key + "=" + value }, {});
        if (IsSecretKey(key))
        {
            // Must follow SetArguments, which writes the full text. Only the readable form is
            // replaced: m_arguments keeps the real value, since the child needs it.
            m_argumentText = "set " + key + "=****";
        }
        return ExecuteIOCommand();
    }

    // Without a key, p4 lists the settings in force, read here as plain untagged text.
    void PerforceCommand::ExecuteSet()
    {
        SetArguments({ "set" }, {});
        ExecuteRawCommand();
    }

    // The child reads the form from its standard input, so it cannot be waited for here: the
    // caller has to write the form through the returned watcher first.
    VqFramework::ProcessWatcher* PerforceCommand::ExecuteNewChangelistInput()
    {
        SetArguments({ "change", "-i" }, {});
        return ExecuteIOCommand();
    }

    // Run without tags because the form is wanted as text; -ztag would turn it into tagged fields.
    void PerforceCommand::ExecuteNewChangelistOutput()
    {
        SetArguments({ "change", "-o" }, {});
        ExecuteRawCommand();
    }

    void PerforceCommand::ExecuteShowChangelists(const VQStd::string& currentUser, const VQStd::string& currentClient)
    {
        VQStd::vector<VQStd::string> items{ "changes", "-s", "pending", "-c", currentClient };
        // Without a usable name the filter is dropped rather than passed on, so the list then
        // covers the pending changelists of the client whoever owns them.
        if (!currentUser.empty() && currentUser != UnknownUser)
        {
            items.push_back("-u");
            items.push_back(currentUser);
        }
        SetArguments(std::move(items), {});
        ExecuteCommand();
    }

    // Follows the p4 form syntax: a blank line between fields, a tab between name and value, and
    // the description on a line of its own behind a tab. An unknown user gets no User field at
    // all.
    VQStd::string PerforceCommand::CreateChangelistForm(const VQStd::string& client, const VQStd::string& user, const VQStd::string& description)
    {
        VQStd::string form = "Change:\tnew\n\nClient:\t" + client;
        if (!user.empty() && user != UnknownUser)
        {
            form += "\n\nUser:\t" + user;
        }
        form += "\n\nStatus:\tnew\n\nDescription:\n\t" + description + "\n\n";
        form.push_back('\x1A');
        return form;
    }

    // A null record means m_record, here and in the queries built on this. A missing key and a key
    // with an empty value both give an empty string; OutputKeyExists tells them apart.
    VQStd::string PerforceCommand::GetOutputValue(const VQStd::string& key, const PerforceMap* record) const
    {
        const PerforceMap& map = record ? *record : m_record;
        const auto found = map.find(key);
        return found == map.end() ? VQStd::string() : found->second;
    }

    bool PerforceCommand::OutputKeyExists(const VQStd::string& key, const PerforceMap* record) const
    {
        const PerforceMap& map = record ? *record : m_record;
        return map.find(key) != map.end();
    }

    // The pointer leads into m_recordList, so it holds only until that list is changed. An empty
    // value matches the first record that has the key at all.
    PerforceMap* PerforceCommand::FindMapWithPartiallyMatchingValueForKey(const VQStd::string& key, const VQStd::string& value)
    {
        for (PerforceMap& record : m_recordList)
        {
            const auto found = record.find(key);
            if (found != record.end() && Contains(found->second, value))
            {
                return &record;
            }
        }
        return nullptr;
    }

    // These compare the whole value, so "move/add" is not an add and "move/delete" is not a
    // delete. A file that is not open has no action and fails each of them.
    bool PerforceCommand::CurrentActionIsAdd(const PerforceMap* record) const { return Equals(GetOutputValue("action", record), "add"); }
    bool PerforceCommand::CurrentActionIsEdit(const PerforceMap* record) const { return Equals(GetOutputValue("action", record), "edit"); }
    bool PerforceCommand::CurrentActionIsDelete(const PerforceMap* record) const { return Equals(GetOutputValue("action", record), "delete"); }

    bool PerforceCommand::CurrentActionIsMove(const PerforceMap* record) const
    {
        const VQStd::string action = GetOutputValue("action", record);
        return action == "move/delete" || action == "move/add";
    }

    // fstat gives an action only for a file opened in the current client, so the key's presence is
    // enough, whatever its value.
    bool PerforceCommand::IsOpenByCurrentUser(const PerforceMap* record) const { return OutputKeyExists("action", record); }
    bool PerforceCommand::HeadActionIsDelete(const PerforceMap* record) const { return Equals(GetOutputValue("headAction", record), "delete"); }

    bool PerforceCommand::HasRevision(const PerforceMap* record) const
    {
        return PerforceTaggedOutput::ReadNumber(GetOutputValue("haveRev", record)) > 0;
    }

    // The depot's newest revision is a delete and the client has none of the file, so a file at
    // this path now would start anew.
    bool PerforceCommand::NewFileAfterDeletedRev(const PerforceMap* record) const { return HeadActionIsDelete(record) && !HasRevision(record); }

    // Looks for the l modifier, and only behind the plus sign, since base types contain that
    // letter too. In "binary+l" the plus is at 6 and the l at 7, so the answer is true;
    // "symlink+x" has its only l before the plus and gives false.
    bool PerforceCommand::ExclusiveOpen(const PerforceMap* record) const
    {
        const VQStd::string type = GetOutputValue("headType", record);
        const size_t plus = type.find('+');
        return plus != VQStd::string::npos && type.find('l', plus) != VQStd::string::npos;
    }

    bool PerforceCommand::IsOpenByOtherUsers(const PerforceMap* record) const { return OutputKeyExists("otherOpen", record); }

    VQ::s32 PerforceCommand::GetOtherUserCheckOutCount(const PerforceMap* record) const
    {
        return PerforceTaggedOutput::ReadNumber(GetOutputValue("otherOpen", record));
    }

    // otherOpen holds the count and the names follow in numbered keys; with two other users they
    // are otherOpen0 and otherOpen1, and only the first is returned.
    VQStd::string PerforceCommand::GetOtherUserCheckedOut(const PerforceMap* record) const { return GetOutputValue("otherOpen0", record); }
    VQStd::string PerforceCommand::GetHeadRevision(const PerforceMap* record) const { return GetOutputValue("headRev", record); }
    VQStd::string PerforceCommand::GetHaveRevision(const PerforceMap* record) const { return GetOutputValue("haveRev", record); }
    VQStd::string PerforceCommand::GetCurrentChangelistNumber(const PerforceMap* record) const { return GetOutputValue("change", record); }

    // Judges the whole command: one missing path among many makes it false, and a command without
    // error text makes it true. Use the overload below to ask about one path of several.
    bool PerforceCommand::FileExists() const { return !Contains(m_lastOutput.errorResult, "no such file(s)"); }

    bool PerforceCommand::FileExists(const VQStd::string& filePath) const
    {
        // The client complains about a path at the start of a line; the same text later in a line is the end of a longer path.
        const VQStd::string& error = m_lastOutput.errorResult;
        const VQStd::string complaint = filePath + " - no such file(s)";
        // For the path b.txt, the error "a/b.txt - no such file(s)" matches at index 2 behind a
        // slash and is passed over. The search goes on one character later, so a true complaint
        // further down is still found.
        for (size_t found = error.find(complaint); found != VQStd::string::npos; found = error.find(complaint, found + 1))
        {
            if (found == 0 || error[found - 1] == '\n' || error[found - 1] == '\r')
            {
                return false;
            }
        }
        return true;
    }

    bool PerforceCommand::NeedsReopening() const { return Contains(m_lastOutput.outputResult, "use 'reopen'"); }
    bool PerforceCommand::IsMarkedForAdd() const { return Contains(m_lastOutput.outputResult, "can't edit (already opened for add)"); }

    // Both fragments must be present, because the server's address stands between them and varies.
    bool PerforceCommand::HasTrustIssue() const
    {
        return Contains(m_lastOutput.errorResult, "The authenticity of ") && Contains(m_lastOutput.errorResult, "can't be established,");
    }

    // Prints m_argumentText and not m_arguments, which keeps the masked settings masked in the
    // trace as well.
    void PerforceCommand::ThrowWarningMessage() const
    {
        if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() > 2)
        {
            VQ_Printf("Source Control", "Perforce Warning - Command has failed '%s'\n", m_argumentText.c_str());
        }
    }

    VQStd::string PerforceConnection::GetInfoValue(const VQStd::string& key) const
    {
        const auto found = m_infoRecord.find(key);
        return found == m_infoRecord.end() ? VQStd::string() : found->second;
    }

    // Error text alone does not decide. An fstat of two files with one missing prints a record and
    // a complaint, and counts as successful; a command that is silent on both streams counts as
    // failed.
    bool PerforceConnection::CommandHasFailed()
    {
        const bool failed = !m_ownedCommand.m_lastOutput.HasOutput();
        if (failed)
        {
            if (m_ownedCommand.m_lastOutput.HasError() && VQ::Debug::ITrace::Instance().GetTraceLogLevel() > 2)
            {
                VQ_Printf("Source Control", "Perforce - Error\n%s\n", m_ownedCommand.m_lastOutput.errorResult.c_str());
            }
            m_ownedCommand.ThrowWarningMessage();
        }
        return failed;
    }
} // namespace VqToolsFramework
