#include "MjcfTestModel.h"

#include <Common/SmallStack.h>
#include <Tests/Support/ReadBesideFifo.h>
#include <Importer/Batch/BatchConfig.h>
#include <Importer/MjcfToUsd/Read/MjcfElementLimit.h>
#include <Importer/MjcfToUsd/Common/MjcfError.h>
#include <Importer/MjcfToUsd/Common/MjcfFileRead.h>
#include <Importer/MjcfToUsd/Read/MjcfIncludes.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

namespace
{
    using MujocoTest::ParsedModel;

    //! Runs the read with a FIFO standing at the path (bounded as the shared
    //! helper bounds it): the read's error text, or "read" when it threw none.
    std::string ReadBesideFifo(const std::filesystem::path& fifo, const std::function<void()>& read)
    {
        return VqTest::ReadBesideFifo(fifo, [&read]() -> std::string {
            try
            {
                read();
                return "read";
            }
            catch (const std::exception& error)
            {
                return error.what();
            }
        });
    }

    TEST(MjcfFileRead, AFifoNamedByTheModelIsRefusedWithoutWaiting)
    {
        struct Case
        {
            const char* what;
            const char* fifo;
            const char* model;
            const char* reason;
        };
        const Case cases[] = {
            { "the model", "model.xml", nullptr, "model.xml: Load mjcf failed: '" },
            { "an include", "part.xml", R"(<mujoco><include file="part.xml"/></mujoco>)", "model.xml:1: include: 'part.xml' is not a regular file" },
            { "an OBJ mesh", "m.obj", R"(<mujoco><asset><mesh name="m" file="m.obj"/></asset></mujoco>)", "m.obj: '" },
            { "an STL mesh", "m.stl", R"(<mujoco><asset><mesh name="m" file="m.stl"/></asset></mujoco>)", "m.stl: '" },
            { "a height field", "h.png", R"(<mujoco><asset><hfield name="h" file="h.png" size="1 1 1 1"/></asset></mujoco>)", "h.png: '" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            ParsedModel model;
            const std::filesystem::path fifo = model.folder.Path() / c.fifo;
            const std::string modelPath = (model.folder.Path() / "model.xml").string();
            const std::string error = ReadBesideFifo(fifo, [&]() {
                if (c.model != nullptr)
                {
                    model.Parse(c.model);
                }
                else
                {
                    model.importer.parse(modelPath);
                }
            });
            EXPECT_THAT(error, testing::HasSubstr(c.reason));
            EXPECT_THAT(error, testing::HasSubstr("is not a regular file"));
            EXPECT_FALSE(model.importer.parsed());
        }
    }

    //! An OBJ's material libraries are opened as the model's own files are:
    //! "mtllib /dev/zero" once read until memory ran out.
    TEST(MjcfFileRead, AMaterialLibraryIsReadOnlyWhenItIsARegularFile)
    {
        const std::string cube = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
        const std::string model = R"(<mujoco><asset><mesh name="m" file="m.obj"/></asset></mujoco>)";
        struct Case
        {
            const char* what;
            const char* library;
            const char* error; // empty: the mesh loads
        };
        const Case cases[] = {
            { "a device", "/dev/zero", "m.obj: mtllib '/dev/zero' is not a regular file" },
            { "a folder", "../", "m.obj: mtllib '" },
            { "a missing file", "absent.mtl", "" },
            { "a link round in a loop", "loop.mtl", "" },
            { "a file beside the OBJ", "own.mtl", "" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            ParsedModel parsed;
            parsed.folder.Write("m.obj", std::string("mtllib ") + c.library + "\n" + cube);
            parsed.folder.Write("own.mtl", "newmtl red\nKd 1 0 0\n");
            std::filesystem::create_symlink("loop.mtl", parsed.folder.Path() / "loop.mtl");
            std::string error = "read";
            try
            {
                parsed.Parse(model);
            }
            catch (const mujoco::MJCFError& refused)
            {
                error = refused.what();
            }
            if (*c.error == '\0')
            {
                EXPECT_EQ("read", error);
                ASSERT_EQ(1u, parsed.importer.model().meshes.count("m"));
                EXPECT_EQ(3u, parsed.importer.model().meshes.at("m").mesh->vertices.size());
            }
            else
            {
                EXPECT_THAT(error, testing::HasSubstr(c.error));
                EXPECT_THAT(error, testing::HasSubstr("is not a regular file"));
                EXPECT_FALSE(parsed.importer.parsed());
            }
        }

        // A FIFO is refused without waiting for a writer.
        ParsedModel parsed;
        parsed.folder.Write("m.obj", "mtllib lib.mtl\n" + cube);
        const std::string error = ReadBesideFifo(parsed.folder.Path() / "lib.mtl", [&]() { parsed.Parse(model); });
        EXPECT_THAT(error, testing::HasSubstr("m.obj: mtllib '"));
        EXPECT_THAT(error, testing::HasSubstr("lib.mtl' is not a regular file"));
    }

    //! What the model names is opened once, as a regular file or not at all:
    //! a folder fails at once, and a missing file or a link round in a loop
    //! is a file that is not there, never a wait or an endless read.
    TEST(MjcfFileRead, FilesTheModelNamesThatAreNoRegularFiles)
    {
        struct Case
        {
            const char* what;
            const char* model;
            const char* error; // empty: read, with no mesh for the file
        };
        const Case cases[] = {
            { "a folder as an OBJ mesh", R"(<mujoco><asset><mesh name="m" file="dir.obj"/></asset></mujoco>)", "dir.obj' is not a regular file" },
            { "a folder as a binary mesh", R"(<mujoco><asset><mesh name="m" file="dir.msh"/></asset></mujoco>)", "dir.msh' is not a regular file" },
            { "a folder as a texture", R"(<mujoco><asset><texture name="t" type="2d" file="dir.png"/></asset></mujoco>)",
              "dir.png' is not a regular file" },
            { "a device as a texture", R"(<mujoco><asset><texture name="t" type="2d" file="/dev/zero"/></asset></mujoco>)",
              "'/dev/zero' is not a regular file" },
            { "a missing mesh", R"(<mujoco><asset><mesh name="m" file="absent.obj"/></asset></mujoco>)", "" },
            { "a mesh link round in a loop", R"(<mujoco><asset><mesh name="m" file="loop.obj"/></asset></mujoco>)", "" },
            { "an include link round in a loop", R"(<mujoco><include file="loop.xml"/></mujoco>)", "include: file 'loop.xml' does not load" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            ParsedModel parsed;
            for (const char* folder : { "dir.obj", "dir.msh", "dir.png" })
            {
                std::filesystem::create_directories(parsed.folder.Path() / folder);
            }
            std::filesystem::create_symlink("loop.obj", parsed.folder.Path() / "loop.obj");
            std::filesystem::create_symlink("loop.xml", parsed.folder.Path() / "loop.xml");
            std::string error = "read";
            try
            {
                parsed.Parse(c.model);
            }
            catch (const mujoco::MJCFError& refused)
            {
                error = refused.what();
            }
            if (*c.error == '\0')
            {
                EXPECT_EQ("read", error);
                EXPECT_TRUE(parsed.importer.model().meshes.empty());
            }
            else
            {
                EXPECT_THAT(error, testing::HasSubstr(c.error));
                EXPECT_FALSE(parsed.importer.parsed());
            }
        }
    }

    TEST(MjcfFileRead, AFileLargerThanTheImporterReadsIsRefusedBeforeItIsRead)
    {
        // Such a file was read whole, and held twice over while it was parsed:
        // a 3 GiB file took 6 to 7 GB of memory, for a model the validation
        // refuses at once.
        struct Case
        {
            const char* what;
            const char* model;
            const char* large; // the file made too large
        };
        const Case cases[] = {
            { "the model file", R"(<mujoco><worldbody><geom size="1"/></worldbody></mujoco>)", "model.xml" },
            { "an included file", R"(<mujoco><include file="part.xml"/></mujoco>)", "part.xml" },
            { "an OBJ mesh", R"(<mujoco><asset><mesh name="m" file="big.obj"/></asset></mujoco>)", "big.obj" },
            { "a binary mesh", R"(<mujoco><asset><mesh name="m" file="big.msh"/></asset></mujoco>)", "big.msh" },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            ParsedModel parsed;
            const std::string model = parsed.folder.Write("model.xml", c.model);
            const std::filesystem::path large = parsed.folder.Path() / c.large;
            if (!std::filesystem::exists(large))
            {
                parsed.folder.Write(c.large, "<mujoco/>\n");
            }
            // Sparse: it takes no room on the disk.
            std::filesystem::resize_file(large, std::uintmax_t(3) << 30);
            std::string error = "read";
            try
            {
                parsed.importer.parse(model);
            }
            catch (const mujoco::MJCFError& refused)
            {
                error = refused.what();
            }
            EXPECT_THAT(error, testing::HasSubstr(large.string() + ": the file is 3221225472 bytes; the importer reads files of at most 2147483647"));
            EXPECT_FALSE(parsed.importer.parsed());
        }

        // The configuration too.
        MujocoTest::TempFolder folder;
        const std::filesystem::path large = folder.Write("config.xml", "<config/>");
        std::filesystem::resize_file(large, std::uintmax_t(3) << 30);
        Mujoco::BatchConfig config;
        EXPECT_EQ(Mujoco::BatchConfigStatus::LoadFailed, Mujoco::LoadBatchConfig(large.string(), config));
        EXPECT_THAT(config.refusal, testing::HasSubstr("the file is 3221225472 bytes"));
    }

    TEST(MjcfFileRead, AFifoAsTheConfigurationFailsToLoadWithoutWaiting)
    {
        MujocoTest::TempFolder folder;
        Mujoco::BatchConfig config;
        Mujoco::BatchConfigStatus status = Mujoco::BatchConfigStatus::Loaded;
        const std::filesystem::path fifo = folder.Path() / "config.xml";
        EXPECT_EQ("read", ReadBesideFifo(fifo, [&]() { status = Mujoco::LoadBatchConfig(fifo.string(), config); }));
        EXPECT_EQ(Mujoco::BatchConfigStatus::NotRegular, status);
    }

    TEST(MjcfFileRead, OpenRegularFileTellsRegularFilesFromEverythingElse)
    {
        MujocoTest::TempFolder folder;
        const std::string file = folder.Write("a.txt", "text");
        ASSERT_EQ(0, ::mkfifo((folder.Path() / "fifo").c_str(), 0600));
        EXPECT_EQ(mujoco::FileOpenStatus::Opened, mujoco::OpenRegularFile(file).status);
        EXPECT_NE(nullptr, mujoco::OpenRegularFile(file).file);
        EXPECT_EQ(mujoco::FileOpenStatus::NotRegular, mujoco::OpenRegularFile(folder.Path()).status);
        EXPECT_EQ(mujoco::FileOpenStatus::NotRegular, mujoco::OpenRegularFile(folder.Path() / "fifo").status);
        EXPECT_EQ(mujoco::FileOpenStatus::NotRegular, mujoco::OpenRegularFile("/dev/null").status);
        EXPECT_EQ(mujoco::FileOpenStatus::OpenFailed, mujoco::OpenRegularFile(folder.Path() / "absent").status);
        EXPECT_EQ(nullptr, mujoco::OpenRegularFile(folder.Path() / "absent").file);

        // The stream reads from the start, in blocking mode.
        char buffer[8] = {};
        const mujoco::OpenedFile opened = mujoco::OpenRegularFile(file);
        EXPECT_EQ(4u, std::fread(buffer, 1, sizeof buffer, opened.file.get()));
        EXPECT_STREQ("text", buffer);
        EXPECT_EQ(0, ::fcntl(::fileno(opened.file.get()), F_GETFL) & O_NONBLOCK);
    }

    struct ReadCase
    {
        const char* what;
        std::string model;
        std::string error; // empty: read
    };

    //! Each model is read, or refused with an error that ends in the case's.
    template <std::size_t N>
    void ExpectReadOrRefused(const ReadCase (&cases)[N])
    {
        for (const ReadCase& c : cases)
        {
            SCOPED_TRACE(c.what);
            ParsedModel model;
            std::string error = "read";
            try
            {
                model.Parse(c.model);
            }
            catch (const mujoco::MJCFError& refused)
            {
                error = refused.what();
            }
            if (c.error.empty())
            {
                EXPECT_EQ("read", error);
                EXPECT_TRUE(model.importer.parsed());
            }
            else
            {
                EXPECT_THAT(error, testing::EndsWith(c.error));
                EXPECT_FALSE(model.importer.parsed());
            }
        }
    }

    //! A model file past the element limit is refused before its document
    //! tree is built, naming the line of the first element past it; markup
    //! that holds '<' without starting an element is not counted.
    TEST(MjcfFileRead, AModelOfMoreElementsThanTheLimitIsRefusedAtItsLine)
    {
        const auto geoms = [](std::size_t count) {
            std::string text;
            for (std::size_t i = 0; i < count; ++i)
            {
                text += "<geom size=\"1\"/>\n";
            }
            return text;
        };
        const std::string limit = std::to_string(mujoco::MaxModelElements);
        const ReadCase cases[] = {
            { "at the limit", "<mujoco><worldbody>\n" + geoms(mujoco::MaxModelElements - 2) + "</worldbody></mujoco>", "" },
            { "one past it", "<mujoco><worldbody>\n" + geoms(mujoco::MaxModelElements - 1) + "</worldbody></mujoco>",
              "model.xml:" + limit + ": the model has more than " + limit + " elements; the importer reads at most " + limit },
            { "tags in comments, CDATA and declarations",
              "<?xml version=\"1.0\"?><!DOCTYPE mujoco><mujoco><!-- " + geoms(10) + " --><worldbody>\n" +
                  geoms(mujoco::MaxModelElements - 2) + "</worldbody><![CDATA[" + geoms(10) + "]]></mujoco>",
              "" },
        };
        ExpectReadOrRefused(cases);
    }

    //! Bodies nested `depth` deep, one a line, each with a joint and a geom;
    //! `innermost` inside the last. The names hold "/>", which closes no tag
    //! inside quotes.
    std::string Chain(std::size_t depth, const std::string& innermost = {}, const std::string& outerAttributes = {})
    {
        std::string text = "<mujoco><worldbody>\n";
        for (std::size_t i = 0; i < depth; ++i)
        {
            text += "<body name=\"b" + std::to_string(i) + "/>\"" + (i == 0 ? outerAttributes : std::string()) + "><joint/><geom size='1'/>\n";
        }
        text += innermost;
        for (std::size_t i = 0; i < depth; ++i)
        {
            text += "</body>";
        }
        return text + "</worldbody></mujoco>";
    }

    //! A file nested deeper than one tinyxml2 document takes is read as
    //! deep as MuJoCo's XML reader reads it, and refused beyond with the
    //! depth it nests to and the limit, at the line of the first element
    //! whose content stands past the limit; self-closing elements hold no
    //! content. Elements other than bodies, frames and replicates nest at
    //! most as deep as one document takes.
    TEST(MjcfFileRead, AModelNestedDeeperThanTheReaderTakesIsRefusedWithItsDepth)
    {
        const std::string limit = std::to_string(mujoco::MaxFileDepth);
        std::string classes = "<mujoco><default>\n";
        for (int i = 0; i < 120; ++i)
        {
            classes += "<default class=\"c" + std::to_string(i) + "\">\n";
        }
        for (int i = 0; i < 120; ++i)
        {
            classes += "</default>";
        }
        classes += "</default></mujoco>";
        const ReadCase cases[] = {
            { "96 bodies: joints 99 deep", Chain(96), "" },
            { "97 bodies", Chain(97), "" },
            { "200 bodies", Chain(200), "" },
            { "an empty element with an end tag 98 deep", Chain(96, "<site></site>"), "" },
            { "a comment 99 deep", Chain(96, "<!-- <a><b><c> -->"), "" },
            { "a frame and a replicate at the split", Chain(95, "<frame><replicate count='2'><body name='r'><geom size='1'/></body></replicate></frame>"), "" },
            { "496 bodies: joints 499 deep", Chain(496), "" },
            { "497 bodies", Chain(497), "model.xml:498: elements nest 500 deep; the importer reads at most " + limit },
            { "classes 121 deep", classes,
              "model.xml:98: elements nest deeper than 99 with no body, frame or replicate above to split the file at; the importer reads "
              "other elements at most 99 deep" },
        };
        ExpectReadOrRefused(cases);
    }

    //! A deep file is read as it stands: every body, the classes handed down
    //! through the split, the lines of what is reported, the replicate's copies.
    TEST(MjcfFileRead, ADeepFileIsReadAsOneFile)
    {
        ParsedModel model;
        model.Parse(Chain(300, "<light/><geom size='2'/>\n", " childclass='thin'").replace(0, 8, "<mujoco><default><default class='thin'><geom type='capsule'/></default></default>"));
        ASSERT_TRUE(model.importer.parsed());
        const mujoco::MJCFBody* body = model.importer.model().bodies.at(0).get();
        for (std::size_t depth = 1; depth < 300; ++depth)
        {
            ASSERT_EQ(1u, body->children.size()) << depth;
            ASSERT_EQ(1u, body->geoms.size()) << depth;
            EXPECT_EQ(mujoco::GeomCapsule, body->geoms[0]->type) << depth;
            body = body->children[0].get();
        }
        EXPECT_EQ("b299/>", body->name);
        ASSERT_EQ(2u, body->geoms.size());
        EXPECT_FLOAT_EQ(2.0f, body->geoms[1]->size[0]);
        EXPECT_EQ(1u, model.importer.leftOut().count());

        // A refusal deep in the file names the file's own line.
        ParsedModel refused;
        try
        {
            refused.Parse(Chain(300, "<geom size='1' pos='0 nan 0'/>\n"));
            ADD_FAILURE() << "read";
        }
        catch (const mujoco::MJCFError& error)
        {
            EXPECT_EQ((refused.folder.Path() / "model.xml").string() + ":302: geom: pos value 'nan' is not a finite number", error.what());
        }
    }

    //! The reader recurses once per body: the deepest chain MuJoCo reads fits
    //! in a thread of 1 MiB of stack (more in a sanitizer build, whose frames
    //! are larger), in one file and through includes.
    TEST(MjcfFileRead, TheDeepestChainsAreReadOnASmallStack)
    {
        ParsedModel oneFile;
        oneFile.folder.Write("model.xml", Chain(496));
        ParsedModel included;
        std::string top = "<mujoco><worldbody><body name='b0'>";
        for (std::size_t level = 1; level <= mujoco::IncludedFiles::MaxIncludeDepth; ++level)
        {
            const std::string next = level < mujoco::IncludedFiles::MaxIncludeDepth ?
                "<include file='i" + std::to_string(level + 1) + ".xml'/>" : std::string();
            included.folder.Write("i" + std::to_string(level) + ".xml",
                                  "<mujoco><body name='b" + std::to_string(level) + "'><geom size='1'/>" + next + "</body></mujoco>");
        }
        included.folder.Write("model.xml", top + "<include file='i1.xml'/></body></worldbody></mujoco>");
        for (ParsedModel* model : { &oneFile, &included })
        {
            std::string error = "read";
            auto read = [&]() {
                try
                {
                    model->importer.parse((model->folder.Path() / "model.xml").string());
                }
                catch (const std::exception& refused)
                {
                    error = refused.what();
                }
            };
            pthread_attr_t attributes;
            ASSERT_EQ(0, ::pthread_attr_init(&attributes));
            ASSERT_EQ(0, ::pthread_attr_setstacksize(&attributes, VqTest::SmallStackBytes));
            pthread_t thread;
            using Read = decltype(read);
            ASSERT_EQ(0, ::pthread_create(&thread, &attributes, [](void* call) -> void* {
                (*static_cast<Read*>(call))();
                return nullptr;
            }, &read));
            ::pthread_join(thread, nullptr);
            ::pthread_attr_destroy(&attributes);
            EXPECT_EQ("read", error);
            EXPECT_TRUE(model->importer.parsed());
        }
        std::size_t depth = 0;
        for (const mujoco::MJCFBody* body = included.importer.model().bodies.at(0).get(); !body->children.empty(); body = body->children[0].get())
        {
            ++depth;
        }
        EXPECT_EQ(mujoco::IncludedFiles::MaxIncludeDepth, depth);

        // One include more is refused, naming the limit.
        ParsedModel deeper;
        deeper.folder.Write("model.xml", "<mujoco><worldbody><include file='d0.xml'/></worldbody></mujoco>");
        for (std::size_t level = 0; level <= mujoco::IncludedFiles::MaxIncludeDepth; ++level)
        {
            deeper.folder.Write("d" + std::to_string(level) + ".xml",
                                "<mujoco><body name='d" + std::to_string(level) + "'><include file='d" + std::to_string(level + 1) + ".xml'/></body></mujoco>");
        }
        try
        {
            deeper.importer.parse((deeper.folder.Path() / "model.xml").string());
            ADD_FAILURE() << "read";
        }
        catch (const mujoco::MJCFError& error)
        {
            EXPECT_THAT(error.what(), testing::HasSubstr("is included more than 200 levels deep"));
        }
    }
} // namespace
