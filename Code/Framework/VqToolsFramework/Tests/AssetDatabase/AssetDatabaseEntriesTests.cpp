/*
 * Checks how the asset database's record types are compared, hashed, printed and filled from
 * SQLite rows. The first tests work on values in memory and need no database: a path-or-uuid value
 * is parsed and hashed, and records are built in pairs that differ in chosen fields to pin down
 * what equality looks at. The last tests write rows with plain SQL, close that handle, and read
 * the rows back through the connection under test. There a statement is stepped onto a row first,
 * and the column set of a record then copies the row into that record's fields. Problems met on
 * the way are read from a trace recorder.
 */
#include <VqToolsFramework/AssetDatabase/AssetDatabaseEntries.h>

#include "AssetDatabase/AssetDatabaseFixture.h"

#include <gtest/gtest.h>

namespace
{
    using namespace VqToolsFramework::AssetDatabase;
    using VqToolsFramework::AssetSystem::JobStatus;

    TEST(PathOrUuid, TellsPathsFromUuids)
    {
        // The same uuid is written in three ways: braces with upper case, braces with lower case,
        // and 32 bare digits. All must give one value, and its text form is upper case without
        // braces or dashes, which is the form stored text has to be compared with.
        const VQ::Uuid uuid = VQ::Uuid::CreateString("{0123ABCD-4567-89EF-0123-456789ABCDEF}");
        const PathOrUuid braced = PathOrUuid::Create("{0123abcd-4567-89ef-0123-456789abcdef}");
        const PathOrUuid digits = PathOrUuid::Create("0123abcd456789ef0123456789abcdef");
        EXPECT_TRUE(braced.IsUuid());
        EXPECT_EQ(braced, digits);
        EXPECT_EQ(braced.GetUuid(), uuid);
        EXPECT_EQ(braced.ToString(), "0123ABCD456789EF0123456789ABCDEF");

        const PathOrUuid path = PathOrUuid::Create("textures/Stone.png");
        EXPECT_FALSE(path.IsUuid());
        EXPECT_EQ(path.GetPath(), "textures/Stone.png");
        // Paths compare by exact case, so Stone.png and stone.png are two different values.
        EXPECT_NE(path, PathOrUuid("textures/stone.png"));
        // A path is never a uuid, even when its text is one.
        EXPECT_NE(PathOrUuid(VQStd::string("0123ABCD456789EF0123456789ABCDEF")), digits);
        EXPECT_FALSE(static_cast<bool>(PathOrUuid("")));
        EXPECT_TRUE(static_cast<bool>(path));
        EXPECT_TRUE(static_cast<bool>(PathOrUuid(uuid)));
    }

    TEST(PathOrUuid, APathAsLongAsAUuidStaysAPath)
    {
        // Lengths a uuid's text may have (32 to 38 characters), but not a uuid's text.
        const char* const paths[] = {
            "materials/stone_floor_albedo.png",
            "levels/main/level_geometry.prefab",
            "textures/environment/skybox_01.dds",
            "0123abcd456789ef0123456789abcdef.png",
            "{0123abcd-4567-89ef-0123-456789abcdXY}",
            "0123abcd-4567-89ef-0123-456789abcdef-",
        };
        // The last two texts come closest to a uuid: one has 38 characters but ends in the non-hex
        // letters XY, the other is a dashed uuid with one dash too many. Length alone therefore
        // cannot decide, and the text must come back unchanged as the path.
        for (const char* text : paths)
        {
            const PathOrUuid value = PathOrUuid::Create(text);
            EXPECT_FALSE(value.IsUuid()) << text;
            EXPECT_EQ(value.GetPath(), text);
        }
    }

    TEST(PathOrUuid, HashesAsStoredMapsExpect)
    {
        EXPECT_EQ(std::hash<PathOrUuid>()(PathOrUuid("")), 0xCBF29CE522599CDEull);
        // FNV-1a of "a" plus the offset.
        EXPECT_EQ(std::hash<PathOrUuid>()(PathOrUuid("a")), 0xAF63DC4C8601EC8Cull + 0x9E3779B9ull);
        // A byte above 0x7F is sign-extended before it is mixed in.
        EXPECT_EQ(std::hash<PathOrUuid>()(PathOrUuid("\xE9")), ((0xCBF29CE484222325ull ^ 0xFFFFFFFFFFFFFFE9ull) * 0x100000001B3ull) + 0x9E3779B9ull);
        const VQ::Uuid uuid = VQ::Uuid::CreateString("{01000000-0000-0000-0200-000000000000}");
        // The leading byte 01 counts as 1, so the first eight bytes are read lowest byte first.
        // The 02 that starts the second half leaves no trace in the expected hash.
        EXPECT_EQ(std::hash<PathOrUuid>()(PathOrUuid(uuid)), 1ull + 0x9E3779B9ull);
    }

    TEST(AssetDatabaseEntries, CompareTheFieldsThatMakeARecordTheSame)
    {
        // Id, folder path and display name all differ here, yet the entries are equal: the
        // portable key alone decides. The next check turns this round, with everything alike but
        // the key.
        EXPECT_EQ(ScanFolderDatabaseEntry(1, "/a", "A", "key"), ScanFolderDatabaseEntry(2, "/b", "B", "key"));
        EXPECT_FALSE(ScanFolderDatabaseEntry(1, "/a", "A", "key") == ScanFolderDatabaseEntry(1, "/a", "A", "other"));

        const VQ::Uuid builder = VQ::Uuid::CreateName("builder");
        JobDatabaseEntry job(1, 10, "Key", 5, "pc", builder, JobStatus::Completed, 99, 0, "log/Fail.txt");
        // Differs from the first job in its id and in the case of its key, platform and log path.
        // None of that may matter, nor may the failure cause set on the next line, while a changed
        // status must.
        JobDatabaseEntry sameJob(2, 10, "key", 5, "PC", builder, JobStatus::Completed, 99, 0, "LOG/fail.txt");
        sameJob.m_failureCauseSourcePK = 7;
        EXPECT_EQ(job, sameJob);
        sameJob.m_status = JobStatus::Failed;
        EXPECT_FALSE(job == sameJob);

        const VQ::Uuid type = VQ::Uuid::CreateName("type");
        ProductDatabaseEntry product(1, 3, 0, "Mesh.azmodel", type, VQ::Uuid::CreateName("legacy"), 11, VQStd::bitset<64>(1));
        // Equality passes over the id, the legacy guid and the case of the name, but takes in hash
        // and flags. The looser logical comparison drops hash and flags too, so a rebuilt product
        // with new content is still the same product until its sub id changes.
        ProductDatabaseEntry sameProduct(9, 3, 0, "mesh.AZMODEL", type, VQ::Uuid(), 11, VQStd::bitset<64>(1));
        EXPECT_EQ(product, sameProduct);
        sameProduct.m_hash = 12;
        sameProduct.m_flags = VQStd::bitset<64>(2);
        EXPECT_FALSE(product == sameProduct);
        EXPECT_TRUE(product.IsSameLogicalProductAs(sameProduct));
        sameProduct.m_subID = 1;
        EXPECT_FALSE(product.IsSameLogicalProductAs(sameProduct));

        ProductDependencyDatabaseEntry dependency(1, type, 2, VQStd::bitset<64>(4), "pc", 1, "Path");
        // The argument before the path is 0 instead of 1 and does not count. The unresolved path
        // does, with its case, unlike a product's name.
        ProductDependencyDatabaseEntry otherDependency(1, type, 2, VQStd::bitset<64>(4), "pc", 0, "Path");
        EXPECT_EQ(dependency, otherDependency);
        otherDependency.m_unresolvedPath = "path";
        EXPECT_FALSE(dependency == otherDependency);
        EXPECT_EQ(LegacySubIDsEntry(1, 5, 6), LegacySubIDsEntry(5, 6));
    }

    TEST(AssetDatabaseEntries, WriteTheirTextForms)
    {
        const VQ::Uuid source = VQ::Uuid::CreateString("{11111111-2222-3333-4444-555555555555}");
        // An entry built without an id prints -1 for it, and the flag true prints as 1.
        SourceFileDependencyEntry sourceDependency(VQ::Uuid(), source, PathOrUuid("dep.txt"), SourceFileDependencyEntry::DEP_SourceToSource, true, "1,2");
        EXPECT_EQ(sourceDependency.ToString(),
            "SourceFileDependencyEntry id:-1 builderGuid: {00000000-0000-0000-0000-000000000000} source: "
            "{11111111-2222-3333-4444-555555555555}  dependsOnSource: dep.txt type: source fromAssetId: 1 subIds: 1,2");
        sourceDependency.m_typeOfDependency = SourceFileDependencyEntry::DEP_JobToJob;
        EXPECT_NE(sourceDependency.ToString().find(" type: job "), VQStd::string::npos);

        // The value 9 has no status name, so the text after "status: " stays blank instead of the
        // call failing. The arguments left out show their defaults: -1 for the failure cause
        // source and 0 for its fingerprint and both counts.
        JobDatabaseEntry job(4, 2, "key", 3, "pc", source, static_cast<JobStatus>(9), 1);
        EXPECT_EQ(job.ToString(),
            "JobDatabaseEntry id:4 sourcepk:2 jobkey: key fingerprint: 3 platform: pc builderguid: {11111111-2222-3333-4444-555555555555} "
            "status: , failurecausesource: -1, failurecausefingerprint: 0, warnings: 0, errors 0");
        job.m_status = JobStatus::Completed;
        EXPECT_NE(job.ToString().find("status: Completed,"), VQStd::string::npos);

        StatDatabaseEntry stat{ "name", 5, 6 };
        EXPECT_EQ(stat.ToString(), "StatDatabaseEntry statname: name statvalue: 5 lastlogtime: 6");
        EXPECT_TRUE(stat == (StatDatabaseEntry{ "name", 5, 6 }));
        EXPECT_TRUE(stat != (StatDatabaseEntry{ "Name", 5, 6 }));
    }

    TEST(AssetDatabaseEntries, StoringAnyDependencyTypeIsRefused)
    {
        // The recorder has to exist before the entry, because the constructor itself raises the
        // message. Refusal means no more than that message: the entry still carries the type it
        // was given.
        VqTest::RecordingTrace trace;
        SourceFileDependencyEntry entry(VQ::Uuid(), VQ::Uuid(), PathOrUuid("x"), SourceFileDependencyEntry::DEP_Any, false, "");
        EXPECT_TRUE(trace.Saw("You may only store actual dependency types in the database, not DEP_Any"));
        EXPECT_EQ(entry.m_typeOfDependency, SourceFileDependencyEntry::DEP_Any);
    }

    // Members are destroyed in reverse order, so the connection goes first, then the file with its
    // folder, and the recorder last, which lets it hear everything the other two report.
    class ColumnSetTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            m_file.Create();
            const VQ::Uuid builder = VQ::Uuid::CreateName("builder");
            // The values sit at the edges of their types: fingerprint 4294967295 is the largest
            // 32-bit number, and run key -1 must come back as the unsigned 64-bit maximum. Both
            // uuid columns of the dependency row are NULL on purpose.
            m_file.Execute("INSERT INTO Jobs VALUES(7, 2, 'key', 4294967295, 'pc', " + VqTest::AssetDatabaseFile::Blob(builder) +
                ", 4, -1, 3, 12, 100, 'ff.log', 200, 'lf.log', 300, 'l.log', 5, 6);"
                "INSERT INTO Products VALUES(1, 7, 'p.bin', 2, NULL, NULL, -2, 9);"
                "INSERT INTO SourceDependency VALUES(1, NULL, NULL, '{0123abcd-4567-89ef-0123-456789abcdef}', 1, 0, '');");
            m_file.Close();
            ASSERT_TRUE(m_connection.Open(m_file.Path().c_str(), true));
        }

        VqTest::RecordingTrace m_trace;
        VqTest::AssetDatabaseFile m_file;
        VqToolsFramework::SQLite::Connection m_connection;
    };

    TEST_F(ColumnSetTest, ReadsARowIntoTheRecordByName)
    {
        m_connection.AddStatement("jobs", "SELECT * FROM Jobs;");
        VqToolsFramework::SQLite::StatementAutoFinalizer jobs(m_connection, "jobs");
        ASSERT_EQ(jobs.Get()->Step(), VqToolsFramework::SQLite::Statement::SqlRow);
        JobDatabaseEntry job;
        // The column set refers to the fields of this job, so the job must still be alive when
        // Fetch writes into it, and the statement must already stand on a row.
        VqToolsFramework::SQLite::BoundColumnSet columns = job.GetColumns();
        ASSERT_TRUE(columns.Fetch(jobs.Get()));
        EXPECT_EQ(job.m_jobID, 7);
        EXPECT_EQ(job.m_fingerprint, 4294967295u);
        EXPECT_EQ(job.m_builderGuid, VQ::Uuid::CreateName("builder"));
        EXPECT_EQ(job.m_status, JobStatus::Completed);
        EXPECT_EQ(job.m_jobRunKey, ~0ull);
        EXPECT_EQ(job.m_failureCauseSourcePK, 3);
        EXPECT_EQ(job.m_lastLogFile, "l.log");
        EXPECT_EQ(job.m_warningCount, 5u);
        EXPECT_EQ(job.m_errorCount, 6u);
        // Indexes are known after the fetch has looked the names up. SELECT * keeps the table's
        // order, so the 18 columns run from 0 to 17.
        EXPECT_EQ(columns[0].GetIndex(), 0);
        EXPECT_EQ(columns[17].GetIndex(), 17);

        m_connection.AddStatement("dependency", "SELECT * FROM SourceDependency;");
        VqToolsFramework::SQLite::StatementAutoFinalizer dependency(m_connection, "dependency");
        ASSERT_EQ(dependency.Get()->Step(), VqToolsFramework::SQLite::Statement::SqlRow);
        SourceFileDependencyEntry entry;
        EXPECT_TRUE(entry.GetColumns().Fetch(dependency.Get()));
        EXPECT_TRUE(entry.m_dependsOnSource.IsUuid());
        // Null uuid columns read as the null uuid with the corrupt-column error; the fetch still succeeds.
        EXPECT_EQ(m_trace.Errors().size(), 2u);
    }

    TEST_F(ColumnSetTest, AMissingColumnFailsTheFetchButTheOthersAreRead)
    {
        // Leaves out AssetType and LegacyGuid. Fetch must report both, in that order, and go on to
        // the columns after them, so a false result still leaves a partly filled record.
        m_connection.AddStatement("partial", "SELECT ProductID, JobPK, ProductName, SubID, Hash, Flags FROM Products;");
        VqToolsFramework::SQLite::StatementAutoFinalizer partial(m_connection, "partial");
        ASSERT_EQ(partial.Get()->Step(), VqToolsFramework::SQLite::Statement::SqlRow);
        ProductDatabaseEntry product;
        EXPECT_FALSE(product.GetColumns().Fetch(partial.Get()));
        EXPECT_EQ(m_trace.Errors(), (std::vector<std::string>{ "VqToolsFramework::SQLite: Failed to find column AssetType for query",
                                        "VqToolsFramework::SQLite: Failed to find column LegacyGuid for query" }));
        EXPECT_EQ(product.m_productName, "p.bin");
        // SQLite integers are signed, so a hash above the signed range is stored as a negative
        // number: -2 reads back as 18446744073709551614.
        EXPECT_EQ(product.m_hash, static_cast<VQ::u64>(-2));
        EXPECT_EQ(product.m_flags, VQStd::bitset<64>(9));
    }
} // namespace
