// Pavane: the stand-in asset processor. Started by the framework with
// "--start-hidden" and the engine and project paths when no asset processor
// answers; serves one connection on 127.0.0.1 and exits when its peer leaves
// or after 30 s without traffic.

#include <AssetStatusResolver.h>
#include <PavaneOptions.h>
#include <PavaneServer.h>

#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstdio>

int main(int argc, char** argv)
{
    std::string error;
    const std::optional<Pavane::Options> options = Pavane::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options)
    {
        std::fprintf(stderr, "Pavane: %s\nusage: Pavane [--start-hidden] --project-path=<folder> [--port=<port>]\n", error.c_str());
        return 2;
    }
    const Pavane::AssetStatusResolver resolver(options->m_projectPath);
    if (!resolver.IsValid())
    {
        std::fprintf(stderr, "Pavane: the project folder %s does not exist\n", options->m_projectPath.c_str());
        return 2;
    }

    // The messages are read and written with their reflection, as on the framework's side.
    VQ::SerializeContext context;
    VqFramework::AssetSystem::ReflectDazazIredizireMessages(&context);
    VQ::Interface<VQ::SerializeContext>::Register(&context);

    int exitCode = 1;
    {
        Pavane::PavaneServer server(resolver);
        if (server.Listen(options->m_port, error))
        {
            std::printf("Pavane: serving %s on 127.0.0.1:%u\n", options->m_projectPath.c_str(), static_cast<unsigned>(options->m_port));
            std::fflush(stdout);
            exitCode = server.Serve();
        }
        else
        {
            std::fprintf(stderr, "Pavane: cannot listen on 127.0.0.1:%u: %s\n", static_cast<unsigned>(options->m_port), error.c_str());
        }
    }
    VQ::Interface<VQ::SerializeContext>::Unregister(&context);
    return exitCode;
}
