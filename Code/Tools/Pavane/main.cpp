// Pavane: the stand-in asset processor. Started by the framework with
// "--start-hidden" and the engine, project and cache paths when no asset
// processor answers; serves one connection on 127.0.0.1, or with
// "--connect-port=" connects to a framework that listens there, and exits
// when its peer leaves or after 30 s without traffic.

#include <AssetDatabaseWriter.h>
#include <AssetStatusResolver.h>
#include <FileService.h>
#include <PavaneOptions.h>
#include <PavaneServer.h>
#include <ProductCatalog.h>
#include <ProjectIdentity.h>
#include <ServedFolders.h>

#include <VqToolsFramework/Asset/DazazIredizireMessages.h>

#include <VqFramework/Asset/AssetRegistry.h>
#include <VqFramework/Asset/DazazIredizireMessages.h>

#include <VqCore/Interface/Interface.h>
#include <VqCore/Serialization/SerializeContext.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv)
{
    std::string error;
    const std::optional<Pavane::Options> options = Pavane::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options)
    {
        std::fprintf(stderr, "Pavane: %s\nusage: Pavane [--start-hidden] --project-path=<folder> [--project-cache-path=<folder>] [--port=<port> | --connect-port=<port>] [--engine-path=<folder>]\n", error.c_str());
        return 2;
    }
    const Pavane::AssetStatusResolver resolver(options->m_projectPath);
    if (!resolver.IsValid())
    {
        std::fprintf(stderr, "Pavane: the project folder %s does not exist\n", options->m_projectPath.c_str());
        return 2;
    }

    std::error_code cacheError;
    std::filesystem::create_directories(options->m_cachePath, cacheError);
    if (cacheError)
    {
        std::fprintf(stderr, "Pavane: cannot create the cache folder %s: %s\n", options->m_cachePath.c_str(), cacheError.message().c_str());
        return 2;
    }
    const Pavane::ServedFolders folders({ options->m_projectPath, options->m_cachePath });

    // The messages and the catalog are read and written with their reflection, as on the framework's side.
    VQ::SerializeContext context;
    VqFramework::AssetSystem::ReflectDazazIredizireMessages(&context);
    VqToolsFramework::AssetSystem::ReflectToolsAssetSystemMessages(&context);
    VqFramework::AssetRegistry::ReflectSerialize(&context);
    VQ::Interface<VQ::SerializeContext>::Register(&context);

    int exitCode = 1;
    {
        Pavane::FileService files(folders);
        Pavane::ProductCatalog catalog(options->m_cachePath);
        Pavane::AssetDatabaseWriter database(options->m_cachePath, resolver.ProjectRoot());
        if (!database.Open(error))
        {
            // It serves all the same; asked where its database is, it says it has none.
            std::fprintf(stderr, "Pavane: no asset database: %s\n", error.c_str());
        }
        Pavane::PavaneServer server(resolver, files, catalog, database);
        if (options->m_connectPort != 0)
        {
            // The framework listens and waits for us to speak first.
            if (server.Connect(options->m_connectPort, Pavane::IdentifyProject(resolver.ProjectRoot(), options->m_enginePath), error))
            {
                std::printf("Pavane: serving %s to 127.0.0.1:%u\n", options->m_projectPath.c_str(), static_cast<unsigned>(options->m_connectPort));
                std::fflush(stdout);
                exitCode = server.Serve();
            }
            else
            {
                std::fprintf(stderr, "Pavane: cannot connect to 127.0.0.1:%u: %s\n", static_cast<unsigned>(options->m_connectPort), error.c_str());
            }
        }
        else if (server.Listen(options->m_port, error))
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
