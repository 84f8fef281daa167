#pragma once
// A stand-in for the Perforce client: a small shell script named p4, put first
// on PATH for the lifetime of the object. It records every call's arguments and
// answers from files: for the arguments "-ztag fstat /a" it prints
// answers/fstat_<second>.out or answers/fstat.out (and the same .err to the
// error stream), the first of them that exists, then moves <key>.next.out (a
// later answer) in place of <key>.out; answers/<key>.<n>.out and .err, when
// present, answer the n-th call instead; it reads nothing from its
// standard input unless answers/<key>.stdin exists, then it copies one line
// (as a password prompt would wait for one, but for 10 seconds at most).

#include <Settings/SettingsTempFolder.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace VqTest
{
    class FakePerforceClient
    {
    public:
        FakePerforceClient()
        {
            m_folder.Write("bin/p4", R"(#!/bin/sh
dir="$(dirname "$0")/.."
for a in "$@"; do printf '%s\037' "$a"; done >> "$dir/calls.log"
printf '\n' >> "$dir/calls.log"
[ "$1" = "-ztag" ] && shift
key="$1"
case "$2" in -*) [ -e "$dir/answers/$1_$2.out" ] || [ -e "$dir/answers/$1_$2.err" ] && key="$1_$2";; esac
if [ -e "$dir/answers/$key.stdin" ]; then line=$(timeout 10 head -n 1); printf '%s\n' "$line" >> "$dir/stdin.log"; fi
count=$(($(cat "$dir/answers/$key.count" 2>/dev/null || echo 0) + 1))
echo "$count" > "$dir/answers/$key.count"
if [ -e "$dir/answers/$key.$count.out" ] || [ -e "$dir/answers/$key.$count.err" ]; then
  [ -e "$dir/answers/$key.$count.out" ] && cat "$dir/answers/$key.$count.out"
  [ -e "$dir/answers/$key.$count.err" ] && cat "$dir/answers/$key.$count.err" >&2
  exit 0
fi
[ -e "$dir/answers/$key.out" ] && cat "$dir/answers/$key.out"
[ -e "$dir/answers/$key.err" ] && cat "$dir/answers/$key.err" >&2
if [ -e "$dir/answers/$key.next.out" ]; then mv "$dir/answers/$key.next.out" "$dir/answers/$key.out"; fi
exit 0
)");
            std::filesystem::permissions(m_folder.Path("bin/p4"), std::filesystem::perms::owner_all);
            const char* path = std::getenv("PATH");
            m_savedPath = path ? path : "";
            const std::string newPath = m_folder.Path("bin") + ":" + m_savedPath;
            setenv("PATH", newPath.c_str(), 1);
        }
        ~FakePerforceClient() { setenv("PATH", m_savedPath.c_str(), 1); }
        FakePerforceClient(const FakePerforceClient&) = delete;
        FakePerforceClient& operator=(const FakePerforceClient&) = delete;

        //! What the client prints for a command key such as "fstat" or "info_-s".
        void Answer(const std::string& key, const std::string& output, const std::string& error = "")
        {
            std::filesystem::remove(m_folder.Path("answers/" + key + ".count"));
            for (int call = 1; call < 10; ++call)
            {
                std::filesystem::remove(m_folder.Path("answers/" + key + "." + std::to_string(call) + ".out"));
                std::filesystem::remove(m_folder.Path("answers/" + key + "." + std::to_string(call) + ".err"));
            }
            std::filesystem::remove(m_folder.Path("answers/" + key + ".out"));
            std::filesystem::remove(m_folder.Path("answers/" + key + ".err"));
            if (!output.empty())
            {
                m_folder.Write("answers/" + key + ".out", output);
            }
            if (!error.empty())
            {
                m_folder.Write("answers/" + key + ".err", error);
            }
        }
        //! What the command prints from its second call on (its first call prints the Answer).
        void ThenAnswer(const std::string& key, const std::string& output) { m_folder.Write("answers/" + key + ".next.out", output); }
        //! What the n-th call (from 1, counted from the Answer of the key) prints instead of the usual answer.
        void AnswerCall(const std::string& key, int call, const std::string& output, const std::string& error = "")
        {
            const std::string name = "answers/" + key + "." + std::to_string(call);
            if (!output.empty())
            {
                m_folder.Write(name + ".out", output);
            }
            if (!error.empty())
            {
                m_folder.Write(name + ".err", error);
            }
        }
        //! Where the usual answer of a command key is kept (a test may put a pipe there to hold a call).
        std::string AnswerFile(const std::string& key) const { return m_folder.Path("answers/" + key + ".out"); }
        //! The command reads one line of its standard input before it answers.
        void ReadsInput(const std::string& key) { m_folder.Write("answers/" + key + ".stdin", ""); }

        //! Every call so far, each as the list of its arguments.
        std::vector<std::vector<std::string>> Calls() const
        {
            std::vector<std::vector<std::string>> calls;
            std::ifstream log(m_folder.Path("calls.log"));
            std::string line;
            while (std::getline(log, line))
            {
                std::vector<std::string> arguments;
                std::stringstream items(line);
                std::string item;
                while (std::getline(items, item, '\037'))
                {
                    arguments.push_back(item);
                }
                calls.push_back(arguments);
            }
            return calls;
        }
        std::string Input() const
        {
            std::ifstream log(m_folder.Path("stdin.log"));
            return std::string(std::istreambuf_iterator<char>(log), {});
        }
        void ClearCalls() const { std::filesystem::remove(m_folder.Path("calls.log")); }

    private:
        SettingsTempFolder m_folder;
        std::string m_savedPath;
    };
} // namespace VqTest
