#pragma once
// The row readers the asset database queries share: step the statement, read
// each row into one reused record and hand it to the caller's handler until the
// handler or the rows stop. Only the query sources include this.

#include <VqToolsFramework/SQLite/SQLiteBoundColumnSet.h>
#include <VqToolsFramework/SQLite/SQLiteConnection.h>

#include <VqCore/Debug/Report.h>

#include <functional>

namespace VqToolsFramework::AssetDatabase::Internal
{
    inline constexpr const char* LogWindow = "VqToolsFramework::AssetDatabase";

    //! Steps to the next row; reports a failed step. False means stop with the returned result.
    bool StepToRow(const char* statementName, SQLite::Statement* statement, bool& result);

    template<class Record>
    bool GetResult(const char* statementName, SQLite::Statement* statement, std::function<bool(Record&)> handler, Record record = Record())
    {
        SQLite::BoundColumnSet columns = record.GetColumns();
        bool result = true;
        while (StepToRow(statementName, statement, result))
        {
            if (!columns.Fetch(statement))
            {
                return false;
            }
            if (!handler(record))
            {
                return true;
            }
        }
        return result;
    }
} // namespace VqToolsFramework::AssetDatabase::Internal
