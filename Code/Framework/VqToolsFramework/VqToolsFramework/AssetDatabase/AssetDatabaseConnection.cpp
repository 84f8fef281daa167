/*
 * Opens the asset database through a fixed sequence and answers the few queries that sequence
 * depends on. OpenDatabase works out the path, checks the file, opens the connection, registers
 * the named statements and then runs PostOpenDatabase, which reads the version by one of those
 * statements before looking for the required tables. A failure along the way leaves the object
 * closed, so a later open can start again. The connection pointer and the set of validated table
 * names are the shared state, and both are reset together on close. The rest turns search terms
 * into LIKE patterns and echoes queries into the trace.
 */
#include <VqToolsFramework/AssetDatabase/AssetDatabaseBus.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseConnection.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseQueryReaders.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseStatements.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/StringFunc/StringFunc.h>
#include <VqCore/StringFunc/StringFuncPath.h>

#include <sys/stat.h>

namespace VqToolsFramework::AssetDatabase
{
    namespace
    {
        constexpr const char* DatabaseWindow = Internal::LogWindow;
        // A relative name, so when no location is supplied the file is looked for in the process's
        // working directory.
        constexpr const char* DatabaseFileName = "assetdb.sqlite";

        // Informational lines are printed from this trace level on.
        constexpr int InfoLogLevel = 3;

        // Checked after every open, in this order; a missing one means a newer asset processor made the file.
        constexpr const char* RequiredTables[] = {
            "BuilderInfo",
            "Files",
            "Jobs",
            "LegacySubIDs",
            "MissingProductDependencies",
            "ProductDependencies",
            "Products",
            "ScanFolders",
            "SourceDependency",
            "Sources",
            "Stats",
            "dbinfo",
        };
    } // namespace

    // Calls only non-virtual methods, since the derived part of the object is already destroyed by
    // the time this runs.
    AssetDatabaseConnection::~AssetDatabaseConnection()
    {
        CloseDatabase();
        SetQueryLogging(false);
    }

    // The broadcast leaves the string empty when no handler answers it, and an empty answer is
    // treated the same way: both fall back to the default file name.
    VQStd::string AssetDatabaseConnection::GetAssetDatabaseFilePath()
    {
        VQStd::string location;
        AssetDatabaseRequestsBus::Broadcast(&AssetDatabaseRequests::GetAssetDatabaseLocation, location);
        return location.empty() ? VQStd::string(DatabaseFileName) : location;
    }

    // Returns true only with a connection that is open, has its statements registered and has
    // passed PostOpenDatabase. Calling it while already open changes nothing and returns false;
    // call CloseDatabase first.
    bool AssetDatabaseConnection::OpenDatabase(bool ignoreFutureAssetDBVersionError)
    {
        if (m_databaseConnection)
        {
            VQ_Assert(false, "Already open!");
            return false;
        }

        const VQStd::string filePath = GetAssetDatabaseFilePath();
        VQStd::string folder = filePath;
        VQ::StringFunc::Path::StripFullName(folder);
        // A bare file name leaves no folder part, so there is nothing to create.
        if (!folder.empty())
        {
            VQ::IO::SystemFile::CreateDir(folder.c_str());
        }

        const bool exists = VQ::IO::SystemFile::Exists(filePath.c_str());
        // A reader needs an existing file, while a subclass whose IsReadOnly returns false may go
        // on without one.
        if (IsReadOnly() && !exists)
        {
            VQ_Error("Connection", false,
                "There is no asset data base in the cache folder.  Cannot open the database.  Make sure Dazaz Iredizire is running.");
            return false;
        }
        if (!IsReadOnly() && exists && !VQ::IO::SystemFile::IsWritable(filePath.c_str()))
        {
            VQ_Error("Connection", false, "Asset database file %s is marked read-only.  The cache should not be checked into source control.",
                filePath.c_str());
            return false;
        }

        // SQLite opens what it is given: a FIFO there would hold the open until some writer came.
        struct stat status;
        // The exists test comes first because a writer's missing file has no status to read. stat
        // follows symbolic links, so a link to a regular file passes, while a directory or a
        // device is refused.
        if (exists && (::stat(filePath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)))
        {
            VQ_Warning("Connection", false, "Unable to open the asset database at %s\n", filePath.c_str());
            return false;
        }

        m_databaseConnection = std::make_unique<SQLite::Connection>();
        // The pointer is reset on failure because a non-null pointer is what marks this object as
        // open; left set, it would make the next OpenDatabase fail.
        if (!m_databaseConnection->Open(filePath, IsReadOnly()))
        {
            m_databaseConnection.reset();
            VQ_Warning("Connection", false, "Unable to open the asset database at %s\n", filePath.c_str());
            return false;
        }

        // Statements must be registered before PostOpenDatabase, whose version check already runs
        // one by name.
        m_validatedTables.clear();
        CreateStatements();
        if (!PostOpenDatabase(ignoreFutureAssetDBVersionError))
        {
            CloseDatabase();
            return false;
        }
        return true;
    }

    // Can be called repeatedly or when nothing is open. Forgetting the validated tables matters
    // because the next open may be of a different file.
    void AssetDatabaseConnection::CloseDatabase()
    {
        if (m_databaseConnection)
        {
            m_databaseConnection->Close();
            m_databaseConnection.reset();
        }
        m_validatedTables.clear();
    }

    // The version must match exactly, so an older file is refused just like a newer one. It is
    // checked before the tables, and a false result makes OpenDatabase close the connection again.
    bool AssetDatabaseConnection::PostOpenDatabase(bool /*ignoreFutureAssetDBVersionError*/)
    {
        if (QueryDatabaseVersion() != GetExpectedDatabaseVersion())
        {
            VQ_Error(DatabaseWindow, false, "Unable to open database - invalid version - database has %i and we want %i\n",
                static_cast<int>(QueryDatabaseVersion()), static_cast<int>(GetExpectedDatabaseVersion()));
            return false;
        }
        for (const char* table : RequiredTables)
        {
            if (!ValidateDatabaseTable("PostOpenDatabase", table))
            {
                VQ_Error(DatabaseWindow, false,
                    "The asset database in the Cache folder appears to be from a newer version of Dazaz Iredizire.  The Dazaz Iredizire will "
                    "close, to prevent data loss.\n");
                return false;
            }
        }
        return true;
    }

    void AssetDatabaseConnection::CreateStatements()
    {
        if (!m_databaseConnection)
        {
            VQ_Assert(false, "No connection!");
            return;
        }
        VQ_Assert(m_databaseConnection->IsOpen(), "Connection is not open");
        RegisterAssetDatabaseStatements(*m_databaseConnection);
    }

    // A query can succeed without delivering a row, so sawRow is tracked separately; a failed
    // query and an empty table both give None.
    DatabaseVersion AssetDatabaseConnection::QueryDatabaseVersion()
    {
        DatabaseVersion version = DatabaseVersion::None;
        bool sawRow = false;
        const bool succeeded = QueryDatabaseInfoTable(
            [&](DatabaseInfoEntry& entry)
            {
                version = entry.m_version;
                sawRow = true;
                return true;
            });
        return succeeded && sawRow ? version : DatabaseVersion::None;
    }

    // A missing table returns false without a message, leaving the wording to the caller, whereas
    // a missing or closed connection is reported here with callerName.
    bool AssetDatabaseConnection::ValidateDatabaseTable(const char* callerName, const char* tableName)
    {
        if (m_validatedTables.find(tableName) != m_validatedTables.end())
        {
            return true;
        }
        if (!m_databaseConnection)
        {
            VQ_Error(DatabaseWindow, false, "Fatal: attempt to work on a database connection that doesn't exist: %s", callerName);
            return false;
        }
        if (!m_databaseConnection->IsOpen())
        {
            VQ_Error(DatabaseWindow, false, "Fatal: attempt to work on a database connection that isn't open: %s", callerName);
            return false;
        }
        if (!m_databaseConnection->DoesTableExist(tableName))
        {
            return false;
        }
        // Only successes are remembered, so a table that was absent is looked up again on the next
        // call.
        m_validatedTables.insert(tableName);
        return true;
    }

    // Builds a LIKE pattern that matches the term literally. With StartsWith, "a_b|c%" becomes
    // "a_b||c%", then "a_b||c|%", then "a|_b||c|%", and finally gains a trailing "%". Raw terms
    // come back unchanged, so their wildcards stay active, and a null term counts as empty.
    VQStd::string AssetDatabaseConnection::GetLikeActualSearchTerm(const char* searchTerm, LikeType likeType)
    {
        VQStd::string term = searchTerm ? searchTerm : "";
        if (likeType != LikeType::StartsWith && likeType != LikeType::EndsWith && likeType != LikeType::Contains)
        {
            return term;
        }
        // The LIKE statements declare '|' as their escape character, so it is
        // escaped first: a '|' in the term is a character of the name like any other.
        VQ::StringFunc::Replace(term, "|", "||", true);
        // Doing this before the '|' replacement would double the escape characters added here.
        VQ::StringFunc::Replace(term, "%", "|%", true);
        VQ::StringFunc::Replace(term, "_", "|_", true);
        switch (likeType)
        {
        case LikeType::StartsWith:
            return term + "%";
        case LikeType::EndsWith:
            return "%" + term;
        // Only Contains can arrive here, as Raw has returned above.
        default:
            return "%" + term + "%";
        }
    }

    bool AssetDatabaseConnection::QueryDatabaseInfoTable(const DatabaseInfoHandler& handler)
    {
        // Built on the first call and then shared by all connections; it holds no connection,
        // which RunQuery supplies at bind time.
        static const auto query = Internal::MakeQuery<>(Statements::QueryDatabaseInfoTable);
        return RunQuery(query, Internal::PlainReader<DatabaseInfoEntry>(handler));
    }

    // Asking for the state already in force does nothing, so the bus is neither joined nor left
    // twice.
    void AssetDatabaseConnection::SetQueryLogging(bool enableLogging)
    {
        if (enableLogging && !SQLite::SQLiteQueryLogBus::Handler::BusIsConnected())
        {
            SQLite::SQLiteQueryLogBus::Handler::BusConnect();
        }
        else if (!enableLogging && SQLite::SQLiteQueryLogBus::Handler::BusIsConnected())
        {
            SQLite::SQLiteQueryLogBus::Handler::BusDisconnect();
        }
    }

    // Being connected to the bus is not enough for output: the trace level must also be at least
    // 3.
    void AssetDatabaseConnection::LogQuery(const char* statement, const VQStd::string& params)
    {
        if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= InfoLogLevel)
        {
            VQ_Printf("SQLiteQuery", "%s = Params %s\n", statement, params.c_str());
        }
    }

    void AssetDatabaseConnection::LogResultId(VQ::s64 rowId)
    {
        if (VQ::Debug::ITrace::Instance().GetTraceLogLevel() >= InfoLogLevel)
        {
            VQ_Printf("SQLiteQuery", "Last Insert Row Id: %lld\n", static_cast<long long>(rowId));
        }
    }
} // namespace VqToolsFramework::AssetDatabase
