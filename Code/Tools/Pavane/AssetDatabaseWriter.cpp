#include <AssetDatabaseWriter.h>
#include <ProductCatalog.h>

#include <VqToolsFramework/AssetDatabase/AssetDatabaseEntries.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseSchema.h>

#include <sqlite3.h>

#include <string_view>
#include <system_error>

namespace Pavane
{
    namespace AssetDatabase = VqToolsFramework::AssetDatabase;
    using VqToolsFramework::AssetSystem::JobInfo;
    using VqToolsFramework::AssetSystem::JobStatus;
    using VqToolsFramework::SQLite::Statement;
    using VqToolsFramework::SQLite::StatementAutoFinalizer;

    namespace
    {
        constexpr VQ::s64 s_projectScanFolder = 1;
        //! Products made by this processor never had an id of an older scheme.
        const VQ::Uuid s_noLegacyGuid = VQ::Uuid::CreateNull();

        constexpr const char* s_insertScanFolder = "PavaneInsertScanFolder";
        constexpr const char* s_insertSource = "PavaneInsertSource";
        constexpr const char* s_insertJob = "PavaneInsertJob";
        constexpr const char* s_insertProduct = "PavaneInsertProduct";

        //! The table a creating statement makes: the word after "CREATE TABLE".
        std::string TableOf(std::string_view create)
        {
            constexpr std::string_view prefix = "CREATE TABLE ";
            create.remove_prefix(prefix.size());
            return std::string(create.substr(0, create.find('(')));
        }

        //! Runs a statement lent from its prototype with the binding done; false on a failed step.
        template<class Bind>
        bool Insert(VqToolsFramework::SQLite::Connection& connection, const char* name, Bind bind)
        {
            StatementAutoFinalizer lent(connection, name);
            Statement* statement = lent.Get();
            return statement != nullptr && bind(*statement) && statement->Step() == Statement::SqlDone;
        }
    } // namespace

    AssetDatabaseWriter::AssetDatabaseWriter(const std::filesystem::path& cacheFolder, std::filesystem::path projectRoot)
        : m_path(std::filesystem::absolute(cacheFolder) / FileName)
        , m_projectRoot(std::move(projectRoot))
    {
    }

    bool AssetDatabaseWriter::Execute(const char* sql) { return m_connection.ExecuteRawSqlQuery(sql, {}, {}); }

    bool AssetDatabaseWriter::HasTheToolsLayout()
    {
        for (const char* table : AssetDatabase::AssetDatabaseTables)
        {
            if (!m_connection.DoesTableExist(TableOf(table).c_str()))
            {
                return false;
            }
        }
        // Only a stored integer is a version: as a number read from text or a real ("40abc", 40.5), or cut to its low
        // 32 bits, another program's database would pass for the tools' and have its rows emptied.
        bool isInteger = false;
        VQ::s64 version = static_cast<VQ::s64>(AssetDatabase::DatabaseVersion::None);
        int rows = 0;
        const bool read = m_connection.ExecuteRawSqlQuery("SELECT version FROM dbinfo",
            [&](sqlite3_stmt* row)
            {
                isInteger = sqlite3_column_type(row, 0) == SQLITE_INTEGER;
                version = VqToolsFramework::SQLite::GetColumnInt64(row, 0);
                return ++rows < 2;
            },
            {});
        return read && rows == 1 && isInteger && version == static_cast<VQ::s64>(AssetDatabase::DatabaseVersion::CurrentVersion);
    }

    bool AssetDatabaseWriter::Open(std::string& error)
    {
        std::error_code code;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(m_path, code)))
        {
            // Followed, a link planted there would have a database made or emptied wherever it points.
            error = m_path.string() + " is a link; it is left as it is";
            return false;
        }
        const bool existed = std::filesystem::exists(m_path, code);
        if (!m_connection.Open(VQStd::string(m_path.c_str()), false))
        {
            error = "cannot open " + m_path.string();
            return false;
        }
        if (!existed)
        {
            bool created = true;
            for (const char* table : AssetDatabase::AssetDatabaseTables)
            {
                created = created && Execute(table);
            }
            const std::string version =
                "INSERT INTO dbinfo(version) VALUES(" + std::to_string(static_cast<int>(AssetDatabase::DatabaseVersion::CurrentVersion)) + ")";
            if (!created || !Execute(version.c_str()))
            {
                m_connection.Close();
                error = "cannot create the tables of " + m_path.string();
                return false;
            }
        }
        else if (!HasTheToolsLayout())
        {
            m_connection.Close();
            error = m_path.string() + " is not an asset database of the tools' version; it is left as it is";
            return false;
        }

        m_connection.AddStatement(s_insertScanFolder, "INSERT INTO ScanFolders VALUES(?, ?, ?, ?, 1)");
        m_connection.AddStatement(s_insertSource, "INSERT INTO Sources VALUES(?, ?, ?, ?, '')");
        m_connection.AddStatement(s_insertJob,
            "INSERT INTO Jobs VALUES(?, ?, ?, 0, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?)");
        m_connection.AddStatement(s_insertProduct, "INSERT INTO Products VALUES(?, ?, ?, ?, ?, ?, 0, 0)");
        // An earlier run's rows are of jobs this run has not made: a database they cannot be taken out of
        // is given up, since a reader sent to it would take them for this run's.
        if (!Replace({}, nullptr))
        {
            m_connection.Close();
            error = "cannot empty " + m_path.string() + " of an earlier run's rows";
            return false;
        }
        return true;
    }

    bool AssetDatabaseWriter::Write(const VqToolsFramework::AssetSystem::JobInfoContainer& jobs, const ProductCatalog& catalog)
    {
        return Replace(jobs, &catalog);
    }

    bool AssetDatabaseWriter::Replace(const VqToolsFramework::AssetSystem::JobInfoContainer& jobs, const ProductCatalog* catalog)
    {
        if (!IsOpen())
        {
            return false;
        }
        VqToolsFramework::SQLite::ScopedTransaction transaction(&m_connection);
        bool written = Execute("DELETE FROM Products") && Execute("DELETE FROM Jobs") && Execute("DELETE FROM Sources") &&
            Execute("DELETE FROM ScanFolders");
        // Bound text is read when the statement steps, after the binding: it must outlive the insert.
        const std::filesystem::path displayName = m_projectRoot.filename();
        written = written &&
            Insert(m_connection, s_insertScanFolder,
                [&](Statement& s)
                {
                    return s.BindValueInt64(1, s_projectScanFolder) && s.BindValueText(2, m_projectRoot.c_str()) &&
                        s.BindValueText(3, displayName.c_str()) && s.BindValueText(4, "project");
                });

        // One source row per source, whatever the number of its jobs (one per platform).
        VQStd::unordered_map<VQStd::string, VQ::s64> sources;
        for (const JobInfo& job : jobs)
        {
            if (!written)
            {
                break;
            }
            const std::filesystem::path source = m_projectRoot / job.m_sourceFile.c_str();
            auto [known, added] = sources.emplace(job.m_sourceFile, static_cast<VQ::s64>(sources.size() + 1));
            const VQ::Uuid sourceUuid = ProductCatalog::SourceUuidOf(source, m_projectRoot);
            if (added)
            {
                written = Insert(m_connection, s_insertSource,
                    [&](Statement& s)
                    {
                        return s.BindValueInt64(1, known->second) && s.BindValueInt64(2, s_projectScanFolder) &&
                            s.BindValueText(3, job.m_sourceFile.c_str()) && s.BindValueUuid(4, sourceUuid);
                    });
            }
            written = written &&
                Insert(m_connection, s_insertJob,
                    [&](Statement& s)
                    {
                        return s.BindValueInt64(1, job.m_jobID) && s.BindValueInt64(2, known->second) && s.BindValueText(3, job.m_jobKey.c_str()) &&
                            s.BindValueText(4, job.m_platform.c_str()) && s.BindValueUuid(5, job.m_builderUuid) &&
                            s.BindValueInt(6, static_cast<int>(job.m_status)) && s.BindValueInt64(7, static_cast<VQ::s64>(job.m_jobRunKey)) &&
                            s.BindValueInt64(8, job.m_firstFailLogTime) && s.BindValueText(9, job.m_firstFailLogFile.c_str()) &&
                            s.BindValueInt64(10, job.m_lastFailLogTime) && s.BindValueText(11, job.m_lastFailLogFile.c_str()) &&
                            s.BindValueInt64(12, job.m_lastLogTime) && s.BindValueText(13, job.m_lastLogFile.c_str()) &&
                            s.BindValueInt64(14, job.m_warningCount) && s.BindValueInt64(15, job.m_errorCount);
                    });
            // A product is named as the tools name it: under its platform's folder.
            const std::optional<VQ::Data::AssetInfo> product =
                catalog != nullptr && job.m_status == JobStatus::Completed ? catalog->Find(VQ::Data::AssetId(sourceUuid, 0)) : std::nullopt;
            if (written && product)
            {
                const std::string name = std::string(job.m_platform.c_str()) + "/" + product->m_relativePath.c_str();
                written = Insert(m_connection, s_insertProduct,
                    [&](Statement& s)
                    {
                        return s.BindValueInt64(1, job.m_jobID) && s.BindValueInt64(2, job.m_jobID) && s.BindValueText(3, name.c_str()) &&
                            s.BindValueInt(4, static_cast<int>(product->m_assetId.m_subId)) && s.BindValueUuid(5, product->m_assetType) &&
                            s.BindValueUuid(6, s_noLegacyGuid); // the tools read a uuid there, never a null
                    });
            }
        }
        // Rows that were all written but could not be committed are not stored: the write failed.
        return written && transaction.Commit();
    }
} // namespace Pavane
