// The asset database connection's named queries beside the same SQL run
// through sqlite3 directly, in the same run and in turn, over databases of
// 10^3, 10^4 and 10^5 sources (each with one job and two products, 100
// sources to a folder). Each side reads every column of every row it gets:
// the connection into its entries, the plain side into strings and numbers.
// The file is written once per size with plain SQL in the tables the asset
// processor creates, with indexes on the columns the queries look rows up by.
// Measured: 1,000 lookups of a source by name, 1,000 lookups of a source's
// products by its id, 100 searches of the sources whose names start with a
// folder, and one walk of the combined table (every product with its job,
// source and scan folder).

#include <VqToolsFramework/AssetDatabase/AssetDatabaseBus.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseConnection.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseSchema.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseStatements.h>

#include <support/PairedTable.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
    using namespace VqToolsFramework::AssetDatabase;
    namespace S = Statements;
    // Both sides add what they read to this total and main tests it at the end, so the compiler
    // cannot drop the reads.
    std::size_t g_sink = 0;

    // SQLITE_DONE passes as well as SQLITE_OK because an INSERT that has run to its end returns it
    // from sqlite3_step. Anything else, a returned row included, ends the program.
    void Check(int result, sqlite3* db, const char* what)
    {
        if (result != SQLITE_OK && result != SQLITE_DONE)
        {
            std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
            std::exit(1);
        }
    }

    // Index 12345 gives folder123/asset12345.fbx, so each folder holds a hundred sources with
    // consecutive indices.
    std::string SourceName(std::size_t index) { return "folder" + std::to_string(index / 100) + "/asset" + std::to_string(index) + ".fbx"; }

    //! Names the file for the connection, as the asset system would.
    class Location : public AssetDatabaseRequestsBus::Handler
    {
    public:
        explicit Location(std::string path)
            : m_path(std::move(path))
        {
            // Connected once m_path is set, so a request can be answered from the first moment.
            // The object has to exist whenever a connection is opened, as this is where it gets
            // the file's path.
            BusConnect();
        }
        ~Location() override { BusDisconnect(); }
        bool GetAssetDatabaseLocation(VQStd::string& location) override
        {
            location = m_path.c_str();
            return true;
        }

    private:
        std::string m_path;
    };

    void WriteDatabase(const std::string& path, std::size_t sources)
    {
        // All sizes use the same path, so this clears the previous size's database. A file that
        // does not exist is no error here.
        std::filesystem::remove(path);
        sqlite3* db = nullptr;
        Check(sqlite3_open(path.c_str(), &db), db, "open");
        for (const char* table : AssetDatabaseTables)
        {
            Check(sqlite3_exec(db, table, nullptr, nullptr, nullptr), db, "schema");
        }
        // The closing BEGIN leaves a transaction open for all the inserts below. Without it each
        // row would be a transaction of its own, with its own write to disk. The indexes exist
        // before the rows, so they are filled as the rows go in.
        Check(sqlite3_exec(db,
                  "CREATE INDEX SourcesByName ON Sources(SourceName); CREATE INDEX JobsBySource ON Jobs(SourcePK);"
                  "CREATE INDEX ProductsByJob ON Products(JobPK);"
                  "INSERT INTO dbinfo(version) VALUES(40); INSERT INTO ScanFolders VALUES(1, '/project', 'Project', 'project', 1);"
                  "BEGIN;",
                  nullptr, nullptr, nullptr),
            db, "indexes");
        sqlite3_stmt* source = nullptr;
        sqlite3_stmt* job = nullptr;
        sqlite3_stmt* product = nullptr;
        Check(sqlite3_prepare_v2(db, "INSERT INTO Sources VALUES(?, 1, ?, randomblob(16), '')", -1, &source, nullptr), db, "source");
        Check(sqlite3_prepare_v2(db,
                  "INSERT INTO Jobs VALUES(?, ?, 'mesh', 7, 'pc', randomblob(16), 4, ?, -1, 0, 0, '', 0, '', 0, 'job.log', 0, 0)", -1, &job,
                  nullptr),
            db, "job");
        Check(sqlite3_prepare_v2(db, "INSERT INTO Products VALUES(?, ?, ?, ?, randomblob(16), NULL, 5, 0)", -1, &product, nullptr), db, "product");
        for (std::size_t index = 0; index < sources; ++index)
        {
            // Keys start at 1: source index 0 gets key 1. Run below relies on this when it turns a
            // picked index into an id.
            const sqlite3_int64 id = sqlite3_int64(index + 1);
            const std::string name = SourceName(index);
            sqlite3_bind_int64(source, 1, id);
            // SQLITE_TRANSIENT makes sqlite copy the text during the call, so the string need not
            // outlive it.
            sqlite3_bind_text(source, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            Check(sqlite3_step(source), db, "source row");
            // A statement must be reset before its parameters can be bound again for the next row.
            sqlite3_reset(source);
            // There is one job per source, and all three parameters take the source's id. The
            // product rows below can therefore use the same id as their job key.
            sqlite3_bind_int64(job, 1, id);
            sqlite3_bind_int64(job, 2, id);
            sqlite3_bind_int64(job, 3, id);
            Check(sqlite3_step(job), db, "job row");
            sqlite3_reset(job);
            for (int sub = 0; sub < 2; ++sub)
            {
                const std::string productName = "pc/" + name + (sub ? ".lod1" : ".model");
                // Two keys per source without overlap: source 1 gets 2 and 3, source 2 gets 4 and
                // 5.
                sqlite3_bind_int64(product, 1, 2 * id + sub);
                sqlite3_bind_int64(product, 2, id);
                sqlite3_bind_text(product, 3, productName.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(product, 4, sub);
                Check(sqlite3_step(product), db, "product row");
                sqlite3_reset(product);
            }
        }
        // The statements are finalized before sqlite3_close, which refuses to close a database
        // that still has some.
        sqlite3_finalize(source);
        sqlite3_finalize(job);
        sqlite3_finalize(product);
        // Without the commit, closing the database would roll all the rows back.
        Check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
        sqlite3_close(db);
    }

    //! The same statement through sqlite3 alone, prepared once, every column of every row read.
    class PlainQuery
    {
    public:
        PlainQuery(sqlite3* db, const StatementDefinition& definition)
            : m_db(db)
        {
            // Preparing in the constructor keeps the parsing of the SQL out of the timed rounds;
            // Run then only binds, steps and resets.
            Check(sqlite3_prepare_v2(db, definition.m_sql, -1, &m_statement, nullptr), db, definition.m_name);
        }
        ~PlainQuery() { sqlite3_finalize(m_statement); }

        // Binds the arguments to parameters 1, 2 and so on, in the order given: a fold over the
        // comma operator evaluates from left to right. With no arguments nothing is bound, as for
        // the combined table.
        template<class... Arguments>
        std::size_t Run(const Arguments&... arguments)
        {
            int index = 0;
            (Bind(++index, arguments), ...);
            std::size_t rows = 0;
            // Any result but SQLITE_ROW ends the loop, an error as well as the normal end. If an
            // error cuts the rows short, the count differs from the connection's and compare stops
            // the program.
            while (sqlite3_step(m_statement) == SQLITE_ROW)
            {
                ++rows;
                for (int column = 0, count = sqlite3_column_count(m_statement); column < count; ++column)
                {
                    switch (sqlite3_column_type(m_statement, column))
                    {
                    case SQLITE_INTEGER:
                        g_sink += std::size_t(sqlite3_column_int64(m_statement, column));
                        break;
                    case SQLITE_TEXT:
                        // Copying into a member reuses its memory from row to row, so the plain
                        // side pays for the copy but seldom for an allocation.
                        m_text.assign(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column)));
                        g_sink += m_text.size();
                        break;
                    case SQLITE_BLOB:
                        // A blob may contain zero bytes, so its length comes from
                        // sqlite3_column_bytes and not from a terminator.
                        m_text.assign(static_cast<const char*>(sqlite3_column_blob(m_statement, column)),
                            std::size_t(sqlite3_column_bytes(m_statement, column)));
                        g_sink += m_text.size();
                        break;
                    // NULL values and floating-point columns add nothing to the total.
                    default:
                        break;
                    }
                }
            }
            // Ends the statement's read and makes it ready for the next call's binding, which
            // sqlite rejects on a statement that has not been reset.
            sqlite3_reset(m_statement);
            return rows;
        }

    private:
        void Bind(int index, long long value) { sqlite3_bind_int64(m_statement, index, value); }
        // SQLITE_STATIC means sqlite keeps the pointer and makes no copy, so the string must live
        // until the stepping is over. The arguments of Run do, even a temporary such as folder +
        // "%", and the next call binds a new one before it steps.
        void Bind(int index, const std::string& value) { sqlite3_bind_text(m_statement, index, value.c_str(), -1, SQLITE_STATIC); }

        sqlite3* m_db = nullptr;
        sqlite3_stmt* m_statement = nullptr;
        std::string m_text;
    };

    // Writes the database, opens it once through the connection and once read-only through
    // sqlite3, then times four queries on both sides with the same inputs. After each query
    // compare checks the row counts, so a faster side cannot owe its time to missing rows.
    void Run(std::size_t sources, const std::string& path, std::vector<VqBenchmark::PairedRow>& rows)
    {
        WriteDatabase(path, sources);
        AssetDatabaseConnection connection;
        if (!connection.OpenDatabase())
        {
            std::fprintf(stderr, "the connection does not open %s\n", path.c_str());
            std::exit(1);
        }
        sqlite3* db = nullptr;
        Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open read-only");

        std::mt19937 random{ static_cast<unsigned>(sources) };
        // Both bounds are included, hence sources - 1. The same index may be picked more than
        // once.
        std::uniform_int_distribution<std::size_t> pick(0, sources - 1);
        std::vector<std::string> names;
        std::vector<long long> ids;
        for (int lookup = 0; lookup < 1000; ++lookup)
        {
            // One pick feeds both lists, so names[i] and ids[i] mean the same source.
            const std::size_t index = pick(random);
            names.push_back(SourceName(index));
            ids.push_back(static_cast<long long>(index + 1));
        }
        std::vector<std::string> folders;
        for (int search = 0; search < 100; ++search)
        {
            // With 1,000 sources the picks 0 to 999 give folder0 to folder9. The closing slash
            // keeps a search for folder1 from also matching folder10 in the larger databases.
            folders.push_back("folder" + std::to_string(pick(random) / 100) + "/");
        }

        // Each side counts the rows it read over all its rounds; both run as many rounds, so the counts must agree.
        std::size_t counted[2] = {};
        const auto compare = [&](const char* what)
        {
            if (counted[0] != counted[1])
            {
                std::fprintf(stderr, "%s: the connection read %zu rows, sqlite3 %zu at %zu sources\n", what, counted[0], counted[1], sources);
                std::exit(1);
            }
        };
        // The queries change nothing, so no round needs preparation.
        const auto none = [] {};

        PlainQuery byName(db, S::QuerySourceBySourceName);
        // Cleared before each comparison, because the counters add up over all the rounds of one
        // query.
        counted[0] = counted[1] = 0;
        rows.push_back(VqBenchmark::TimeInTurn("1,000 sources by name", double(sources), 7, none,
            { [&]
                {
                    for (const std::string& name : names)
                    {
                        // The callback counts the row and returns the result of ++counted[0] > 0,
                        // which is true for each row, so it never returns false.
                        connection.QuerySourceBySourceName(name.c_str(), [&](SourceDatabaseEntry& entry)
                            { g_sink += entry.m_sourceName.size(); return ++counted[0] > 0; });
                    }
                },
                [&]
                {
                    for (const std::string& name : names)
                    {
                        counted[1] += byName.Run(name);
                    }
                } }));
        compare("sources by name");

        // With two products to a source, 1,000 ids come to 2,000 rows a round, a source picked
        // twice counting twice.
        PlainQuery productsBySource(db, S::QueryProductBySourceID);
        counted[0] = counted[1] = 0;
        rows.push_back(VqBenchmark::TimeInTurn("1,000 product lists by source id", double(sources), 7, none,
            { [&]
                {
                    for (const long long id : ids)
                    {
                        connection.QueryProductBySourceID(id, [&](ProductDatabaseEntry& entry)
                            { g_sink += entry.m_productName.size(); return ++counted[0] > 0; });
                    }
                },
                [&]
                {
                    for (const long long id : ids)
                    {
                        counted[1] += productsBySource.Run(id);
                    }
                } }));
        compare("products by source id");

        // Each prefix covers one folder of 100 sources, so 100 searches give 10,000 rows a round
        // at every size. What grows with the database is the number of sources to search among.
        PlainQuery like(db, S::QuerySourceLikeSourceName);
        counted[0] = counted[1] = 0;
        rows.push_back(VqBenchmark::TimeInTurn("100 searches by name prefix", double(sources), 5, none,
            { [&]
                {
                    for (const std::string& folder : folders)
                    {
                        connection.QuerySourceLikeSourceName(folder.c_str(), AssetDatabaseConnection::LikeType::StartsWith,
                            [&](SourceDatabaseEntry& entry) { g_sink += entry.m_sourceName.size(); return ++counted[0] > 0; });
                    }
                },
                [&]
                {
                    for (const std::string& folder : folders)
                    {
                        // The plain side adds the wildcard itself; the connection is given the
                        // bare prefix and LikeType::StartsWith.
                        counted[1] += like.Run(folder + "%");
                    }
                } }));
        compare("searches by name prefix");

        // The combined table has a row for each product, twice as many as sources: 200,000 at the
        // largest size.
        PlainQuery combined(db, S::QueryCombined);
        counted[0] = counted[1] = 0;
        rows.push_back(VqBenchmark::TimeInTurn("walk the combined table", double(sources), 5, none,
            { [&]
                {
                    connection.QueryCombined([&](CombinedDatabaseEntry& entry)
                        { g_sink += entry.m_productName.size(); return ++counted[0] > 0; });
                },
                [&] { counted[1] += combined.Run(); } }));
        compare("the combined table");
        sqlite3_close(db);
    }
} // namespace

int main()
{
    // The process id keeps two runs at the same time from writing to one database.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vqassetdb-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "assetdb.sqlite").string();
    std::vector<VqBenchmark::PairedRow> rows;
    {
        // The block keeps the handler connected for all three sizes and disconnects it before the
        // folder is removed.
        Location location(path);
        for (const std::size_t sources : { std::size_t(1000), std::size_t(10000), std::size_t(100000) })
        {
            Run(sources, path, rows);
        }
    }
    std::filesystem::remove_all(folder);
    VqBenchmark::PrintTable("Asset database queries beside sqlite3 directly (medians)", { "connection", "sqlite3" }, rows);
    // A total of zero means nothing was read, and the program then reports failure.
    return g_sink == 0 ? 1 : 0;
}
