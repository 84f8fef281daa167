#include <VqToolsFramework/AssetDatabase/AssetDatabaseQueryReaders.h>

namespace VqToolsFramework::AssetDatabase::Internal
{
    bool StepToRow(const char* statementName, SQLite::Statement* statement, bool& result)
    {
        switch (statement->Step())
        {
        case SQLite::Statement::SqlRow:
            return true;
        case SQLite::Statement::SqlDone:
            result = true;
            return false;
        default:
            VQ_Error(LogWindow, false, "Error occurred while stepping %s", statementName);
            result = false;
            return false;
        }
    }
} // namespace VqToolsFramework::AssetDatabase::Internal
