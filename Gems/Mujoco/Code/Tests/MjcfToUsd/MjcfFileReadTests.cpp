#include "MjcfTestModel.h"

#include <Importer/Batch/BatchConfig.h>
#include <Importer/MjcfToUsd/MjcfElementLimit.h>
#include <Importer/MjcfToUsd/MjcfError.h>
#include <Importer/MjcfToUsd/MjcfFileRead.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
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

    //! Runs the read with a FIFO standing at the path. Opening a FIFO for
    //! reading waits for a writer: when the read has not ended after two
    //! seconds, the test comes as that writer, so that a reader that opens it
    //! fails the test instead of hanging the program. The read's error text,
    //! or "read" when it threw none.
    std::string ReadBesideFifo(const std::filesystem::path& fifo, const std::function<void()>& read)
    {
        EXPECT_EQ(0, ::mkfifo(fifo.c_str(), 0600)) << fifo;
        std::future<std::string> outcome = std::async(std::launch::async, [&read]() -> std::string {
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
        if (outcome.wait_for(std::chrono::seconds(2)) == std::future_status::timeout)
        {
            ADD_FAILURE() << "the read waited on the FIFO " << fifo;
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
            {
                ::close(writer);
            }
        }
        return outcome.get();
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
            EXPECT_FALSE(model.importer.parsed);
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
                ASSERT_EQ(1u, parsed.importer.model.meshes.count("m"));
                EXPECT_EQ(3u, parsed.importer.model.meshes.at("m").mesh->vertices.size());
            }
            else
            {
                EXPECT_THAT(error, testing::HasSubstr(c.error));
                EXPECT_THAT(error, testing::HasSubstr("is not a regular file"));
                EXPECT_FALSE(parsed.importer.parsed);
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
                EXPECT_TRUE(parsed.importer.model.meshes.empty());
            }
            else
            {
                EXPECT_THAT(error, testing::HasSubstr(c.error));
                EXPECT_FALSE(parsed.importer.parsed);
            }
        }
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
                EXPECT_TRUE(model.importer.parsed);
            }
            else
            {
                EXPECT_THAT(error, testing::EndsWith(c.error));
                EXPECT_FALSE(model.importer.parsed);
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

    //! A file nested deeper than tinyxml2 parses is refused with the depth
    //! it nests to and the limit, at the line of the first element whose
    //! content stands past the limit; self-closing elements hold no content.
    TEST(MjcfFileRead, AModelNestedDeeperThanTheReaderTakesIsRefusedWithItsDepth)
    {
        // Bodies nested `depth` deep, one a line, each with a joint and a
        // geom; `innermost` inside the last. The names hold "/>", which
        // closes no tag inside quotes.
        const auto chain = [](std::size_t depth, const std::string& innermost = {}) {
            std::string text = "<mujoco><worldbody>\n";
            for (std::size_t i = 0; i < depth; ++i)
            {
                text += "<body name=\"b" + std::to_string(i) + "/>\"><joint/><geom size='1'/>\n";
            }
            text += innermost;
            for (std::size_t i = 0; i < depth; ++i)
            {
                text += "</body>";
            }
            return text + "</worldbody></mujoco>";
        };
        const std::string limit = std::to_string(mujoco::MaxElementDepth);
        const ReadCase cases[] = {
            { "96 bodies: joints 99 deep", chain(96), "" },
            { "97 bodies", chain(97), "model.xml:98: elements nest 100 deep; the importer reads at most " + limit },
            { "200 bodies", chain(200), "model.xml:98: elements nest 203 deep; the importer reads at most " + limit },
            { "an empty element with an end tag 98 deep", chain(96, "<site></site>"), "model.xml:98: elements nest 100 deep; the importer reads at most " + limit },
            { "a comment 99 deep", chain(96, "<!-- <a><b><c> -->"), "" },
        };
        ExpectReadOrRefused(cases);
    }
} // namespace
