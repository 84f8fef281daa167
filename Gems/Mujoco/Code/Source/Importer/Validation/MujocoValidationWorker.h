#pragma once
// MuJoCo 3 parses and compiles models in a node process that runs MuJoCo's
// WebAssembly build (MjcfValidator.mjs beside the executable, the npm package
// mujoco-js beside it). Starting node and the module takes most of a second and
// a validation a few milliseconds, so one worker process serves every
// validation of the program and is started again only after it failed. The
// batch tool launches it first thing, so that node's start overlaps the
// framework's. Requests may be handed over ahead of their validations, so
// that MuJoCo goes from one model to the next without waiting for the caller
// to ask. A validation that outlives its time limit has its worker killed; a
// worker whose module aborted answers once and is replaced. A worker ended
// (End) or destroyed leaves no process behind.
// Not thread-safe: the caller serialises validations on one worker; distinct
// workers (a batch validates on several) may be used on threads of their own.
// Those of a batch are lanes of one process (LaunchLanes), which compiles
// MuJoCo's module once for all of them; a lane is replaced, killed and
// cancelled on its own, as a worker with a process of its own is.

#include <Importer/Validation/ChildProcess.h>
#include <Importer/Validation/CompiledTexture.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mujoco
{
    class MujocoValidationWorker
    {
    public:
        static constexpr std::chrono::milliseconds DefaultValidationLimit{60000};
        //! Elements (the copies of replicates counted) of the largest model
        //! whose validation gets the plain limit. MuJoCo's compile grows about
        //! as the square of a model's elements (8000 spheres take about 20
        //! times as long as 2000), so a larger model gets the limit times the
        //! square of its elements over these.
        static constexpr std::size_t LimitElements = 10000;

        struct Options
        {
            //! node's path; empty: the first "node" along PATH.
            std::string m_node;
            //! The validator script; empty: MjcfValidator.mjs in the executable's folder.
            std::string m_script;
            //! Time for node to start and load MuJoCo.
            std::chrono::milliseconds m_startLimit{30000};
            //! Time for one model of up to LimitElements elements to be parsed
            //! and compiled (LimitFor).
            std::chrono::milliseconds m_validationLimit{DefaultValidationLimit};
        };

        struct Result
        {
            bool m_compiled = false;
            //! MuJoCo's text when the model did not compile, or why it could not be validated.
            std::string m_message;
            //! Time MuJoCo itself spent parsing and compiling a model that compiled.
            double m_mujocoMilliseconds = 0.0;
            //! The validation outlived its time limit and its worker was killed.
            bool m_timedOut = false;
            //! The time limit that held for the model, and the elements it was
            //! reckoned from: as many as the validator had read of the model.
            std::chrono::milliseconds m_limit{0};
            std::size_t m_elements = 0;
            //! MuJoCo's pixels of the model's builtin textures with random marks.
            std::vector<CompiledTexture> m_textures;
        };

        MujocoValidationWorker();
        explicit MujocoValidationWorker(Options options);
        ~MujocoValidationWorker();

        //! MuJoCo's verdict on the model. When requests are out (Submit), the
        //! first of them must be this model's: its answer is taken. Otherwise
        //! the worker, and the requests it had, are replaced first.
        Result Validate(const std::string& modelPath);
        //! Hands the worker the request for this model now, behind those out
        //! already, so that MuJoCo starts on it the moment it is free instead
        //! of after a round trip: while it loads (a worker launched but not
        //! ready yet takes requests in meanwhile) or while it validates the
        //! models submitted before. Validate of the submitted models, in the
        //! same order, takes their answers. `plugins`: before the worker is
        //! ready, the plug-ins whose libraries were found (the validator
        //! leaves out those MuJoCo has by itself, as RegisterPlugin does); a
        //! ready worker takes the registered ones. Launches the worker unless
        //! it runs; does nothing when it cannot be launched (the validation
        //! says why).
        void Submit(const std::string& modelPath, const std::vector<std::string>& plugins);
        //! Requests handed over by Submit whose answers no Validate has taken.
        std::size_t Submitted() const { return m_submitted.size(); }
        //! Ends the worker: a worker with requests out is killed at once;
        //! otherwise its input is closed and it gets a moment to exit by
        //! itself before it is killed. Either way it is reaped before this
        //! returns. The next validation starts a fresh one; a lane's End
        //! ends the lane for good (its process serves the other lanes on).
        void End();
        //! From any thread: the validation under way ends at once (its process
        //! is killed, a lane's socket shut down) with a failure, and every
        //! later one of this worker fails without starting a process, until
        //! Resume. A batch that stops early thus waits for no MuJoCo process
        //! of its own. A lane cancelled stays ended after Resume.
        void Cancel();
        //! Validations start processes again.
        void Resume() { m_cancelled = false; }

        //! Starts the worker unless it runs and waits until it is ready; false
        //! with the reason when it cannot.
        bool EnsureStarted(std::string& reason);
        //! Launches the worker unless it runs, without waiting for it: the next
        //! validation waits. A failure to launch is reported by that validation.
        void Launch();
        //! Time for each later validation of a model of up to LimitElements
        //! elements to be parsed and compiled.
        void SetValidationLimit(std::chrono::milliseconds limit) { m_options.m_validationLimit = limit; }
        std::chrono::milliseconds ValidationLimit() const { return m_options.m_validationLimit; }
        //! Plug-ins this MuJoCo build has registered by itself (known once started).
        const std::vector<std::string>& BuiltinPlugins() const { return m_builtinPlugins; }
        //! True when MuJoCo has the plug-in, by itself or from a library loaded here.
        bool IsPluginRegistered(const std::string& plugin) const;
        //! Makes a plug-in whose library was found known to MuJoCo. The
        //! WebAssembly build cannot load native libraries: the validator takes
        //! the plug-in's place and accepts its instances without the plug-in's
        //! own checks.
        void RegisterPlugin(const std::string& plugin);
        //! The plug-ins made known by RegisterPlugin that MuJoCo lacks by itself.
        const std::vector<std::string>& RegisteredPlugins() const { return m_loadedPlugins; }

        //! MuJoCo's version string (known once started).
        const std::string& Version() const { return m_version; }

        //! The worker of the program, shared by every validation.
        static MujocoValidationWorker& Shared();

        //! Launches one node process that validates on `lanes` lanes, and
        //! returns a worker for each, not waiting for them to be ready; none
        //! when the process cannot be launched (the reason). The process ends
        //! once every lane's worker is gone. End of a lane ends that lane for
        //! good; its other replacements take a fresh validator in the same
        //! process.
        static std::vector<std::unique_ptr<MujocoValidationWorker>> LaunchLanes(std::size_t lanes, std::string& reason, Options options);

        //! The first executable of this name in a PATH-like list of folders; empty when none.
        static std::string FindOnPath(const std::string& name, const std::string& searchPath);

        //! The time limit of a model of this many elements: `limit` up to
        //! LimitElements, beyond them `limit` times the square of elements /
        //! LimitElements; a day at most.
        static std::chrono::milliseconds LimitFor(std::chrono::milliseconds limit, std::size_t elements);
        //! A time limit as the messages give it: "60 s", "0.5 s".
        static std::string SecondsText(std::chrono::milliseconds limit);

    private:
        //! A lane of the process `host`, talking over the socket.
        MujocoValidationWorker(Options options, std::shared_ptr<ChildProcess> host, int socket);
        //! node and the validator script the options name; false with the reason when one is missing.
        static bool ResolveProgram(const Options& options, std::string& node, std::string& script, std::string& reason);
        //! Launches node on the validator; false with the reason when it cannot.
        bool Spawn(std::string& reason);
        //! After a retire: a process is ended, a lane given a fresh validator.
        void Replace();
        void Stop();
        //! Kills and reaps the worker; the requests it had are gone with it. A
        //! lane's validator is ended instead and a fresh one started.
        void Kill();
        std::string ChildFailure(const char* what, ChildProcess::Status status);

        Options m_options;
        //! Held wherever the child is started or reaped, so that Cancel from
        //! another thread signals the worker's own process and never one that
        //! took its id after it was reaped.
        std::mutex m_childMutex;
        std::atomic<bool> m_cancelled{ false };
        ChildProcess m_child;
        std::vector<std::string> m_builtinPlugins;
        std::vector<std::string> m_loadedPlugins;
        std::string m_version;
        //! The validator the worker runs.
        std::string m_scriptPath;
        //! Launched, and its first line not read yet.
        bool m_awaitingReady = false;
        //! The models (their absolute paths) of the requests Submit wrote to
        //! this worker whose answers no Validate has read yet, in order.
        std::deque<std::string> m_submitted;
        //! The process whose lane this worker is; null for a worker with a process of its own.
        std::shared_ptr<ChildProcess> m_host;
    };
} // namespace mujoco
