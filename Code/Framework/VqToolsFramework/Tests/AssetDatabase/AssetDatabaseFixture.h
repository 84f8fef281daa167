#pragma once
// A database file in the layout the asset processor writes, built in a temporary
// folder: the twelve tables the read side checks, a version row, and helpers
// to insert rows. The location bus names the file for the connection under test.

#include <VqToolsFramework/AssetDatabase/AssetDatabaseBus.h>
#include <VqToolsFramework/AssetDatabase/AssetDatabaseSchema.h>

#include <Common/RecordingTrace.h>
#include <Common/TempFolder.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace VqTest
{
    //! Writes a database file with plain SQL, independently of the code under
    //! test, from the one list of tables the asset processor's layout has.
    class AssetDatabaseFile
        : public VqToolsFramework::AssetDatabase::AssetDatabaseRequestsBus::Handler
    {
    public:
        AssetDatabaseFile()
            : m_path((m_folder.Path() / "cache" / "assetdb.sqlite").string())
        {
            std::filesystem::create_directories(m_folder.Path() / "cache");
            BusConnect();
        }
        ~AssetDatabaseFile() override
        {
            BusDisconnect();
            Close();
        }

        bool GetAssetDatabaseLocation(VQStd::string& location) override
        {
            location = m_path.c_str();
            return true;
        }

        const std::string& Path() const { return m_path; }

        //! Creates the tables (optionally without one) and a version row (none when version is negative).
        void Create(long long version = 40, const std::string& withoutTable = "")
        {
            for (const char* table : VqToolsFramework::AssetDatabase::AssetDatabaseTables)
            {
                Execute(std::string(table) + ";");
            }
            if (!withoutTable.empty())
            {
                Execute("DROP TABLE " + withoutTable + ";");
            }
            if (version >= 0)
            {
                Execute("INSERT INTO dbinfo(version) VALUES(" + std::to_string(version) + ");");
            }
        }

        void Execute(const std::string& sql)
        {
            Open();
            char* message = nullptr;
            const int result = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message);
            EXPECT_EQ(result, SQLITE_OK) << (message ? message : "") << " in " << sql;
            sqlite3_free(message);
        }

        //! A 16-byte blob literal of a uuid's bytes, for inserts.
        static std::string Blob(const VQ::Uuid& uuid)
        {
            static constexpr char Digits[] = "0123456789ABCDEF";
            std::string text = "X'";
            for (VQ::u8 byte : uuid.m_data)
            {
                text += Digits[byte >> 4];
                text += Digits[byte & 0xF];
            }
            return text + "'";
        }

        void Close()
        {
            if (m_db)
            {
                sqlite3_close(m_db);
                m_db = nullptr;
            }
        }

    private:
        void Open()
        {
            if (!m_db)
            {
                ASSERT_EQ(sqlite3_open(m_path.c_str(), &m_db), SQLITE_OK);
            }
        }

        TempFolder m_folder{ "vqassetdb-" };
        std::string m_path;
        sqlite3* m_db = nullptr;
    };
} // namespace VqTest
