/*
 * Has MuJoCo models compiled by a Node.js validator and turns its answers into results, one JSON
 * object per line in each direction. Validate goes through EnsureStarted, which calls Spawn and
 * reads the ready line, then writes a request and reads progress lines until the answer comes.
 * Submit may write a request ahead; m_submitted remembers the order, because answers carry no use
 * of a model's name here. A worker has its own process, or is one lane of a process shared through
 * m_host and then talks over a socket. m_childMutex and m_cancelled order starting and ending the
 * child against Cancel on another thread.
 */
#include <Importer/Validation/MujocoValidationWorker.h>
#include <Importer/Validation/ProgramSearch.h>
#include <Importer/Validation/ValidatorHandoff.h>

#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/Utils/ExecutablePath.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace mujoco
{
    namespace
    {
        constexpr const char* PackageName = "mujoco-js@0.0.7";
        constexpr const char* ScriptName = "MjcfValidator.mjs";
        //! Beside the validator: runs it on several lanes in one process.
        constexpr const char* LanesScriptName = "ValidatorLanes.mjs";
        //! Asks a lane for a fresh validator in place of the one it has.
        constexpr const char* RestartLine = "{\"restart\":true}\n";

        // "/a/b.mjs" gives "/a", "/b.mjs" gives "/", and a bare "b.mjs" gives ".".
        std::string FolderOf(const std::string& path)
        {
            const std::size_t slash = path.rfind('/');
            return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
        }

        //! The last line node wrote to standard error, which names what went wrong.
        std::string LastErrorLine(const std::string& errorOutput)
        {
            // Blank lines at the end are skipped first, so "a\nb\n\n" gives "b"; text of white
            // space alone gives an empty string.
            std::size_t end = errorOutput.find_last_not_of("\r\n \t");
            if (end == std::string::npos)
            {
                return {};
            }
            const std::size_t start = errorOutput.rfind('\n', end);
            return errorOutput.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
        }

        // Anything but an object counts as unreadable, because the member lookups that follow may
        // only be made on an object.
        bool ParseLine(const std::string& line, rapidjson::Document& document)
        {
            document.Parse(line.c_str(), line.size());
            return !document.HasParseError() && document.IsObject();
        }

        // A missing member and one of another type both read as empty, so callers cannot tell them
        // from an empty text.
        std::string StringMember(const rapidjson::Document& document, const char* name)
        {
            const auto member = document.FindMember(name);
            return member != document.MemberEnd() && member->value.IsString()
                ? std::string(member->value.GetString(), member->value.GetStringLength())
                : std::string();
        }

        // Missing or not a boolean reads as false: an answer without "compiled" is thus a model
        // that did not compile.
        bool BoolMember(const rapidjson::Document& document, const char* name)
        {
            const auto member = document.FindMember(name);
            return member != document.MemberEnd() && member->value.IsBool() && member->value.GetBool();
        }

        //! The worker keeps the working folder it started in; a relative path
        //! means the caller's working folder of now.
        std::string AbsolutePath(const std::string& modelPath)
        {
            // An empty path stays empty. Submit and Validate both pass their paths through here,
            // which lets Validate compare them as plain strings.
            if (!modelPath.empty() && modelPath[0] != '/')
            {
                std::error_code error;
                const std::filesystem::path absolute = std::filesystem::absolute(modelPath, error);
                if (!error)
                {
                    return absolute.string();
                }
            }
            return modelPath;
        }

        //! The request line of a model, with its newline.
        std::string RequestLine(const std::string& path, const std::vector<std::string>& plugins)
        {
            rapidjson::StringBuffer request;
            // The writer escapes quotes and newlines inside the strings and adds no line breaks,
            // so a request stays on one line whatever the path contains, as in
            // {"model":"/m/a.xml","plugins":["p"]}.
            rapidjson::Writer<rapidjson::StringBuffer> writer(request);
            writer.StartObject();
            writer.Key("model");
            writer.String(path.c_str(), static_cast<rapidjson::SizeType>(path.size()));
            writer.Key("plugins");
            writer.StartArray();
            for (const std::string& plugin : plugins)
            {
                writer.String(plugin.c_str(), static_cast<rapidjson::SizeType>(plugin.size()));
            }
            writer.EndArray();
            writer.EndObject();
            std::string text(request.GetString(), request.GetSize());
            text += '\n';
            return text;
        }

        //! The "textures" of an answer; false when one of them is not whole.
        bool ReadTextures(const rapidjson::Document& answer, std::vector<CompiledTexture>& textures)
        {
            // An answer without the member is whole: the model simply has no such textures.
            const auto member = answer.FindMember("textures");
            if (member == answer.MemberEnd())
            {
                return true;
            }
            if (!member->value.IsArray())
            {
                return false;
            }
            for (const auto& entry : member->value.GetArray())
            {
                // Takes whole numbers from 1 up; zero, negative and fractional sizes make the
                // texture invalid.
                const auto number = [&entry](const char* name, std::int32_t& value) {
                    const auto found = entry.FindMember(name);
                    if (found == entry.MemberEnd() || !found->value.IsInt() || found->value.GetInt() < 1)
                    {
                        return false;
                    }
                    value = found->value.GetInt();
                    return true;
                };
                CompiledTexture texture;
                const auto name = entry.IsObject() ? entry.FindMember("name") : entry.MemberEnd();
                const auto data = entry.IsObject() ? entry.FindMember("data") : entry.MemberEnd();
                VQStd::vector<VQ::u8> pixels;
                // The decoded bytes must match the sizes exactly: 4 x 2 pixels with 3 channels
                // need 24. The product is computed as size_t, since three 32-bit factors could
                // overflow an int.
                if (name == entry.MemberEnd() || !name->value.IsString() || data == entry.MemberEnd() || !data->value.IsString() ||
                    !number("width", texture.width) || !number("height", texture.height) || !number("channels", texture.channels) ||
                    !VQ::StringFunc::Base64::Decode(pixels, data->value.GetString(), data->value.GetStringLength()) ||
                    pixels.size() != static_cast<std::size_t>(texture.width) * texture.height * texture.channels)
                {
                    return false;
                }
                texture.name.assign(name->value.GetString(), name->value.GetStringLength());
                texture.pixels.assign(pixels.begin(), pixels.end());
                textures.push_back(std::move(texture));
            }
            return true;
        }
    } // namespace

    MujocoValidationWorker::MujocoValidationWorker()
        : MujocoValidationWorker(Options{})
    {
    }

    MujocoValidationWorker::MujocoValidationWorker(Options options)
        : m_options(std::move(options))
    {
    }

    // The process runs already, but nobody has read this lane's ready line yet, so the worker
    // starts out awaiting it. Sharing the host keeps the process alive until the last lane lets go
    // of it.
    MujocoValidationWorker::MujocoValidationWorker(Options options, std::shared_ptr<ChildProcess> host, int socket)
        : m_options(std::move(options))
        , m_awaitingReady(true)
        , m_host(std::move(host))
    {
        m_child.Attach(socket);
    }

    MujocoValidationWorker::~MujocoValidationWorker()
    {
        Stop();
    }

    // Starts one node process with a socket for each lane and makes a worker for each socket. On
    // failure the list is empty and the reason says why; asking for zero lanes gives an empty list
    // without a reason.
    std::vector<std::unique_ptr<MujocoValidationWorker>> MujocoValidationWorker::LaunchLanes(std::size_t lanes, std::string& reason,
                                                                                            Options options)
    {
        std::vector<std::unique_ptr<MujocoValidationWorker>> workers;
        std::string node;
        std::string script;
        if (lanes == 0 || !ResolveProgram(options, node, script, reason))
        {
            return workers;
        }
        const std::string lanesScript = FolderOf(script) + "/" + LanesScriptName;
        if (!IsRegularFile(lanesScript))
        {
            reason = "MuJoCo validation program not found: " + lanesScript + "; build or install the importer again";
            return workers;
        }
        auto host = std::make_shared<ChildProcess>();
        // The lane count is passed twice: as an argument for the script, and as the number of
        // sockets, which the child finds at descriptors 3, 4, ...
        if (!host->Start(node, {node, "--no-warnings", lanesScript, std::to_string(lanes)}, lanes))
        {
            reason = "MuJoCo validation cannot start node: " + host->Error();
            return workers;
        }
        for (std::size_t lane = 0; lane < lanes; ++lane)
        {
            // TakeSocket hands the descriptor over, and the worker's own ChildProcess closes it
            // from then on.
            workers.push_back(std::unique_ptr<MujocoValidationWorker>(new MujocoValidationWorker(options, host, host->TakeSocket(lane))));
        }
        return workers;
    }

    MujocoValidationWorker& MujocoValidationWorker::Shared()
    {
        // Made at the first call, by one thread even if several arrive together; its destructor
        // stops the validator when the process exits.
        static MujocoValidationWorker worker;
        return worker;
    }

    std::string MujocoValidationWorker::FindOnPath(const std::string& name, const std::string& searchPath)
    {
        return FindProgramOnPath(name, searchPath);
    }

    void MujocoValidationWorker::Stop()
    {
        {
            const std::lock_guard lock(m_childMutex);
            // An idle validator sees its input end and has half a second to leave before it is
            // killed. A lane has no pid, so its socket is just closed. The lock is held because
            // this changes the pid and descriptors that Cancel uses.
            m_child.Finish(ChildProcess::Clock::now() + std::chrono::milliseconds(500));
        }
        // The answers to these requests went with the child; keeping the paths would make Validate
        // wait for them.
        m_submitted.clear();
    }

    void MujocoValidationWorker::Kill()
    {
        // A lane's process serves the other lanes too: only its validator goes.
        if (m_host && m_child.IsRunning() &&
            m_child.Write(RestartLine, ChildProcess::Clock::now() + m_options.m_startLimit) == ChildProcess::Status::Ok)
        {
            // The fresh validator announces itself with a ready line of its own, which
            // EnsureStarted must read before anything else is taken as an answer.
            m_awaitingReady = true;
            m_submitted.clear();
            return;
        }
        {
            // Reached by a worker with its own process and by a lane that could not be asked to
            // restart. Such a lane loses its socket, and Spawn reports from then on that the
            // validator stopped.
            const std::lock_guard lock(m_childMutex);
            m_child.Kill();
        }
        m_submitted.clear();
    }

    void MujocoValidationWorker::Cancel()
    {
        // Set before the lock is taken. Spawn looks at the flag under the same lock, so it either
        // sees it and starts nothing, or has already started the child whose pid is found below.
        m_cancelled = true;
        // Also keeps Stop and Kill from reaping the child between reading its pid and signalling
        // it, when the number could already belong to another process.
        const std::lock_guard lock(m_childMutex);
        // A lane's read under way ends; its process, which other lanes share, runs on.
        m_child.Interrupt();
        if (const pid_t pid = m_child.Pid(); pid > 0)
        {
            // Reaped by the worker's own thread, which now reads the end of its output.
            ::kill(pid, SIGKILL);
        }
    }

    void MujocoValidationWorker::End()
    {
        // A worker busy with requests nobody waits for would only finish them;
        // a lane's validator ends with its socket, busy or not.
        if (!m_submitted.empty() && !m_host)
        {
            Kill();
        }
        else
        {
            // With nothing outstanding the validator is given the chance to end by itself.
            Stop();
        }
    }

    std::string MujocoValidationWorker::SecondsText(std::chrono::milliseconds limit)
    {
        // Rounds to the nearest tenth of a second: 1500 ms gives 15 and "1.5 s", 2000 ms gives 20
        // and "2 s", and 40 ms gives 0 and "0 s".
        const auto tenths = (limit.count() + 50) / 100;
        return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : std::string()) + " s";
    }

    // Up to LimitElements the limit stays as it is; beyond that it grows with the square of the
    // size. Twice LimitElements turns 10 s into 40 s.
    std::chrono::milliseconds MujocoValidationWorker::LimitFor(std::chrono::milliseconds limit, std::size_t elements)
    {
        constexpr double Day = 86400000.0;
        const double factor = elements <= LimitElements ? 1.0 : std::pow(static_cast<double>(elements) / LimitElements, 2.0);
        // Capped at one day, 86400000 ms, while still a double: a huge element count could
        // otherwise give a value that does not fit the integer.
        return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(Day, std::ceil(static_cast<double>(limit.count()) * factor))));
    }

    // Puts together the message for a failed exchange and then gets rid of the validator, so
    // callers must not go on reading from it. "failed" with Closed gives "MuJoCo validation
    // failed: the validator stopped", followed by the last error line in brackets if there is one.
    std::string MujocoValidationWorker::ChildFailure(const char* what, ChildProcess::Status status)
    {
        std::string message = std::string("MuJoCo validation ") + what;
        switch (status)
        {
        case ChildProcess::Status::Closed:
            message += ": the validator stopped";
            break;
        case ChildProcess::Status::Failed:
            message += ": " + m_child.Error();
            break;
        // For a timeout or an unexpected answer the caller's words already say what happened.
        default:
            break;
        }
        // Read before Kill, which for a lane writes a restart line and could replace the child's
        // error with its own. A lane has no standard error, so it gets no detail.
        const std::string detail = LastErrorLine(m_child.ErrorOutput());
        if (!detail.empty())
        {
            message += " (" + detail + ")";
        }
        Kill();
        return message;
    }

    // Makes the next validation run on a fresh validator: a lane asks for one at once, while a
    // worker with its own process ends it and leaves the start to the next Spawn.
    void MujocoValidationWorker::Replace()
    {
        if (m_host)
        {
            Kill();
        }
        else
        {
            End();
        }
    }

    // Only begins the start and does not wait for the ready line, which EnsureStarted reads later.
    void MujocoValidationWorker::Launch()
    {
        // The launcher's validator, started before this process's own start.
        // Taken in any case, so that its variable and descriptors reach no child.
        HandedOverValidator handed;
        if (TakeHandedOverValidator(handed))
        {
            std::string node;
            std::string script;
            std::string reason;
            // It runs the validator the defaults name; other options want their own.
            const bool usable = !m_host && !m_child.IsRunning() && m_options.m_node.empty() && m_options.m_script.empty() &&
                ResolveProgram(m_options, node, script, reason);
            // Held over both the look at m_cancelled and Adopt, so that a Cancel cannot fall
            // between them and miss the adopted pid.
            const std::lock_guard lock(m_childMutex);
            if (usable && !m_cancelled && m_child.Adopt(handed.pid, handed.input, handed.output, handed.errors))
            {
                m_scriptPath = script;
                // Its ready line may have been written long ago, but it is still in the pipe,
                // unread.
                m_awaitingReady = true;
                m_submitted.clear();
                return;
            }
            // Adopt closes the descriptors itself when it fails; without that call they are still
            // open here.
            if (!usable || m_cancelled)
            {
                for (const int fd : {handed.input, handed.output, handed.errors})
                {
                    ::close(fd);
                }
            }
        }
        std::string reason;
        // The reason is dropped on purpose of the flow: Validate calls Spawn again through
        // EnsureStarted and reports the failure then.
        Spawn(reason);
    }

    // Options come first; empty ones fall back to node on the search path and to the script beside
    // the running executable. Both files are checked here, so that a missing one gives a message
    // with advice instead of a failed start.
    bool MujocoValidationWorker::ResolveProgram(const Options& options, std::string& node, std::string& script, std::string& reason)
    {
        node = options.m_node;
        if (node.empty())
        {
            const char* searchPath = std::getenv("PATH");
            // Used only when the variable is not set at all; one that is set but empty is passed
            // on as it is.
            node = FindOnPath("node", searchPath ? searchPath : "/usr/local/bin:/usr/bin:/bin");
        }
        if (node.empty() || !IsExecutableFile(node))
        {
            reason = "MuJoCo validation needs Node.js, which was not found" + (node.empty() ? std::string(" on PATH") : ": " + node) +
                "; install it (Debian package nodejs)";
            return false;
        }
        script = options.m_script;
        if (script.empty())
        {
            script = std::string(VQ::Utils::GetExecutableDirectory().c_str()) + "/" + ScriptName;
        }
        if (!IsRegularFile(script))
        {
            reason = "MuJoCo validation program not found: " + script + "; build or install the importer again";
            return false;
        }
        return true;
    }

    // Makes sure there is a validator to write to, without waiting until it is ready. One that
    // runs already is left untouched, along with its submitted requests.
    bool MujocoValidationWorker::Spawn(std::string& reason)
    {
        // A lane never starts a process: it either still has its socket or is finished.
        if (m_host)
        {
            if (m_cancelled)
            {
                reason = "MuJoCo validation was cancelled";
                return false;
            }
            if (!m_child.IsRunning())
            {
                reason = "MuJoCo validation could not start: the validator stopped";
                return false;
            }
            return true;
        }
        if (m_child.IsRunning())
        {
            return true;
        }
        std::string node;
        std::string script;
        if (!ResolveProgram(m_options, node, script, reason))
        {
            return false;
        }

        {
            const std::lock_guard lock(m_childMutex);
            // Checked under the lock that Cancel takes after setting the flag, so no child is
            // started behind a Cancel's back.
            if (m_cancelled)
            {
                reason = "MuJoCo validation was cancelled";
                return false;
            }
            if (!m_child.Start(node, {node, "--no-warnings", script}))
            {
                reason = "MuJoCo validation cannot start node: " + m_child.Error();
                return false;
            }
        }
        // Kept for the message about a missing package, which names the folder node searched from.
        m_scriptPath = script;
        m_awaitingReady = true;
        m_submitted.clear();
        return true;
    }

    bool MujocoValidationWorker::EnsureStarted(std::string& reason)
    {
        // A running child alone is not enough: until its ready line is read, that line would be
        // taken for the answer to a request.
        if (m_child.IsRunning() && !m_awaitingReady)
        {
            return true;
        }
        if (!Spawn(reason))
        {
            return false;
        }
        // Cleared before the reading. The failures below all end in Kill, after which a restarted
        // lane or a new Spawn sets it again.
        m_awaitingReady = false;
        std::string line;
        // One deadline for the whole start: lines skipped below do not extend it.
        const auto deadline = ChildProcess::Clock::now() + m_options.m_startLimit;
        ChildProcess::Status status = m_child.ReadLine(line, deadline);
        // What a lane's ended validator wrote before its end is no answer of anybody's.
        rapidjson::Document ready;
        // Only a lane skips lines, because its socket outlives a restart; a new process has a pipe
        // of its own, so its first line must be the ready line.
        while (m_host && status == ChildProcess::Status::Ok && !(ParseLine(line, ready) && ready.HasMember("ready")))
        {
            status = m_child.ReadLine(line, deadline);
        }
        if (status == ChildProcess::Status::TimedOut)
        {
            reason = ChildFailure(("did not start within " + SecondsText(m_options.m_startLimit)).c_str(), status);
            return false;
        }
        if (status != ChildProcess::Status::Ok)
        {
            reason = ChildFailure("could not start", status);
            return false;
        }
        rapidjson::Document answer;
        if (!ParseLine(line, answer))
        {
            reason = ChildFailure("could not start: unexpected answer", ChildProcess::Status::Ok);
            return false;
        }
        if (!BoolMember(answer, "ready"))
        {
            // A non-empty "missing" means that node did not find the package, which the user can
            // install; other causes come with the validator's own message.
            if (!StringMember(answer, "missing").empty())
            {
                reason = std::string("MuJoCo validation needs the npm package ") + PackageName + ", which node cannot find from " +
                    FolderOf(m_scriptPath) + "; run scripts/setup, or 'npm install " + PackageName + "' in that folder";
            }
            else
            {
                reason = "MuJoCo validation could not start: " + StringMember(answer, "message");
            }
            Kill();
            return false;
        }
        m_version = StringMember(answer, "version");
        // Filled anew at each start, so that names reported by an earlier validator do not pile
        // up.
        m_builtinPlugins.clear();
        const auto plugins = answer.FindMember("plugins");
        if (plugins != answer.MemberEnd() && plugins->value.IsArray())
        {
            for (const auto& name : plugins->value.GetArray())
            {
                if (name.IsString())
                {
                    m_builtinPlugins.emplace_back(name.GetString(), name.GetStringLength());
                }
            }
        }
        return true;
    }

    // Lets the validator work on a model before Validate asks for it. Nothing is reported here:
    // after a failure the path is not in m_submitted, and Validate sends the request itself.
    void MujocoValidationWorker::Submit(const std::string& modelPath, const std::vector<std::string>& plugins)
    {
        std::string reason;
        if (!Spawn(reason))
        {
            return;
        }
        const std::string path = AbsolutePath(modelPath);
        // Before the ready line is read, m_builtinPlugins may not be filled yet, so the caller's
        // list goes out as given. Later the request carries the same list as one from Validate.
        const ChildProcess::Status status =
            m_child.Write(RequestLine(path, m_awaitingReady ? plugins : m_loadedPlugins), ChildProcess::Clock::now() + m_options.m_startLimit);
        if (status == ChildProcess::Status::Ok)
        {
            // Only a request that went out whole is expected to be answered. The absolute path is
            // stored, since Validate compares it with its own.
            m_submitted.push_back(path);
        }
        else if (status != ChildProcess::Status::Closed)
        {
            // Part of a line may be out: that worker is of no use any more.
            // One that closed its end is reported by the next validation.
            Kill();
        }
    }

    bool MujocoValidationWorker::IsPluginRegistered(const std::string& plugin) const
    {
        return std::find(m_builtinPlugins.begin(), m_builtinPlugins.end(), plugin) != m_builtinPlugins.end() ||
            std::find(m_loadedPlugins.begin(), m_loadedPlugins.end(), plugin) != m_loadedPlugins.end();
    }

    void MujocoValidationWorker::RegisterPlugin(const std::string& plugin)
    {
        // Plugins the validator has built in, or that were added before, are left out, so each
        // name is sent once in a request.
        if (!IsPluginRegistered(plugin))
        {
            m_loadedPlugins.push_back(plugin);
        }
    }

    // Returns a result in every case: a validator that fails to start, stops, times out or answers
    // nonsense leaves m_compiled unset and says why in m_message.
    MujocoValidationWorker::Result MujocoValidationWorker::Validate(const std::string& modelPath)
    {
        Result result;
        if (!EnsureStarted(result.m_message))
        {
            return result;
        }

        const std::string path = AbsolutePath(modelPath);
        // All registered plugins go with each request, so a validator started afresh learns of
        // them without any extra step.
        const std::string text = RequestLine(path, m_loadedPlugins);
        // Another model's answer would be read as this one's: that worker,
        // with the requests it had, is replaced.
        if (!m_submitted.empty() && m_submitted.front() != path)
        {
            Kill();
            if (!EnsureStarted(result.m_message))
            {
                return result;
            }
        }
        const bool submitted = !m_submitted.empty();
        if (submitted)
        {
            // Taken off before the answer is read, so the front of the queue is the next model
            // whose answer is due.
            m_submitted.pop_front();
        }

        // A validator that ended while idle (killed, out of memory) is replaced
        // and asked again once; one that ends on this model twice is reported.
        const auto started = ChildProcess::Clock::now();
        result.m_limit = m_options.m_validationLimit;
        // Closed is what lets the loop below begin, and is also the one outcome that earns a
        // second attempt.
        ChildProcess::Status status = ChildProcess::Status::Closed;
        rapidjson::Document answer;
        bool parsed = false;
        // No second attempt after a Cancel: the stop was then asked for, and a new validator would
        // undo it.
        for (int attempt = 0; attempt < 2 && status == ChildProcess::Status::Closed && !(attempt > 0 && m_cancelled); ++attempt)
        {
            if (attempt > 0)
            {
                Kill();
                if (!EnsureStarted(result.m_message))
                {
                    return result;
                }
            }
            // A request sent ahead only needs its answer read. The second attempt talks to a new
            // validator that never saw it, so the text is written then.
            status = attempt == 0 && submitted ? ChildProcess::Status::Ok : m_child.Write(text, started + result.m_limit);
            // Before its answer the validator says how many elements it has
            // read of the model so far; a larger model gets more time.
            while (status == ChildProcess::Status::Ok)
            {
                std::string line;
                // Counted from the start of the validation, not from the last line: if the limit
                // grows from 10 s to 40 s, the model has 40 s in all. The second attempt shares
                // that time.
                status = m_child.ReadLine(line, started + result.m_limit);
                parsed = status == ChildProcess::Status::Ok && ParseLine(line, answer);
                const auto elements = parsed ? answer.FindMember("elements") : answer.MemberEnd();
                // Only a line with "elements" and without "compiled" is progress. All others end
                // the loop, as the answer or as something unreadable.
                if (!parsed || answer.HasMember("compiled") || elements == answer.MemberEnd() || !elements->value.IsUint64())
                {
                    break;
                }
                result.m_elements = static_cast<std::size_t>(elements->value.GetUint64());
                // Worked out from the configured limit each time. From the raised one the factors
                // would multiply: two reports of twice LimitElements would give 16 times the limit
                // instead of 4.
                result.m_limit = LimitFor(m_options.m_validationLimit, result.m_elements);
            }
        }
        if (status == ChildProcess::Status::TimedOut)
        {
            result.m_timedOut = true;
            result.m_message = ChildFailure(("of " + modelPath + " did not finish within " + SecondsText(result.m_limit)).c_str(), status);
            return result;
        }
        if (status != ChildProcess::Status::Ok)
        {
            result.m_message = ChildFailure("failed", status);
            return result;
        }
        // The exchange itself went well, so Ok is passed and the message blames only the answer.
        if (!parsed)
        {
            result.m_message = ChildFailure("failed: unexpected answer", ChildProcess::Status::Ok);
            return result;
        }
        result.m_compiled = BoolMember(answer, "compiled");
        const auto mujocoMs = answer.FindMember("mujocoMs");
        if (mujocoMs != answer.MemberEnd() && mujocoMs->value.IsNumber())
        {
            result.m_mujocoMilliseconds = mujocoMs->value.GetDouble();
        }
        if (!result.m_compiled)
        {
            result.m_message = StringMember(answer, "message");
        }
        else if (!ReadTextures(answer, result.m_textures))
        {
            // A model whose pixels cannot be used counts as not compiled, although the validator
            // accepted it.
            result.m_compiled = false;
            result.m_message = ChildFailure("failed: unexpected texture pixels", ChildProcess::Status::Ok);
            return result;
        }
        if (BoolMember(answer, "fatal"))
        {
            // The module is in an unknown state; the next validation starts a fresh one.
            Kill();
        }
        else if (BoolMember(answer, "retire"))
        {
            // The answer is already taken, so the validator can go. Requests sent ahead are
            // forgotten with it, and their Validate calls write them again.
            Replace();
        }
        return result;
    }
} // namespace mujoco
