/*
 * Saves small reflected objects to real files in a temporary folder and loads them back through
 * the different file entry points: as a new object, into an existing one, through an inspection
 * callback and as JSON. The fixture installs a local file IO as the global instance and registers
 * the two test classes, which the load calls rely on because they are given no context of their
 * own. Failure cases cover missing files, unreadable content, a root of the wrong class and a pipe
 * standing where the file should be.
 */
#include <VqFramework/IO/LocalFileIO.h>

#include <VqCore/Serialization/Json/JsonUtils.h>
#include <VqCore/Serialization/ObjectStreamUtils.h>

#include <Common/RecordingTrace.h>
#include <Common/ReflectionApplicationStub.h>
#include <Settings/SettingsTempFolder.h>
#include <Tests/Support/ReadBesideFifo.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
    using VQ::DataStream;
    using VQ::Uuid;
    using VQ::VqTypeInfo;

    // The root class a load can ask for. Its type information and virtual destructor let an object
    // of a derived class be handled through a Base pointer.
    struct Base
    {
        VQ_RTTI(Base, "{7C1F0000-0000-4000-8000-000000000001}")
        virtual ~Base() = default;
        int m_base = 0;
    };
    // Naming Base in the type information is what allows a stored Derived to be returned for a
    // request for Base.
    struct Derived : Base
    {
        VQ_RTTI(Derived, "{7C1F0000-0000-4000-8000-000000000002}", Base)
        int m_extra = 0;
    };

    // Keeps the file IO, the temporary folder and the reflection context alive for the length of
    // one test.
    class ObjectStreamFileLoads : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The instance is global while m_fileIO belongs to the fixture, so TearDown has to
            // clear it again, or the pointer would outlive the object.
            VQ::IO::FileIOBase::SetInstance(&m_fileIO);
            m_application.Serialize().Class<Base>()->Field("base", &Base::m_base);
            // Registered with Base as its parent, so that m_base is stored and restored along with
            // m_extra.
            m_application.Serialize().Class<Derived, Base>()->Field("extra", &Derived::m_extra);
        }
        void TearDown() override { VQ::IO::FileIOBase::SetInstance(nullptr); }

        // Writes a Derived with the given values and returns its path. The name is fixed, so a
        // second call within a test replaces the first file. The context is passed explicitly
        // here, whereas the loads find it through the application.
        std::string SaveDerived(int base, int extra)
        {
            Derived derived;
            derived.m_base = base;
            derived.m_extra = extra;
            const std::string path = m_temp.Path("objects/derived.xml");
            EXPECT_TRUE(VQ::Utils::SaveObjectToFile(
                path.c_str(), DataStream::StreamXml, &derived, VqTypeInfo<Derived>::Uuid(), &m_application.Serialize()));
            return path;
        }

        VqTest::RecordingTrace m_trace;
        VqTest::SettingsTempFolder m_temp;
        VQ::IO::LocalFileIO m_fileIO;
        VqTest::ReflectionApplicationStub m_application;
    };

    // Checks that a load without an explicit target creates the object that was stored and hands
    // it to the caller, who must destroy it.
    TEST_F(ObjectStreamFileLoads, NewObjectsComeFromFilesThroughTheApplicationsContext)
    {
        const std::string path = SaveDerived(3, 4);
        Base* loaded = VQ::Utils::LoadObjectFromFile<Base>(path.c_str());
        ASSERT_NE(loaded, nullptr) << "a derived root casts to the requested base";
        EXPECT_EQ(loaded->m_base, 3);
        EXPECT_EQ(static_cast<Derived*>(loaded)->m_extra, 4);
        // The object came from the class's factory, so the same factory destroys it, given the
        // address of the full Derived.
        m_application.Serialize().FindClassData(VqTypeInfo<Derived>::Uuid())->m_factory->Destroy(static_cast<Derived*>(loaded));

        EXPECT_EQ(VQ::Utils::LoadObjectFromFile(m_temp.Path("missing.xml").c_str(), VqTypeInfo<Base>::Uuid()), nullptr);
    }

    // Checks that an in-place load fills an object of the stored class and refuses a target of
    // another class.
    TEST_F(ObjectStreamFileLoads, InPlaceLoadsFillTheTarget)
    {
        const std::string path = SaveDerived(5, 6);
        Derived target;
        EXPECT_TRUE(VQ::Utils::LoadObjectFromFileInPlace(path.c_str(), VqTypeInfo<Derived>::Uuid(), &target));
        EXPECT_EQ(target.m_base, 5);
        EXPECT_EQ(target.m_extra, 6);

        Base other;
        EXPECT_FALSE(VQ::Utils::LoadObjectFromFileInPlace(path.c_str(), VqTypeInfo<Base>::Uuid(), &other))
            << "the root is of another class and Base has no converter";
        EXPECT_FALSE(VQ::Utils::LoadObjectFromFileInPlace(m_temp.Path("missing.xml").c_str(), VqTypeInfo<Derived>::Uuid(), &target));
    }

    // Checks that the callback runs once for each root read and not at all when the file is
    // missing or cannot be parsed.
    TEST_F(ObjectStreamFileLoads, InspectionHandsEveryRootToTheCallback)
    {
        const std::string path = SaveDerived(7, 8);
        std::vector<Uuid> roots;
        // The callback receives ownership of the object, so it destroys it through the factory
        // found in the context it is handed.
        auto ready = [&roots](void* object, const Uuid& type, VQ::SerializeContext* context)
        {
            roots.push_back(type);
            context->FindClassData(type)->m_factory->Destroy(object);
        };
        EXPECT_TRUE(VQ::Utils::InspectSerializedFile(path.c_str(), nullptr, ready));
        EXPECT_EQ(roots, std::vector<Uuid>{ VqTypeInfo<Derived>::Uuid() });

        const std::string missing = m_temp.Path("missing.xml");
        EXPECT_FALSE(VQ::Utils::InspectSerializedFile(missing.c_str(), nullptr, ready));
        EXPECT_EQ(m_trace.Errors(), std::vector<std::string>{ "Verify: File '" + missing + "' could not be opened." });

        // The inner scope closes the stream, so all 9 characters are in the file before it is
        // inspected.
        const std::string garbage = m_temp.Path("garbage.bin");
        {
            VQ::IO::FileIOStream out(garbage.c_str(), VQ::IO::OpenMode::Write | VQ::IO::OpenMode::Binary);
            out.Write(9, "not data!");
        }
        EXPECT_FALSE(VQ::Utils::InspectSerializedFile(garbage.c_str(), nullptr, ready));
        EXPECT_NE(m_trace.Printed().find("Failed to deserialize '" + garbage + "'\n"), std::string::npos);
        // Still the one root from the good file: neither failed inspection called the callback.
        EXPECT_EQ(roots.size(), 1u);
    }

    // A pipe standing at the name has no data to load, and opening it for reading waits for a writer that may
    // never come: each file load refuses it as a file that does not open, and loads a file there afterwards.
    TEST_F(ObjectStreamFileLoads, APipeInPlaceOfTheFileIsRefusedAndTheNextLoadWorks)
    {
        const std::string saved = SaveDerived(1, 2);
        const std::string savedJson = m_temp.Path("objects/derived.json");
        {
            // Uses the same m_extra of 2 as the XML file, so each row can recognise the saved
            // object by that value.
            Derived derived;
            derived.m_extra = 2;
            ASSERT_TRUE(VQ::JsonSerializationUtils::SaveObjectToFileByType(&derived, VqTypeInfo<Derived>::Uuid(), savedJson).IsSuccess());
        }
        // One way of loading. The file is held by reference, so the path strings must outlive the
        // table.
        struct Row
        {
            const char* name;
            //! A file the load reads.
            const std::string& good;
            //! Loads the name and answers whether it loaded the saved object.
            std::function<bool(const std::string&)> load;
        };
        const Row rows[] = {
            { "new object", saved,
                [this](const std::string& path)
                {
                    Derived* loaded = VQ::Utils::LoadObjectFromFile<Derived>(path.c_str());
                    const bool read = loaded && loaded->m_extra == 2;
                    // Destroyed whether or not the value matched, since the load has already
                    // handed the object over.
                    if (loaded)
                    {
                        m_application.Serialize().FindClassData(VqTypeInfo<Derived>::Uuid())->m_factory->Destroy(loaded);
                    }
                    return read;
                } },
            { "in place", saved,
                [](const std::string& path)
                {
                    Derived target;
                    return VQ::Utils::LoadObjectFromFileInPlace(path.c_str(), VqTypeInfo<Derived>::Uuid(), &target) && target.m_extra == 2;
                } },
            { "inspection", saved,
                [](const std::string& path)
                {
                    int roots = 0;
                    const bool read = VQ::Utils::InspectSerializedFile(path.c_str(), nullptr,
                        [&roots](void* object, const Uuid& type, VQ::SerializeContext* context)
                        {
                            ++roots;
                            context->FindClassData(type)->m_factory->Destroy(object);
                        });
                    return read && roots == 1;
                } },
            { "json any object", savedJson,
                [](const std::string& path)
                {
                    const VQ::JsonSerializationUtils::LoadAnyOutcome loaded = VQ::JsonSerializationUtils::LoadAnyObjectFromFile(path);
                    // The pointer form of any_cast gives null when the value is of another type.
                    // The result points into loaded and is valid only as long as that lives.
                    const Derived* object = loaded.IsSuccess() ? VQStd::any_cast<Derived>(&loaded.GetValue()) : nullptr;
                    return object && object->m_extra == 2;
                } },
        };
        std::filesystem::create_directories(m_temp.Path("pipes"));
        int index = 0;
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            // Each row gets its own name, so what one load leaves behind cannot affect the next.
            const std::string path = m_temp.Path("pipes/" + std::to_string(index++));
            EXPECT_FALSE(VqTest::ReadBesideFifo(path, [&] { return row.load(path); }));
            // The pipe has to go first, because copy_file without options does not replace
            // something that already exists.
            std::filesystem::remove(path);
            std::filesystem::copy_file(row.good, path);
            EXPECT_TRUE(row.load(path));
        }
    }

    // Checks that saving and loading both resolve an alias at the start of the path, and that
    // saving creates the folders below it.
    TEST_F(ObjectStreamFileLoads, AnAliasedPathIsSavedIntoTheAliasFolder)
    {
        m_fileIO.SetAlias("@saves@", m_temp.Path("aliased").c_str());
        Derived derived;
        derived.m_extra = 11;
        ASSERT_TRUE(VQ::Utils::SaveObjectToFile(
            "@saves@/sub/derived.xml", DataStream::StreamXml, &derived, VqTypeInfo<Derived>::Uuid(), &m_application.Serialize()));
        EXPECT_TRUE(std::filesystem::exists(m_temp.Path("aliased/sub/derived.xml")));
        EXPECT_FALSE(std::filesystem::exists("@saves@")) << "no folder named after the alias";
        // Removes such a folder from the working directory should the check above have failed, so
        // it cannot spoil a later run.
        std::filesystem::remove_all("@saves@");

        Derived loaded;
        EXPECT_TRUE(VQ::Utils::LoadObjectFromFileInPlace("@saves@/sub/derived.xml", VqTypeInfo<Derived>::Uuid(), &loaded));
        EXPECT_EQ(loaded.m_extra, 11);
    }
} // namespace
