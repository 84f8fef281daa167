/*
 * Checks how Perforce client calls are built, run and read back, from the argument list to the
 * failure messages. The reader tests hand tagged text straight to PerforceTaggedOutput, and the
 * record tests fill m_record, m_recordList or m_lastOutput themselves, so they need no Execute
 * call. The PerforceCommandRun tests go through a fake client: an answer or an input prompt is set
 * up where needed, an Execute call follows, and then the recorded arguments, the input and the
 * kept texts are compared. The PerforceConnection tests place results in m_ownedCommand or
 * m_infoRecord and read the verdict, the traced messages and the info values from there.
 */
#include <VqToolsFramework/SourceControl/PerforceCommand.h>

#include "FakePerforceClient.h"

#include <Common/DecimalCommaLocale.h>
#include <Common/RecordingTrace.h>

#include <gtest/gtest.h>

#include <chrono>

namespace
{
    using namespace VqToolsFramework;
    using Strings = std::vector<std::string>;

    // The reader takes all lines as one record, skips blank ones and removes every "..." wherever
    // it stands, so "a...b" is read as "ab". When a key comes twice the first value stays: edit,
    // then add, gives edit.
    TEST(PerforceTaggedOutput, SingleRecordReadsEitherLineEndAndDropsDots)
    {
        struct Case
        {
            std::string text;
            // A null pointer selects the reader's default delimiters, which split at blanks. With
            // "=" the line "P4PORT=ssl:host 1666 (set)" splits only at the equals sign.
            const char* delimiters;
            std::vector<std::pair<std::string, std::string>> expected;
        };
        const Case cases[] = {
            { "... depotFile //depot/a.txt\r\n", nullptr, { { "depotFile", "//depot/a.txt" } } },
            { "... depotFile //depot/a.txt\n... headRev 3\n", nullptr, { { "depotFile", "//depot/a.txt" }, { "headRev", "3" } } },
            // Blanks inside a value are lost with the blank delimiter, kept with '='.
            { "... clientRoot /home/my work\n", nullptr, { { "clientRoot", "/home/mywork" } } },
            { "P4PORT=ssl:host 1666 (set)\n", "=", { { "P4PORT", "ssl:host 1666 (set)" } } },
            { "... desc a...b\n", nullptr, { { "desc", "ab" } } },
            { "... action edit\n... action add\n", nullptr, { { "action", "edit" } } },
            { "... headType\n", nullptr, { { "headType", "" } } },
            { "\r\n   \n", nullptr, {} },
        };
        for (const Case& c : cases)
        {
            // The record starts with an entry that no text contains. The size check below then
            // fails unless the reader clears old entries, even for input that yields nothing.
            PerforceMap record{ { "stale", "x" } };
            // The reader changes the text it is given, so each row works on a copy and c.text
            // stays whole for the failure messages.
            VQStd::string text(c.text.data(), c.text.size());
            // The result tells whether a pair was read at all. A key without a value, such as
            // headType, still counts as one.
            EXPECT_EQ(PerforceTaggedOutput::ParseOutput(record, text, c.delimiters), !c.expected.empty()) << c.text;
            EXPECT_EQ(record.size(), c.expected.size()) << c.text;
            for (const auto& [key, value] : c.expected)
            {
                // Indexing adds a missing key with an empty value, so the size has to be compared
                // before this loop. Afterwards a wrong key could hide behind the added one.
                EXPECT_EQ(record[key], value) << c.text;
            }
            EXPECT_EQ(text.find("..."), std::string::npos) << "the text itself loses its dots";
        }
    }

    // An empty line closes a record here, with "\r\n" and "\n" alike. Unlike the single record
    // reader, this one keeps a blank between the words of a value: "fix the  build..." has its two
    // blanks reduced to one and its dots removed, giving "fix the build".
    TEST(PerforceTaggedOutput, ManyRecordsEndAtEmptyLines)
    {
        struct Case
        {
            std::string text;
            std::vector<std::vector<std::pair<std::string, std::string>>> expected;
        };
        const Case cases[] = {
            { "... depotFile //a\r\n... headRev 1\r\n\r\n... depotFile //b\r\n\r\n", { { { "depotFile", "//a" }, { "headRev", "1" } }, { { "depotFile", "//b" } } } },
            { "... depotFile //a\n\n... depotFile //b\n\n", { { { "depotFile", "//a" } }, { { "depotFile", "//b" } } } },
            // A last result without its empty line is not returned.
            { "... change 12\r\n\r\n... change 13\r\n", { { { "change", "12" } } } },
            // Two separators in a row give an empty record.
            { "... change 12\r\n\r\n\r\n\r\n", { { { "change", "12" } }, {} } },
            { "... desc fix the  build...\n\n", { { { "desc", "fix the build" } } } },
            { "", {} },
        };
        for (const Case& c : cases)
        {
            // The list starts with a foreign record to show that old results are replaced and not
            // appended to.
            PerforceMapList records{ PerforceMap{ { "stale", "x" } } };
            VQStd::string text(c.text.data(), c.text.size());
            // False means that no record was completed, as for the empty text. An empty record
            // made by two separators still counts as a result.
            EXPECT_EQ(PerforceTaggedOutput::ParseDuplicateOutput(records, text), !c.expected.empty()) << c.text;
            // This must stop the test on a mismatch, because the loop below uses the same index
            // for both lists.
            ASSERT_EQ(records.size(), c.expected.size()) << c.text;
            for (size_t index = 0; index < records.size(); ++index)
            {
                EXPECT_EQ(records[index].size(), c.expected[index].size()) << c.text;
                for (const auto& [key, value] : c.expected[index])
                {
                    EXPECT_EQ(records[index][key], value) << c.text;
                }
            }
        }
    }

    // The readers have to come back from null characters, lone line ends, very long runs of one
    // character and bytes outside ASCII. No particular result is expected; only the keys of the
    // record list have to be well formed.
    TEST(PerforceTaggedOutput, BadInputNeverBreaksTheReaders)
    {
        // The explicit length keeps the null characters, which would otherwise end the string at
        // once. The 9 covers two nulls, three dots, three "\r" and the literal's own closing null.
        const std::string texts[] = { std::string("\0\0...\r\r\r", 9), "...", "|-|\n\n|-|", std::string(100000, '\n'),
            std::string(5000, '.') + " k v", "\r\n\r", "-\x1A\xff\xfe key value\n\n" };
        for (const std::string& original : texts)
        {
            VQStd::string text(original.data(), original.size());
            PerforceMap record;
            PerforceTaggedOutput::ParseOutput(record, text, "= ");
            // The first reader has already changed the text, so the second one gets a fresh copy
            // of the original bytes.
            text = VQStd::string(original.data(), original.size());
            PerforceMapList records;
            PerforceTaggedOutput::ParseDuplicateOutput(records, text);
            for (const PerforceMap& each : records)
            {
                for (const auto& [key, value] : each)
                {
                    EXPECT_FALSE(key.empty());
                    EXPECT_EQ(key.find_first_of("\r\n"), std::string::npos);
                }
            }
        }
    }

    // Each row gives one record and the answers of all the predicates, so a change in one
    // predicate also shows its effect on records meant for another.
    TEST(PerforceCommand, RecordPredicates)
    {
        struct Case
        {
            PerforceMap record;
            // The order of these flags is the column order of the rows below; moving one shifts
            // the meaning of every row.
            bool add, edit, del, move, openByUser, headDelete, hasRevision, newAfterDelete, exclusive, otherOpen;
            int otherCount;
        };
        // Any action makes the file open for the current user, yet "Edit" is no edit since the
        // case counts. haveRev is read by its leading number, which must be above zero: " 7abc"
        // counts as 7, while "x3", "-2" and an empty value give no revision, and a number too
        // large for 32 bits still gives one. The exclusive "l" counts only after the plus, so
        // "text+Fl" is exclusive and "l+text" is not. otherOpen only has to be present: an empty
        // value means open by others with a count of 0.
        const Case cases[] = {
            { {}, false, false, false, false, false, false, false, false, false, false, 0 },
            { { { "action", "add" } }, true, false, false, false, true, false, false, false, false, false, 0 },
            { { { "action", "edit" }, { "haveRev", "4" } }, false, true, false, false, true, false, true, false, false, false, 0 },
            { { { "action", "delete" }, { "headAction", "delete" }, { "haveRev", "0" } }, false, false, true, false, true, true, false, true, false, false, 0 },
            { { { "action", "move/add" } }, false, false, false, true, true, false, false, false, false, false, 0 },
            { { { "action", "move/delete" } }, false, false, false, true, true, false, false, false, false, false, 0 },
            { { { "action", "Edit" } }, false, false, false, false, true, false, false, false, false, false, 0 },
            { { { "haveRev", "x3" }, { "headType", "text+l" } }, false, false, false, false, false, false, false, false, true, false, 0 },
            { { { "haveRev", " 7abc" }, { "headType", "text+Fl" } }, false, false, false, false, false, false, true, false, true, false, 0 },
            { { { "haveRev", "" }, { "headType", "l+text" } }, false, false, false, false, false, false, false, false, false, false, 0 },
            { { { "haveRev", "-2" }, { "headType", "text" }, { "otherOpen", "2" }, { "otherOpen0", "ann@ws" } }, false, false, false, false, false, false, false,
                false, false, true, 2 },
            { { { "haveRev", "99999999999999" }, { "otherOpen", "" } }, false, false, false, false, false, false, true, false, false, true, 0 },
        };
        PerforceCommand command;
        for (const Case& c : cases)
        {
            // The predicates take a pointer to the record. Calls without one, as after the loop,
            // fall back to m_record.
            const PerforceMap* r = &c.record;
            EXPECT_EQ(command.CurrentActionIsAdd(r), c.add);
            EXPECT_EQ(command.CurrentActionIsEdit(r), c.edit);
            EXPECT_EQ(command.CurrentActionIsDelete(r), c.del);
            EXPECT_EQ(command.CurrentActionIsMove(r), c.move);
            EXPECT_EQ(command.IsOpenByCurrentUser(r), c.openByUser);
            EXPECT_EQ(command.HeadActionIsDelete(r), c.headDelete);
            EXPECT_EQ(command.HasRevision(r), c.hasRevision) << command.GetHaveRevision(r);
            EXPECT_EQ(command.NewFileAfterDeletedRev(r), c.newAfterDelete);
            EXPECT_EQ(command.ExclusiveOpen(r), c.exclusive) << command.GetOutputValue("headType", r);
            EXPECT_EQ(command.IsOpenByOtherUsers(r), c.otherOpen);
            EXPECT_EQ(command.GetOtherUserCheckOutCount(r), c.otherCount);
        }
        // Without a record the command's own one is read.
        command.m_record = { { "action", "add" }, { "otherOpen0", "ann@ws" }, { "change", "41" } };
        EXPECT_TRUE(command.CurrentActionIsAdd());
        EXPECT_EQ(command.GetOtherUserCheckedOut(), "ann@ws");
        EXPECT_EQ(command.GetCurrentChangelistNumber(), "41");
        // A missing key reads as empty text, so callers cannot tell it from a key that has no
        // value.
        EXPECT_EQ(command.GetOutputValue("absent"), "");
    }

    TEST(PerforceCommand, FindsTheFirstRecordWhoseValueHoldsTheText)
    {
        PerforceCommand command;
        // The second record has no "desc" at all, and the search must pass over it. Records 3 and
        // 4 both hold the text, which shows that list order decides.
        command.m_recordList = { { { "change", "1" }, { "desc", "other work" } }, { { "change", "2" } }, { { "change", "3" }, { "desc", "*Norrow Auto" } },
            { { "change", "4" }, { "desc", "*Norrow Auto again" } } };
        ASSERT_NE(command.FindMapWithPartiallyMatchingValueForKey("desc", "Norrow Auto"), nullptr);
        EXPECT_EQ((*command.FindMapWithPartiallyMatchingValueForKey("desc", "Norrow Auto"))["change"], "3");
        // An empty text is contained in every string, so the first record is found.
        EXPECT_EQ((*command.FindMapWithPartiallyMatchingValueForKey("desc", ""))["change"], "1");
        EXPECT_EQ(command.FindMapWithPartiallyMatchingValueForKey("desc", "missing"), nullptr);
    }

    // These checks have no status code to go by; they look for known phrases in m_lastOutput, so
    // the wording of the client is part of what they depend on.
    TEST(PerforceCommand, ChecksOnTheClientTexts)
    {
        PerforceCommand command;
        // With no error text the file counts as existing. Absence has to be reported by the
        // client.
        EXPECT_TRUE(command.FileExists());
        command.m_lastOutput.errorResult = "/w/a.txt - no such file(s).\n";
        EXPECT_FALSE(command.FileExists());
        EXPECT_FALSE(command.FileExists("/w/a.txt"));
        // Given a path, the error must name that same path. The message is about a.txt, so b.txt
        // still counts as existing, which matters when one run covers several files.
        EXPECT_TRUE(command.FileExists("/w/b.txt"));
        command.m_lastOutput.errorResult = "The authenticity of '1.2.3.4:1666' can't be established,\nthis may be your first attempt";
        EXPECT_TRUE(command.HasTrustIssue());
        // The opening words alone are not enough: this text shares them with the one above and is
        // still no trust issue.
        command.m_lastOutput.errorResult = "The authenticity of '1.2.3.4:1666' is fine";
        EXPECT_FALSE(command.HasTrustIssue());
        // Both answers below come from the normal output, unlike the checks above, which read the
        // error text. One output can satisfy both at once.
        command.m_lastOutput.outputResult = "//a - can't edit (already opened for add)\n... use 'reopen'";
        EXPECT_TRUE(command.IsMarkedForAdd());
        EXPECT_TRUE(command.NeedsReopening());
    }

    TEST(PerforceCommand, ChangelistFormLeavesOutAnUnknownUser)
    {
        // An empty line separates the fields, the description is indented by a tab, and the
        // character 0x1A closes the form.
        EXPECT_EQ(PerforceCommand::CreateChangelistForm("ws", "ann", "*Norrow Auto"),
            "Change:\tnew\n\nClient:\tws\n\nUser:\tann\n\nStatus:\tnew\n\nDescription:\n\t*Norrow Auto\n\n\x1A");
        // Both spellings of an unknown user drop the whole User field together with its empty
        // line, instead of leaving an empty field in the form.
        for (const char* user : { "", "*unknown*" })
        {
            EXPECT_EQ(PerforceCommand::CreateChangelistForm("ws", user, "d"), "Change:\tnew\n\nClient:\tws\n\nStatus:\tnew\n\nDescription:\n\td\n\n\x1A");
        }
    }

    // Gives each test its own fake client and command. The client is declared first, so it is
    // built before the command and destroyed after it.
    class PerforceCommandRun : public ::testing::Test
    {
    protected:
        VqTest::FakePerforceClient m_client;
        PerforceCommand m_command;
    };

    // Every argument must arrive as one element of the list, whatever characters it holds. The
    // text in m_argumentText is a separate, readable form: it puts paths in quotes and leaves out
    // "-ztag".
    TEST_F(PerforceCommandRun, EveryItemReachesTheClientWhole)
    {
        // Blanks, quotes and a semicolon would split or end the argument if the command line went
        // through a shell.
        const std::string awkward = "/w/my \"odd\" file;rm -rf x.txt";
        struct Case
        {
            std::function<void(PerforceCommand&)> run;
            // The arguments as the fake client records them, without the program name in front.
            Strings argv;
            std::string text;
        };
        // "set" and "change -o" run without "-ztag", so their output is not asked for in tagged
        // form. "-n /w/a" given to fstat stays one argument and is not split into an option and a
        // path. For trust, the flag picks "-i" or "-d", and an empty or "*unknown*" user drops
        // "-u" with its value.
        const Case cases[] = {
            { [&](PerforceCommand& c) { c.ExecuteAdd(7, awkward); }, { "-ztag", "add", "-c", "7", awkward }, "add -c 7 \"" + awkward + "\"" },
            { [&](PerforceCommand& c) { c.ExecuteEdit(7, awkward); }, { "-ztag", "edit", "-c", "7", awkward }, "edit -c 7 \"" + awkward + "\"" },
            { [&](PerforceCommand& c) { c.ExecuteDelete(8, "/w/a"); }, { "-ztag", "delete", "-c", "8", "/w/a" }, "delete -c 8 \"/w/a\"" },
            { [&](PerforceCommand& c) { c.ExecuteClaimChangedFile("/w/a", 9); }, { "-ztag", "reopen", "-c", "9", "/w/a" }, "reopen -c 9 \"/w/a\"" },
            { [&](PerforceCommand& c) { c.ExecuteMove(9, "/w/a b", "/w/c"); }, { "-ztag", "move", "-c", "9", "/w/a b", "/w/c" }, "move -c 9 \"/w/a b\" \"/w/c\"" },
            { [&](PerforceCommand& c) { c.ExecuteSync("/w/a"); }, { "-ztag", "sync", "-f", "/w/a" }, "sync -f \"/w/a\"" },
            { [&](PerforceCommand& c) { c.ExecuteRevert("/w/a"); }, { "-ztag", "revert", "/w/a" }, "revert \"/w/a\"" },
            { [&](PerforceCommand& c) { c.ExecuteFstat("-n /w/a"); }, { "-ztag", "fstat", "-n /w/a" }, "fstat \"-n /w/a\"" },
            { [&](PerforceCommand& c) { c.ExecuteInfo(); }, { "-ztag", "info" }, "info" },
            { [&](PerforceCommand& c) { c.ExecuteShortInfo(); }, { "-ztag", "info", "-s" }, "info -s" },
            { [&](PerforceCommand& c) { c.ExecuteTicketStatus(); }, { "-ztag", "login", "-s" }, "login -s" },
            { [&](PerforceCommand& c) { c.ExecuteTrust(true, "AB:CD"); }, { "-ztag", "trust", "-i", "AB:CD" }, "trust -i AB:CD" },
            { [&](PerforceCommand& c) { c.ExecuteTrust(false, "AB:CD"); }, { "-ztag", "trust", "-d", "AB:CD" }, "trust -d AB:CD" },
            { [&](PerforceCommand& c) { c.ExecuteSet(); }, { "set" }, "set" },
            { [&](PerforceCommand& c) { c.ExecuteNewChangelistOutput(); }, { "change", "-o" }, "change -o" },
            { [&](PerforceCommand& c) { c.ExecuteShowChangelists("ann", "ws"); }, { "-ztag", "changes", "-s", "pending", "-c", "ws", "-u", "ann" },
                "changes -s pending -c ws -u ann" },
            { [&](PerforceCommand& c) { c.ExecuteShowChangelists("*unknown*", "ws"); }, { "-ztag", "changes", "-s", "pending", "-c", "ws" },
                "changes -s pending -c ws" },
            { [&](PerforceCommand& c) { c.ExecuteShowChangelists("", "ws"); }, { "-ztag", "changes", "-s", "pending", "-c", "ws" }, "changes -s pending -c ws" },
        };
        for (const Case& c : cases)
        {
            // Earlier calls are dropped so that the count below proves one client run per Execute
            // call, and calls[0] belongs to this row.
            m_client.ClearCalls();
            c.run(m_command);
            const auto calls = m_client.Calls();
            ASSERT_EQ(calls.size(), 1u) << c.text;
            EXPECT_EQ(calls[0], c.argv) << c.text;
            EXPECT_EQ(m_command.m_argumentText, c.text);
            EXPECT_TRUE(m_command.ApplicationFound());
        }
    }

    // A set of paths goes out in a single client run, with each path as its own argument.
    TEST_F(PerforceCommandRun, BulkItemsArePassedOnePerPath)
    {
        const VQStd::unordered_set<VQStd::string> paths{ "/w/a b", "/w/c" };
        Strings pathList;
        // The order of an unordered set is not fixed, so the expected list is taken by walking the
        // set itself instead of being written down.
        for (const auto& path : paths)
        {
            pathList.emplace_back(path.data(), path.size());
        }
        m_command.ExecuteFstat(paths);
        m_command.ExecuteEdit(3, paths);
        m_command.ExecuteAdd(4, paths);
        const auto calls = m_client.Calls();
        ASSERT_EQ(calls.size(), 3u);
        // The paths start after "-ztag" and "fstat", hence the 2. Edit and add also carry "-c" and
        // the changelist number, so theirs start at 4.
        EXPECT_EQ(Strings(calls[0].begin() + 2, calls[0].end()), Strings(std::begin(pathList), std::end(pathList)));
        EXPECT_EQ(Strings(calls[1].begin(), calls[1].begin() + 4), (Strings{ "-ztag", "edit", "-c", "3" }));
        EXPECT_EQ(Strings(calls[2].begin() + 4, calls[2].end()), Strings(std::begin(pathList), std::end(pathList)));
    }

    TEST_F(PerforceCommandRun, ClientAnswersAreKeptAndParsed)
    {
        // The answer has normal output and an error text together, as when one path is known and
        // another is not; each must land in its own field. The empty line at the end is needed,
        // since the list reader returns no record without it.
        m_client.Answer("fstat", "... depotFile //depot/a.txt\n... headRev 2\n\n", "/w/b - no such file(s).\n");
        m_command.ExecuteFstat("/w/a.txt");
        EXPECT_EQ(m_command.m_lastOutput.errorResult, "/w/b - no such file(s).\n");
        EXPECT_FALSE(m_command.FileExists("/w/b"));
        EXPECT_TRUE(m_command.FileExists("/w/a.txt"));
        PerforceMapList records;
        ASSERT_TRUE(PerforceTaggedOutput::ParseDuplicateOutput(records, m_command.m_lastOutput.outputResult));
        EXPECT_EQ(records[0]["headRev"], "2");

        // A later run starts with empty texts.
        m_client.Answer("fstat", "");
        // The answer is now empty, so text left over from the first run would show up in the two
        // checks below.
        m_command.ExecuteFstat("/w/a.txt");
        EXPECT_FALSE(m_command.m_lastOutput.HasOutput());
        EXPECT_FALSE(m_command.m_lastOutput.HasError());
    }

    TEST_F(PerforceCommandRun, InputGoesToTheChildAndAPasswordStaysOutOfTheText)
    {
        m_client.ReadsInput("set");
        // This form of ExecuteSet does not wait for the client. It returns a watcher that the
        // caller has to delete, and through it the input is written while the child still runs.
        std::unique_ptr<VqFramework::ProcessWatcher> watcher(m_command.ExecuteSet("P4PASSWD", "s3cret word"));
        ASSERT_NE(watcher, nullptr);
        const std::string line = "ok\n";
        watcher->GetCommunicator()->WriteInput(line.data(), static_cast<VQ::u32>(line.size()));
        // The input is compared only after the child has ended, when it has read its line.
        EXPECT_TRUE(watcher->WaitForProcessToExit(10));
        EXPECT_EQ(m_client.Input(), "ok\n");
        ASSERT_EQ(m_client.Calls().size(), 1u);
        // The client gets the key and the full value, blank included, as one argument. Only the
        // readable text hides the value.
        EXPECT_EQ(m_client.Calls()[0], (Strings{ "set", "P4PASSWD=s3cret word" }));
        EXPECT_EQ(m_command.m_argumentText.find("s3cret"), std::string::npos);

        VqTest::RecordingTrace trace;
        PerforceConnection connection;
        // A command without output counts as failed, and the failure message prints
        // m_argumentText. This follows the hidden value one step further, into the trace.
        connection.m_ownedCommand.m_argumentText = m_command.m_argumentText;
        EXPECT_TRUE(connection.CommandHasFailed());
        EXPECT_EQ(trace.Printed().find("s3cret"), std::string::npos);
    }

    // Secret keys are known without the case of A to Z, also under a process locale whose toupper keeps 'i' (a host that
    // adopted a Turkish user's locale): "p4tickets" is the same key as "P4TICKETS", and its value stays out of the text.
    TEST_F(PerforceCommandRun, ASecretKeyInAnyCaseStaysOutOfTheTextWhateverTheProcessLocale)
    {
        const VqTest::ScopedTurkishLocale turkish;
        // Without the locale in force the keys below would pass for the wrong reason, so the test
        // stops here.
        ASSERT_TRUE(turkish.Active()) << turkish.WhyNot();
        // With a toupper that keeps 'i', "p4tickets" would become "P4TiCKETS" and miss the secret
        // key. "p4passwd" has no 'i' and checks plain lower case.
        for (const char* key : { "p4tickets", "P4Tickets", "p4passwd" })
        {
            m_client.ReadsInput("set");
            std::unique_ptr<VqFramework::ProcessWatcher> watcher(m_command.ExecuteSet(key, "s3cret"));
            ASSERT_NE(watcher, nullptr) << key;
            // The client waits for input in each round, so it needs a line before it can end.
            watcher->GetCommunicator()->WriteInput("\n", 1);
            EXPECT_TRUE(watcher->WaitForProcessToExit(10)) << key;
            // The key stays as the caller typed it; only the value is replaced.
            EXPECT_EQ(m_command.m_argumentText, std::string("set ") + key + "=****");
        }
    }

    // ExecuteInfo waits for the client and hands out no watcher, so nobody could answer a prompt.
    // The run has to supply an empty input itself, or both sides would wait for each other.
    TEST_F(PerforceCommandRun, AClientThatAsksForInputInAWaitedRunGetsNoneAndEndsAtOnce)
    {
        m_client.ReadsInput("info");
        m_client.Answer("info", "... userName ann\n\n");
        // A steady clock does not jump when the system time is set, so the measured span is real.
        // The five seconds leave room for a slow machine and still catch a blocked client.
        const auto started = std::chrono::steady_clock::now();
        m_command.ExecuteInfo();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "the client waited for its input";
        EXPECT_EQ(m_command.m_lastOutput.outputResult, "... userName ann\n\n");
        EXPECT_EQ(m_client.Input(), "\n") << "the prompt read an empty input";
    }

    // Missing output decides about failure, not the presence of an error text. A run with output
    // and "a warning" is a success and prints nothing.
    TEST(PerforceConnection, FailsWithoutOutputAndSaysWhy)
    {
        struct Case
        {
            std::string output, error;
            bool failed;
            // The messages in the order they are printed: the client's error text comes first, if
            // there is one, then the command that failed.
            Strings printed;
        };
        const Case cases[] = {
            { "", "", true, { "Source Control: Perforce Warning - Command has failed 'info'\n" } },
            { "", "Connect to server failed", true,
                { "Source Control: Perforce - Error\nConnect to server failed\n", "Source Control: Perforce Warning - Command has failed 'info'\n" } },
            { "... userName ann\n", "a warning", false, {} },
        };
        for (const Case& c : cases)
        {
            // Declared inside the loop, so the messages of one row do not count for the next.
            VqTest::RecordingTrace trace;
            PerforceConnection connection;
            connection.m_ownedCommand.m_argumentText = "info";
            connection.m_ownedCommand.m_lastOutput.outputResult = c.output;
            connection.m_ownedCommand.m_lastOutput.errorResult = c.error;
            EXPECT_EQ(connection.CommandHasFailed(), c.failed);
            EXPECT_EQ(trace.Printfs(), c.printed);
        }
    }

    TEST(PerforceConnection, AMissingClientIsReportedAsNotFound)
    {
        VqTest::SettingsTempFolder emptyBin;
        // getenv gives a null pointer for an unset variable, from which no string may be built.
        // The value is copied because setenv can make the returned pointer invalid.
        const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", emptyBin.Path().c_str(), 1);
        PerforceConnection connection;
        connection.m_ownedCommand.ExecuteInfo();
        // PATH belongs to the whole process, so it is put back right after the run, before the
        // results are looked at.
        setenv("PATH", savedPath.c_str(), 1);
        // A missing client leaves neither output nor error text, so the run counts as failed like
        // any silent one. This flag is what tells the two apart.
        EXPECT_FALSE(connection.CommandApplicationFound());
        EXPECT_FALSE(connection.CommandHasOutput());
        EXPECT_FALSE(connection.CommandHasError());
        EXPECT_TRUE(connection.CommandHasFailed());
    }

    TEST(PerforceConnection, InfoValues)
    {
        PerforceConnection connection;
        VQStd::string text = "... userName ann\n... clientName ws\n... clientRoot /w\n... serverAddress ssl:h:1666\n... serverUptime 01:02:03\n";
        // The record is filled directly, so the getters are tested without a client run. Values
        // are split off at blanks, which leaves the colons in "ssl:h:1666" and "01:02:03"
        // untouched.
        PerforceTaggedOutput::ParseOutput(connection.m_infoRecord, text);
        EXPECT_EQ(connection.GetUser(), "ann");
        EXPECT_EQ(connection.GetClientName(), "ws");
        EXPECT_EQ(connection.GetClientRoot(), "/w");
        EXPECT_EQ(connection.GetServerAddress(), "ssl:h:1666");
        EXPECT_EQ(connection.GetServerUptime(), "01:02:03");
        EXPECT_EQ(connection.GetInfoValue("nothing"), "");
    }
} // namespace
